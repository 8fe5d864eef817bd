/*
 * Turns M3U playlist bytes into file paths and writes such lists back. DecodeM3uText picks the
 * decoding from the playlist's extension and refuses files over kMaxPlaylistFileBytes.
 * M3uTextEntries then splits the text into lines, skips blank and # lines, drops refused entries
 * and joins relative ones to the playlist's folder. BuildM3u writes an #EXTM3U line followed by
 * one UTF-8 path per CRLF-ended line.
 */
#include "playlist/m3u.h"

#include "base/ascii.h"
#include "base/utf.h"
#include "playlist/path_rules.h"

namespace {

bool StartsWithBytes(std::string_view bytes, std::string_view prefix) {
    return bytes.substr(0, prefix.size()) == prefix;
}

// The name promises UTF-8, so no guess may turn its bytes into another code page's letters.
std::u16string DecodeUtf8Playlist(std::string_view bytes) {
    // A UTF-8 byte order mark is dropped so it does not become part of the first entry.
    if (StartsWithBytes(bytes, "\xEF\xBB\xBF"))
        bytes.remove_prefix(3);
    std::u16string text = Utf8ToUtf16(bytes);
    std::erase(text, u'\0'); // NUL ends strings in every layer below, as in other text files
    return text;
}

bool IsUtf16Marked(std::string_view bytes) {
    return StartsWithBytes(bytes, "\xFF\xFE") || StartsWithBytes(bytes, "\xFE\xFF");
}

std::u16string_view BaseFolder(std::u16string_view playlistPath) {
    const size_t slash = playlistPath.find_last_of(u"\\/");
    return slash == std::u16string_view::npos ? std::u16string_view() : playlistPath.substr(0, slash);
}

bool StartsWith(std::u16string_view text, std::u16string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

bool Refused(const std::u16string& entry, std::u16string_view playlistPath) {
    if (entry.size() >= 3 && entry.find(u"://") != std::u16string::npos)
        return true; // a URL of any kind
    if (entry.size() >= 4 && (StartsWith(entry, u"\\\\.\\") || StartsWith(entry, u"//./")))
        return true;
    // A network entry is kept only when its host matches the playlist's: \\srv\a\x.mp3 in a
    // playlist at \\SRV\b\list.m3u gives "srv" for both, so it is kept, while in a local playlist
    // (key "") it is refused.
    const std::u16string key = PathHostKey(entry);
    return !key.empty() && key != PathHostKey(playlistPath);
}

bool IsDriveRoot(std::u16string_view rest) {
    return rest.size() >= 3 && ((rest[0] >= u'a' && rest[0] <= u'z') || (rest[0] >= u'A' && rest[0] <= u'Z')) &&
           rest[1] == u':' && rest[2] == u'\\';
}

} // namespace

std::string BuildM3u(const std::vector<std::u16string>& items) {
    std::string text = "#EXTM3U\r\n";
    for (const auto& item : items)
        text += Utf16ToUtf8(item) + "\r\n";
    return text;
}

// Returns "" for local paths, the lowercased server name for UNC paths, "?dev" for other
// device-namespace paths and "?" for a UNC path with an empty host. Slashes are first turned into
// backslashes so both spellings give the same key.
std::u16string PathHostKey(std::u16string_view original) {
    std::u16string path(original);
    for (auto& c : path) {
        if (c == u'/')
            c = u'\\';
    }
    if (StartsWith(path, u"\\\\?\\") || StartsWith(path, u"\\\\.\\")) {
        const std::u16string rest = path.substr(4);
        if (IsDriveRoot(rest))
            return u"";
        // \\?\UNC\srv\share is rewritten to \\srv\share so it gets the same key as the plain UNC
        // form.
        if (rest.size() >= 4 && AsciiEqualsNoCase(std::u16string_view(rest).substr(0, 4), u"unc\\"))
            path = u"\\\\" + rest.substr(4);
        else
            return u"?dev";
    }
    if (!StartsWith(path, u"\\\\"))
        return u"";
    const size_t end = path.find(u'\\', 2);
    const std::u16string host = AsciiLowered(path.substr(2, end == std::u16string::npos ? std::u16string::npos : end - 2));
    return host.empty() ? u"?" : host;
}

std::optional<std::u16string> DecodeM3uText(std::string_view bytes, std::u16string_view playlistPath,
                                            const LegacyDecoder& legacy) {
    if (bytes.size() > kMaxPlaylistFileBytes)
        return std::nullopt;
    if (!AsciiEqualsNoCase(PathExtension(playlistPath), u".m3u8"))
        return DecodeTextBytes(bytes, legacy);
    if (IsUtf16Marked(bytes))
        return DecodeTextBytes(bytes, nullptr);
    return DecodeUtf8Playlist(bytes);
}

std::vector<std::u16string> M3uTextEntries(std::u16string_view text, std::u16string_view playlistPath) {
    const std::u16string_view base = BaseFolder(playlistPath);
    std::vector<std::u16string> entries;
    size_t start = 0;
    // The <= lets the text after the last line break be read as a line. A CRLF pair yields an
    // empty line between \r and \n, which is then skipped.
    while (start <= text.size()) {
        size_t end = text.find_first_of(u"\r\n", start);
        if (end == std::u16string_view::npos)
            end = text.size();
        const std::u16string_view line = text.substr(start, end - start);
        start = end + 1;
        if (line.empty() || line.front() == u'#')
            continue;
        std::u16string entry(line);
        if (Refused(entry, playlistPath))
            continue;
        // When the playlist path has no folder, a relative entry is kept as written.
        if (IsRelativePath(entry) && !base.empty())
            entry = std::u16string(base) + u"\\" + entry;
        entries.push_back(std::move(entry));
    }
    return entries;
}

std::vector<std::u16string> ReadM3uEntries(std::string_view bytes, std::u16string_view playlistPath,
                                           const LegacyDecoder& legacy) {
    const auto text = DecodeM3uText(bytes, playlistPath, legacy);
    return text ? M3uTextEntries(*text, playlistPath) : std::vector<std::u16string>();
}
