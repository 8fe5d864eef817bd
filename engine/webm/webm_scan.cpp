#include "engine/webm/webm_scan.h"

#include "engine/webm/scan_bytes.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <exception>
#include <limits>
#include <optional>
#include <string>

// The walk through a cluster's blocks is the scan's inner loop, run for every frame of a file: the
// calls it makes are inlined into it, which takes a sixth off its time.
#if defined(__GNUC__) || defined(__clang__)
#define JK_INLINE_CALLS [[gnu::flatten]]
#else
#define JK_INLINE_CALLS
#endif

namespace {

using namespace webm_id;

constexpr std::uint64_t kNoOffset = ~std::uint64_t{0};
constexpr std::uint64_t kMaxTimecode = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());

// One element header: where it starts, where its data starts and ends (the end as declared, so
// it may lie past the file or wrap), and whether its size is unknown.
struct Element {
    std::uint32_t id = 0;
    std::uint64_t start = 0;
    std::uint64_t data = 0;
    std::uint64_t end = 0;
    bool unknown = false;
    ScanPeek bytes; // the bytes at start, as far as they were looked at
};

// What a TrackEntry's children say, before the entry is kept.
struct TrackFields {
    TrackInfo info;
    bool hasChannels = false;
    std::string language = "eng"; // Matroska's default
    std::optional<std::string> bcp47;
    WebmTrackSetup setup; // read only for a block sink
};

TrackKind KindOfTrackType(std::uint64_t type) {
    if (type == 1)
        return TrackKind::Video;
    if (type == 2)
        return TrackKind::Audio;
    return type == 17 ? TrackKind::Text : TrackKind::Other;
}

// The entry as listed: the BCP 47 language replaces the older one wherever it is given, and an
// audio track that names no channel count has one.
TrackInfo MakeTrack(std::uint64_t number, std::uint64_t type, TrackFields& fields) {
    TrackInfo& track = fields.info;
    track.number = number;
    track.kind = KindOfTrackType(type);
    track.language = CleanLanguage(fields.bcp47 ? *fields.bcp47 : fields.language);
    if (track.kind == TrackKind::Audio && !fields.hasChannels)
        track.channels = 1;
    return track;
}

struct BlockHeader {
    std::uint64_t track = 0;
    std::int16_t relative = 0;
    bool key = false; // the SimpleBlock keyframe flag
    bool hasFlags = false;
    bool laced = false;
    std::uint32_t length = 0; // up to the frame: the track number, the timecode and the flags
};

// What a BlockGroup holds, as far as it could be read.
struct GroupContents {
    BlockHeader block;
    bool hasBlock = false;
    bool hasReference = false;
    bool whole = false; // every child header could be read
    std::uint64_t blockData = 0;
    std::uint64_t blockEnd = 0;
    std::optional<std::uint64_t> duration; // read only for a block sink
};

// The block's time in ticks; the cluster's Timecode is at most INT64_MAX, so only a positive
// relative timecode can pass the range.
std::int64_t BlockTime(std::int64_t clusterTimecode, std::int16_t relative) {
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    if (relative > 0 && clusterTimecode > kMax - relative)
        return kMax;
    return clusterTimecode + relative;
}

class Scanner {
  public:
    Scanner(ByteSource& source, std::size_t blockBytes, WebmScan& scan, const std::int64_t* cancel,
            std::int64_t generation, WebmBlockSink* sink = nullptr)
        : bytes_(source, blockBytes), scan_(scan), cancel_(cancel), generation_(generation), sink_(sink),
          memory_(source.InMemory()) {}

    bool Run();
    // For a sink: the head, when no cluster has given it yet.
    void GiveHeadAtEnd();

