/*
 * Parses SSA/ASS subtitle scripts into cues, either a whole file at once (ParseAss) or as a
 * Matroska track (AssBlockReader). For a track, the script head is read once and events then
 * arrive one block at a time. AssReader walks the script line by line, tracking the current
 * section, the script type, the field orders from Format lines and the styles by name. A Dialogue
 * line is split by the event order, its clock times are read, and its text becomes a cue through
 * CueTextBuilder while override tags change the running style. Split results live in the reader's
 * fields_ buffer, so BuildEventCue must follow the SplitEvent that filled it.
 */
#include "subtitles/ass.h"

#include <map>
#include <string>

#include "base/ascii.h"
#include "subtitles/cue_text.h"

namespace {

// Real scripts have ten to twenty-five fields and a few dozen styles.
constexpr std::size_t kMaxFields = 32;
// Style lines beyond the 4096th are ignored, including ones that would only replace a style
// already kept.
constexpr std::size_t kMaxStyles = 4096;
constexpr char16_t kNoBreakSpace = 0x00A0;

using FieldNames = std::vector<std::u16string>;

// The standard field orders, for scripts without Format lines: ASS (v4.00+) starts its events
// with Layer where SSA (v4.00) has Marked, and SSA styles have no Underline.
const FieldNames kAssEvents = {u"layer",   u"start",   u"end",     u"style",  u"name",
                               u"marginl", u"marginr", u"marginv", u"effect", u"text"};
const FieldNames kSsaEvents = {u"marked",  u"start",   u"end",     u"style",  u"name",
                               u"marginl", u"marginr", u"marginv", u"effect", u"text"};
// A Matroska block's event: the Start and End fields give way to the block's times, and
// ReadOrder keeps the events' order in the script.
const FieldNames kMatroskaEvents = {u"readorder", u"layer",   u"style",  u"name", u"marginl",
                                    u"marginr",   u"marginv", u"effect", u"text"};
// Only the fields up to Underline are listed because the reader needs just the name and three
// flags; SplitFields stops at the named count, so longer lines still read.
const FieldNames kAssStyles = {
    u"name",          u"fontname",   u"fontsize", u"primarycolour", u"secondarycolour",
    u"outlinecolour", u"backcolour", u"bold",     u"italic",        u"underline"};
// There is no underline field here, so ReadFlag reports SSA styles as never underlined.
const FieldNames kSsaStyles = {
    u"name",           u"fontname",   u"fontsize", u"primarycolour", u"secondarycolour",
    u"tertiarycolour", u"backcolour", u"bold",     u"italic"};

enum class Section { Other, ScriptInfo, Styles, Events };

// "Key: value" with the key lower-cased; false for lines without a colon.
bool SplitKey(std::u16string_view line, std::u16string& key, std::u16string_view& value) {
    // Only the first colon splits, so the value keeps later colons, such as those in a Dialogue
    // line's "0:00:01.00".
    const std::size_t colon = line.find(u':');
    if (colon == std::u16string_view::npos)
        return false;
    // Only the key is trimmed and lowered; the value keeps its blanks, and later steps trim just
    // the fields they use.
    key = AsciiLowered(TrimmedBlanks(line.substr(0, colon)));
    value = line.substr(colon + 1);
    return true;
}

// The comma-separated names of a Format line, lower-cased; none when there are too many.
FieldNames ReadFieldNames(std::u16string_view value) {
    FieldNames names;
    // One name past kMaxFields is allowed so that an overlong line is seen and refused as a whole.
    // With 33 names the 33rd is pushed and the result is no names at all, not the first 32.
    while (names.size() <= kMaxFields) {
        const std::size_t comma = value.find(u',');
        names.push_back(AsciiLowered(TrimmedBlanks(value.substr(0, comma))));
        if (comma == std::u16string_view::npos)
            return names.size() <= kMaxFields ? names : FieldNames();
        value.remove_prefix(comma + 1);
    }
    return {};
}

enum class LastField { TakesTheRest, EndsAtComma };

// The first `count` comma-separated fields of a line. An event's text, its last field, takes the
// rest of the line, commas and all; a style's fields beyond those named are not needed.
bool SplitFields(std::u16string_view value, std::size_t count, LastField last,
                 std::vector<std::u16string_view>& fields) {
    fields.clear();
    // The first count - 1 fields must each end at a comma, and a line with fewer commas fails as a
    // whole. With count 10 and a text "Hi, there", nine commas are consumed and the text keeps its
    // comma.
    for (std::size_t i = 0; i + 1 < count; ++i) {
        const std::size_t comma = value.find(u',');
        if (comma == std::u16string_view::npos)
            return false;
        fields.push_back(value.substr(0, comma));
        value.remove_prefix(comma + 1);
    }
    // A style line's last named field stops at the next comma, so trailing unnamed fields are
    // dropped.
    fields.push_back(last == LastField::TakesTheRest ? value : value.substr(0, value.find(u',')));
    // A count of zero still leaves one field behind but reports failure.
    return count > 0;
}

// An exact match on names that are already lowered; -1 when absent, which callers test before
// indexing.
std::ptrdiff_t FieldIndex(const FieldNames& names, std::u16string_view name) {
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (names[i] == name)
            return static_cast<std::ptrdiff_t>(i);
    }
    return -1;
}

