#pragma once
// M3U playlists: the simplest written form and a reader that takes only plain file paths.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/text_decode.h"

// "#EXTM3U", CR LF, then each item's UTF-8 form and CR LF; no byte-order mark.
std::string BuildM3u(const std::vector<std::u16string>& items);

// Where a path leads: "" local, a lower-cased host name for network paths, "?" for an empty
// host, "?dev" for other device-namespace paths.
std::u16string PathHostKey(std::u16string_view path);

// The text of a playlist file's bytes. An ".m3u8" is UTF-8 by its name: a UTF-8 byte-order mark
// is skipped, invalid bytes become U+FFFD and legacy is never asked (a UTF-16 byte-order mark,
// which no UTF-8 text can begin with, is still honoured). Any other playlist is read as every
// other text file is (DecodeTextBytes): older ".m3u" files are in the ANSI code page of the
// language they were written for, which legacy decodes. NUL characters are dropped. Nothing for
// bytes beyond kMaxPlaylistFileBytes.
std::optional<std::u16string> DecodeM3uText(std::string_view bytes, std::u16string_view playlistPath,
                                            const LegacyDecoder& legacy);

// The entries of a playlist's text, in order: lines end at CR, LF or both; comments, blank
// lines, URLs, device paths and paths to other network hosts than the playlist's own are left
// out; relative entries are joined to the playlist's folder without any other change.
std::vector<std::u16string> M3uTextEntries(std::u16string_view text, std::u16string_view playlistPath);

// Both steps: the entries of a playlist file's bytes (none for bytes beyond the limit).
std::vector<std::u16string> ReadM3uEntries(std::string_view bytes, std::u16string_view playlistPath,
                                           const LegacyDecoder& legacy);

// Playlists are read in one piece; anything larger is refused unread. Real playlists are far
// below this (a million entries of 60 characters are 60 MiB).
inline constexpr std::size_t kMaxPlaylistFileBytes = 64u * 1024 * 1024;
static_assert(kMaxPlaylistFileBytes <= kMaxTextFileBytes, "the decoder takes every playlist read whole");
