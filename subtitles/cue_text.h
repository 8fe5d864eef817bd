#pragma once
// What the SRT, WebVTT and ASS readers share: lines, clock times, the text a cue collects with
// its styling, and ASS override tags (which turn up in SRT files too).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "subtitles/cue.h"

// The lines of a text without their line ends (CR LF, LF or CR).
class LineReader {
  public:
    explicit LineReader(std::u16string_view text) : text_(text) {}
    bool Next(std::u16string_view& line);
    // The line Next would give, or false at the end.
    bool Peek(std::u16string_view& line) const;

  private:
    std::u16string_view text_;
    std::size_t pos_ = 0;
};

// The next place of one character in a line, searched again only once the scan has passed it, so
// that a line full of unclosed '<' or '{' is still read in linear time. Positions asked for must
// not decrease.
class NextFinder {
  public:
    NextFinder(std::u16string_view line, char16_t c) : line_(line), c_(c) {}
    std::size_t From(std::size_t at);

  private:
    std::u16string_view line_;
    char16_t c_;
    bool searched_ = false;
    std::size_t found_ = std::u16string_view::npos;
};

std::u16string_view WithoutByteOrderMark(std::u16string_view text);
std::u16string_view TrimmedBlanks(std::u16string_view text); // spaces and tabs at both ends
bool IsBlankLine(std::u16string_view line);
// Where the next of the given characters is in text from `at` on; the text's size when none is.
inline std::size_t FindAnyOf(std::u16string_view text, std::size_t at, char16_t first, char16_t second) {
    while (at < text.size() && text[at] != first && text[at] != second)
        ++at;
    return at < text.size() ? at : text.size();
}
// A line of digits only (blanks around allowed): a cue number.
bool IsNumberLine(std::u16string_view line);

// A clock time at the start of text: an optional '-', then H:MM:SS or MM:SS, each field any
// number of digits (saturating, so no count of digits overflows), then optionally '.' or ','
// and a fraction of a second, of which milliseconds are kept. Advances text past it.
bool ReadClockTime(std::u16string_view& text, std::int64_t& ms);

// "start --> end", blanks around the arrow optional; whatever follows the end time (positions,
// WebVTT cue settings) is ignored.
bool ReadTimeRange(std::u16string_view line, std::int64_t& startMs, std::int64_t& endMs);

struct TextStyle {
    bool italic = false;
    bool bold = false;
    bool underline = false;
};

// The text of one cue as markup is taken off it: characters with the style in force, line
// breaks. It stops taking text at kMaxCueTextUnits; control characters are dropped and tabs
// become spaces.
class CueTextBuilder {
  public:
    // Room for the text expected, so that it is allocated once.
    explicit CueTextBuilder(std::size_t expectedUnits) {
        text_.reserve(std::min(expectedUnits, kMaxCueTextUnits));
    }
    void Append(char16_t c, const TextStyle& style);
    void Append(std::u16string_view run, const TextStyle& style);
    void AppendLineBreak();
    bool Full() const { return text_.size() >= kMaxCueTextUnits; }
    // The cue, with blanks at line ends and empty lines at either end taken off; a style holds
    // when more than half the visible characters had it. False when nothing visible is left.
    bool Finish(std::int64_t startMs, std::int64_t endMs, Cue& cue);

  private:
    void AppendPlain(std::u16string_view plain, const TextStyle& style);

    std::u16string text_;
    std::size_t visible_ = 0;
    std::size_t italic_ = 0;
    std::size_t bold_ = 0;
    std::size_t underline_ = 0;
};

// The state ASS override tags change: the style, what \r returns to, and drawing mode (\p1),
// in which text is a vector drawing, not words.
struct OverrideState {
    TextStyle style;
    TextStyle lineStyle;
    bool drawing = false;
};

// Applies the tags of one override block, the text between '{' and '}'.
void ApplyOverrideTags(std::u16string_view block, OverrideState& state);

// A cue of an SRT or WebVTT file as found: its times and its text lines, markup included.
struct TimedBlock {
    std::int64_t startMs = 0;
    std::int64_t endMs = 0;
    std::vector<std::u16string_view> lines;

    std::size_t TextUnits() const; // the lines' units and the breaks between them
};

// The cue of a block: its lines through the format's own line reader, with one style state for
// the whole cue (a tag opened on one line may close on the next), joined by line breaks.
template <typename Style>
bool BuildCue(const TimedBlock& block, void (*appendLine)(std::u16string_view, Style&, CueTextBuilder&), Cue& cue) {
    CueTextBuilder builder(block.TextUnits());
    Style style;
    for (std::size_t i = 0; i < block.lines.size(); ++i) {
        if (i > 0)
            builder.AppendLineBreak();
        appendLine(block.lines[i], style, builder);
    }
    return builder.Finish(block.startMs, block.endMs, cue);
}

// Blocks of a format in which each cue is a time line and text lines up to a blank line. A time
// line always starts a new cue, and so does a number line followed by one, so a missing blank
// line never hides a cue. Outside cues, other lines are passed over; a block whose first line
// skipsBlock accepts is passed over up to a blank line or a time line. Each cue goes through
// makeCue; at most kMaxCues are kept.
// One cue's text as a container stores it apart from its times (a Matroska text block): its lines,
// as far as a cue's markup-laden text may reach, with the given times.
TimedBlock CueTextBlock(std::u16string_view text, std::int64_t startMs, std::int64_t endMs);

using SkipsBlock = bool (*)(std::u16string_view firstLine);
using MakeCue = bool (*)(const TimedBlock& block, Cue& cue);
std::vector<Cue> ReadTimedBlocks(std::u16string_view text, SkipsBlock skipsBlock, MakeCue makeCue);
