/*
 * Holds the current video's track list, the shown index and the delay for the user-interface
 * thread. Found tracks are appended, and the initial choice is made once unless the user already
 * chose. A user file is added, or reused if it is already listed, and then chosen. An embedded
 * track gets its cue list replaced whole as more cues arrive. To find what to draw, the delay is
 * subtracted from the playback position before the active track's CueList is asked.
 */
#include "subtitles/subtitle_tracks.h"

#include <algorithm>
#include <limits>

#include "subtitles/track_choice.h"

namespace {

SubtitleTrackInfo ChoiceInfo(const SubtitleTrack& track) {
    SubtitleTrackInfo info;
    info.language = track.language;
    info.isDefault = track.isDefault;
    info.isForced = track.isForced;
    // User files count as sidecars for the choice, so only embedded tracks fail this test.
    info.isSidecar = track.origin != SubtitleOrigin::Embedded;
    return info;
}

// A position minus the delay without overflowing at either end of the range.
std::int64_t CueTimeAt(std::int64_t positionMs, std::int64_t delayMs) {
    constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    // For example, a position near the minimum with a 5000 ms delay would wrap around, so the
    // result pins to the minimum instead.
    if (delayMs > 0 && positionMs < kMin + delayMs)
        return kMin;
    if (delayMs < 0 && positionMs > kMax + delayMs)
        return kMax;
    return positionMs - delayMs;
}

} // namespace

void SubtitleTracks::Reset() { *this = SubtitleTracks(); }

void SubtitleTracks::AddFound(std::vector<SubtitleTrack> tracks, std::string_view interfaceCode) {
    for (SubtitleTrack& track : tracks)
        tracks_.push_back(std::move(track));
    // Tracks found later are still listed. The choice made from the first batch, or the user's
    // own, stays.
    if (initialChoiceMade_ || userChose_)
        return;
    initialChoiceMade_ = true;
    std::vector<SubtitleTrackInfo> infos;
    for (const SubtitleTrack& track : tracks_)
        infos.push_back(ChoiceInfo(track));
    active_ = ChooseSubtitleTrack(infos, interfaceCode);
}

int SubtitleTracks::AddUserFile(SubtitleTrack track) {
    auto same = std::find_if(tracks_.begin(), tracks_.end(), [&](const SubtitleTrack& t) {
        // The same name and equal cues mean the same file was dropped again, so it is chosen
        // rather than listed twice. Embedded tracks never match.
        return t.origin != SubtitleOrigin::Embedded && t.file == track.file && t.cues->Cues() == track.cues->Cues();
    });
    int index = static_cast<int>(same - tracks_.begin());
    if (same == tracks_.end()) {
        tracks_.push_back(std::move(track));
        index = static_cast<int>(tracks_.size()) - 1;
    }
    Choose(index);
    return index;
}

void SubtitleTracks::UpdateCues(std::uint64_t embeddedNumber, std::shared_ptr<const CueList> cues) {
    for (SubtitleTrack& track : tracks_) {
        if (track.origin == SubtitleOrigin::Embedded && track.embeddedNumber == embeddedNumber)
            track.cues = cues;
    }
}

int SubtitleTracks::Cycle() {
    const int count = static_cast<int>(tracks_.size());
    // From the last track, or with no tracks, Cycle goes to Off (-1). From Off, active_ + 1 is 0,
    // the first track; with two tracks the cycle runs -1, 0, 1, -1.
    Choose(count == 0 || active_ + 1 >= count ? -1 : active_ + 1);
    return active_;
}

void SubtitleTracks::Choose(int index) {
    // Any call, even for Off or an out-of-range index, marks the user as having chosen, which
    // blocks AddFound's initial choice.
    userChose_ = true;
    active_ = index >= 0 && index < static_cast<int>(tracks_.size()) ? index : -1;
}

std::int64_t SubtitleTracks::ShiftDelay(std::int64_t stepMs) {
    // The step is clamped first so the sum cannot overflow. For example, 599,980 plus a step of 50
    // gives 600,030, which is clamped to 600,000.
    delayMs_ = std::clamp(delayMs_ + std::clamp(stepMs, -kMaxSubtitleDelayMs, kMaxSubtitleDelayMs),
                          -kMaxSubtitleDelayMs, kMaxSubtitleDelayMs);
    return delayMs_;
}

void SubtitleTracks::ActiveCuesAt(std::int64_t positionMs, std::vector<const Cue*>& out) const {
    out.clear();
    if (active_ < 0)
        return;
    // A positive delay looks up an earlier time: at 10,000 ms with a 500 ms delay, the cues of
    // 9,500 ms show.
    tracks_[static_cast<std::size_t>(active_)].cues->ActiveCues(CueTimeAt(positionMs, delayMs_), out);
}

std::u16string ShownSubtitleText(const std::vector<const Cue*>& cues) {
    std::u16string text;
    for (const Cue* cue : cues) {
        // A cue without text adds no line, so no blank line appears between the cues shown.
        if (cue->text.empty())
            continue;
        if (!text.empty())
            text += u'\n';
        text += cue->text;
    }
    return text;
}
