/*
 * Holds the parsing steps the subtitle formats share. LineReader splits text into lines, and
 * ReadTimeRange reads the time lines. ReadTimedBlocks feeds those lines to a BlockReader, which
 * gathers each cue's raw lines into a TimedBlock for the format's makeCue. The format turns the
 * lines into text through a CueTextBuilder, which drops control characters, caps the length and
 * counts visible units per style. ApplyOverrideTags updates an OverrideState from ASS tags as that
 * text is read.
 */
#include "subtitles/cue_text.h"

#include <algorithm>

namespace {

// Any one clock field saturates here: 999,999,999 hours still fit a signed 64-bit millisecond
// count many times over.
constexpr std::int64_t kFieldCap = 999'999'999;
// The markup-laden text a cue may bring along; beyond it lines are passed over unread.
constexpr std::size_t kMaxRawCueUnits = 4 * kMaxCueTextUnits;
constexpr char16_t kNoBreakSpace = 0x00A0;
constexpr int kBoldWeight = 700;

bool IsDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}

bool IsBlank(char16_t c) {
    return c == u' ' || c == u'\t';
}

bool IsHighSurrogate(char16_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}

bool IsControl(char16_t c) {
    return c < 0x20 || c == 0x7F;
}

bool IsVisible(char16_t c) {
    return c != u' ' && c != kNoBreakSpace && c != u'\n';
}

// Reads a run of digits, saturating at kFieldCap; false when there is none.
bool ReadField(std::u16string_view& text, std::int64_t& value) {
    std::size_t i = 0;
    value = 0;
    for (; i < text.size() && IsDigit(text[i]); ++i)
        value = std::min(kFieldCap, value * 10 + (text[i] - u'0'));
    text.remove_prefix(i);
    return i > 0;
}

bool StartsWithSeparatedDigit(std::u16string_view text, std::u16string_view separators) {
    return text.size() >= 2 && separators.find(text[0]) != std::u16string_view::npos && IsDigit(text[1]);
}

// Milliseconds from the digits of a fraction of a second: ".5" is 500, ".05" 50; digits past
// the third are finer than the player can show.
std::int64_t ReadFraction(std::u16string_view& text) {
    std::int64_t ms = 0;
    std::int64_t scale = 100;
    std::size_t i = 0;
    for (; i < text.size() && IsDigit(text[i]); ++i) {
        // scale runs 100, 10, 1, then stays 0, so ".125" gives 125 and ".1256" still 125.
        ms += (text[i] - u'0') * scale;
        scale /= 10;
    }
    text.remove_prefix(i);
    return ms;
}

std::u16string_view SkipBlanks(std::u16string_view text) {
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    return text;
}

std::int64_t ReadTagNumber(std::u16string_view digits) {
    std::int64_t value = 0;
    ReadField(digits, value);
    return value;
}

// \i, \b, \u and \p take a number or nothing; any other letter after them makes another tag
// (\iclip, \bord, \be, \pos, \pbo).
bool IsNumericTag(std::u16string_view tag, char16_t name) {
    return !tag.empty() && tag[0] == name && (tag.size() == 1 || IsDigit(tag[1]));
}

void ApplyTag(std::u16string_view tag, OverrideState& state) {
    tag = TrimmedBlanks(tag);
    // Any tag starting with r returns to the line's style; drawing mode is left as it was.
    if (!tag.empty() && tag[0] == u'r') {
        state.style = state.lineStyle; // \r and \rStyle: the named style is not looked up
        return;
    }
    // A bare tag returns to the line's style. The number is the leading digits after the letter,
    // so \b700 counts as bold like \b1, while \b400 does not; \p alone or \p0 ends drawing.
    const bool hasNumber = tag.size() > 1;
    const std::int64_t value = hasNumber ? ReadTagNumber(tag.substr(1)) : 0;
    if (IsNumericTag(tag, u'i'))
        state.style.italic = hasNumber ? value != 0 : state.lineStyle.italic;
    else if (IsNumericTag(tag, u'b'))
        state.style.bold = hasNumber ? value == 1 || value >= kBoldWeight : state.lineStyle.bold;
    else if (IsNumericTag(tag, u'u'))
        state.style.underline = hasNumber ? value != 0 : state.lineStyle.underline;
    else if (IsNumericTag(tag, u'p'))
        state.drawing = value > 0;
}

