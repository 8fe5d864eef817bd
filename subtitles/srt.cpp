/*
 * Turns SRT text into cues. ParseSrt reads a whole file as timed blocks, while ReadSrtCueText
 * takes one cue's text with times from the caller. Both pass each block to BuildCue with SrtStyle
 * and AppendLine. AppendLine walks one line and consumes the i, b, u and font tags and the {\...}
 * override blocks it recognises as style changes. Everything else it appends as text with the
 * style then in force. That style is the tag nesting counters ORed with the override state.
 */
#include "subtitles/srt.h"

#include <algorithm>

#include "base/ascii.h"
#include "subtitles/cue_text.h"

namespace {

enum class TagKind { None, Italic, Bold, Underline, Font };

struct Tag {
    TagKind kind = TagKind::None;
    bool closing = false;
    std::size_t length = 0; // from '<' through '>'
};

bool IsAsciiLetter(char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

TagKind KindOf(std::u16string_view name) {
    if (AsciiEqualsNoCase(name, u"i"))
        return TagKind::Italic;
    if (AsciiEqualsNoCase(name, u"b"))
        return TagKind::Bold;
    if (AsciiEqualsNoCase(name, u"u"))
        return TagKind::Underline;
    if (AsciiEqualsNoCase(name, u"font"))
        return TagKind::Font;
    return TagKind::None;
}

// One scan per line, shared by every tag and block on it, so their '>' and '}' searches all run
// over that line.
struct LineScan {
    std::u16string_view line;
    NextFinder tagEnds{line, u'>'};
    NextFinder blockEnds{line, u'}'};
};

// Where the tag whose name ends at `at` closes: style tags allow blanks before '>', a font tag
// any attributes. npos when it does not close on its line.
std::size_t TagEnd(LineScan& scan, std::size_t at, TagKind kind) {
    const std::u16string_view line = scan.line;
    // A font tag ends at the first '>' after its name, so "<font color=red>" is consumed whole and
    // its attributes are ignored.
    if (kind == TagKind::Font)
        return at < line.size() && (line[at] == u'>' || line[at] == u' ') ? scan.tagEnds.From(at)
                                                                          : std::u16string_view::npos;
    // "<i  >" skips both blanks and ends at '>'. "<b/>" stops at '/', gives npos, and the '<'
    // stays text.
    while (at < line.size() && line[at] == u' ')
        ++at;
    return at < line.size() && line[at] == u'>' ? at : std::u16string_view::npos;
}

// The tag that starts at line[at] ('<'), or a tag of kind None when this '<' is text.
Tag ReadTag(LineScan& scan, std::size_t at) {
    const std::u16string_view line = scan.line;
    Tag tag;
    std::size_t i = at + 1;
    // The slash must follow '<' directly, so "< /i>" is text.
    tag.closing = i < line.size() && line[i] == u'/';
    i += tag.closing;
    std::size_t nameEnd = i;
    while (nameEnd < line.size() && IsAsciiLetter(line[nameEnd]))
        ++nameEnd;
    const TagKind kind = KindOf(line.substr(i, nameEnd - i));
    const std::size_t end = kind == TagKind::None ? std::u16string_view::npos : TagEnd(scan, nameEnd, kind);
    if (end == std::u16string_view::npos)
        return {};
    tag.kind = kind;
    // "</i>" at 0 ends at 3, giving length 4.
    tag.length = end - at + 1;
    return tag;
}

// Tags may nest and may be closed more often than opened; a style holds while it is open.
struct SrtStyle {
    int italic = 0;
    int bold = 0;
    int underline = 0;
    OverrideState overrides;

    void Apply(const Tag& tag) {
        int* depth = tag.kind == TagKind::Italic      ? &italic
                     : tag.kind == TagKind::Bold      ? &bold
                     : tag.kind == TagKind::Underline ? &underline
                                                      : nullptr;
        // Font tags reach here with no counter and change nothing. A stray "</i>" at depth 0 stays
        // 0, so a later "<i>" still opens italic.
        if (depth)
            *depth = tag.closing ? std::max(0, *depth - 1) : *depth + 1;
    }
    TextStyle Current() const {
        const TextStyle& o = overrides.style;
        // An override can add italic but cannot remove italic that an open tag holds.
        return {italic > 0 || o.italic, bold > 0 || o.bold, underline > 0 || o.underline};
    }
};

// An override block "{\...}" that closes on its line: the index of its '}', else npos.
std::size_t OverrideEnd(LineScan& scan, std::size_t at) {
    // A '{' not followed by a backslash, or not closed on its line, is text.
    if (at + 1 >= scan.line.size() || scan.line[at + 1] != u'\\')
        return std::u16string_view::npos;
    return scan.blockEnds.From(at);
}

void AppendLine(std::u16string_view line, SrtStyle& style, CueTextBuilder& builder) {
    LineScan scan{line};
    // Once the builder is full, the rest of the line is not read.
    for (std::size_t i = 0; i < line.size() && !builder.Full();) {
        if (const std::size_t markup = FindAnyOf(line, i, u'<', u'{'); markup > i) {
            builder.Append(line.substr(i, markup - i), style.Current());
            i = markup;
            continue;
        }
        if (line[i] == u'<') {
            if (const Tag tag = ReadTag(scan, i); tag.kind != TagKind::None) {
                style.Apply(tag);
                i += tag.length;
                continue;
            }
        } else if (line[i] == u'{') {
            if (const std::size_t end = OverrideEnd(scan, i); end != std::u16string_view::npos) {
                ApplyOverrideTags(line.substr(i + 1, end - i - 1), style.overrides);
                i = end + 1;
                continue;
            }
        }
        // A '<' or '{' that starts no markup is kept as a literal character.
        builder.Append(line[i++], style.Current());
    }
}

bool MakeSrtCue(const TimedBlock& block, Cue& cue) {
    return BuildCue<SrtStyle>(block, AppendLine, cue);
}

} // namespace

std::vector<Cue> ParseSrt(std::u16string_view text) {
    return ReadTimedBlocks(text, nullptr, MakeSrtCue);
}

bool ReadSrtCueText(std::u16string_view text, std::int64_t startMs, std::int64_t endMs, Cue& cue) {
    // The times come from the caller, and only the text is read as SRT markup.
    return MakeSrtCue(CueTextBlock(text, startMs, endMs), cue);
}