// Style names are compared as written; "*Default" is an old spelling of "Default".
std::u16string StyleKey(std::u16string_view field) {
    field = TrimmedBlanks(field);
    // Every leading asterisk goes, so "*Default" and "**Default" both key as "Default"; case is
    // kept, so "default" is a different style.
    while (!field.empty() && field.front() == u'*')
        field.remove_prefix(1);
    return std::u16string(field);
}

// Style flags are -1 for on and 0 for off; any other number counts as on.
bool ReadFlag(const std::vector<std::u16string_view>& fields, const FieldNames& names,
              std::u16string_view name) {
    const std::ptrdiff_t index = FieldIndex(names, name);
    if (index < 0)
        return false;
    const std::u16string_view value = TrimmedBlanks(fields[static_cast<std::size_t>(index)]);
    // "-1" and "1" are on; "0", " 0 " and an empty field are off, and so is a field the order does
    // not name.
    return !value.empty() && value != u"0";
}

// Holds what the script has said so far, and each later line is read against it. A Styles Format
// line must therefore precede its Style lines, and an Events Format line the Dialogue lines it
// orders.
class AssReader {
  public:
    std::vector<Cue> Read(std::u16string_view text);
    // The script's lines without keeping its cues (a Matroska track's head).
    void ReadHead(std::u16string_view text);
    // The fields a Matroska block holds, in order.
    FieldNames BlockNames(AssBlockFields layout) const;
    // The cue of an event whose fields are split by names.
    bool BuildEventCue(const FieldNames& names, std::int64_t startMs, std::int64_t endMs, Cue& cue) const;
    bool SplitEvent(std::u16string_view value, const FieldNames& names);

  private:
    void ReadLine(std::u16string_view line);
    void EnterSection(std::u16string_view header);
    void ReadEventFormat(std::u16string_view value);
    void ReadStyle(std::u16string_view value);
    void ReadDialogue(std::u16string_view value);
    const FieldNames& EventNames() const;
    const FieldNames& StyleNames() const;
    TextStyle StyleNamed(std::u16string_view field) const;

    Section section_ = Section::Other;
    // Set by a [V4 Styles] header or ScriptType v4.00, and it picks the SSA default orders when no
    // Format line was read. A later ScriptType line with another value clears it again.
    bool ssa_ = false;
    // Empty until an Events Format line that places cues, and EventNames falls back to a standard
    // order while it is empty.
    FieldNames eventNames_;
    FieldNames styleNames_;
    std::map<std::u16string, TextStyle> styles_;
    // Views into the line or block last split, valid only while that text lives; they are
    // overwritten by the next style or event split.
    std::vector<std::u16string_view> fields_;
    std::vector<Cue> cues_;
};

const FieldNames& AssReader::EventNames() const {
    // No Events Format line plus ScriptType v4.00 gives the SSA order, whose first field is Marked
    // instead of Layer.
    return !eventNames_.empty() ? eventNames_ : ssa_ ? kSsaEvents : kAssEvents;
}

const FieldNames& AssReader::StyleNames() const {
    return !styleNames_.empty() ? styleNames_ : ssa_ ? kSsaStyles : kAssStyles;
}

void AssReader::EnterSection(std::u16string_view header) {
    // Headers are compared whole after the line was trimmed, so "[Events] ;x" matches nothing and
    // sets the section to Other.
    if (AsciiEqualsNoCase(header, u"[Script Info]")) {
        section_ = Section::ScriptInfo;
    } else if (AsciiEqualsNoCase(header, u"[V4+ Styles]")) {
        section_ = Section::Styles;
    } else if (AsciiEqualsNoCase(header, u"[V4 Styles]")) {
        section_ = Section::Styles;
        // Once a V4 header has marked the script SSA, a later V4+ header does not clear the mark.
        ssa_ = true;
    } else if (AsciiEqualsNoCase(header, u"[Events]")) {
        section_ = Section::Events;
    } else {
        section_ = Section::Other;
    }
}

