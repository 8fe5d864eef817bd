// The SRT, WebVTT and ASS/SSA readers, and choosing among them by file name and content.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "subtitles/ass.h"
#include "subtitles/srt.h"
#include "subtitles/subtitle_file.h"
#include "subtitles/vtt.h"
#include "tests/unit/subtitles_fixtures.h"

namespace {

using namespace subtitles_fixture;
using Cues = std::vector<Cue>;

// Milliseconds in an hour.
constexpr std::int64_t kHour = 3'600'000;

struct ParseCase {
    const char* name;
    std::u16string text;
    Cues cues;
};

// Takes a plain function pointer, so each parser passed must take a u16string_view and return the
// cues by value; name labels each failing case.
void ExpectParsed(std::vector<Cue> (*parse)(std::u16string_view), const std::vector<ParseCase>& cases) {
    for (const auto& c : cases)
        EXPECT_EQ(parse(c.text), c.cues) << c.name;
}

// Widens each byte to a little-endian UTF-16 unit, "A" giving 'A', '\0'; input must be ASCII.
std::string Utf16Le(std::string_view ascii) {
    std::string bytes;
    for (const char c : ascii)
        bytes += {c, '\0'};
    return bytes;
}

std::u16string Repeated(std::u16string_view piece, std::size_t times) {
    std::u16string out;
    for (std::size_t i = 0; i < times; ++i)
        out += piece;
    return out;
}

// Blank lines between cues are optional: a time line starts a new cue wherever it appears, and a
// number line is dropped only when a time line follows it, so "101" before a blank line stays
// text. Text before the first time line is ignored, each line is trimmed of blanks, control
// characters go, and a cue left without text is passed over.
TEST(Srt, Layout) {
    // The NUL is added with std::u16string(1, u'\0') because a literal containing it would be cut
    // short at that point when turned into a string.
    const std::vector<ParseCase> cases = {
        {"numbered",
         u"1\n00:00:01,000 --> 00:00:02,500\nHello\nthere\n\n2\n00:00:03,000 --> 00:00:04,000\nBye\n",
         {MakeCue(1000, 2500, u"Hello\nthere"), MakeCue(3000, 4000, u"Bye")}},
        {"no numbers",
         u"00:00:01,000 --> 00:00:02,000\nA\n\n00:00:03,000 --> 00:00:04,000\nB",
         {MakeCue(1000, 2000, u"A"), MakeCue(3000, 4000, u"B")}},
        {"CR LF", u"1\r\n00:00:01,000 --> 00:00:02,000\r\nA\r\nB\r\n\r\n", {MakeCue(1000, 2000, u"A\nB")}},
        {"CR only",
         u"1\r00:00:01,000 --> 00:00:02,000\rA\r\r2\r00:00:03,000 --> 00:00:04,000\rB\r",
         {MakeCue(1000, 2000, u"A"), MakeCue(3000, 4000, u"B")}},
        {"byte-order mark and junk before",
         u"\uFEFFsubtitles by someone\n\n1\n00:00:01,000 --> 00:00:02,000\nA",
         {MakeCue(1000, 2000, u"A")}},
        {"no blank line before a time line",
         u"00:00:01,000 --> 00:00:02,000\nA\n00:00:03,000 --> 00:00:04,000\nB\n",
         {MakeCue(1000, 2000, u"A"), MakeCue(3000, 4000, u"B")}},
        {"no blank line before a number and time line",
         u"1\n00:00:01,000 --> 00:00:02,000\nA\n2\n00:00:03,000 --> 00:00:04,000\nB\n",
         {MakeCue(1000, 2000, u"A"), MakeCue(3000, 4000, u"B")}},
        {"a number line in the text stays",
         u"00:00:01,000 --> 00:00:02,000\nRoom\n101\n\n",
         {MakeCue(1000, 2000, u"Room\n101")}},
        {"several blank lines",
         u"\n\n\n1\n00:00:01,000 --> 00:00:02,000\nA\n\n\n\n\n2\n00:00:03,000 --> 00:00:04,000\nB",
         {MakeCue(1000, 2000, u"A"), MakeCue(3000, 4000, u"B")}},
        {"empty cue passed over",
         u"1\n00:00:01,000 --> 00:00:02,000\n\n2\n00:00:03,000 --> 00:00:04,000\n  \t\n",
         {}},
        {"blanks at line ends",
         u"00:00:01,000 --> 00:00:02,000\n  A  \n\tB\t\n",
         {MakeCue(1000, 2000, u"A\nB")}},
        {"NUL and controls dropped",
         u"00:00:01,000 --> 00:00:02,000\nA" + std::u16string(1, u'\0') + u"B\u0001C\u007F",
         {MakeCue(1000, 2000, u"ABC")}},
        {"nothing", u"", {}},
        {"no time line", u"1\nHello\n\n2\nWorld\n", {}},
    };
    ExpectParsed(ParseSrt, cases);
}

// A fraction is read as a decimal fraction of a second: ",5" is 500 ms, ",25" is 250 ms, and
// digits past the third are dropped, so ",1239" is 123. Hours may be missing or longer than two
// digits, a leading minus makes a time negative and reversed times are kept; text after the end
// time is ignored, but both times and the exact "-->" are required.
TEST(Srt, Times) {
    const std::u16string text = u"A\n";
    const std::vector<ParseCase> cases = {
        {"comma", u"00:01:02,345 --> 01:02:03,456\n" + text, {MakeCue(62345, kHour + 123456, u"A")}},
        {"dot", u"00:01:02.345 --> 01:02:03.456\n" + text, {MakeCue(62345, kHour + 123456, u"A")}},
        {"hours above 99",
         u"123:00:00,000 --> 1234:00:00,001\n" + text,
         {MakeCue(123 * kHour, 1234 * kHour + 1, u"A")}},
        {"short fields", u"0:0:1,5 --> 0:0:2,25\n" + text, {MakeCue(1500, 2250, u"A")}},
        {"no hours", u"01:02,000 --> 01:03,000\n" + text, {MakeCue(62000, 63000, u"A")}},
        {"no fraction", u"00:00:01 --> 00:00:02\n" + text, {MakeCue(1000, 2000, u"A")}},
        {"fraction past milliseconds",
         u"00:00:01,0009 --> 00:00:02,1239\n" + text,
         {MakeCue(1000, 2123, u"A")}},
        {"text after the times",
         u"00:00:01,000 --> 00:00:02,000 X1:100 X2:200 Y1:10 Y2:20\n" + text,
         {MakeCue(1000, 2000, u"A")}},
        {"no blanks around the arrow", u"00:00:01,000-->00:00:02,000\n" + text, {MakeCue(1000, 2000, u"A")}},
        {"end before start is read as written",
         u"00:00:05,000 --> 00:00:01,000\n" + text,
         {MakeCue(5000, 1000, u"A")}},
        {"negative times", u"-00:00:01,000 --> 00:00:02,000\n" + text, {MakeCue(-1000, 2000, u"A")}},
        {"a bare number is no time", u"5 --> 6\n" + text, {}},
        {"one-sided", u"00:00:01,000 -->\n" + text, {}},
        {"wrong arrow", u"00:00:01,000 -> 00:00:02,000\n" + text, {}},
    };
    ExpectParsed(ParseSrt, cases);
}

// Hours far beyond 64 bits must not wrap to a negative or small time; the test asks only that the
// start lies beyond 1000 h and the end beyond the start, and that the next cue is read normally.
TEST(Srt, OverflowingHoursSaturate) {
    const Cues cues =
        ParseSrt(u"99999999999999999999999:00:00,000 --> 999999999999999999999999:59:59,999\nA\n"
                 u"\n00:00:01,000 --> 00:00:02,000\nB\n");
    ASSERT_EQ(cues.size(), 2u);
    EXPECT_GT(cues[0].startMs, 1000 * kHour);
    EXPECT_GT(cues[0].endMs, cues[0].startMs);
    EXPECT_EQ(cues[1], MakeCue(1000, 2000, u"B"));
}

// A style marks the whole cue when it covers most of the text: 14 of 17 characters in "Mostly
// slanted no" is italic, 3 of 7 in "abc def" is not, and "bcd" makes "abcd" italic once the two
// unmatched closing tags are ignored. i, b, u and font tags and complete override blocks are
// removed, while tag-like words, a lone < and unclosed markup stay as text.
TEST(Srt, Markup) {
    const std::u16string time = u"00:00:01,000 --> 00:00:02,000\n";
    const std::vector<ParseCase> cases = {
        {"italic", time + u"<i>Whispering</i>", {MakeCue(1000, 2000, u"Whispering", Italic)}},
        {"upper-case tags", time + u"<I><B>Loud</B></I>", {MakeCue(1000, 2000, u"Loud", Italic | Bold)}},
        {"underline over lines", time + u"<u>one\ntwo</u>", {MakeCue(1000, 2000, u"one\ntwo", Underline)}},
        {"mostly italic",
         time + u"<i>Mostly slanted</i> no",
         {MakeCue(1000, 2000, u"Mostly slanted no", Italic)}},
        {"half italic is not italic", time + u"<i>abc</i> def", {MakeCue(1000, 2000, u"abc def")}},
        {"italic line of two",
         time + u"<i>Narrator speaks</i>\n- Yes",
         {MakeCue(1000, 2000, u"Narrator speaks\n- Yes", Italic)}},
        {"font tags",
         time + u"<font color=\"#ffff00\" face=\"Arial\">Yellow</font>",
         {MakeCue(1000, 2000, u"Yellow")}},
        {"bare font tag", time + u"<font>x</FONT>", {MakeCue(1000, 2000, u"x")}},
        {"blank inside a style tag", time + u"<i >a</i >", {MakeCue(1000, 2000, u"a", Italic)}},
        {"closed more often than opened", time + u"</i></i>a<i>bcd", {MakeCue(1000, 2000, u"abcd", Italic)}},
        {"unclosed italic", time + u"<i>still", {MakeCue(1000, 2000, u"still", Italic)}},
        {"less-than as text", time + u"a < b <3 <Music> <i", {MakeCue(1000, 2000, u"a < b <3 <Music> <i")}},
        {"tag-like words stay",
         time + u"<italic> <bold> <fonts>",
         {MakeCue(1000, 2000, u"<italic> <bold> <fonts>")}},
        {"unclosed font stays", time + u"<font color=red", {MakeCue(1000, 2000, u"<font color=red")}},
        {"override blocks",
         time + u"{\\an8}Top {\\i1}line{\\i0} here",
         {MakeCue(1000, 2000, u"Top line here")}},
        {"override italic", time + u"{\\i1}Whole line", {MakeCue(1000, 2000, u"Whole line", Italic)}},
        {"braces as text", time + u"{Music} {\\unclosed", {MakeCue(1000, 2000, u"{Music} {\\unclosed")}},
        {"only tags", time + u"<i></i>{\\an8}", {}},
    };
    ExpectParsed(ParseSrt, cases);
}

// Sample start times are built the same way as the lines: for i = 997 the line reads 00:11:59,170,
// and 11 × 60000 + 59 × 1000 + 170 = 719170. Steps of 997 check eleven cues, from the first to
// near the last.
TEST(Srt, LargeInputs) {
    std::u16string many;
    for (int i = 0; i < 10000; ++i) {
        const std::string line = std::to_string(i + 1) + "\n00:" + std::to_string(10 + i / 600) + ":" +
                                 std::to_string(10 + i / 10 % 50) + "," + std::to_string(100 + i % 10 * 10) +
                                 " --> 02:00:00,000\nCue " + std::to_string(i) + "\n\n";
        many += std::u16string(line.begin(), line.end());
    }
    const Cues cues = ParseSrt(many);
    ASSERT_EQ(cues.size(), 10000u);
    for (int i = 0; i < 10000; i += 997) {
        const std::int64_t start = (10 + i / 600) * 60000 + (10 + i / 10 % 50) * 1000 + 100 + i % 10 * 10;
        const std::string text = "Cue " + std::to_string(i);
        EXPECT_EQ(cues[i], MakeCue(start, 2 * kHour, std::u16string(text.begin(), text.end()))) << i;
    }

    // A single 1 MiB line is cut to kMaxCueTextUnits units, and the cue after it is still found.
    const std::u16string megabyte(1 << 20, u'x');
    const Cues longLine = ParseSrt(u"00:00:01,000 --> 00:00:02,000\n" + megabyte +
                                   u"\n\n00:00:03,000 --> "
                                   u"00:00:04,000\nB");
    ASSERT_EQ(longLine.size(), 2u);
    EXPECT_EQ(longLine[0].text, std::u16string(kMaxCueTextUnits, u'x'));
    EXPECT_EQ(longLine[1].text, u"B");

    // 200000 repeats of the unclosed "<font {\\" all stay as text, and that text is cut to
    // kMaxCueTextUnits like any other.
    const Cues unclosed = ParseSrt(u"00:00:01,000 --> 00:00:02,000\n" + Repeated(u"<font {\\", 200000));
    ASSERT_EQ(unclosed.size(), 1u);
    EXPECT_EQ(unclosed[0].text.size(), kMaxCueTextUnits);
}

// The header line and any lines below it up to a blank are skipped, a line before the time line is
// an identifier, and cue settings after the end time are ignored. NOTE, STYLE and REGION blocks
// are skipped, yet a time line right after a bare NOTE still opens a cue, and NOTES is no keyword.
// Times may omit hours, and a file without a header is read too.
TEST(WebVtt, Layout) {
    const std::vector<ParseCase> cases = {
        {"header and identifiers",
         u"WEBVTT - Film\nKind: captions\n\nintro\n00:01.000 --> 00:02.000\nHello\n\n2\n00:00:03.000 --> "
         u"00:00:04.500 "
         u"align:start line:0\nBye\n",
         {MakeCue(1000, 2000, u"Hello"), MakeCue(3000, 4500, u"Bye")}},
        {"byte-order mark", u"\uFEFFWEBVTT\n\n00:01.000 --> 00:02.000\nA", {MakeCue(1000, 2000, u"A")}},
        {"notes, styles and regions passed over",
         u"WEBVTT\n\nNOTE a comment\nover two lines\n\nSTYLE\n::cue { color: yellow "
         u"}\n\nREGION\nid:fred\n\n"
         u"NOTE\n00:05.000 --> 00:06.000\nAfter a note\n\n00:07.000 --> 00:08.000\nLast",
         {MakeCue(5000, 6000, u"After a note"), MakeCue(7000, 8000, u"Last")}},
        {"header right before a cue", u"WEBVTT\n00:01.000 --> 00:02.000\nA", {MakeCue(1000, 2000, u"A")}},
        {"no blank line between cues",
         u"WEBVTT\n\n00:01.000 --> 00:02.000\nA\n00:03.000 --> 00:04.000\nB",
         {MakeCue(1000, 2000, u"A"), MakeCue(3000, 4000, u"B")}},
        {"words that only start like keywords",
         u"WEBVTT\n\nNOTES\n00:01.000 --> 00:02.000\nA",
         {MakeCue(1000, 2000, u"A")}},
        {"long hours",
         u"WEBVTT\n\n100:00:00.000 --> 100:00:01.000\nA",
         {MakeCue(100 * kHour, 100 * kHour + 1000, u"A")}},
        {"no header", u"00:01.000 --> 00:02.000\nA", {MakeCue(1000, 2000, u"A")}},
    };
    ExpectParsed(ParseWebVtt, cases);
}

// Voice, class, language, ruby-text and timestamp tags are dropped while the text they wrap stays,
// and i, b and u still set styles ("b" is 1 of 15 characters, so only italic applies). Named
// entities and decimal or either-case hex references decode, U+1F600 becoming a surrogate pair;
// unknown names, a surrogate, zero, values past U+10FFFF and a lone & are kept verbatim.
TEST(WebVtt, Markup) {
    const std::u16string head = u"WEBVTT\n\n00:01.000 --> 00:02.000\n";
    const std::vector<ParseCase> cases = {
        {"voice and class",
         head + u"<v Bob>Hi</v> <c.yellow.bg_blue>there</c>",
         {MakeCue(1000, 2000, u"Hi there")}},
        {"styles",
         head + u"<i>slanted words</i> <b>b</b>",
         {MakeCue(1000, 2000, u"slanted words b", Italic)}},
        {"underline", head + u"<u>under</u>", {MakeCue(1000, 2000, u"under", Underline)}},
        {"ruby keeps the base text",
         head + u"<ruby>\u6F22\u5B57<rt>\u304B\u3093\u3058</rt></ruby>!",
         {MakeCue(1000, 2000, u"\u6F22\u5B57!")}},
        {"timestamps",
         head + u"Never <00:01.500>drink <00:01.800>liquid",
         {MakeCue(1000, 2000, u"Never drink liquid")}},
        {"language spans", head + u"<lang en-GB>colour</lang>", {MakeCue(1000, 2000, u"colour")}},
        {"entities",
         head + u"&lt;a&gt; &amp; b&nbsp;c&lrm;&rlm;&quot;&apos;",
         {MakeCue(1000, 2000, u"<a> & b\u00A0c\u200E\u200F\"'")}},
        {"numeric references", head + u"&#65;&#x42;&#X1F600;", {MakeCue(1000, 2000, u"AB\U0001F600")}},
        {"what is no reference stays",
         head + u"AT&T &foo; &#xD800; &#0; &#99999999; &",
         {MakeCue(1000, 2000, u"AT&T &foo; &#xD800; &#0; &#99999999; &")}},
        {"unclosed tag stays", head + u"a <b", {MakeCue(1000, 2000, u"a <b")}},
        {"only tags", head + u"<c></c>", {}},
    };
    ExpectParsed(ParseWebVtt, cases);
}

// The Format line maps fields by name in any case with blanks trimmed, and Text takes everything
// after its comma, commas included; with END first and START third, the reordered case runs from
// 4000 to 5000. With no usable Format the ten-field ASS layout is used: a Format lacking Text, or
// with 43 fields, is ignored, which is why those cases read 0:00:01.00 from the second field.
// Times carry hundredths, so 1:02:03.4 is kHour + 123400 and .99 is 990 ms; Comment, Picture and ;
// lines give no cue.
TEST(Ass, Events) {
    const std::u16string info = u"[Script Info]\nScriptType: v4.00+\n\n";
    const std::u16string format =
        u"[Events]\nFormat: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n";
    const std::vector<ParseCase> cases = {
        {"standard",
         info + format + u"Dialogue: 0,0:00:01.00,0:00:02.50,Default,,0,0,0,,Hello, world\n",
         {MakeCue(1000, 2500, u"Hello, world")}},
        {"other field order",
         u"[Events]\nFormat: Start, End, Text\nDialogue: 0:00:01.00,0:00:02.00,A, with, commas",
         {MakeCue(1000, 2000, u"A, with, commas")}},
        {"reordered names in any case",
         u"[Events]\nformat: END,Style, START ,Layer,text\nDialogue: 0:00:05.00,Default,0:00:04.00,0,B",
         {MakeCue(4000, 5000, u"B")}},
        {"no Format line, ASS",
         info + u"[Events]\nDialogue: 0,0:00:01.00,0:00:02.00,Default,,0,0,0,,A",
         {MakeCue(1000, 2000, u"A")}},
        {"no Format line, SSA",
         u"[Script Info]\nScriptType: v4.00\n\n[V4 Styles]\n\n[Events]\n"
         u"Dialogue: Marked=0,0:00:01.00,0:00:02.00,Default,,0000,0000,0000,,A",
         {MakeCue(1000, 2000, u"A")}},
        {"centiseconds and long hours",
         format + u"Dialogue: 0,1:02:03.4,12:00:00.99,D,,0,0,0,,A",
         {MakeCue(kHour + 123400, 12 * kHour + 990, u"A")}},
        {"comments and other lines",
         format + u"Comment: 0,0:00:01.00,0:00:02.00,Default,,0,0,0,,hidden\n; a note\nPicture: "
                  u"x\nDialogue: 0,0:00:03.00,0:00:04.00,D,,0,0,0,,shown",
         {MakeCue(3000, 4000, u"shown")}},
        {"too few fields", format + u"Dialogue: 0,0:00:01.00,0:00:02.00,Default", {}},
        {"unreadable time", format + u"Dialogue: 0,soon,0:00:02.00,D,,0,0,0,,A", {}},
        {"a Format without Text is ignored",
         info + u"[Events]\nFormat: Layer, Start, End\nDialogue: 0,0:00:01.00,0:00:02.00,D,,0,0,0,,A",
         {MakeCue(1000, 2000, u"A")}},
        {"too many fields in Format",
         info + u"[Events]\nFormat: Start, End, Text" + Repeated(u", X", 40) +
             u"\nDialogue: 0,0:00:01.00,0:00:02.00,D,,0,0,0,,A",
         {MakeCue(1000, 2000, u"A")}},
        {"CR LF and byte-order mark",
         u"\uFEFF[Events]\r\nDialogue: 0,0:00:01.00,0:00:02.00,D,,0,0,0,,A\r\n",
         {MakeCue(1000, 2000, u"A")}},
        {"empty text", format + u"Dialogue: 0,0:00:01.00,0:00:02.00,D,,0,0,0,,", {}},
    };
    ExpectParsed(ParseAss, cases);
}

// \\N and \\n break the line and \\h becomes a no-break space, while other backslashes stay. \\b
// takes a weight, 700 being bold and 300 not, and \\r drops back to the line's style. Tags that
// merely begin like i, b or p, such as \\iclip, \\bord, \\be and \\pbo, change nothing, and text
// between \\p1 or \\p2 and \\p0 is a drawing and is dropped.
TEST(Ass, Text) {
    const std::u16string line = u"[Events]\nDialogue: 0,0:00:01.00,0:00:02.00,Default,,0,0,0,,";
    const std::vector<ParseCase> cases = {
        {"line breaks and hard spaces",
         line + u"one\\Ntwo\\nthree\\hfour",
         {MakeCue(1000, 2000, u"one\ntwo\nthree\u00A0four")}},
        {"other backslashes stay", line + u"a\\b c:\\x", {MakeCue(1000, 2000, u"a\\b c:\\x")}},
        {"override blocks removed",
         line + u"{\\pos(10,20)\\fnArial\\c&H00FFFF&}Sign",
         {MakeCue(1000, 2000, u"Sign")}},
        {"italic", line + u"{\\i1}Thinking", {MakeCue(1000, 2000, u"Thinking", Italic)}},
        {"italic ended early", line + u"{\\i1}ab{\\i0}cdef", {MakeCue(1000, 2000, u"abcdef")}},
        {"bold by weight", line + u"{\\b700}heavy", {MakeCue(1000, 2000, u"heavy", Bold)}},
        {"light weight is not bold", line + u"{\\b300}light", {MakeCue(1000, 2000, u"light")}},
        {"underline", line + u"{\\u1}under", {MakeCue(1000, 2000, u"under", Underline)}},
        {"reset", line + u"{\\i1\\b1}a{\\r}bcdef", {MakeCue(1000, 2000, u"abcdef")}},
        {"look-alike tags",
         line + u"{\\iclip(0,0,5,5)\\bord2\\be1\\pos(1,2)\\pbo0}plain",
         {MakeCue(1000, 2000, u"plain")}},
        {"only a drawing", line + u"{\\p1}m 0 0 l 100 0 100 100 0 100{\\p0}", {}},
        {"drawing then text",
         line + u"{\\p2}m 0 0 l 1 1{\\p0}Caption\\Nbelow",
         {MakeCue(1000, 2000, u"Caption\nbelow")}},
        {"unclosed block stays", line + u"a {b", {MakeCue(1000, 2000, u"a {b")}},
        {"only override blocks", line + u"{\\an8}{\\fad(100,100)}", {}},
    };
    ExpectParsed(ParseAss, cases);
}

// Styles give a cue its starting italic, bold and underline, with -1 as true: Thoughts is italic,
// Shout bold and underlined. A leading * on the style name still finds it, an unknown name gives
// no style, and {\\r} returns to the style, so "bcd" makes "abcd" italic again. Without a Format
// line the SSA style is read in V4 order, where the ninth field, -1, is Italic.
TEST(Ass, StylesSetTheDefault) {
    const std::u16string styles =
        u"[V4+ Styles]\nFormat: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, OutlineColour, "
        u"BackColour, Bold, Italic, Underline, StrikeOut\n"
        u"Style: Thoughts,Arial,20,&H00FFFFFF,&H000000FF,&H00000000,&H00000000,0,-1,0,0\n"
        u"Style: Shout,Arial,20,&H00FFFFFF,&H000000FF,&H00000000,&H00000000,-1,0,-1,0\n\n[Events]\n";
    const std::u16string ssa =
        u"[V4 Styles]\nStyle: Thoughts,Arial,20,65535,255,0,0,0,-1,0,1,2,2,2,10,10,10,0,0\n\n[Events]\n";
    const std::vector<ParseCase> cases = {
        {"italic style",
         styles + u"Dialogue: 0,0:00:01.00,0:00:02.00,Thoughts,,0,0,0,,hmm",
         {MakeCue(1000, 2000, u"hmm", Italic)}},
        {"old star spelling",
         styles + u"Dialogue: 0,0:00:01.00,0:00:02.00,*Thoughts,,0,0,0,,hmm",
         {MakeCue(1000, 2000, u"hmm", Italic)}},
        {"bold underlined style",
         styles + u"Dialogue: 0,0:00:01.00,0:00:02.00,Shout,,0,0,0,,HEY",
         {MakeCue(1000, 2000, u"HEY", Bold | Underline)}},
        {"override over the style",
         styles + u"Dialogue: 0,0:00:01.00,0:00:02.00,Thoughts,,0,0,0,,{\\i0}plain",
         {MakeCue(1000, 2000, u"plain")}},
        {"reset returns to the style",
         styles + u"Dialogue: 0,0:00:01.00,0:00:02.00,Thoughts,,0,0,0,,{\\i0}a{\\r}bcd",
         {MakeCue(1000, 2000, u"abcd", Italic)}},
        {"unknown style",
         styles + u"Dialogue: 0,0:00:01.00,0:00:02.00,Other,,0,0,0,,x",
         {MakeCue(1000, 2000, u"x")}},
        {"SSA style without Format",
         ssa + u"Dialogue: Marked=0,0:00:01.00,0:00:02.00,Thoughts,,0,0,0,,hmm",
         {MakeCue(1000, 2000, u"hmm", Italic)}},
    };
    ExpectParsed(ParseAss, cases);
}

// A leading dot is optional and case does not matter; .ssa maps to Ass, while an empty name, a
// lone dot or a double dot give nothing.
TEST(SubtitleFormats, FromExtension) {
    const struct {
        std::u16string extension;
        std::optional<SubtitleFormat> format;
    } cases[] = {
        {u".srt", SubtitleFormat::Srt},
        {u"SRT", SubtitleFormat::Srt},
        {u".Vtt", SubtitleFormat::WebVtt},
        {u".ass", SubtitleFormat::Ass},
        {u".SSA", SubtitleFormat::Ass},
        {u".sub", std::nullopt},
        {u"", std::nullopt},
        {u".", std::nullopt},
        {u"..srt", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatFromExtension(c.extension), c.format)
            << std::string(c.extension.begin(), c.extension.end());
}

// A WEBVTT first line, after an optional byte-order mark and followed by a blank or the line's
// end, gives WebVtt; a [Script Info] or [Events] section in any case gives Ass; otherwise the
// format from the name stands. The header is looked for only near the start, so [Events] after
// 1000 lines is not found.
TEST(SubtitleFormats, ContentWinsWhenClear) {
    const struct {
        const char* name;
        std::u16string text;
        SubtitleFormat byName;
        SubtitleFormat format;
    } cases[] = {
        {"WebVTT header", u"WEBVTT\n\n00:01.000 --> 00:02.000\nA", SubtitleFormat::Srt,
         SubtitleFormat::WebVtt},
        {"WebVTT header with title and mark", u"\uFEFFWEBVTT Film\n", SubtitleFormat::Ass,
         SubtitleFormat::WebVtt},
        {"script info", u"[Script Info]\nTitle: x\n", SubtitleFormat::Srt, SubtitleFormat::Ass},
        {"events only, any case", u"\n[events]\r\nDialogue: 0,0:00:01.00,0:00:02.00,D,,0,0,0,,A",
         SubtitleFormat::WebVtt, SubtitleFormat::Ass},
        {"unclear goes by name", u"1\n00:00:01,000 --> 00:00:02,000\nA", SubtitleFormat::WebVtt,
         SubtitleFormat::WebVtt},
        {"unclear and unnamed", u"1\n00:00:01,000 --> 00:00:02,000\nA", SubtitleFormat::Srt,
         SubtitleFormat::Srt},
        {"WEBVTTX is no header", u"WEBVTTX\n", SubtitleFormat::Srt, SubtitleFormat::Srt},
        {"header after the first lines", Repeated(u"x\n", 1000) + u"[Events]\n", SubtitleFormat::Srt,
         SubtitleFormat::Srt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SniffFormat(c.text, c.byName), c.format) << c.name;
    // Called without a format from the name, content that is not clear gives Srt.
    EXPECT_EQ(SniffFormat(u"00:00:01,000 --> 00:00:02,000\nA"), SubtitleFormat::Srt);
}

// The bytes are decoded from UTF-8, or from UTF-16 after an FF FE mark, and the content picks the
// reader over the extension. The CueList differs from a bare parse: the ASS cue that ends before
// it starts is missing, and the SRT cue that parses as starting at -1000 ms starts at 0.
TEST(SubtitleFormats, FileReadEndToEnd) {
    const struct {
        const char* name;
        std::string bytes;
        std::u16string extension;
        Cues cues;
    } cases[] = {
        {"SRT in UTF-8",
         "1\r\n00:00:01,000 --> 00:00:02,000\r\n<i>caf\xC3\xA9</i>\r\n",
         u".srt",
         {MakeCue(1000, 2000, u"café", Italic)}},
        {"WebVTT named .srt",
         "WEBVTT\n\n00:01.000 --> 00:02.000\n&amp;",
         u".srt",
         {MakeCue(1000, 2000, u"&")}},
        {"ASS named .txt",
         "[Script Info]\n[Events]\nDialogue: 0,0:00:02.00,0:00:01.00,D,,0,0,0,,x\n"
         "Dialogue: 0,0:00:01.00,0:00:02.00,D,,0,0,0,,A",
         u".txt",
         {MakeCue(1000, 2000, u"A")}},
        {"SRT in UTF-16 with negative start",
         "\xFF\xFE" + Utf16Le("-0:01 --> 2:00\nA"),
         u".srt",
         {MakeCue(0, 120000, u"A")}},
    };
    for (const auto& c : cases) {
        const std::optional<CueList> list = ReadSubtitleFile(c.bytes, c.extension, nullptr);
        ASSERT_TRUE(list.has_value()) << c.name;
        EXPECT_EQ(list->Cues(), c.cues) << c.name;
    }
    // One byte more than kMaxTextFileBytes gives no list at all, even though every byte is a
    // newline.
    EXPECT_FALSE(
        ReadSubtitleFile(std::string(kMaxTextFileBytes + 1, '\n'), u".srt", nullptr).has_value());
}

} // namespace
