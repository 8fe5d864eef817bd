#pragma once
// Which reader a subtitle file needs, and reading one from its bytes to the list the player shows.
#include <optional>
#include <string_view>
#include <vector>

#include "subtitles/cue.h"
#include "base/text_decode.h"

enum class SubtitleFormat { Srt, WebVtt, Ass };

// "SRT", "WebVTT", "ASS": how the menu names a track's format.
const char* SubtitleFormatName(SubtitleFormat format);

// ".srt", ".vtt", ".ass" and ".ssa" in any case, the dot optional; nothing for anything else.
std::optional<SubtitleFormat> FormatFromExtension(std::u16string_view extension);

// The format the text itself shows, which wins over a file name: a "WEBVTT" first line, or an
// "[Script Info]" or "[Events]" section header. When it shows none, the format the file name
// suggests, SRT by default.
SubtitleFormat SniffFormat(std::u16string_view text, SubtitleFormat byName = SubtitleFormat::Srt);

std::vector<Cue> ParseSubtitleText(std::u16string_view text, SubtitleFormat format);

// The whole way from a file's bytes and extension: decoded, its format sniffed, parsed and
// listed. Nothing when the bytes cannot be decoded (see DecodeTextBytes).
std::optional<CueList> ReadSubtitleFile(std::string_view bytes, std::u16string_view extension,
                                        const LegacyDecoder& legacy);