  private:
    bool ReadVarint(std::uint64_t& pos, bool isId, Varint& out);
    bool ReadElement(std::uint64_t& pos, Element& out);
    std::uint64_t ReadUInt(std::uint64_t pos, std::uint64_t n);
    bool TryReadUInt(std::uint64_t pos, std::uint64_t n, std::uint64_t& out);
    bool ReadFloat(std::uint64_t pos, std::uint64_t n, double& out);
    bool ReadString(std::uint64_t pos, std::uint64_t n, std::uint64_t limit, std::string& out);
    bool ReadCapped(std::uint64_t pos, std::uint64_t n, std::uint64_t limit, std::uint64_t cap,
                    std::string& out);
    bool Cancelled();
    bool ScanTopLevel();
    bool ScanSegment(std::uint64_t pos, std::uint64_t end);
    bool HandleSegmentChild(const Element& e);
    void NoteTrailing(const Element& e);
    bool StartCluster(const Element& e);
    bool ScanClusterChildren(std::uint64_t pos, std::uint64_t end);
    bool HandleClusterChild(const Element& e);
    bool NoteTimecode(const Element& e);
    bool ReadBlockHeader(ScanPeek at, BlockHeader& out);
    void NoteSimpleBlock(const Element& e);
    void WalkBlockGroup(const Element& e);
    void ReadGroup(const Element& e, GroupContents& group);
    void GiveHead();
    bool SinkStops();
    void EndCluster();
    bool Wanted(std::uint64_t track) const;
    void GiveBlock(const BlockHeader& header, std::uint64_t data, std::uint64_t end,
                   std::optional<std::uint64_t> duration);
    const std::uint8_t* PayloadAt(std::uint64_t pos, std::size_t n);
    void NoteRelative(std::int16_t relative);
    void NoteKeyframe(std::uint64_t start, std::int16_t relative);
    bool HandleHeadElement(const Element& e);
    void RecordHeadElement(std::uint64_t start, std::uint64_t length);
    bool ParseInfo(std::uint64_t pos, std::uint64_t end);
    void ReadDuration(std::uint64_t data, std::uint64_t size);
    bool KeepInfoChild(std::uint64_t start, std::uint64_t length);
    void ParseTracks(std::uint64_t pos, std::uint64_t end);
    void ParseTrackEntry(std::uint64_t pos, std::uint64_t end);
    void NoteTrackField(std::uint64_t id, std::uint64_t pos, std::uint64_t size, std::uint64_t end,
                        TrackFields& fields);
    void ParseAudio(std::uint64_t pos, std::uint64_t end, TrackFields& fields);
    void ReadCodecPrivate(std::uint64_t pos, std::uint64_t size, std::uint64_t end, TrackFields& fields);
    bool HasContentEncoding(std::uint64_t pos, std::uint64_t end);
    void KeepSetup(TrackFields& fields, TrackKind kind);

    ScanBytes bytes_;
    WebmScan& scan_;
    const std::int64_t* cancel_;
    std::int64_t generation_;
    std::uint32_t elementCount_ = 0;
    std::uint64_t clusterData_ = 0;      // the current cluster's data start
    std::uint32_t clusterBlocks_ = 0;    // blocks met in the current cluster so far
    std::uint64_t headBytes_ = 0;        // total length of the recorded head elements
    std::uint64_t trailing_ = kNoOffset; // start of the run of index elements after the clusters

    // Only with a block sink:
    WebmBlockSink* sink_;
    const std::uint8_t* memory_; // the whole source, when it lies in memory
    std::vector<WebmTrackSetup> setups_;
    std::uint64_t codecPrivateBytes_ = 0; // kept so far, all tracks together
    std::string muxingApp_;
    bool headGiven_ = false;
    bool clusterOpen_ = false;
    WebmBlockRequest request_;
    std::vector<std::uint8_t> payload_; // a payload read from a source not in memory
};

bool Scanner::ReadVarint(std::uint64_t& pos, bool isId, Varint& out) {
    const ScanPeek peek = bytes_.Peek(pos);
    if (!DecodeVarint(peek.bytes, peek.count, isId, out))
        return false;
    pos += out.length;
    return true;
}

// The ID and the size are decoded from one look at the bytes.
bool Scanner::ReadElement(std::uint64_t& pos, Element& out) {
    const ScanPeek peek = bytes_.Peek(pos);
    Varint id, size;
    if (!DecodeVarint(peek.bytes, peek.count, true, id) ||
        !DecodeVarint(peek.bytes + id.length, peek.count - id.length, false, size))
        return false;
    out.id = static_cast<std::uint32_t>(id.value);
    out.bytes = peek;
    out.start = pos;
    out.data = pos + id.length + size.length;
    out.end = out.data + size.value;
    out.unknown = size.unknown;
    pos = out.data;
    return true;
}

