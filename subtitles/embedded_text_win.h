#pragma once
// The text tracks inside a video file, read on the caller's (background) thread: the list first,
// then each track's cues so far, again and again while the file is read.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "subtitles/subtitle_tracks.h"

struct EmbeddedTextHandlers {
    // Once, when the file's track list has been read (an empty list for a file without text
    // tracks); not at all for a file that is not Matroska.
    std::function<void(std::vector<SubtitleTrack> tracks)> tracksFound;
    // A track's whole cue list so far, at most a few times a second and once at the end.
    std::function<void(std::uint64_t trackNumber, std::shared_ptr<const CueList> cues)> cuesRead;
    // A track passed 64 MiB of text and was left out.
    std::function<void()> tooLarge;
};

void ReadEmbeddedTextTracks(const std::u16string& path, const EmbeddedTextHandlers& handlers,
                            const std::atomic<bool>* cancel);
