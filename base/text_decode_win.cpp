/*
 * Builds a decoder that turns legacy code-page bytes into UTF-16 through MultiByteToWideChar and
 * fails on bytes that are invalid in that code page. It then hands that decoder to DecodeTextBytes
 * for file text.
 */
#include "base/text_decode_win.h"

#include <windows.h>

#include <limits>

LegacyDecoder PlatformLegacyDecoder(std::string_view interfaceCode) {
    const UINT codePage = LegacyCodePageForLanguage(interfaceCode);
    return [codePage](std::string_view bytes) -> std::optional<std::u16string> {
        if (bytes.empty())
            return std::u16string();
        // MultiByteToWideChar takes an int length, so input longer than INT_MAX is refused rather
        // than narrowed.
        if (bytes.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()))
            return std::nullopt;
        const int length = static_cast<int>(bytes.size());
        // The first pass, with no buffer, only measures the output; zero means an invalid byte
        // under MB_ERR_INVALID_CHARS or another failure.
        const int units = MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes.data(), length, nullptr, 0);
        if (units <= 0)
            return std::nullopt;
        std::u16string text(static_cast<std::size_t>(units), u'\0');
        if (MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes.data(), length,
                                reinterpret_cast<wchar_t*>(text.data()), units) != units)
            return std::nullopt;
        return text;
    };
}

std::optional<std::u16string> DecodeTextFileBytes(std::string_view bytes, std::string_view interfaceCode) {
    return DecodeTextBytes(bytes, PlatformLegacyDecoder(interfaceCode));
}
