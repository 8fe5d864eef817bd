#pragma once
// The subtitle tracks of the current video, which one shows, its timing, and the cues to draw at
// a moment. Tracks arrive from a background reader (sidecar files, then the file's own text
// tracks, whose cues keep coming while the file is read) and from the user (a picked or dropped
// file); the user-interface thread owns this state.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "subtitles/cue.h"

enum class SubtitleOrigin { Sidecar, Embedded, UserFile };

struct SubtitleTrack {
    SubtitleOrigin origin = SubtitleOrigin::Sidecar;
    std::string language;  // as the file name or the container gives it; may be empty
    std::u16string name;   // the container's track name; empty for files
    std::u16string file;   // a sidecar's or picked file's name (no folder); empty when embedded
    std::string codec;     // "SRT", "WebVTT", "ASS" for the menu
    bool isDefault = false;
    bool isForced = false;
    bool hearingImpaired = false;
    // Shared with the reader that may still be adding cues; replaced whole, never changed.
    std::shared_ptr<const CueList> cues = std::make_shared<const CueList>();
    std::uint64_t embeddedNumber = 0; // the container's track number
};

// How far the user may shift the timing: mpv and VLC allow far more, but beyond a minute a file
// belongs to another cut of the film.
inline constexpr std::int64_t kMaxSubtitleDelayMs = 600000;
inline constexpr std::int64_t kSubtitleDelayStepMs = 50;

class SubtitleTracks {
  public:
    // A new video: no tracks, none shown, no delay.
    void Reset();

    // The tracks found when the video opened: the initial choice is made among them all
    // (ChooseSubtitleTrack), once, unless the user already chose.
    void AddFound(std::vector<SubtitleTrack> tracks, std::string_view interfaceCode);
    // A file the user picked or dropped: added (or, when the same file is listed, reused) and
    // shown. Its index.
    int AddUserFile(SubtitleTrack track);
    // Newer cues of an embedded track (the whole list so far).
    void UpdateCues(std::uint64_t embeddedNumber, std::shared_ptr<const CueList> cues);

    // V: Off, then each track in order, then Off again. The index shown afterwards (-1: Off).
    int Cycle();
    void Choose(int index); // -1: Off
    // G and H: the delay after the step, kept within kMaxSubtitleDelayMs. A positive delay shows
    // each cue later.
    std::int64_t ShiftDelay(std::int64_t stepMs);

    // The cues of the shown track at a playback position, the delay applied.
    void ActiveCuesAt(std::int64_t positionMs, std::vector<const Cue*>& out) const;

    const std::vector<SubtitleTrack>& Tracks() const { return tracks_; }
    int Active() const { return active_; }
    std::int64_t DelayMs() const { return delayMs_; }
    bool UserChose() const { return userChose_; }

  private:
    std::vector<SubtitleTrack> tracks_;
    int active_ = -1;
    std::int64_t delayMs_ = 0;
    bool userChose_ = false;
    bool initialChoiceMade_ = false;
};

// The cues' lines joined as drawn: cues stacked in start order, one line break between them.
std::u16string ShownSubtitleText(const std::vector<const Cue*>& cues);