std::uint64_t Scanner::ReadUInt(std::uint64_t pos, std::uint64_t n) {
    const std::uint8_t* bytes = n <= 8 ? bytes_.At(pos, static_cast<std::size_t>(n)) : nullptr;
    if (bytes == nullptr)
        return 0;
    std::uint64_t value = 0;
    for (std::uint64_t i = 0; i < n; ++i)
        value = (value << 8) | bytes[i];
    return value;
}

// False for an empty element, which stands for its default, and for one that cannot be read.
bool Scanner::TryReadUInt(std::uint64_t pos, std::uint64_t n, std::uint64_t& out) {
    if (n == 0 || n > 8 || bytes_.At(pos, static_cast<std::size_t>(n)) == nullptr)
        return false;
    out = ReadUInt(pos, n);
    return true;
}

bool Scanner::ReadFloat(std::uint64_t pos, std::uint64_t n, double& out) {
    const std::uint8_t* raw = n == 4 || n == 8 ? bytes_.At(pos, static_cast<std::size_t>(n)) : nullptr;
    if (raw == nullptr)
        return false;
    std::uint64_t bits = 0;
    for (std::uint64_t i = 0; i < n; ++i)
        bits = (bits << 8) | raw[i];
    if (n == 4) {
        float f;
        const std::uint32_t b32 = static_cast<std::uint32_t>(bits);
        std::memcpy(&f, &b32, 4);
        out = f;
    } else {
        std::memcpy(&out, &bits, 8);
    }
    return true;
}

// A string element's bytes, but none past limit or the file's end and at most
// kMaxTrackTextBytes, whatever size it declares. False for an empty element.
bool Scanner::ReadString(std::uint64_t pos, std::uint64_t n, std::uint64_t limit, std::string& out) {
    return ReadCapped(pos, n, limit, kMaxTrackTextBytes, out);
}

bool Scanner::ReadCapped(std::uint64_t pos, std::uint64_t n, std::uint64_t limit, std::uint64_t cap,
                         std::string& out) {
    limit = std::min(limit, bytes_.Size());
    if (n == 0 || pos >= limit)
        return false;
    const auto length = static_cast<std::size_t>(std::min({n, limit - pos, cap}));
    if (length > ScanBytes::kMaxPeek) {
        out.resize(length);
        return bytes_.Copy(pos, out.data(), length);
    }
    const std::uint8_t* bytes = bytes_.At(pos, length);
    if (bytes != nullptr)
        out.assign(reinterpret_cast<const char*>(bytes), length);
    return bytes != nullptr;
}

bool Scanner::Cancelled() {
    ++elementCount_;
    if ((elementCount_ & (kCancelCheckInterval - 1)) != 0)
        return false;
    if (SinkStops())
        return true;
    if (cancel_ == nullptr)
        return false;
    const std::int64_t current =
        std::atomic_ref<std::int64_t>(*const_cast<std::int64_t*>(cancel_)).load(std::memory_order_relaxed);
    return current != generation_;
}

bool Scanner::Run() {
    scan_.fileSize = bytes_.Size();
    scan_.tailEnd = scan_.fileSize;
    const std::uint8_t* magic = bytes_.At(0, 4);
    if (magic == nullptr || std::memcmp(magic, "\x1A\x45\xDF\xA3", 4) != 0)
        return true; // not EBML: nothing to scan
    scan_.isEbml = true;
    if (scan_.fileSize == 0)
        return true;
    return ScanTopLevel();
}

bool Scanner::ScanTopLevel() {
    std::uint64_t pos = 0;
    while (true) {
        Element e;
        if (!ReadElement(pos, e))
            return false;
        if (e.id == kSegment) {
            const bool toFileEnd = e.unknown || e.end >= scan_.fileSize || e.end < e.data;
            if (!ScanSegment(e.data, toFileEnd ? scan_.fileSize : e.end))
                return false;
            if (toFileEnd && trailing_ != kNoOffset)
                scan_.tailEnd = trailing_;
            return true;
        }
        if (e.unknown)
            return false;
        if (e.id == kEbml) {
            scan_.ebmlStart = e.start;
            scan_.ebmlSize = e.end - e.start;
        }
        if (e.end >= scan_.fileSize || e.end < e.data)
            return true; // no segment
        pos = e.end;
    }
}

