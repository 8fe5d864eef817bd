/*
 * Builds a replacement head for a Matroska/WebM file and maps reads of the file as repaired. The
 * head is the file's EBML header, a Segment header of unknown size, an Info element with a
 * Duration, the copied head elements, and a freshly written Cues element. The repaired stream is
 * that head followed by the file's own bytes from the first cluster to tailEnd, and
 * PlanPresentedRead splits any read of it between the two. Cue positions count from the Segment's
 * data start in the new layout, so they depend on the Cues' own length, which SettleCues resolves
 * by rebuilding until the length stops changing.
 */
#include "engine/webm/repair_header.h"

#include <algorithm>
#include <cstring>
#include <exception>

namespace {

namespace cue_id {
constexpr std::uint8_t kCuePoint = 0xBB;
constexpr std::uint8_t kCueTime = 0xB3;
constexpr std::uint8_t kCueTrackPositions = 0xB7;
constexpr std::uint8_t kCueTrack = 0xF7;
constexpr std::uint8_t kCueClusterPosition = 0xF1;
constexpr std::uint8_t kCueRelativePosition = 0xF0;
} // namespace cue_id

// A CuePoint holds at most two 8-byte and two 4-byte numbers, each with a 2-byte header, and
// two 2-byte element headers of its own.
constexpr std::size_t kMaxCuePointBytes = 2 + 10 + 2 + 6 + 10 + 6;
// Ensures the largest set of cue points the scan can produce never overflows the head cap by
// itself; the 16 bytes leave room for the Cues element's own header.
static_assert(kMaxScanClusters * kMaxCuePointBytes + 16 < kMaxRepairHeadBytes,
              "every cluster the scan keeps fits in the head's Cues");

// Writes the ID's bytes big-endian without its leading zero bytes: 0x1F43B675 gives four bytes and
// 0xBB gives one. An ID of 0 still gives one zero byte, because the last shift always writes.
void AppendId(std::vector<std::uint8_t>& out, std::uint32_t id) {
    bool started = false;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const auto byte = static_cast<std::uint8_t>(id >> shift);
        if (byte != 0 || started || shift == 0) {
            out.push_back(byte);
            started = true;
        }
    }
}

void AppendElement(std::vector<std::uint8_t>& out, std::uint32_t id,
                   const std::vector<std::uint8_t>& payload) {
    AppendId(out, id);
    WriteSizeVarint(out, payload.size());
    out.insert(out.end(), payload.begin(), payload.end());
}

// The Info element: the file's own children and a Duration, unless no duration fits the range
// that Matroska tools read (a file whose clusters claim times near 2^63 gets none, rather than one
// shown as negative).
std::vector<std::uint8_t> InfoElement(const WebmScan& scan) {
    std::vector<std::uint8_t> payload = scan.infoChildren;
    // The double is stored big-endian under ID 0x4489 with size byte 0x88, meaning eight data
    // bytes.
    if (const std::optional<double> ticks = RepairDurationTicks(scan)) {
        std::uint64_t bits;
        std::memcpy(&bits, &*ticks, 8);
        payload.insert(payload.end(), {0x44, 0x89, 0x88});
        for (int shift = 56; shift >= 0; shift -= 8)
            payload.push_back(static_cast<std::uint8_t>(bits >> shift));
    }
    std::vector<std::uint8_t> out;
    AppendElement(out, webm_id::kInfo, payload);
    return out;
}

bool AppendFileBytes(ByteSource& file, std::vector<std::uint8_t>& out, std::uint64_t offset,
                     std::uint64_t length) {
    // Both limits are checked before resizing, so an oversized element never allocates.
    if (length > kMaxCopiedElementBytes || out.size() + length > kMaxRepairHeadBytes)
        return false;
    const size_t at = out.size();
    out.resize(at + static_cast<size_t>(length));
    return file.ReadAt(offset, out.data() + at, static_cast<size_t>(length));
}

// Cues name the video track when there is one, else the first track seen, else track 1.
std::uint32_t CueTrack(const WebmScan& scan) {
    if (scan.videoTrack != 0)
        return scan.videoTrack;
    return scan.firstTrack != 0 ? scan.firstTrack : 1;
}

// One CuePoint, assembled on the stack: every ID in it is one byte long and every payload stays
// below 127 bytes, so each size is the one byte WriteSizeVarint gives for it.
class CuePointBytes {
  public:
    // Writes the ID and a placeholder size byte, and returns the offset where the element's data
    // begins; Close later fills in that size.
    std::size_t Open(std::uint8_t id) {
        Put(id);
        Put(0x80);
        return size_;
    }
    // The size byte sits just before data, and the data length is everything written since Open;
    // it must stay below 127 to fit one byte.
    void Close(std::size_t data) { bytes_[data - 1] = static_cast<std::uint8_t>(0x80 | (size_ - data)); }
    void PutUInt(std::uint8_t id, std::uint64_t value) {
        // Uses the fewest bytes that hold the value, at least one: 0 gives one byte 0x00, and 300
        // gives 0x01 0x2C with size byte 0x82.
        int n = 1;
        while (n < 8 && (value >> (8 * n)) != 0)
            ++n;
        Put(id);
        Put(static_cast<std::uint8_t>(0x80 | n));
        for (int i = n - 1; i >= 0; --i)
            Put(static_cast<std::uint8_t>(value >> (8 * i)));
    }
    void AppendTo(std::vector<std::uint8_t>& out) const { out.insert(out.end(), bytes_, bytes_ + size_); }

