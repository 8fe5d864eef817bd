/*
 * Splits path text at its last "\" or "/" without touching anything else. Each function reads a
 * view and returns a new string.
 */
#include "base/path_text.h"

namespace {
bool IsSeparator(char16_t c) {
    return c == u'\\' || c == u'/';
}
} // namespace

std::u16string WithoutTrailingSeparators(std::u16string_view path) {
    while (!path.empty() && IsSeparator(path.back()))
        path.remove_suffix(1);
    return std::u16string(path);
}

std::u16string FolderPart(std::u16string_view path) {
    const size_t slash = path.find_last_of(u"\\/");
    // "C:\\v\\film.mkv" gives "C:\\v", and "film.mkv" gives "".
    return slash == std::u16string_view::npos ? std::u16string() : std::u16string(path.substr(0, slash));
}

std::u16string FileNamePart(std::u16string_view path) {
    const size_t slash = path.find_last_of(u"\\/");
    return std::u16string(slash == std::u16string_view::npos ? path : path.substr(slash + 1));
}

std::u16string ExtensionPart(std::u16string_view path) {
    const std::u16string name = FileNamePart(path);
    // Only the file name is searched, so "C:\\v.d\\film" gives "". "a.tar.gz" gives ".gz".
    const size_t dot = name.find_last_of(u'.');
    return dot == std::u16string::npos ? std::u16string() : name.substr(dot);
}
