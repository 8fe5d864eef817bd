// The names in a video's folder are whatever users and tools wrote: any of them must be read
// without a fault, and every sidecar found must be a listed name of a subtitle format, in order.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/utf.h"
#include "subtitles/sidecar.h"
#include "subtitles/track_choice.h"

namespace {

void Require(bool condition) {
    if (!condition)
        std::abort();
}

bool IsListed(const std::u16string& path, const std::vector<std::u16string>& names) {
    for (const std::u16string& name : names) {
        if (name == path)
            return true;
    }
    return false;
}

bool InOwnFolder(const Sidecar& sidecar) {
    return sidecar.path.find_first_of(u"\\/") == std::u16string::npos;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The first line is the video's name, each further line a listed name.
    const std::u16string text = Utf8ToUtf16(std::string(reinterpret_cast<const char*>(data), size));
    std::vector<std::u16string> lines;
    for (std::size_t start = 0; start <= text.size();) {
        std::size_t end = text.find(u'\n', start);
        if (end == std::u16string::npos)
            end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    const std::vector<std::u16string> names(lines.begin() + 1, lines.end());
    const std::vector<Sidecar> sidecars = FindSidecars(lines.front(), names);
    std::vector<SubtitleTrackInfo> tracks;
    for (std::size_t i = 0; i < sidecars.size(); ++i) {
        const Sidecar& sidecar = sidecars[i];
        Require(IsListed(sidecar.path, names));
        const std::size_t dot = sidecar.path.rfind(u'.');
        Require(dot != std::u16string::npos &&
                FormatFromExtension(sidecar.path.substr(dot)) == sidecar.format);
        Require(i == 0 || !InOwnFolder(sidecar) || InOwnFolder(sidecars[i - 1]));
        for (const char c : sidecar.language)
            Require(c > 0x20 && c < 0x7F);
        tracks.push_back({sidecar.language, sidecar.isDefault, sidecar.forced, true});
    }
    for (const char* interfaceCode : {"en", "zh-tw", "nb"}) {
        const int chosen = ChooseSubtitleTrack(tracks, interfaceCode);
        Require(chosen >= -1 && chosen < static_cast<int>(tracks.size()));
        Require(tracks.empty() == (chosen == -1));
    }
    return 0;
}
