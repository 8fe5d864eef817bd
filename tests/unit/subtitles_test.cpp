// The cue list the player asks what to show, and the decoding of subtitle files' bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "subtitles/cue.h"
#include "base/text_decode.h"
#include "tests/unit/subtitles_fixtures.h"

namespace {

using namespace subtitles_fixture;

// Reference answer for ActiveCues: a plain scan over every kept cue in list order, taking a cue
// when startMs <= ms < endMs, so a cue of 1000 to 3000 counts at 1000 and 2999 but not at 3000.
std::vector<const Cue*> ActiveByScan(const CueList& list, std::int64_t ms) {
    std::vector<const Cue*> active;
    for (const Cue& cue : list.Cues()) {
        if (cue.startMs <= ms && ms < cue.endMs)
            active.push_back(&cue);
    }
    return active;
}

// Each case lists what CueList keeps. Cues are sorted by start, with ties left in their given
// order. A cue whose end is not after its start is dropped. A negative start moves to 0, and a cue
// that then ends at or before 0 goes too. So -500..700 becomes 0..700 and keeps its Italic style.
TEST(CueList, KeepsWhatCanShowInStartOrder) {
    const struct {
        const char* name;
        std::vector<Cue> given;
        std::vector<Cue> kept;
    } cases[] = {
        {"sorted by start",
         {MakeCue(5000, 6000, u"b"), MakeCue(1000, 2000, u"a")},
         {MakeCue(1000, 2000, u"a"), MakeCue(5000, 6000, u"b")}},
        {"equal starts keep their order",
         {MakeCue(10, 20, u"first"), MakeCue(10, 30, u"second")},
         {MakeCue(10, 20, u"first"), MakeCue(10, 30, u"second")}},
        {"end before start dropped", {MakeCue(3000, 1000, u"x"), MakeCue(1, 2, u"a")}, {MakeCue(1, 2, u"a")}},
        {"end at start dropped", {MakeCue(1000, 1000, u"x")}, {}},
        {"negative start begins at 0", {MakeCue(-500, 700, u"a", Italic)}, {MakeCue(0, 700, u"a", Italic)}},
        {"entirely before 0 dropped", {MakeCue(-900, -100, u"x")}, {}},
        {"ending at 0 dropped", {MakeCue(-900, 0, u"x")}, {}},
        {"nothing", {}, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CueList(c.given).Cues(), c.kept) << c.name;
}

// b and c both start at 2000 and were given in that order, so at 2000 the answer is a, b, c. The
// end is exclusive, so c is gone at 2500 and only b is left at 3000.
TEST(CueList, ActiveCuesAtBoundariesAndOverlaps) {
    const CueList list({MakeCue(1000, 3000, u"a"), MakeCue(2000, 4000, u"b"), MakeCue(2000, 2500, u"c"),
                        MakeCue(6000, 7000, u"d")});
    const struct {
        std::int64_t ms;
        std::vector<std::u16string> texts;
    } cases[] = {
        {0, {}},
        {999, {}},
        {1000, {u"a"}},
        {1999, {u"a"}},
        {2000, {u"a", u"b", u"c"}},
        {2500, {u"a", u"b"}},
        {3000, {u"b"}},
        {4000, {}},
        {5000, {}},
        {6999, {u"d"}},
        {7000, {}},
        {-1, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TextsOf(list.ActiveCues(c.ms)), c.texts) << c.ms;
}

TEST(CueList, ActiveCuesOfEmptyListAndReusedVector) {
    // The vector starts non-empty, so an empty answer shows ActiveCues clears it instead of
    // appending.
    std::vector<const Cue*> out = {nullptr};
    CueList().ActiveCues(0, out);
    EXPECT_TRUE(out.empty());
    const CueList list({MakeCue(0, 10, u"a")});
    // Asking twice into the same vector must still give one cue, not both answers together.
    list.ActiveCues(5, out);
    list.ActiveCues(5, out);
    EXPECT_EQ(TextsOf(out), std::vector<std::u16string>{u"a"});
}

// A song's lyrics over a whole scene: one cue lasting the hour, thousands of short ones inside
// and beside it, some overlapping each other.
TEST(CueList, LongCueSpanningManyAgreesWithAScan) {
    std::vector<Cue> cues = {MakeCue(500, 5'000'000, u"long")};
    // Short cue i starts at i*400 and lasts 300 + (i%7)*150 ms, so the ones of 450 ms or more run
    // into the next. The last, i = 9999 with 9999 % 7 = 3, ends at 3,999,600 + 750 = 4,000,350.
    for (int i = 0; i < 10000; ++i) {
        const std::int64_t start = i * 400;
        cues.push_back(
            MakeCue(start, start + 300 + (i % 7) * 150, u"short " + std::u16string(1, u'a' + i % 26)));
    }
    const CueList list(cues);
    std::uint32_t seed = 12345;
    for (int probe = 0; probe < 2000; ++probe) {
        // A fixed seed and wrapping 32-bit arithmetic give the same 2000 probe times on every run.
        seed = seed * 1664525u + 1013904223u;
        // Times up to 5,499,999 also probe past the long cue's end at 5,000,000, where nothing is
        // active.
        const std::int64_t ms = seed % 5'500'000;
        // Pointers are compared, so ActiveCues must return the same cue objects in the same order
        // as the scan.
        ASSERT_EQ(list.ActiveCues(ms), ActiveByScan(list, ms)) << ms;
    }
    EXPECT_EQ(TextsOf(list.ActiveCues(4'999'999)), std::vector<std::u16string>{u"long"})
        << "after the short ones";
}

TEST(CueList, BoundsOnCountAndText) {
    // Starts run from kMaxCues down to 0, so after sorting there is one cue too many, and the one
    // dropped is the one with the latest start, kMaxCues.
    std::vector<Cue> many;
    for (std::size_t i = 0; i <= kMaxCues; ++i)
        many.push_back(MakeCue(static_cast<std::int64_t>(kMaxCues - i), 1'000'000'000, u"x"));
    const CueList counted(std::move(many));
    EXPECT_EQ(counted.Size(), kMaxCues);
    EXPECT_EQ(counted.Cues().back().startMs, static_cast<std::int64_t>(kMaxCues) - 1)
        << "the latest start goes";

    const std::u16string pair = u"\U0001F600";
    // U+1F600 takes two UTF-16 units. After kMaxCueTextUnits - 1 letters it would cross the limit,
    // so it goes whole. After kMaxCueTextUnits - 2 letters it ends exactly at the limit, and only
    // the "b" after it is cut.
    const struct {
        const char* name;
        std::u16string text;
        std::u16string kept;
    } texts[] = {
        {"long text cut", std::u16string(kMaxCueTextUnits + 9, u'a'), std::u16string(kMaxCueTextUnits, u'a')},
        {"pair across the cut dropped whole", std::u16string(kMaxCueTextUnits - 1, u'a') + pair,
         std::u16string(kMaxCueTextUnits - 1, u'a')},
        {"pair before the cut kept", std::u16string(kMaxCueTextUnits - 2, u'a') + pair + u"b",
         std::u16string(kMaxCueTextUnits - 2, u'a') + pair},
    };
    for (const auto& c : texts)
        EXPECT_EQ(CueList({MakeCue(0, 1, c.text)}).Cues().at(0).text, c.kept) << c.name;

    // Each cue below is full length, so the total limit fits this many of them by integer
    // division. If the total were ten times the per-cue limit, eleven cues would leave ten.
    const std::size_t fit = kMaxTotalCueTextUnits / kMaxCueTextUnits;
    std::vector<Cue> large(fit + 1, MakeCue(0, 1, std::u16string(kMaxCueTextUnits, u'w')));
    EXPECT_EQ(CueList(std::move(large)).Size(), fit);
}

// Stands in for the platform's code page conversion: each byte is the character of that number.
std::optional<std::u16string> Latin1(std::string_view bytes) {
    std::u16string text;
    // The cast to unsigned char comes first, so bytes from 0x80 up give U+0080 to U+00FF instead
    // of a sign-extended negative value.
    for (const char c : bytes)
        text.push_back(static_cast<unsigned char>(c));
    return text;
}

// Writes each unit as two bytes in the order asked for: U+4E00 gives 00 4E little-endian and 4E 00
// big-endian.
std::string Utf16Bytes(std::u16string_view text, bool bigEndian) {
    std::string bytes;
    for (const char16_t unit : text) {
        const char low = static_cast<char>(unit & 0xFF), high = static_cast<char>(unit >> 8);
        bytes += bigEndian ? std::string{high, low} : std::string{low, high};
    }
    return bytes;
}

std::optional<std::u16string> Failing(std::string_view) {
    return std::nullopt;
}

// Some CJK characters have a zero byte of their own: U+4E00 and U+5B00.
const std::u16string kCjkCue = u"1\n00:00:01,000 --> 00:00:02,000\n\u4E00\u5B00\u4E2D\u6587\n";

TEST(SubtitleDecoding, EncodingsAndDamage) {
    // A LegacyDecoder with nothing assigned stands for having no code page conversion.
    const LegacyDecoder none;
    const LegacyDecoder latin1 = Latin1;
    const LegacyDecoder failing = Failing;
    using namespace std::string_literals;
    // A byte order mark settles the encoding, and the legacy decoder is then never asked, even for
    // bad bytes after a UTF-8 mark. Unmarked UTF-16 is found from its zero bytes, CJK text
    // included. Valid UTF-8, even cut mid-character, stays UTF-8, but an overlong form is not
    // UTF-8. Everything else goes to the legacy decoder. With none, or when it fails, each bad
    // byte becomes U+FFFD. NULs are dropped in every encoding.
    const struct {
        const char* name;
        std::string bytes;
        const LegacyDecoder& legacy;
        std::u16string text;
    } cases[] = {
        {"UTF-8", "caf\xC3\xA9 \xE2\x86\x92", latin1, u"café →"},
        {"UTF-8 with mark",
         "\xEF\xBB\xBF"
         "1\n",
         none, u"1\n"},
        {"UTF-8 mark, invalid after it",
         "\xEF\xBB\xBF"
         "a\xE9",
         latin1, u"a\uFFFD"},
        {"UTF-16 LE with mark",
         "\xFF\xFE"
         "a\0\xE9\0"s,
         none, u"aé"},
        {"UTF-16 BE with mark", "\xFE\xFF\0a\xD8\x3D\xDE\x00"s, none, u"a\U0001F600"},
        {"UTF-16 LE without mark",
         "1\0\n\0"
         "0\0:\0"s,
         latin1, u"1\n0:"},
        {"UTF-16 BE without mark",
         "\0"
         "1\0\n\0"
         "0\0:"s,
         latin1, u"1\n0:"},
        {"UTF-16 LE without mark, CJK", Utf16Bytes(kCjkCue, false), latin1, kCjkCue},
        {"UTF-16 BE without mark, CJK", Utf16Bytes(kCjkCue, true), latin1, kCjkCue},
        {"UTF-16 odd last byte dropped",
         "\xFF\xFE"
         "a\0b"s,
         none, u"a"},
        {"UTF-16 lone surrogates",
         "\xFF\xFE\x3D\xD8"
         "a\0\x00\xDC"s,
         none, u"\uFFFDa\uFFFD"},
        {"UTF-16 cut after a high surrogate",
         "\xFF\xFE"
         "a\0\x3D\xD8"s,
         none, u"a\uFFFD"},
        {"legacy bytes, no decoder", "caf\xE9", none, u"caf\uFFFD"},
        {"legacy bytes, decoder", "caf\xE9", latin1, u"café"},
        {"legacy bytes, decoder fails", "caf\xE9", failing, u"caf\uFFFD"},
        {"UTF-8 cut mid-character is still UTF-8", "caf\xC3\xA9\xE2\x86", latin1, u"café\uFFFD"},
        {"overlong UTF-8 goes to the decoder", "a\xC0\xAF", latin1, u"a\u00C0\u00AF"},
        {"stray NULs dropped", "Hi\0 there\0\0!"s, none, u"Hi there!"},
        {"NUL from UTF-16 dropped",
         "\xFF\xFE"
         "a\0\0\0b\0"s,
         none, u"ab"},
        {"nothing", "", latin1, u""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DecodeTextBytes(c.bytes, c.legacy), c.text) << c.name;
}

TEST(SubtitleDecoding, RefusesMoreThanTheLimit) {
    // Not UTF-8 from the first byte on, so the legacy decoder answers at once.
    std::string bytes(kMaxTextFileBytes, '\xFF');
    // A fixed answer, so "decoded" shows the bytes were accepted and handed to this decoder.
    const LegacyDecoder legacy = [](std::string_view) { return std::optional<std::u16string>(u"decoded"); };
    EXPECT_EQ(DecodeTextBytes(bytes, legacy), u"decoded");
    bytes.push_back('\xFF');
    EXPECT_FALSE(DecodeTextBytes(bytes, legacy).has_value());
}

// Codes match regardless of case, as "ZH-TW" and "Ko" show. An unknown code, an empty one and a
// bare "zh" all get 1252.
TEST(SubtitleDecoding, LegacyCodePagePerInterfaceLanguage) {
    const struct {
        const char* code;
        unsigned codePage;
    } cases[] = {
        {"en", 1252}, {"de", 1252}, {"fr", 1252},   {"es", 1252},   {"nl", 1252}, {"ms", 1252},
        {"nb", 1252}, {"sv", 1252}, {"it", 1252},   {"id", 1252},   {"pt", 1252}, {"hi", 1252},
        {"ko", 949},  {"ja", 932},  {"zh-cn", 936}, {"zh-tw", 950}, {"ru", 1251}, {"uk", 1251},
        {"sk", 1250}, {"cs", 1250}, {"pl", 1250},   {"ar", 1256},   {"fa", 1256}, {"th", 874},
        {"tr", 1254}, {"vi", 1258}, {"ZH-TW", 950}, {"Ko", 949},    {"xx", 1252}, {"", 1252},
        {"zh", 1252},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LegacyCodePageForLanguage(c.code), c.codePage) << c.code;
}

} // namespace
