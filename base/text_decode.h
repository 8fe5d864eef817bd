#pragma once
// The text of a text file's bytes: subtitles and playlists. Current files are UTF-8 or UTF-16;
// older ones are in the ANSI code page of the language they were written for, which only the
// platform can decode.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

// Decodes bytes of a legacy code page; nothing when it cannot. The Windows side passes one that
// calls MultiByteToWideChar with LegacyCodePageForLanguage's code page.
using LegacyDecoder = std::function<std::optional<std::u16string>(std::string_view)>;

// Callers read such files in one piece and refuse larger ones unread; so does the decoder.
inline constexpr std::size_t kMaxTextFileBytes = 64u * 1024 * 1024;

// A byte-order mark decides first (UTF-8, UTF-16 LE or BE). UTF-16 without one is recognised by
// its zero bytes in every other place. Otherwise bytes that are valid UTF-8 (a sequence cut off
// by the end of the file included) are UTF-8, and anything else goes to the legacy decoder; with
// none, or when it fails, invalid UTF-8 becomes U+FFFD. NUL characters are dropped, an odd last
// byte of UTF-16 is dropped and lone surrogates become U+FFFD. Nothing for bytes beyond
// kMaxTextFileBytes.
std::optional<std::u16string> DecodeTextBytes(std::string_view bytes, const LegacyDecoder& legacy);

// The Windows ANSI code page that files written for the interface language ("en", "zh-cn", ...;
// ASCII letters compared without case) most likely use; an unknown code is taken as English, the
// language the interface falls back to.
unsigned LegacyCodePageForLanguage(std::string_view interfaceCode);
