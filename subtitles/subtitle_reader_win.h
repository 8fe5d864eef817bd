#pragma once
// Reading a video's subtitles away from the user-interface thread: its sidecar files, the text
// tracks inside a Matroska file (whose cues arrive while the file is read), and a file the user
// picked or dropped. Every result comes to the given window as WM_APP_SUBTITLES; a reading is
// cancelled when the next one starts, and what it still posts carries an older generation.
#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "subtitles/subtitle_tracks.h"

inline constexpr UINT WM_APP_SUBTITLES = WM_APP + 11;

struct SubtitleNews {
    enum class Kind {
        Found,      // tracks: the sidecars and the embedded tracks (their cues still to come)
        Cues,       // embeddedNumber's cues so far
        UserFile,   // tracks[0]: the file the user gave
        TooLarge,   // a file or track over 64 MiB was left out
        Unreadable, // the file the user gave holds no subtitles the player can read
    };
    Kind kind = Kind::Found;
    std::int64_t generation = 0;
    std::vector<SubtitleTrack> tracks;
    std::uint64_t embeddedNumber = 0;
    std::shared_ptr<const CueList> cues;
};

// Reads the subtitles that go with the video at path: sidecars, then (for Matroska) its text
// tracks. Cancels any reading still going.
void StartSubtitleReading(HWND window, const std::u16string& videoPath, std::int64_t generation,
                          const std::string& interfaceCode);

// Reads one subtitle file the user picked or dropped. Does not cancel the video's reading.
void StartUserSubtitleFile(HWND window, const std::u16string& path, std::int64_t generation,
                           const std::string& interfaceCode);

// Cancels the readings going on; they end at their next check and post nothing more.
void CancelSubtitleReading();

// The news a WM_APP_SUBTITLES message carries, owned by the caller from then on.
std::unique_ptr<SubtitleNews> TakeSubtitleNews(LPARAM lParam);

// Readings under way (diagnostics and tests).
int RunningSubtitleReaders();
