/*
 * Turns a subtitle file's bytes into cues. The bytes are decoded to UTF-16, and the extension
 * gives a first guess at the format, SRT when the extension is unknown. The text's own header can
 * override that guess, and the matching parser then builds the cue list. Sniffing looks for a
 * WebVTT header on the first line only, then scans the first kSniffedLines lines for an ASS
 * section header. Text that shows neither keeps the format the extension gave.
 */
#include "subtitles/subtitle_file.h"

#include "base/ascii.h"
#include "subtitles/ass.h"
#include "subtitles/cue_text.h"
#include "subtitles/srt.h"
#include "subtitles/vtt.h"

namespace {

// Section headers sit near the top of a script; the events of a large one come megabytes later,
// so [Events] is looked for among the first lines only, as far as a script's head reaches.
constexpr int kSniffedLines = 400;

bool IsAssSectionHeader(std::u16string_view line) {
    line = TrimmedBlanks(line);
    return AsciiEqualsNoCase(line, u"[Script Info]") || AsciiEqualsNoCase(line, u"[Events]");
}

bool IsWebVttHeader(std::u16string_view line) {
    // This matches exactly six units, or "WEBVTT" followed by a space or tab. So "WEBVTT -
    // captions" counts and "WEBVTTX" does not. substr keeps a shorter line from being read past
    // its end.
    return line.substr(0, 6) == u"WEBVTT" && (line.size() == 6 || line[6] == u' ' || line[6] == u'\t');
}

std::optional<SubtitleFormat> FormatShownByText(std::u16string_view text) {
    LineReader lines(WithoutByteOrderMark(text));
    std::u16string_view line;
    // WebVTT is recognised only on the first line, once any byte order mark is dropped. A "WEBVTT"
    // further down does not count.
    if (lines.Peek(line) && IsWebVttHeader(line))
        return SubtitleFormat::WebVtt;
    // An ASS section header may follow comments or blank lines, so any of the first kSniffedLines
    // lines will do. A header past them leaves the format to the file name.
    for (int i = 0; i < kSniffedLines && lines.Next(line); ++i) {
        if (IsAssSectionHeader(line))
            return SubtitleFormat::Ass;
    }
    return std::nullopt;
}

std::u16string_view WithoutDot(std::u16string_view extension) {
    if (!extension.empty() && extension.front() == u'.')
        extension.remove_prefix(1);
    return extension;
}

} // namespace

std::optional<SubtitleFormat> FormatFromExtension(std::u16string_view extension) {
    extension = WithoutDot(extension);
    if (AsciiEqualsNoCase(extension, u"srt"))
        return SubtitleFormat::Srt;
    if (AsciiEqualsNoCase(extension, u"vtt"))
        return SubtitleFormat::WebVtt;
    if (AsciiEqualsNoCase(extension, u"ass") || AsciiEqualsNoCase(extension, u"ssa"))
        return SubtitleFormat::Ass;
    return std::nullopt;
}

SubtitleFormat SniffFormat(std::u16string_view text, SubtitleFormat byName) {
    return FormatShownByText(text).value_or(byName);
}

std::vector<Cue> ParseSubtitleText(std::u16string_view text, SubtitleFormat format) {
    switch (format) {
    case SubtitleFormat::WebVtt:
        return ParseWebVtt(text);
    case SubtitleFormat::Ass:
        return ParseAss(text);
    case SubtitleFormat::Srt:
        // SRT, like any value outside the enum, falls through to ParseSrt, so every format yields
        // a cue list.
        break;
    }
    return ParseSrt(text);
}

std::optional<CueList> ReadSubtitleFile(std::string_view bytes, std::u16string_view extension,
                                        const LegacyDecoder& legacy) {
    const std::optional<std::u16string> text = DecodeTextBytes(bytes, legacy);
    if (!text)
        return std::nullopt;
    // An unknown extension reads as SRT unless the text shows otherwise. For example, "notes.txt"
    // whose lines include "[Script Info]" parses as ASS.
    const SubtitleFormat byName = FormatFromExtension(extension).value_or(SubtitleFormat::Srt);
    return CueList(ParseSubtitleText(*text, SniffFormat(*text, byName)));
}

const char* SubtitleFormatName(SubtitleFormat format) {
    switch (format) {
    case SubtitleFormat::Srt: return "SRT";
    case SubtitleFormat::WebVtt: return "WebVTT";
    case SubtitleFormat::Ass: return "ASS";
    }
    // Reached only for a value outside the enum.
    return "";
}
