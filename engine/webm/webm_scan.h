#pragma once
// One pass over a Matroska/WebM file's element structure: where the header elements and every
// cluster lie, each cluster's timecode and first video keyframe, the timecode scale, the declared
// duration, the track to index and what names each track. Only element headers, block headers
// and the Info and Tracks contents are read. Every record it keeps is bounded, whatever the file
// declares.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/tracks/media_tracks.h"
#include "engine/webm/byte_source.h"

inline constexpr std::uint32_t kNoKeyframe = 0xFFFFFFFF;

// Stored once per cluster, so kept at 24 bytes.
struct WebmCluster {
    std::uint64_t offset = 0; // of its ID
    std::int64_t timecode = -1;
    // The first keyframe of the video track: where its SimpleBlock or BlockGroup starts, counted
    // from the cluster's data start (kNoKeyframe: none), its relative timecode, and whether it
    // is the cluster's first block.
    std::uint32_t keyPosition = kNoKeyframe;
    std::int16_t keyTimecode = 0;
    bool keyIsFirstBlock = false;

    bool operator==(const WebmCluster&) const = default;
};
static_assert(sizeof(WebmCluster) <= 24, "one record per cluster stays small");

struct WebmScan {
    bool isEbml = false;
    bool scanOk = false;
    // A record would pass its bound: too many clusters (the scan then fails), or too many or too
    // large header elements (the scan goes on, but no repair is offered).
    bool tooLarge = false;
    std::uint64_t fileSize = 0;
    std::uint64_t ebmlStart = 0;
    std::uint64_t ebmlSize = 0;
    std::uint64_t timecodeScale = 1000000;
    bool hasDuration = false;
    bool hasCues = false;
    double durationTicks = -1; // the declared Duration when it is finite and positive
    std::vector<std::uint8_t> infoChildren;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> headElements; // (offset, length)
    std::vector<WebmCluster> clusters;
    std::uint64_t firstClusterOffset = 0;
    // Where the clusters' part of the file ends: the start of the Cues, SeekHead and Void
    // elements that close the file (stale indexes), or the file size.
    std::uint64_t tailEnd = 0;
    std::int32_t maxBlockOffset = 0;
    std::uint32_t videoTrack = 0;
    std::uint32_t firstTrack = 0;
    std::vector<TrackInfo> tracks; // the first kMaxTracks entries of Tracks, in file order

    bool operator==(const WebmScan&) const = default;
};

namespace webm_id {
inline constexpr std::uint32_t kEbml = 0x1A45DFA3;
inline constexpr std::uint32_t kSegment = 0x18538067;
inline constexpr std::uint32_t kSeekHead = 0x114D9B74;
inline constexpr std::uint32_t kVoid = 0xEC;
inline constexpr std::uint32_t kInfo = 0x1549A966;
inline constexpr std::uint32_t kTimecodeScale = 0x2AD7B1;
inline constexpr std::uint32_t kDuration = 0x4489;
inline constexpr std::uint32_t kTracks = 0x1654AE6B;
inline constexpr std::uint32_t kMuxingApp = 0x4D80;
inline constexpr std::uint32_t kTrackEntry = 0xAE;
inline constexpr std::uint32_t kTrackNumber = 0xD7;
inline constexpr std::uint32_t kTrackType = 0x83;
inline constexpr std::uint32_t kCodecId = 0x86;
inline constexpr std::uint32_t kLanguage = 0x22B59C;
inline constexpr std::uint32_t kLanguageBcp47 = 0x22B59D;
inline constexpr std::uint32_t kTrackName = 0x536E;
inline constexpr std::uint32_t kFlagDefault = 0x88;
inline constexpr std::uint32_t kFlagForced = 0x55AA;
inline constexpr std::uint32_t kCodecPrivate = 0x63A2;
inline constexpr std::uint32_t kContentEncodings = 0x6D80;
inline constexpr std::uint32_t kContentEncoding = 0x6240;
inline constexpr std::uint32_t kAudio = 0xE1;
inline constexpr std::uint32_t kSamplingFrequency = 0xB5;
inline constexpr std::uint32_t kChannels = 0x9F;
inline constexpr std::uint32_t kCues = 0x1C53BB6B;
inline constexpr std::uint32_t kCluster = 0x1F43B675;
inline constexpr std::uint32_t kTimecode = 0xE7;
inline constexpr std::uint32_t kSimpleBlock = 0xA3;
inline constexpr std::uint32_t kBlockGroup = 0xA0;
inline constexpr std::uint32_t kBlock = 0xA1;
inline constexpr std::uint32_t kReferenceBlock = 0xFB;
inline constexpr std::uint32_t kBlockDuration = 0x9B;
} // namespace webm_id