bool Scanner::ScanSegment(std::uint64_t pos, std::uint64_t end) {
    while (pos < end) {
        if (Cancelled())
            return false;
        bytes_.Ahead(pos);
        Element e;
        if (!ReadElement(pos, e))
            return false;
        NoteTrailing(e);
        if (e.id == kCluster) {
            if (!StartCluster(e))
                return false;
            if (e.unknown) {
                pos = e.data; // its children follow at this level, up to the next cluster
                continue;
            }
            const std::uint64_t clusterEnd = std::min(e.end < e.data ? end : e.end, end);
            if (!ScanClusterChildren(e.data, clusterEnd))
                return false;
            EndCluster();
            pos = clusterEnd;
            continue;
        }
        if (e.unknown || e.end < e.data || !HandleSegmentChild(e))
            return false;
        pos = e.end;
    }
    return true;
}

bool Scanner::HandleSegmentChild(const Element& e) {
    if (e.id == kTimecode || e.id == kSimpleBlock || e.id == kBlockGroup)
        return scan_.clusters.empty() || HandleClusterChild(e);
    if (e.id == kCues)
        scan_.hasCues = true;
    return !scan_.clusters.empty() || HandleHeadElement(e);
}

// Indexes written after the clusters point into the old layout; when they close the file, the
// repaired stream can leave them out without rewriting anything.
void Scanner::NoteTrailing(const Element& e) {
    if (scan_.clusters.empty())
        return;
    if (e.id == kCues || e.id == kSeekHead || e.id == kVoid) {
        if (trailing_ == kNoOffset)
            trailing_ = e.start;
    } else {
        trailing_ = kNoOffset;
    }
}

bool Scanner::StartCluster(const Element& e) {
    EndCluster(); // one of unknown size ends where the next starts
    GiveHead();
    if (SinkStops())
        return false;
    if (scan_.clusters.size() >= kMaxScanClusters) {
        scan_.tooLarge = true;
        return false;
    }
    if (scan_.clusters.empty())
        scan_.firstClusterOffset = e.start;
    scan_.clusters.push_back({e.start, -1});
    scan_.maxBlockOffset = 0;
    clusterData_ = e.data;
    clusterBlocks_ = 0;
    clusterOpen_ = true;
    return true;
}

JK_INLINE_CALLS bool Scanner::ScanClusterChildren(std::uint64_t pos, std::uint64_t end) {
    while (pos < end) {
        if (Cancelled())
            return false;
        bytes_.Ahead(pos);
        Element e;
        if (!ReadElement(pos, e) || e.unknown || e.end < e.data || !HandleClusterChild(e))
            return false;
        pos = e.end;
    }
    return true;
}

bool Scanner::HandleClusterChild(const Element& e) {
    if (e.id == kTimecode)
        return NoteTimecode(e);
    if (e.id == kSimpleBlock) {
        NoteSimpleBlock(e);
        ++clusterBlocks_;
    } else if (e.id == kBlockGroup) {
        WalkBlockGroup(e);
        ++clusterBlocks_;
    }
    return true;
}

bool Scanner::NoteTimecode(const Element& e) {
    const std::uint64_t value = ReadUInt(e.data, e.end - e.data);
    if (value > kMaxTimecode)
        return false;
    scan_.clusters.back().timecode = static_cast<std::int64_t>(value);
    return true;
}

// The track number, the relative timecode and the flags, from the bytes at the block's data
// start; the flags may be missing at the end of the file.
bool Scanner::ReadBlockHeader(ScanPeek at, BlockHeader& out) {
    Varint track;
    if (!DecodeVarint(at.bytes, at.count, false, track) || at.count < track.length + 2)
        return false;
    const std::uint8_t* after = at.bytes + track.length;
    out.track = track.value;
    out.relative = static_cast<std::int16_t>((after[0] << 8) | after[1]);
    out.hasFlags = at.count > track.length + 2;
    out.key = out.hasFlags && (after[2] & 0x80) != 0;
    out.laced = out.hasFlags && (after[2] & 0x06) != 0;
    out.length = track.length + 3;
    return true;
}