// Takes blanks off both ends of every line, in place, then empty lines off both ends.
void TrimLineEnds(std::u16string& text) {
    std::size_t kept = 0;
    // Compacts lines forward in place: kept never passes first, so each line is read before
    // anything overwrites it. A final '\n' gives one more, empty, line.
    for (std::size_t start = 0; start <= text.size();) {
        const std::size_t end = std::min(text.find(u'\n', start), text.size());
        std::size_t first = start, last = end;
        while (first < last && text[first] == u' ')
            ++first;
        while (last > first && text[last - 1] == u' ')
            --last;
        if (start > 0)
            text[kept++] = u'\n';
        std::copy(text.begin() + first, text.begin() + last, text.begin() + kept); // never ahead of first
        kept += last - first;
        start = end + 1;
    }
    text.resize(kept);
    // Inner empty lines stay; only those at either end go: "\n a \n\n b \n" ends as "a\n\nb".
    const std::size_t firstText = text.find_first_not_of(u'\n');
    if (firstText == std::u16string::npos) {
        text.clear();
        return;
    }
    text.erase(text.find_last_not_of(u'\n') + 1);
    text.erase(0, firstText);
}

// How much of run can go in at once: up to the first control character, and never ending in the
// first half of a surrogate pair where the text fills up.
std::size_t PlainPrefix(std::u16string_view run, std::size_t room) {
    std::size_t length = 0;
    // Control characters are left to the one-character Append, which turns '\n' into a break and
    // '\t' into a space, and drops the rest.
    while (length < run.size() && length < room && !IsControl(run[length]))
        ++length;
    if (length == room && length < run.size() && length > 0 && IsHighSurrogate(run[length - 1]))
        --length;
    return length;
}

bool MostlyStyled(std::size_t styled, std::size_t visible) {
    return styled * 2 > visible;
}

// Block lines are views into the text being read, so that text must outlive each makeCue call.
struct BlockReader {
    SkipsBlock skipsBlock;
    MakeCue makeCue;
    std::vector<Cue> cues;
    TimedBlock block;
    std::size_t rawUnits = 0;
    bool inCue = false;
    bool skipping = false;

    void EndCue() {
        Cue cue;
        // Only a cue in progress is built, none past kMaxCues, and a block makeCue refuses is
        // dropped.
        if (inCue && cues.size() < kMaxCues && makeCue(block, cue))
            cues.push_back(std::move(cue));
        inCue = false;
    }
    void StartCue(std::int64_t startMs, std::int64_t endMs) {
        EndCue();
        block.startMs = startMs;
        block.endMs = endMs;
        block.lines.clear();
        rawUnits = 0;
        inCue = true;
        skipping = false;
    }
    void AddText(std::u16string_view line) {
        // Checked before adding, so the last line taken may run past kMaxRawCueUnits; each line
        // counts one extra unit for its break.
        if (rawUnits >= kMaxRawCueUnits)
            return;
        block.lines.push_back(line);
        rawUnits += line.size() + 1;
    }
    void Read(std::u16string_view line, const LineReader& lines) {
        std::int64_t startMs = 0, endMs = 0;
        std::u16string_view next;
        // Order matters: a time line always starts a cue, even mid-skip; a blank line ends a cue
        // and a skip; a number line ends a cue only when a time line follows it; outside a cue,
        // skipsBlock judges just a block's first line.
        if (ReadTimeRange(line, startMs, endMs)) {
            StartCue(startMs, endMs);
        } else if (IsBlankLine(line)) {
            EndCue();
            skipping = false;
        } else if (inCue && IsNumberLine(line) && lines.Peek(next) && ReadTimeRange(next, startMs, endMs)) {
            EndCue(); // the next cue's number, after a missing blank line
        } else if (inCue) {
            AddText(line);
        } else if (!skipping && skipsBlock) {
            skipping = skipsBlock(line);
        }
    }
};

} // namespace