inline constexpr std::uint64_t kMaxInfoChildBytes = 0x100000;
inline constexpr std::uint32_t kCancelCheckInterval = 256;
// Element sizes come from the file, so the repaired head as a whole is capped; the scan keeps
// nothing that could not fit in it.
inline constexpr std::uint64_t kMaxRepairHeadBytes = 0x4000000; // 64 MiB
// Each cluster becomes a cue in the repaired head. This many already covers weeks of recording
// at one cluster a second and keeps the record small (24 MiB), far inside what a 64 MiB head
// can index.
inline constexpr std::size_t kMaxScanClusters = 1048576;
inline constexpr std::size_t kMaxHeadElements = 4096;

// A source that does not lie in memory is read in blocks of this size.
inline constexpr std::size_t kScanBlockBytes = 1 << 20;

// Scans the source into scan (scanOk tells the outcome; running out of memory is a failed
// scan). cancel, when given, is read every 256 elements: a value other than generation means a
// newer open started, and the scan gives up.
bool ScanWebm(ByteSource& source, WebmScan& scan, const std::int64_t* cancel, std::int64_t generation);

// The same, reading a source that does not lie in memory in blocks of blockBytes (32 at least):
// tests use small blocks so that headers straddle their ends.
bool ScanWebmInBlocks(ByteSource& source, WebmScan& scan, const std::int64_t* cancel, std::int64_t generation,
                      std::size_t blockBytes);

// What the scan can hand over of the blocks of chosen tracks, in the same pass (the player reads
// subtitle text tracks this way). Nothing of it is kept in the WebmScan record.

// A text track's CodecPrivate (an ASS script's head) is kept up to this many bytes, and all text
// tracks' together up to kMaxCodecPrivateTotalBytes, so that a file of many tracks declaring huge
// ones costs a bounded amount.
inline constexpr std::size_t kMaxCodecPrivateBytes = 1 << 20;
inline constexpr std::size_t kMaxCodecPrivateTotalBytes = 16u << 20;

// What a block sink is told of a track besides its TrackInfo.
struct WebmTrackSetup {
    std::string codecPrivate; // text tracks only; cut to the bounds above
    // It names a content encoding (compression or encryption; older mkvmerge versions compress
    // text tracks with zlib unless told otherwise): its blocks do not hold the frames as they are.
    bool encoded = false;
};

// What the scan knows once the file's head has been read.
struct WebmHead {
    const std::vector<TrackInfo>& tracks;
    const std::vector<WebmTrackSetup>& setups; // one for each of tracks, in the same order
    std::uint64_t timecodeScale;
    std::string_view muxingApp; // Info's MuxingApp, up to kMaxTrackTextBytes
};

// The blocks a sink asks for, and how much of each it takes.
struct WebmBlockRequest {
    std::vector<std::uint64_t> tracks;
    std::size_t maxPayloadBytes = 0;
};

// One SimpleBlock, or the Block of a BlockGroup, of a requested track. Laced blocks, blocks cut
// off by the end of the file and blocks met before their cluster's Timecode are not handed over.
struct WebmBlock {
    std::uint64_t track = 0;
    // The cluster's Timecode plus the block's signed relative timecode, in TimecodeScale units;
    // saturated at the top of the range.
    std::int64_t timeTicks = 0;
    std::optional<std::uint64_t> durationTicks; // the group's BlockDuration
    // The frame after the block header, cut to maxPayloadBytes; valid during the call only.
    std::span<const std::uint8_t> payload;
    std::uint64_t storedBytes = 0; // the frame's whole size in the file
};

class WebmBlockSink {
  public:
    virtual ~WebmBlockSink() = default;
    // Once: at the first cluster, or at the end of a file that has none.
    virtual WebmBlockRequest HeadRead(const WebmHead& head) = 0;
    virtual void Block(const WebmBlock& block) = 0;
    // After the last block of each cluster.
    virtual void ClusterEnd() = 0;
    // Asked at every cluster and every kCancelCheckInterval elements: true ends the scan, which
    // then fails.
    virtual bool Stop() = 0;
};

// The scan of ScanWebmInBlocks, handing the sink the blocks it asks for as the scan meets them.
bool ScanWebmWithSink(ByteSource& source, WebmScan& scan, WebmBlockSink& sink,
                      std::size_t blockBytes = kScanBlockBytes);

bool NeedsRepair(const WebmScan& scan);

// Whether a duration in ticks, times the TimecodeScale, stays within the signed 64-bit
// nanosecond range that Matroska tools read it in (beyond it they show it negative).
bool DurationFitsNanoseconds(double ticks, std::uint64_t timecodeScale);

// The declared Duration in ticks when it can be used (finite, positive and within that range).
bool HasUsableDuration(const WebmScan& scan);

// The Duration the repaired head writes, in ticks: the declared one, else the clusters'
// estimate; none when neither fits the nanosecond range (a cluster Timecode near 2^63).
std::optional<double> RepairDurationTicks(const WebmScan& scan);

// Seconds, or -1 when the scan gives no estimate.
double ScanDuration(const WebmScan& scan);

// The time of a cluster's keyframe in ticks: its cluster's timecode (0 when never seen) plus the
// block's relative timecode, never below 0.
std::uint64_t KeyframeTime(const WebmCluster& cluster);
