/*
 * Picks the track to show by trying three rules in order: interface language, then the default
 * flag, then being a sidecar. Each rule scans every track. The rules run first among unforced
 * tracks, and among forced tracks only when no unforced track qualifies.
 */
#include "subtitles/track_choice.h"

#include "engine/tracks/track_language.h"

namespace {

enum class Reason { Language, Default, Sidecar };

bool Qualifies(const SubtitleTrackInfo& track, Reason reason, std::string_view interfaceCode) {
    switch (reason) {
    case Reason::Language:
        return LanguageMatchesInterface(track.language, interfaceCode);
    case Reason::Default:
        return track.isDefault;
    case Reason::Sidecar:
        return track.isSidecar;
    }
    return false;
}

int FirstQualifying(const std::vector<SubtitleTrackInfo>& tracks, bool forced,
                    std::string_view interfaceCode) {
    // The order of the rules beats the order of the tracks. For example, a third track in the
    // interface language wins over a first track marked default.
    for (const Reason reason : {Reason::Language, Reason::Default, Reason::Sidecar}) {
        for (std::size_t i = 0; i < tracks.size(); ++i) {
            if (tracks[i].isForced == forced && Qualifies(tracks[i], reason, interfaceCode))
                return static_cast<int>(i);
        }
    }
    return -1;
}

} // namespace

int ChooseSubtitleTrack(const std::vector<SubtitleTrackInfo>& tracks, std::string_view interfaceCode) {
    const int chosen = FirstQualifying(tracks, false, interfaceCode);
    return chosen >= 0 ? chosen : FirstQualifying(tracks, true, interfaceCode);
}
