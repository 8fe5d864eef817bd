#include "engine/webm/track_filter.h"

#include "engine/webm/scan_bytes.h"
#include "engine/webm/webm_scan.h"

namespace {

using namespace webm_id;

struct Element {
    std::uint64_t start = 0; // offset of the element's ID
    std::uint64_t id = 0;
    std::uint64_t data = 0; // offset of the element's data
    std::uint64_t end = 0;  // offset past its data (the buffer's end for an unknown size)
};

// The element header at pos, inside [pos, limit); false when it cannot be read.
bool ReadElement(const std::vector<std::uint8_t>& head, std::uint64_t pos, std::uint64_t limit, Element& out) {
    if (pos >= limit)
        return false;
    Varint id, size;
    out.start = pos;
    if (!DecodeVarint(head.data() + pos, limit - pos, true, id))
        return false;
    pos += id.length;
    if (pos >= limit || !DecodeVarint(head.data() + pos, limit - pos, false, size))
        return false;
    pos += size.length;
    out.id = id.value;
    out.data = pos;
    out.end = size.unknown || size.value > limit - pos ? limit : pos + size.value;
    return true;
}

std::uint64_t ReadUnsigned(const std::vector<std::uint8_t>& head, const Element& e) {
    std::uint64_t value = 0;
    for (std::uint64_t i = e.data; i < e.end && i - e.data < 8; ++i)
        value = (value << 8) | head[i];
    return e.end - e.data > 8 ? 0 : value;
}

struct TrackFields {
    std::uint64_t number = 0;
    std::uint64_t type = 0;
    Element entry;
};

TrackFields ReadTrack(const std::vector<std::uint8_t>& head, const Element& entry) {
    TrackFields fields;
    fields.entry = entry;
    Element child;
    for (std::uint64_t pos = entry.data; ReadElement(head, pos, entry.end, child); pos = child.end) {
        if (child.id == kTrackNumber)
            fields.number = ReadUnsigned(head, child);
        else if (child.id == kTrackType)
            fields.type = ReadUnsigned(head, child);
    }
    return fields;
}

std::vector<TrackFields> ReadTracks(const std::vector<std::uint8_t>& head, const Element& tracks) {
    std::vector<TrackFields> found;
    Element entry;
    for (std::uint64_t pos = tracks.data; ReadElement(head, pos, tracks.end, entry); pos = entry.end) {
        if (entry.id == kTrackEntry)
            found.push_back(ReadTrack(head, entry));
    }
    return found;
}

// The Tracks element of the Segment, or false when the head has none before its first cluster.
bool FindTracks(const std::vector<std::uint8_t>& head, Element& tracks) {
    const std::uint64_t size = head.size();
    Element top;
    for (std::uint64_t pos = 0; ReadElement(head, pos, size, top); pos = top.end) {
        if (top.id != kSegment)
            continue;
        Element child;
        for (std::uint64_t at = top.data; ReadElement(head, at, top.end, child); at = child.end) {
            if (child.id == kTracks) {
                tracks = child;
                return true;
            }
            if (child.id == kCluster)
                return false;
        }
        return false;
    }
    return false;
}

// Both IDs are one byte long, so the element keeps its size and every offset stays valid.
void TurnIntoVoid(std::vector<std::uint8_t>& head, const Element& element) {
    head[element.start] = kVoidId;
}

// A checksum over the Tracks element no longer matches once a track is hidden; a reader that
// checks it would reject the whole element, so it goes too.
void DropTracksChecksum(std::vector<std::uint8_t>& head, const Element& tracks) {
    Element child;
    for (std::uint64_t pos = tracks.data; ReadElement(head, pos, tracks.end, child); pos = child.end) {
        if (child.id == kCrc32Id)
            TurnIntoVoid(head, child);
    }
}

} // namespace

int HideTracks(std::vector<std::uint8_t>& head, const TrackHiding& hiding) {
    constexpr std::uint64_t kAudioType = 2;
    constexpr std::uint64_t kTextType = 17;
    Element tracks;
    if (!FindTracks(head, tracks))
        return 0;
    const std::vector<TrackFields> found = ReadTracks(head, tracks);
    bool keepIsAudio = hiding.keepAudioTrack == 0;
    for (const TrackFields& track : found)
        keepIsAudio = keepIsAudio || (track.number == hiding.keepAudioTrack && track.type == kAudioType);
    if (!keepIsAudio)
        return 0;
    int hidden = 0;
    for (const TrackFields& track : found) {
        const bool otherAudio =
            hiding.keepAudioTrack != 0 && track.type == kAudioType && track.number != hiding.keepAudioTrack;
        if (otherAudio || (hiding.hideText && track.type == kTextType)) {
            TurnIntoVoid(head, track.entry);
            ++hidden;
        }
    }
    if (hidden > 0)
        DropTracksChecksum(head, tracks);
    return hidden;
}

int HideOtherAudioTracks(std::vector<std::uint8_t>& head, std::uint64_t keepTrack) {
    return keepTrack == 0 ? 0 : HideTracks(head, {keepTrack, false});
}
