/*
 * Reads WebVTT through the shared timed-block reader, which skips the header, NOTE, STYLE and
 * REGION blocks and hands each cue block to MakeVttCue. Within each cue line, tags adjust
 * VttStyle's nesting counters and character references are decoded to UTF-16. Any other text is
 * appended with the current style, except inside <rt>. A '<' with no later '>' and a '&' that
 * forms no known reference stay as text. The same line reading serves cue text taken from a
 * container block.
 */
#include "subtitles/vtt.h"

#include <algorithm>

#include "base/ascii.h"
#include "subtitles/cue_text.h"

namespace {

// An entity's name is short; a '&' with no ';' this close is text.
constexpr std::size_t kMaxEntityUnits = 10;
constexpr char32_t kLastCodePoint = 0x10FFFF;

struct NamedEntity {
    std::u16string_view name;
    char16_t value;
};

// Each name decodes to a single UTF-16 unit, and a name must match exactly, case included, so
// "&AMP;" stays as text.
constexpr NamedEntity kEntities[] = {
    {u"amp", u'&'},   {u"lt", u'<'},    {u"gt", u'>'},   {u"nbsp", 0x00A0},
    {u"lrm", 0x200E}, {u"rlm", 0x200F}, {u"quot", u'"'}, {u"apos", u'\''},
};

bool StartsWithWord(std::u16string_view line, std::u16string_view word) {
    // For example, "NOTE" and "NOTE this" match, while "NOTES" does not.
    return line.substr(0, word.size()) == word &&
           (line.size() == word.size() || line[word.size()] == u' ' || line[word.size()] == u'\t');
}

// Blocks that hold no cue: the header, comments, style sheets and region definitions.
bool IsNonCueBlock(std::u16string_view firstLine) {
    for (const std::u16string_view word : {u"WEBVTT", u"NOTE", u"STYLE", u"REGION"}) {
        if (StartsWithWord(firstLine, word))
            return true;
    }
    return false;
}

struct VttStyle {
    // These are counters rather than flags, so in <i><i>x</i>y</i> the y stays italic until the
    // outer tag closes.
    int italic = 0;
    int bold = 0;
    int underline = 0;
    int annotation = 0; // inside <rt>

    TextStyle Current() const { return {italic > 0, bold > 0, underline > 0}; }
    void Apply(std::u16string_view tag) {
        const bool closing = !tag.empty() && tag.front() == u'/';
        if (closing)
            tag.remove_prefix(1);
        // The name ends at a dot, space or tab: <c.yellow> gives "c" and <v Bob> gives "v". Names
        // not listed change nothing.
        const std::u16string_view name = tag.substr(0, tag.find_first_of(u". \t"));
        int* depth = AsciiEqualsNoCase(name, u"i")    ? &italic
                     : AsciiEqualsNoCase(name, u"b")  ? &bold
                     : AsciiEqualsNoCase(name, u"u")  ? &underline
                     : AsciiEqualsNoCase(name, u"rt") ? &annotation
                                                      : nullptr;
        if (depth)
            *depth = closing ? std::max(0, *depth - 1) : *depth + 1;
    }
};

bool ReadCodePoint(std::u16string_view digits, int base, char32_t& value) {
    if (digits.empty())
        return false;
    value = 0;
    for (const char16_t c : digits) {
        const int digit = c >= u'0' && c <= u'9'                 ? c - u'0'
                          : base == 16 && c >= u'a' && c <= u'f' ? c - u'a' + 10
                          : base == 16 && c >= u'A' && c <= u'F' ? c - u'A' + 10
                                                                 : -1;
        if (digit < 0)
            return false;
        value = value * base + digit;
        // Checked after every digit, so a long run of digits stops before char32_t can overflow.
        if (value > kLastCodePoint)
            return false;
    }
    // Zero and lone surrogate halves are refused, so "&#0;" and "&#xD800;" remain text.
    return value != 0 && (value < 0xD800 || value > 0xDFFF);
}

bool DecodeNumericEntity(std::u16string_view body, char32_t& value) {
    if (body.size() < 2 || body[0] != u'#')
        return false;
    // "&#x;" leaves no digits after the x, so ReadCodePoint refuses it.
    if (body[1] == u'x' || body[1] == u'X')
        return ReadCodePoint(body.substr(2), 16, value);
    return ReadCodePoint(body.substr(1), 10, value);
}

bool DecodeEntity(std::u16string_view body, char32_t& value) {
    for (const NamedEntity& entity : kEntities) {
        if (body == entity.name) {
            value = entity.value;
            return true;
        }
    }
    return DecodeNumericEntity(body, value);
}

void AppendCodePoint(char32_t value, const TextStyle& style, CueTextBuilder& builder) {
    if (value < 0x10000) {
        builder.Append(static_cast<char16_t>(value), style);
        return;
    }
    value -= 0x10000;
    // For example, U+1F600 minus 0x10000 is 0xF600, which gives the units 0xD83D and 0xDE00.
    builder.Append(static_cast<char16_t>(0xD800 + (value >> 10)), style);
    builder.Append(static_cast<char16_t>(0xDC00 + (value & 0x3FF)), style);
}

// The length of the character reference at line[at] ('&') as it was appended, or 0 when it is
// not one and the '&' is text.
std::size_t AppendEntity(std::u16string_view line, std::size_t at, const VttStyle& style,
                         CueTextBuilder& builder) {
    // The window is '&', up to kMaxEntityUnits name units and ';'. end is counted from at, so
    // "&amp;" gives end 4, body "amp" and length 5.
    const std::size_t end = line.substr(at, kMaxEntityUnits + 2).find(u';');
    char32_t value = 0;
    if (end == std::u16string_view::npos || !DecodeEntity(line.substr(at + 1, end - 1), value))
        return 0;
    // Inside <rt> the reference is still consumed but adds nothing.
    if (style.annotation == 0)
        AppendCodePoint(value, style.Current(), builder);
    return end + 1;
}

void AppendLine(std::u16string_view line, VttStyle& style, CueTextBuilder& builder) {
    NextFinder tagEnds(line, u'>');
    // Once the builder is full, the rest of the line is dropped.
    for (std::size_t i = 0; i < line.size() && !builder.Full();) {
        // Plain text up to the next '<' or '&' goes in as one run.
        if (const std::size_t markup = FindAnyOf(line, i, u'<', u'&'); markup > i) {
            if (style.annotation == 0)
                builder.Append(line.substr(i, markup - i), style.Current());
            i = markup;
            continue;
        }
        if (line[i] == u'<') {
            // A '<' with no '>' after it falls through and is appended as a character.
            if (const std::size_t end = tagEnds.From(i); end != std::u16string_view::npos) {
                style.Apply(line.substr(i + 1, end - i - 1));
                i = end + 1;
                continue;
            }
        } else if (line[i] == u'&') {
            if (const std::size_t length = AppendEntity(line, i, style, builder)) {
                i += length;
                continue;
            }
        }
        // A lone '<', or an '&' that starts no reference, is appended here as one character.
        if (style.annotation == 0)
            builder.Append(line[i], style.Current());
        ++i;
    }
}

bool MakeVttCue(const TimedBlock& block, Cue& cue) {
    return BuildCue<VttStyle>(block, AppendLine, cue);
}

} // namespace

std::vector<Cue> ParseWebVtt(std::u16string_view text) {
    return ReadTimedBlocks(text, IsNonCueBlock, MakeVttCue);
}

bool ReadWebVttCueText(std::u16string_view text, std::int64_t startMs, std::int64_t endMs, Cue& cue) {
    return MakeVttCue(CueTextBlock(text, startMs, endMs), cue);
}