  private:
    void Put(std::uint8_t byte) { bytes_[size_++] = byte; }
    std::uint8_t bytes_[kMaxCuePointBytes];
    std::size_t size_ = 0;
};

// Writes CuePoints one after the other and stops once they pass the head's cap.
class CuePointWriter {
  public:
    CuePointWriter(const WebmScan& scan, std::uint64_t positionBase)
        : track_(CueTrack(scan)), firstCluster_(scan.firstClusterOffset), base_(positionBase) {}

    // The point is appended and counted even when it pushes the total past the cap; the false
    // result tells the caller to stop.
    bool Add(std::uint64_t time, const WebmCluster& cluster, std::uint32_t relative) {
        CuePointBytes point;
        const std::size_t pointData = point.Open(cue_id::kCuePoint);
        point.PutUInt(cue_id::kCueTime, time);
        const std::size_t positionsData = point.Open(cue_id::kCueTrackPositions);
        point.PutUInt(cue_id::kCueTrack, track_);
        // The cluster's offset from the first cluster, plus base_ (the Info, head elements and
        // Cues that now precede the clusters), gives its position from the Segment's data start.
        point.PutUInt(cue_id::kCueClusterPosition, cluster.offset - firstCluster_ + base_);
        if (relative != kNoKeyframe)
            point.PutUInt(cue_id::kCueRelativePosition, relative);
        point.Close(positionsData);
        point.Close(pointData);
        point.AppendTo(points_);
        ++count_;
        return points_.size() <= kMaxRepairHeadBytes;
    }
    std::size_t Count() const { return count_; }
    std::vector<std::uint8_t> Cues() const {
        std::vector<std::uint8_t> cues;
        AppendElement(cues, webm_id::kCues, points_);
        return cues;
    }

  private:
    std::uint32_t track_;
    std::uint64_t firstCluster_;
    std::uint64_t base_;
    std::vector<std::uint8_t> points_;
    std::size_t count_ = 0;
};

// Without a video track every cluster is a seek point. With one, only the clusters holding a
// keyframe of it are, at that keyframe: a seek elsewhere would start decoding without its
// references. When none was seen, the first cluster stands for the start.
bool WriteCuePoints(const WebmScan& scan, CuePointWriter& writer) {
    // A timecode below zero, such as a cluster with none read, is treated as time 0.
    const auto clusterTime = [](const WebmCluster& c) {
        return static_cast<std::uint64_t>(std::max<std::int64_t>(c.timecode, 0));
    };
    if (scan.videoTrack == 0) {
        for (const auto& cluster : scan.clusters) {
            if (!writer.Add(clusterTime(cluster), cluster, kNoKeyframe))
                return false;
        }
        return true;
    }
    for (const auto& cluster : scan.clusters) {
        if (cluster.keyPosition == kNoKeyframe)
            continue;
        // A keyframe that is the cluster's first block needs no relative position, since the
        // cluster position already lands on it.
        if (!writer.Add(KeyframeTime(cluster), cluster,
                        cluster.keyIsFirstBlock ? kNoKeyframe : cluster.keyPosition))
            return false;
    }
    // Calls front() without checking, so the clusters must not be empty; BuildCues checks this
    // before calling.
    return writer.Count() > 0 ||
           writer.Add(clusterTime(scan.clusters.front()), scan.clusters.front(), kNoKeyframe);
}

// The cluster positions depend on the Cues' own length, which stands before the clusters.
std::optional<std::vector<std::uint8_t>> SettleCues(const WebmScan& scan, std::uint64_t before,
                                                    std::uint64_t body) {
    // Each pass assumes the Cues length found by the previous one. If the first pass gives 1000
    // bytes, the second shifts every position by 1000. A position that needs one more byte could
    // give 1003, and a third pass with 1003 then returns 1003 and stops.
    std::uint64_t assumed = 0;
    std::optional<std::vector<std::uint8_t>> cues;
    for (int pass = 0; pass < kCuesPasses; ++pass) {
        cues = BuildCues(scan, body, assumed);
        if (!cues || cues->size() == assumed)
            break;
        assumed = cues->size();
        if (before + body + assumed > kMaxRepairHeadBytes)
            return std::nullopt;
    }
    if (!cues || before + body + cues->size() > kMaxRepairHeadBytes)
        return std::nullopt;
    return cues;
}