bool LineReader::Next(std::u16string_view& line) {
    if (pos_ > text_.size())
        return false;
    std::size_t end = pos_;
    // No unit above '\r' can end a line, so most units pass with one comparison.
    while (end < text_.size() && (text_[end] > u'\r' || (text_[end] != u'\r' && text_[end] != u'\n')))
        ++end;
    line = text_.substr(pos_, end - pos_);
    // CR LF is skipped as one line end. Passing the last unit sets pos_ to size + 1: "a\n" gives
    // "a" and then an empty line, and an empty text gives one empty line.
    pos_ = end + (end + 1 < text_.size() && text_[end] == u'\r' && text_[end + 1] == u'\n' ? 2 : 1);
    return true;
}

bool LineReader::Peek(std::u16string_view& line) const {
    LineReader copy = *this;
    return copy.Next(line);
}

std::size_t NextFinder::From(std::size_t at) {
    // A found place behind at is stale and is searched again; npos never is, since nothing lies
    // further on. For '<' in "a<b<c": From(0) and From(1) give 1, From(2) searches and gives 3.
    if (!searched_ || (found_ != std::u16string_view::npos && found_ < at)) {
        found_ = line_.find(c_, at);
        searched_ = true;
    }
    return found_;
}

std::u16string_view WithoutByteOrderMark(std::u16string_view text) {
    if (!text.empty() && text.front() == 0xFEFF)
        text.remove_prefix(1);
    return text;
}

