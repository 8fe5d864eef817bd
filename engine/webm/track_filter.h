#pragma once
// A Matroska head in which one audio track stays and every other audio track is hidden: their
// TrackEntry element becomes a Void element in place (both IDs are one byte, so nothing moves),
// so the demuxer exposes exactly one audio stream and passes over the hidden tracks' blocks as
// blocks of unknown tracks. Rewriting only the TrackType is not enough: demuxers still expose
// such a track.
// Some platforms' Matroska sources name no stream languages and expose the streams in no fixed
// order; with one audio stream left, the stream that plays is always the chosen one.
#include <cstdint>
#include <vector>

// The one-byte IDs involved: TrackEntry becomes Void, and a CRC-32 of the Tracks element, which
// would no longer match, becomes Void as well.
inline constexpr std::uint8_t kVoidId = 0xEC;
inline constexpr std::uint8_t kCrc32Id = 0xBF;

// Rewrites the head (the bytes before the first cluster: EBML header, then the Segment's
// elements) so that only the audio track numbered keepTrack remains audio. Returns how many
// tracks were hidden; 0 when the head holds no Tracks element that can be read or the kept track
// is not an audio track of it (the head is then left as it was).
int HideOtherAudioTracks(std::vector<std::uint8_t>& head, std::uint64_t keepTrack);

// What the platform is shown of a file's tracks: one audio track (keepAudioTrack; 0 keeps them
// all) and, with hideText, no text tracks. The player draws text tracks itself, and some
// platforms' sources refuse a whole file over a text stream they cannot expose.
struct TrackHiding {
    std::uint64_t keepAudioTrack = 0;
    bool hideText = false;
};

// The same rewrite for both: returns how many tracks were hidden; 0 (the head left as it was)
// when there is nothing to hide or keepAudioTrack is not an audio track of the head.
int HideTracks(std::vector<std::uint8_t>& head, const TrackHiding& hiding);