// A SimpleBlock's header mostly lies in the bytes its element header was read from.
void Scanner::NoteSimpleBlock(const Element& e) {
    const std::uint64_t skip = e.data - e.start;
    const ScanPeek at =
        skip < e.bytes.count ? ScanPeek{e.bytes.bytes + skip, e.bytes.count - skip} : bytes_.Peek(e.data);
    BlockHeader block;
    if (!ReadBlockHeader(at, block))
        return;
    NoteRelative(block.relative);
    if (block.key && scan_.videoTrack != 0 && block.track == scan_.videoTrack)
        NoteKeyframe(e.start, block.relative);
    if (sink_ != nullptr && Wanted(block.track))
        GiveBlock(block, e.data, e.end, std::nullopt);
}

// A Block in a group is a keyframe when the group holds no ReferenceBlock, before or after it.
void Scanner::WalkBlockGroup(const Element& e) {
    GroupContents group;
    ReadGroup(e, group);
    if (group.hasBlock && sink_ != nullptr && Wanted(group.block.track))
        GiveBlock(group.block, group.blockData, group.blockEnd, group.duration);
    if (group.whole && group.hasBlock && !group.hasReference && scan_.videoTrack != 0 &&
        group.block.track == scan_.videoTrack)
        NoteKeyframe(e.start, group.block.relative);
}

void Scanner::ReadGroup(const Element& e, GroupContents& group) {
    for (std::uint64_t pos = e.data; pos < e.end;) {
        Varint id, size;
        if (!ReadVarint(pos, true, id) || !ReadVarint(pos, false, size) || size.unknown)
            return;
        std::uint64_t duration = 0;
        if (id.value == kBlock && !group.hasBlock && ReadBlockHeader(bytes_.Peek(pos), group.block)) {
            group.hasBlock = true;
            group.blockData = pos;
            group.blockEnd = pos + size.value;
            NoteRelative(group.block.relative);
        } else if (id.value == kReferenceBlock) {
            group.hasReference = true;
        } else if (id.value == kBlockDuration && sink_ != nullptr && TryReadUInt(pos, size.value, duration)) {
            group.duration = duration;
        }
        pos += size.value;
    }
    group.whole = true;
}

// The head goes to the sink before the first cluster, so that it can ask for tracks by what the
// head says of them.
void Scanner::GiveHead() {
    if (sink_ == nullptr || headGiven_)
        return;
    headGiven_ = true;
    request_ = sink_->HeadRead({scan_.tracks, setups_, scan_.timecodeScale, muxingApp_});
}

// Asked at every cluster as well as with the cancel check, so that a sink is heard within a
// cluster's worth of reading however few elements the clusters hold.
bool Scanner::SinkStops() {
    return sink_ != nullptr && sink_->Stop();
}

void Scanner::GiveHeadAtEnd() {
    if (scan_.isEbml)
        GiveHead();
}

void Scanner::EndCluster() {
    if (sink_ != nullptr && clusterOpen_)
        sink_->ClusterEnd();
    clusterOpen_ = false;
}

bool Scanner::Wanted(std::uint64_t track) const {
    return std::find(request_.tracks.begin(), request_.tracks.end(), track) != request_.tracks.end();
}

void Scanner::GiveBlock(const BlockHeader& header, std::uint64_t data, std::uint64_t end,
                        std::optional<std::uint64_t> duration) {
    const std::int64_t clusterTimecode = scan_.clusters.back().timecode;
    if (!header.hasFlags || header.laced || clusterTimecode < 0)
        return;
    const std::uint64_t frame = data + header.length;
    if (end < frame || end > bytes_.Size())
        return;
    const std::uint64_t stored = end - frame;
    const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(stored, request_.maxPayloadBytes));
    const std::uint8_t* payload = PayloadAt(frame, n);
    if (payload == nullptr)
        return;
    sink_->Block({header.track, BlockTime(clusterTimecode, header.relative), duration, {payload, n}, stored});
}