std::u16string_view TrimmedBlanks(std::u16string_view text) {
    text = SkipBlanks(text);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

bool IsBlankLine(std::u16string_view line) {
    return TrimmedBlanks(line).empty();
}

bool IsNumberLine(std::u16string_view line) {
    line = TrimmedBlanks(line);
    if (line.empty())
        return false;
    for (const char16_t c : line) {
        if (!IsDigit(c))
            return false;
    }
    return true;
}

bool ReadClockTime(std::u16string_view& text, std::int64_t& ms) {
    std::u16string_view rest = text;
    const bool negative = !rest.empty() && rest.front() == u'-';
    if (negative)
        rest.remove_prefix(1);
    std::int64_t fields[3] = {};
    int count = 0;
    // Example: "1:02:03.5" reads 3723500 ms, "02:03,250" 123250, and "5" fails. A ':' without a
    // digit after it ends the time, and a fourth field is left in text.
    if (!ReadField(rest, fields[count++]))
        return false;
    while (count < 3 && StartsWithSeparatedDigit(rest, u":")) {
        rest.remove_prefix(1);
        ReadField(rest, fields[count++]);
    }
    if (count < 2)
        return false; // a bare number is no time
    const std::int64_t hours = count == 3 ? fields[0] : 0;
    const std::int64_t minutes = fields[count - 2];
    const std::int64_t seconds = fields[count - 1];
    std::int64_t fraction = 0;
    if (StartsWithSeparatedDigit(rest, u".,")) {
        rest.remove_prefix(1);
        fraction = ReadFraction(rest);
    }
    // With every field capped at 999,999,999 this stays near 3.7e15, well inside int64.
    const std::int64_t total = ((hours * 60 + minutes) * 60 + seconds) * 1000 + fraction;
    ms = negative ? -total : total;
    text = rest;
    return true;
}

bool ReadTimeRange(std::u16string_view line, std::int64_t& startMs, std::int64_t& endMs) {
    std::u16string_view rest = SkipBlanks(line);
    std::int64_t start = 0, end = 0;
    if (!ReadClockTime(rest, start))
        return false;
    rest = SkipBlanks(rest);
    if (rest.substr(0, 3) != u"-->")
        return false;
    rest = SkipBlanks(rest.substr(3));
    if (!ReadClockTime(rest, end))
        return false;
    startMs = start;
    endMs = end;
    return true;
}

void CueTextBuilder::Append(char16_t c, const TextStyle& style) {
    if (c == u'\n') {
        AppendLineBreak();
        return;
    }
    if (Full() || (IsControl(c) && c != u'\t'))
        return;
    // A high surrogate in the last unit would leave half a pair; the space takes that unit instead
    // and makes the text Full.
    if (IsHighSurrogate(c) && text_.size() + 1 == kMaxCueTextUnits) {
        text_.push_back(u' '); // no room for the pair's second half: the text ends here
        return;
    }
    text_.push_back(c == u'\t' ? u' ' : c);
    // Spaces, including converted tabs, are kept but not counted; counts are per UTF-16 unit, so a
    // surrogate pair weighs two.
    if (!IsVisible(text_.back()))
        return;
    ++visible_;
    italic_ += style.italic;
    bold_ += style.bold;
    underline_ += style.underline;
}

void CueTextBuilder::Append(std::u16string_view run, const TextStyle& style) {
    while (!run.empty() && !Full()) {
        const std::size_t plain = PlainPrefix(run, kMaxCueTextUnits - text_.size());
        if (plain == 0) {
            Append(run.front(), style);
            run.remove_prefix(1);
            continue;
        }
        AppendPlain(run.substr(0, plain), style);
        run.remove_prefix(plain);
    }
}

void CueTextBuilder::AppendPlain(std::u16string_view plain, const TextStyle& style) {
    // PlainPrefix stopped before any control character, so the run is appended and counted in one
    // pass.
    std::size_t visible = 0;
    for (const char16_t c : plain)
        visible += IsVisible(c);
    text_.append(plain);
    visible_ += visible;
    italic_ += style.italic ? visible : 0;
    bold_ += style.bold ? visible : 0;
    underline_ += style.underline ? visible : 0;
}

void CueTextBuilder::AppendLineBreak() {
    if (!Full())
        text_.push_back(u'\n');
}

bool CueTextBuilder::Finish(std::int64_t startMs, std::int64_t endMs, Cue& cue) {
    if (visible_ == 0)
        return false;
    // visible_ was counted before trimming, which removes only spaces and line breaks, neither
    // counted, so the style shares still hold.
    TrimLineEnds(text_);
    cue.startMs = startMs;
    cue.endMs = endMs;
    cue.text = std::move(text_);
    cue.italic = MostlyStyled(italic_, visible_);
    cue.bold = MostlyStyled(bold_, visible_);
    cue.underline = MostlyStyled(underline_, visible_);
    return true;
}

void ApplyOverrideTags(std::u16string_view block, OverrideState& state) {
    // Text before the first backslash is ignored; each tag runs to the next backslash, so
    // "\i1\b700" applies "i1" then "b700".
    std::size_t at = block.find(u'\\');
    while (at != std::u16string_view::npos) {
        const std::size_t next = block.find(u'\\', at + 1);
        const std::size_t end = next == std::u16string_view::npos ? block.size() : next;
        ApplyTag(block.substr(at + 1, end - at - 1), state);
        at = next;
    }
}

std::size_t TimedBlock::TextUnits() const {
    std::size_t units = 0;
    for (const std::u16string_view line : lines)
        units += line.size() + 1;
    return units;
}

TimedBlock CueTextBlock(std::u16string_view text, std::int64_t startMs, std::int64_t endMs) {
    TimedBlock block{startMs, endMs, {}};
    LineReader lines(WithoutByteOrderMark(text));
    std::size_t rawUnits = 0;
    std::u16string_view line;
    while (rawUnits < kMaxRawCueUnits && lines.Next(line)) {
        block.lines.push_back(line);
        rawUnits += line.size() + 1;
    }
    return block;
}

std::vector<Cue> ReadTimedBlocks(std::u16string_view text, SkipsBlock skipsBlock, MakeCue makeCue) {
    BlockReader reader{skipsBlock, makeCue, {}, {}, 0, false, false};
    LineReader lines(WithoutByteOrderMark(text));
    std::u16string_view line;
    // Reading stops once kMaxCues cues are kept; the EndCue after the loop flushes a last cue with
    // no blank line after it.
    while (reader.cues.size() < kMaxCues && lines.Next(line))
        reader.Read(line, lines);
    reader.EndCue();
    return std::move(reader.cues);
}