// A Format line that names no start, end or text cannot place a cue; the previous order stays.
bool PlacesCues(const FieldNames& names) {
    return FieldIndex(names, u"start") >= 0 && FieldIndex(names, u"end") >= 0 &&
           FieldIndex(names, u"text") >= 0;
}

void AssReader::ReadLine(std::u16string_view line) {
    line = TrimmedBlanks(line);
    // Any bracket line changes the section, even an unknown one, which ends the previous section's
    // Format and Style handling.
    if (!line.empty() && line.front() == u'[') {
        EnterSection(line);
        return;
    }
    std::u16string key;
    std::u16string_view value;
    // Comment lines starting with ';' and lines with no colon are skipped.
    if (line.empty() || line.front() == u';' || !SplitKey(line, key, value))
        return;
    // Dialogue lines are read in any section, even before [Events] or under an unknown header.
    // Format, Style and ScriptType keys count only in their own sections.
    if (section_ == Section::ScriptInfo && key == u"scripttype")
        ssa_ = AsciiEqualsNoCase(TrimmedBlanks(value), u"v4.00");
    else if (section_ == Section::Styles && key == u"format")
        styleNames_ = ReadFieldNames(value);
    else if (section_ == Section::Styles && key == u"style")
        ReadStyle(value);
    else if (section_ == Section::Events && key == u"format")
        ReadEventFormat(value);
    else if (key == u"dialogue")
        ReadDialogue(value);
}

void AssReader::ReadEventFormat(std::u16string_view value) {
    FieldNames names = ReadFieldNames(value);
    if (PlacesCues(names))
        eventNames_ = std::move(names);
}

void AssReader::ReadStyle(std::u16string_view value) {
    // The standard order applies when the Styles section had no Format line or ReadFieldNames
    // refused it as too long.
    const FieldNames& names = StyleNames();
    const std::ptrdiff_t nameIndex = FieldIndex(names, u"name");
    // Lines with fewer fields than the order names are skipped whole.
    if (nameIndex < 0 || styles_.size() >= kMaxStyles ||
        !SplitFields(value, names.size(), LastField::EndsAtComma, fields_))
        return;
    const TextStyle style{ReadFlag(fields_, names, u"italic"), ReadFlag(fields_, names, u"bold"),
                          ReadFlag(fields_, names, u"underline")};
    // A repeated style name replaces the earlier style.
    styles_[StyleKey(fields_[static_cast<std::size_t>(nameIndex)])] = style;
}

TextStyle AssReader::StyleNamed(std::u16string_view field) const {
    const auto found = styles_.find(StyleKey(field));
    // An unknown style name gives the default TextStyle.
    return found == styles_.end() ? TextStyle{} : found->second;
}

// A backslash escape of the text: \N and \n break the line, \h is a hard space. Returns false
// for any other backslash, which is text.
bool AppendEscape(char16_t letter, const OverrideState& state, CueTextBuilder& builder) {
    if (letter != u'N' && letter != u'n' && letter != u'h')
        return false;
    // Inside a drawing a known escape is still consumed, but it adds nothing, like the rest of the
    // drawing's text.
    if (state.drawing)
        return true;
    if (letter == u'h')
        builder.Append(kNoBreakSpace, state.style);
    else
        builder.AppendLineBreak();
    return true;
}

void AppendDialogueText(std::u16string_view text, OverrideState& state, CueTextBuilder& builder) {
    NextFinder blockEnds(text, u'}');
    for (std::size_t i = 0; i < text.size() && !builder.Full();) {
        // Plain text up to the next '{' or backslash goes in as one run with the current style;
        // with no markup left, the run takes the rest of the text.
        if (const std::size_t markup = FindAnyOf(text, i, u'{', u'\\'); markup > i) {
            if (!state.drawing)
                builder.Append(text.substr(i, markup - i), state.style);
            i = markup;
            continue;
        }
        if (text[i] == u'{') {
            // A '{' with no later '}' is no tag block and falls through, so it is shown as text.
            if (const std::size_t end = blockEnds.From(i); end != std::u16string_view::npos) {
                // The text between the braces goes to ApplyOverrideTags, whose changes to state
                // hold for all text after the block.
                ApplyOverrideTags(text.substr(i + 1, end - i - 1), state);
                i = end + 1;
                continue;
            }
        } else if (text[i] == u'\\' && i + 1 < text.size() && AppendEscape(text[i + 1], state, builder)) {
            i += 2;
            continue;
        }
        if (!state.drawing)
            builder.Append(text[i], state.style);
        ++i;
    }
}

