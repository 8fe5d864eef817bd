/*
 * Each question takes the path's extension and looks it up in the matching table of media_types.h,
 * with ASCII letters compared without case, so ".MP3" and ".mp3" are treated the same.
 */
#include "playlist/media_types.h"

#include "base/ascii.h"
#include "playlist/path_rules.h"

namespace {

template <size_t N>
bool InTable(const std::array<std::u16string_view, N>& table, std::u16string_view extension) {
    // An empty extension never matches, whatever the table holds.
    if (extension.empty())
        return false;
    for (const auto& entry : table) {
        if (AsciiEqualsNoCase(entry, extension))
            return true;
    }
    return false;
}

} // namespace

bool HasMediaExtension(std::u16string_view path) { return InTable(kMediaExtensions, PathExtension(path)); }
bool HasPlaylistExtension(std::u16string_view path) { return InTable(kPlaylistExtensions, PathExtension(path)); }
bool IsAudioItem(std::u16string_view path) { return InTable(kAudioExtensions, PathExtension(path)); }
