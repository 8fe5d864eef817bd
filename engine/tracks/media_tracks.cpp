/*
 * Cleans the track metadata a container stored so that it can be shown: text is cut at its first
 * NUL, unprintable characters are dropped or the value refused, and lengths are capped. Language
 * tags are trimmed and refused unless wholly printable ASCII and not "und"; names lose control
 * units; codecs keep printable ASCII; sample rates are rounded, or 0.
 */
#include "engine/tracks/media_tracks.h"

#include <cmath>

#include "base/ascii.h"
#include "base/utf.h"

namespace {

std::string_view UpToNul(std::string_view text) {
    return text.substr(0, text.find('\0'));
}

bool IsControl(char16_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

bool IsHighSurrogate(char16_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}

} // namespace

// Any byte outside 0x21–0x7E refuses the whole tag rather than being dropped: " eng " gives "eng",
// "UND" or "e g" give empty.
std::string CleanLanguage(std::string_view stored) {
    std::string_view text = UpToNul(stored);
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    for (const char c : text) {
        if (c < 0x21 || c > 0x7E)
            return {};
    }
    if (AsciiEqualsNoCase(text, "und"))
        return {};
    return std::string(text.substr(0, kMaxLanguageChars));
}

std::u16string CleanName(std::string_view utf8) {
    // Every four bytes of UTF-8 give at least one unit: the first kMaxTrackTextBytes hold more
    // than a name keeps.
    return CleanName(Utf8ToUtf16(UpToNul(utf8).substr(0, kMaxTrackTextBytes)));
}

// The kMaxNameUnits cap counts only the units kept, so dropped control units do not use it up.
std::u16string CleanName(std::u16string_view utf16) {
    std::u16string out;
    for (const char16_t c : utf16.substr(0, utf16.find(u'\0'))) {
        if (out.size() == kMaxNameUnits)
            break;
        if (!IsControl(c))
            out.push_back(c);
    }
    // A pair cut in two would show as a broken character.
    if (out.size() == kMaxNameUnits && IsHighSurrogate(out.back()))
        out.pop_back();
    return out;
}

std::string CleanCodec(std::string_view stored) {
    std::string out;
    for (const char c : UpToNul(stored)) {
        if (out.size() == kMaxCodecChars)
            break;
        if (c >= 0x20 && c <= 0x7E)
            out.push_back(c);
    }
    return out;
}

// 44099.6 rounds to 44100; NaN, 0.5 or 2^32 give 0.
std::uint32_t CleanSampleRate(double hz) {
    return std::isfinite(hz) && hz >= 1 && hz < 4294967295.0 ? static_cast<std::uint32_t>(std::llround(hz))
                                                             : 0;
}