std::optional<RepairHead> BuildHead(ByteSource& file, const WebmScan& scan) {
    // Without an EBML header to copy, or without clusters to index, no head can be built.
    if (!scan.isEbml || !scan.scanOk || scan.tooLarge || scan.clusters.empty() || scan.ebmlSize == 0)
        return std::nullopt;
    RepairHead head;
    if (!AppendFileBytes(file, head.bytes, scan.ebmlStart, scan.ebmlSize))
        return std::nullopt;
    // The Segment ID followed by an eight-byte size of all ones, which EBML reads as unknown size,
    // so the Segment runs to the end of the stream.
    head.bytes.insert(head.bytes.end(),
                      {0x18, 0x53, 0x80, 0x67, 0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
    std::vector<std::uint8_t> body = InfoElement(scan);
    for (const auto& [offset, length] : scan.headElements) {
        // The check runs before each copy, so the head never grows far past the cap while elements
        // are added.
        if (head.bytes.size() + body.size() > kMaxRepairHeadBytes ||
            !AppendFileBytes(file, body, offset, length))
            return std::nullopt;
    }
    const auto cues = SettleCues(scan, head.bytes.size(), body.size());
    if (!cues)
        return std::nullopt;
    head.bytes.insert(head.bytes.end(), body.begin(), body.end());
    head.bytes.insert(head.bytes.end(), cues->begin(), cues->end());
    head.tailStart = scan.firstClusterOffset;
    const std::uint64_t size = file.Size();
    // The scan's tail end is used only when it lies after the first cluster and within the file;
    // otherwise the tail runs to the file's end.
    head.tailEnd = scan.tailEnd > head.tailStart && scan.tailEnd <= size ? scan.tailEnd : size;
    return head;
}

} // namespace

void WriteSizeVarint(std::vector<std::uint8_t>& out, std::uint64_t value) {
    int length = 1;
    // The length is chosen so the value stays below 2^(7·length) − 1, because an all-ones value
    // means unknown size. So 126 fits one byte, 0xFE, but 127 takes two, 0x40 0x7F.
    while (length < 8 && value >= (std::uint64_t{1} << (7 * length)) - 1)
        ++length;
    const int shift = 8 * (length - 1);
    out.push_back(static_cast<std::uint8_t>((0x80 >> (length - 1)) | (shift < 64 ? (value >> shift) : 0)));
    for (int i = length - 2; i >= 0; --i)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// Writes the byte count as a size, then the value in its fewest big-endian bytes.
void WriteUIntData(std::vector<std::uint8_t>& out, std::uint64_t value) {
    int bytes = 1;
    while (bytes < 8 && (value >> (8 * bytes)) != 0)
        ++bytes;
    WriteSizeVarint(out, static_cast<std::uint64_t>(bytes));
    for (int i = bytes - 1; i >= 0; --i)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

std::optional<std::vector<std::uint8_t>> BuildCues(const WebmScan& scan, std::uint64_t bodyLength,
                                                   std::uint64_t cuesLength, std::size_t* pointsWritten) {
    CuePointWriter writer(scan, bodyLength + cuesLength);
    const bool within = scan.clusters.empty() || WriteCuePoints(scan, writer);
    if (pointsWritten != nullptr)
        *pointsWritten = writer.Count();
    if (!within)
        return std::nullopt;
    return writer.Cues();
}

std::optional<RepairHead> BuildRepairHeader(ByteSource& file, const WebmScan& scan) {
    try {
        return BuildHead(file, scan);
    } catch (const std::exception&) {
        return std::nullopt; // out of memory: no head
    }
}

// In the presented stream the head comes first and the tail follows. With headLength 100,
// tailStart 5000 and tailLength 1000, a read of 50 at position 90 takes 10 head bytes and 40 tail
// bytes from file offset 5000. A read at 200 starts at offset 5100, and one at 1100 or beyond
// reads nothing.
PresentedRead PlanPresentedRead(std::uint64_t headLength, std::uint64_t tailStart, std::uint64_t tailLength,
                                std::uint64_t position, std::uint64_t count) {
    PresentedRead plan;
    const std::uint64_t length = headLength + tailLength;
    if (position >= length)
        return plan;
    const std::uint64_t n = std::min(count, length - position);
    if (position < headLength)
        plan.headBytes = std::min(n, headLength - position);
    plan.tailBytes = n - plan.headBytes;
    plan.fileOffset = tailStart + (position + plan.headBytes - headLength);
    return plan;
}

// Replaces everything from the last dot with ".webm" ("clip.mkv" becomes "clip.webm"); a path with
// no dot just gets ".webm" appended.
std::u16string RepairOriginName(const std::u16string& path) {
    const size_t dot = path.rfind(u'.');
    return (dot == std::u16string::npos ? path : path.substr(0, dot)) + u".webm";
}