// In place when the source lies in memory, else read into a buffer kept for the next.
const std::uint8_t* Scanner::PayloadAt(std::uint64_t pos, std::size_t n) {
    if (memory_ != nullptr)
        return memory_ + pos;
    payload_.resize(std::max<std::size_t>(n, 1));
    return bytes_.Copy(pos, payload_.data(), n) ? payload_.data() : nullptr;
}

void Scanner::NoteRelative(std::int16_t relative) {
    if (relative > scan_.maxBlockOffset)
        scan_.maxBlockOffset = relative;
}

void Scanner::NoteKeyframe(std::uint64_t start, std::int16_t relative) {
    WebmCluster& cluster = scan_.clusters.back();
    const std::uint64_t position = start - clusterData_;
    if (cluster.keyPosition != kNoKeyframe || start < clusterData_ || position >= kNoKeyframe)
        return;
    cluster.keyPosition = static_cast<std::uint32_t>(position);
    cluster.keyTimecode = relative;
    cluster.keyIsFirstBlock = clusterBlocks_ == 0;
}

bool Scanner::HandleHeadElement(const Element& e) {
    if (e.id == kSeekHead || e.id == kVoid || e.id == kCues)
        return true; // their offsets would be stale in a rebuilt head
    if (e.id == kInfo)
        return ParseInfo(e.data, e.end);
    if (e.id == kTracks)
        ParseTracks(e.data, e.end);
    RecordHeadElement(e.start, e.end - e.start);
    return true;
}

// Past either bound the head could not be rebuilt; the scan goes on for the duration estimate.
void Scanner::RecordHeadElement(std::uint64_t start, std::uint64_t length) {
    if (scan_.tooLarge)
        return;
    if (scan_.headElements.size() >= kMaxHeadElements || length > kMaxRepairHeadBytes - headBytes_) {
        scan_.tooLarge = true;
        return;
    }
    headBytes_ += length;
    scan_.headElements.emplace_back(start, length);
}

bool Scanner::ParseInfo(std::uint64_t pos, std::uint64_t end) {
    scan_.infoChildren.clear();
    while (pos < end) {
        const std::uint64_t start = pos;
        Varint id, size;
        if (!ReadVarint(pos, true, id) || !ReadVarint(pos, false, size) || size.unknown)
            return false;
        const std::uint64_t data = pos;
        const std::uint64_t childEnd = data + size.value;
        if (childEnd < data)
            return false;
        pos = childEnd;
        if (id.value == kDuration) {
            scan_.hasDuration = true;
            ReadDuration(data, size.value);
            continue;
        }
        if (id.value == kTimecodeScale) {
            const std::uint64_t v = ReadUInt(data, size.value);
            if (v != 0)
                scan_.timecodeScale = v;
        } else if (id.value == kMuxingApp && sink_ != nullptr) {
            ReadString(data, size.value, childEnd, muxingApp_);
        }
        if (!KeepInfoChild(start, childEnd - start))
            return false;
    }
    return true;
}

void Scanner::ReadDuration(std::uint64_t data, std::uint64_t size) {
    double value = 0;
    if (ReadFloat(data, size, value) && std::isfinite(value) && value > 0)
        scan_.durationTicks = value;
}

bool Scanner::KeepInfoChild(std::uint64_t start, std::uint64_t length) {
    if (length > kMaxInfoChildBytes || length > kMaxRepairHeadBytes - scan_.infoChildren.size())
        return false;
    const size_t at = scan_.infoChildren.size();
    scan_.infoChildren.resize(at + static_cast<size_t>(length));
    return bytes_.Copy(start, scan_.infoChildren.data() + at, static_cast<size_t>(length));
}

void Scanner::ParseTracks(std::uint64_t pos, std::uint64_t end) {
    while (pos < end) {
        Varint id, size;
        if (!ReadVarint(pos, true, id) || !ReadVarint(pos, false, size) || size.unknown)
            return;
        if (id.value == kTrackEntry)
            ParseTrackEntry(pos, pos + size.value);
        pos += size.value;
    }
}