bool AssReader::SplitEvent(std::u16string_view value, const FieldNames& names) {
    return SplitFields(value, names.size(), LastField::TakesTheRest, fields_);
}

void AssReader::ReadDialogue(std::u16string_view value) {
    const FieldNames& names = EventNames();
    // The line is dropped past kMaxCues or when it has too few fields.
    if (cues_.size() >= kMaxCues || !SplitEvent(value, names))
        return;
    // No index check is needed: the order in use either passed PlacesCues or is a standard order,
    // and both hold start and end.
    const std::ptrdiff_t start = FieldIndex(names, u"start"), end = FieldIndex(names, u"end");
    std::u16string_view startField = TrimmedBlanks(fields_[static_cast<std::size_t>(start)]);
    std::u16string_view endField = TrimmedBlanks(fields_[static_cast<std::size_t>(end)]);
    std::int64_t startMs = 0, endMs = 0;
    // A line whose times do not read is dropped rather than given zero times.
    if (!ReadClockTime(startField, startMs) || !ReadClockTime(endField, endMs))
        return;
    Cue cue;
    if (BuildEventCue(names, startMs, endMs, cue))
        cues_.push_back(std::move(cue));
}

bool AssReader::BuildEventCue(const FieldNames& names, std::int64_t startMs, std::int64_t endMs,
                              Cue& cue) const {
    const std::ptrdiff_t text = FieldIndex(names, u"text"), style = FieldIndex(names, u"style");
    if (text < 0)
        return false;
    OverrideState state;
    // Without a style field the line takes the default style. Both lineStyle and the running style
    // start from the line's style, and tags then change only the running one.
    state.lineStyle = style < 0 ? TextStyle{} : StyleNamed(fields_[static_cast<std::size_t>(style)]);
    state.style = state.lineStyle;
    CueTextBuilder builder(fields_[static_cast<std::size_t>(text)].size());
    AppendDialogueText(fields_[static_cast<std::size_t>(text)], state, builder);
    return builder.Finish(startMs, endMs, cue);
}

std::vector<Cue> AssReader::Read(std::u16string_view text) {
    // The byte-order mark goes before the first line so that a "[Script Info]" header right after
    // it still starts with '['.
    LineReader lines(WithoutByteOrderMark(text));
    std::u16string_view line;
    while (cues_.size() < kMaxCues && lines.Next(line))
        ReadLine(line);
    // The cues are moved out, so a reader hands over its cues once.
    return std::move(cues_);
}

void AssReader::ReadHead(std::u16string_view text) {
    // The head runs through ReadLine like a full script, so its styles and orders are kept while
    // any cues it held are thrown away.
    Read(text);
    cues_.clear();
}

FieldNames AssReader::BlockNames(AssBlockFields layout) const {
    // The standard layout ignores the script's Format line and uses the fixed Matroska order.
    if (layout == AssBlockFields::Standard)
        return kMatroskaEvents;
    // Otherwise the block order is ReadOrder followed by the script's event order without Start
    // and End. For example, "Layer, Start, End, Style, Text" gives readorder, layer, style, text.
    FieldNames names = {u"readorder"};
    for (const std::u16string& name : EventNames()) {
        if (name != u"start" && name != u"end")
            names.push_back(name);
    }
    return names;
}

} // namespace

std::vector<Cue> ParseAss(std::u16string_view text) {
    // A fresh reader per call, so no state carries from one script to the next.
    return AssReader().Read(text);
}

struct AssBlockReader::Script {
    AssReader reader;
    FieldNames blockNames;
};

AssBlockReader::AssBlockReader(std::u16string_view scriptHead, AssBlockFields fields)
    : script_(std::make_unique<Script>()) {
    // The head is read once here, and its styles and field order then apply to every block.
    script_->reader.ReadHead(scriptHead);
    script_->blockNames = script_->reader.BlockNames(fields);
}

AssBlockReader::~AssBlockReader() = default;
AssBlockReader::AssBlockReader(AssBlockReader&&) noexcept = default;
AssBlockReader& AssBlockReader::operator=(AssBlockReader&&) noexcept = default;

// Each block holds one event in blockNames' order, and the times come from the caller instead of
// the text. A reader that was moved from has a null script_ and must not be read.
bool AssBlockReader::Read(std::u16string_view block, std::int64_t startMs, std::int64_t endMs, Cue& cue) {
    const FieldNames& names = script_->blockNames;
    // SplitEvent must come first, because BuildEventCue reads the fields it left in the reader's
    // buffer.
    return script_->reader.SplitEvent(block, names) &&
           script_->reader.BuildEventCue(names, startMs, endMs, cue);
}
