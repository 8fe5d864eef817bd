#pragma once
// Which subtitle track shows when a video opens, among its embedded tracks and its sidecars.
#include <string>
#include <string_view>
#include <vector>

struct SubtitleTrackInfo {
    std::string language; // as the container or the sidecar's name gives it ("eng", "pt-br"); may be empty
    bool isDefault = false;
    bool isForced = false;
    bool isSidecar = false;
};

// The index of the track to show, or -1 for none: the first track in the interface language
// ("zh-cn" takes "zh", "chi", "zho"), else the first default track, else the first sidecar (a
// user who puts a subtitle file beside a video wants it). Forced tracks carry only the parts
// spoken in another language, so they are considered, by the same three rules, only when no
// other track is chosen.
int ChooseSubtitleTrack(const std::vector<SubtitleTrackInfo>& tracks, std::string_view interfaceCode);