// Past kMaxTracks entries only the number and the type are read, for the track to index.
void Scanner::ParseTrackEntry(std::uint64_t pos, std::uint64_t end) {
    std::uint64_t number = 0, type = 0;
    const bool keep = scan_.tracks.size() < kMaxTracks;
    TrackFields fields;
    while (pos < end) {
        Varint id, size;
        if (!ReadVarint(pos, true, id) || !ReadVarint(pos, false, size) || size.unknown)
            break;
        if (id.value == kTrackNumber)
            number = ReadUInt(pos, size.value);
        else if (id.value == kTrackType)
            type = ReadUInt(pos, size.value);
        else if (keep)
            NoteTrackField(id.value, pos, size.value, end, fields);
        pos += size.value;
    }
    if (number == 0 || number > 0xFFFFFFFFu)
        return;
    if (scan_.firstTrack == 0)
        scan_.firstTrack = static_cast<std::uint32_t>(number);
    if (type == 1 && scan_.videoTrack == 0)
        scan_.videoTrack = static_cast<std::uint32_t>(number);
    if (!keep)
        return;
    scan_.tracks.push_back(MakeTrack(number, type, fields));
    if (sink_ != nullptr)
        KeepSetup(fields, scan_.tracks.back().kind);
}

void Scanner::KeepSetup(TrackFields& fields, TrackKind kind) {
    WebmTrackSetup& setup = fields.setup;
    if (kind != TrackKind::Text ||
        setup.codecPrivate.size() > kMaxCodecPrivateTotalBytes - codecPrivateBytes_)
        setup.codecPrivate.clear();
    codecPrivateBytes_ += setup.codecPrivate.size();
    setups_.push_back(std::move(setup));
}

// Empty elements keep their defaults: a track is default and not forced unless it says so.
void Scanner::NoteTrackField(std::uint64_t id, std::uint64_t pos, std::uint64_t size, std::uint64_t end,
                             TrackFields& fields) {
    TrackInfo& track = fields.info;
    std::string text;
    std::uint64_t flag = 0;
    if (id == kCodecId && ReadString(pos, size, end, text))
        track.codec = CleanCodec(text);
    else if (id == kLanguage && ReadString(pos, size, end, text))
        fields.language = std::move(text);
    else if (id == kLanguageBcp47 && ReadString(pos, size, end, text))
        fields.bcp47 = std::move(text);
    else if (id == kTrackName && ReadString(pos, size, end, text))
        track.name = CleanName(text);
    else if (id == kFlagDefault && TryReadUInt(pos, size, flag))
        track.isDefault = flag != 0;
    else if (id == kFlagForced && TryReadUInt(pos, size, flag))
        track.isForced = flag != 0;
    else if (id == kAudio)
        ParseAudio(pos, std::min(pos + size, end), fields);
    else if (id == kCodecPrivate && sink_ != nullptr)
        ReadCodecPrivate(pos, size, end, fields);
    else if (id == kContentEncodings && sink_ != nullptr)
        fields.setup.encoded = HasContentEncoding(pos, std::min(pos + size, end));
}

// Read before the track's type is known, and dropped then unless it is a text track's.
void Scanner::ReadCodecPrivate(std::uint64_t pos, std::uint64_t size, std::uint64_t end,
                               TrackFields& fields) {
    std::string bytes;
    if (ReadCapped(pos, size, end, kMaxCodecPrivateBytes, bytes))
        fields.setup.codecPrivate = std::move(bytes);
}

// An empty ContentEncodings changes nothing; any ContentEncoding in it does.
bool Scanner::HasContentEncoding(std::uint64_t pos, std::uint64_t end) {
    while (pos < end) {
        Varint id, size;
        if (!ReadVarint(pos, true, id) || !ReadVarint(pos, false, size))
            return true; // unreadable: taken as encoded rather than shown as garbage
        if (id.value == kContentEncoding)
            return true;
        if (size.unknown || pos + size.value < pos)
            return true;
        pos += size.value;
    }
    return false;
}

