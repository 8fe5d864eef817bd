#pragma once
// The subtitle text tracks a Matroska/WebM file carries (S_TEXT/UTF8 and S_TEXT/ASCII with SRT
// markup, S_TEXT/ASS, S_TEXT/SSA, S_TEXT/WEBVTT, and WebM's D_WEBVTT/SUBTITLES and
// D_WEBVTT/CAPTIONS) and their cues, read in one pass over the file and handed over as they
// come, so that the cues of a long film show while the rest of it is still being read. Picture
// subtitles (VobSub, PGS) are not listed: the player cannot draw them.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "base/text_decode.h"
#include "engine/tracks/media_tracks.h"
#include "engine/webm/byte_source.h"
#include "subtitles/cue.h"
#include "subtitles/subtitle_file.h"

struct EmbeddedTextTrack {
    TrackInfo info;
    SubtitleFormat format = SubtitleFormat::Srt; // the markup of its cues
    // False for a track whose blocks are compressed or encrypted (older mkvmerge versions
    // compress text tracks with zlib unless told otherwise): it is listed, but none of its cues
    // can be read.
    bool readable = true;
};

struct EmbeddedTextEvents {
    // Once the head has been read, before any cue: the text tracks in file order (maybe none).
    // The indexes below count in this list.
    std::function<void(const std::vector<EmbeddedTextTrack>&)> tracksFound;
    // A track's cues in file order, in batches: at most kEmbeddedCueBatch at once, and whatever a
    // cluster completed at its end. Times are as the file gives them (CueList drops what cannot
    // show); texts are cut as the subtitle files' are.
    std::function<void(std::size_t trackIndex, std::vector<Cue>&& cues)> cuesRead;
    // Once, when a track passes its bound (its text beyond maxTrackTextBytes, or its cues beyond
    // kMaxCues or kMaxTotalCueTextUnits): its cues after that are dropped unread.
    std::function<void(std::size_t trackIndex)> trackTooLarge;
};

inline constexpr std::size_t kEmbeddedCueBatch = 256;

enum class EmbeddedTextRead {
    Complete,    // the file was read to its end, or as far as its text tracks needed
    NotMatroska, // nothing was reported
    // Bytes that could not be read as Matroska (an element header cut off by the end of the
    // file among them) ended the read: what came before them was reported.
    Damaged,
    Cancelled, // nothing was reported after cancel was seen set
};

// Reads the text tracks of source in one pass and reports them through events (any of which may
// be empty), on the calling thread. cancel, when given, is polled often: true stops the pass.
// Blocks without a BlockDuration end where the track's next block starts, 5 s after their start
// at most.
EmbeddedTextRead ReadEmbeddedText(ByteSource& source, const EmbeddedTextEvents& events,
                                  const std::atomic<bool>* cancel,
                                  std::uint64_t maxTrackTextBytes = kMaxTextFileBytes);