void Scanner::ParseAudio(std::uint64_t pos, std::uint64_t end, TrackFields& fields) {
    while (pos < end) {
        Varint id, size;
        if (!ReadVarint(pos, true, id) || !ReadVarint(pos, false, size) || size.unknown)
            return;
        double rate = 0;
        std::uint64_t channels = 0;
        if (id.value == kSamplingFrequency && ReadFloat(pos, size.value, rate)) {
            fields.info.sampleRate = CleanSampleRate(rate);
        } else if (id.value == kChannels && TryReadUInt(pos, size.value, channels)) {
            fields.info.channels = channels <= 0xFFFFFFFFu ? static_cast<std::uint32_t>(channels) : 0;
            fields.hasChannels = true;
        }
        pos += size.value;
    }
}

} // namespace

bool ScanWebm(ByteSource& source, WebmScan& scan, const std::int64_t* cancel, std::int64_t generation) {
    return ScanWebmInBlocks(source, scan, cancel, generation, kScanBlockBytes);
}

bool ScanWebmInBlocks(ByteSource& source, WebmScan& scan, const std::int64_t* cancel, std::int64_t generation,
                      std::size_t blockBytes) {
    try {
        scan.scanOk = Scanner(source, blockBytes, scan, cancel, generation).Run();
    } catch (const std::exception&) {
        scan.scanOk = false; // out of memory: no record
    }
    return scan.scanOk;
}

bool ScanWebmWithSink(ByteSource& source, WebmScan& scan, WebmBlockSink& sink, std::size_t blockBytes) {
    try {
        Scanner scanner(source, blockBytes, scan, nullptr, 0, &sink);
        scan.scanOk = scanner.Run();
        scanner.GiveHeadAtEnd();
    } catch (const std::exception&) {
        scan.scanOk = false;
    }
    return scan.scanOk;
}

bool NeedsRepair(const WebmScan& scan) {
    return scan.isEbml && scan.scanOk && !scan.tooLarge && !scan.clusters.empty() &&
           (!scan.hasCues || !scan.hasDuration);
}

bool DurationFitsNanoseconds(double ticks, std::uint64_t timecodeScale) {
    constexpr double kNanosecondLimit = 9223372036854775807.0; // 2^63 - 1, rounded up to 2^63
    const double nanoseconds = ticks * static_cast<double>(timecodeScale);
    return std::isfinite(nanoseconds) && nanoseconds >= 0 && nanoseconds < kNanosecondLimit;
}

bool HasUsableDuration(const WebmScan& scan) {
    return scan.hasDuration && std::isfinite(scan.durationTicks) && scan.durationTicks > 0 &&
           DurationFitsNanoseconds(scan.durationTicks, scan.timecodeScale);
}

std::optional<double> RepairDurationTicks(const WebmScan& scan) {
    if (HasUsableDuration(scan))
        return scan.durationTicks;
    if (scan.clusters.empty())
        return std::nullopt;
    const std::int64_t last = scan.clusters.back().timecode;
    const double ticks = last < 0 ? 0.0 : std::max(0.0, static_cast<double>(last) + scan.maxBlockOffset);
    if (!DurationFitsNanoseconds(ticks, scan.timecodeScale))
        return std::nullopt;
    return ticks;
}

double ScanDuration(const WebmScan& scan) {
    if (!scan.isEbml || !scan.scanOk)
        return -1;
    const double scale = static_cast<double>(scan.timecodeScale);
    double ticks = -1;
    if (HasUsableDuration(scan))
        ticks = scan.durationTicks;
    else if (!scan.clusters.empty() && scan.clusters.back().timecode >= 0)
        ticks = std::max(0.0, static_cast<double>(scan.clusters.back().timecode) + scan.maxBlockOffset);
    const double seconds = ticks * scale / 1e9;
    return ticks >= 0 && DurationFitsNanoseconds(ticks, scan.timecodeScale) ? seconds : -1;
}

std::uint64_t KeyframeTime(const WebmCluster& cluster) {
    const auto base = static_cast<std::uint64_t>(std::max<std::int64_t>(cluster.timecode, 0));
    if (cluster.keyTimecode >= 0)
        return base + static_cast<std::uint64_t>(cluster.keyTimecode); // no wrap: base <= INT64_MAX
    const auto back = static_cast<std::uint64_t>(-static_cast<std::int64_t>(cluster.keyTimecode));
    return base > back ? base - back : 0;
}
