/*
 * Tests the text helpers: UTF-8 to UTF-16 conversion that replaces malformed input with U+FFFD,
 * the reverse conversion including lone surrogates, ASCII-only case folding, and taking the file
 * name and extension from a path. Each table runs in one loop and tags a failure with its case.
 */
#include <gtest/gtest.h>

#include "base/ascii.h"
#include "base/path_text.h"
#include "base/utf.h"

namespace {

struct Utf8Case {
    const char* name;
    std::string utf8;
    std::u16string utf16;
};

TEST(Utf, Utf8ToUtf16Cases) {
    // A truncated sequence gives a single U+FFFD. An overlong form, an encoded surrogate or a
    // value above U+10FFFF gives one U+FFFD per byte, as the two, three and four replacements
    // show.
    const Utf8Case cases[] = {
        {"ascii", "C:\\v\\a.mp4", u"C:\\v\\a.mp4"},
        {"korean", "\xEC\x9E\xAC\xEC\x83\x9D", u"\uC7AC\uC0DD"},
        {"astral", "\xF0\x9F\x8E\xB5", u"\U0001F3B5"},
        {"truncated sequence", "a\xE2\x82", u"a\uFFFD"},
        {"broken sequence then ascii", "\xE2\x82z", u"\uFFFDz"},
        {"lone continuation", "\x80z", u"\uFFFDz"},
        {"overlong slash", "\xC0\xAF", u"\uFFFD\uFFFD"},
        {"encoded surrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
        {"above U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"empty", "", u""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Utf8ToUtf16(c.utf8), c.utf16) << c.name;
}

TEST(Utf, Utf16ToUtf8RoundTripsAndRepairsLoneSurrogates) {
    const std::u16string text = u"Jaskel \uC7AC\uC0DD \U0001F3B5 \u0627";
    EXPECT_EQ(Utf8ToUtf16(Utf16ToUtf8(text)), text);
    // A high surrogate with nothing after it to pair with, and a lone low one, each become one
    // replacement character; the following x survives.
    EXPECT_EQ(Utf16ToUtf8(std::u16string(1, char16_t(0xD800)) + u"x"), "\xEF\xBF\xBDx");
    EXPECT_EQ(Utf16ToUtf8(std::u16string(1, char16_t(0xDC00))), "\xEF\xBF\xBD");
}

TEST(Ascii, FoldsOnlyAsciiLetters) {
    EXPECT_TRUE(AsciiEqualsNoCase(u"MFPLAY", u"mfplay"));
    EXPECT_FALSE(AsciiEqualsNoCase(u"mfplay1", u"mfplay"));
    EXPECT_FALSE(AsciiEqualsNoCase(u"\u00C4", u"\u00E4")); // Latin-1 letters are not folded
    EXPECT_EQ(AsciiLowered(u"A.MP4\u00C4"), u"a.mp4\u00C4");
}

} // namespace

// A dot in a folder's name is no extension of the file.
TEST(PathText, FileNameAndExtension) {
    // The extension keeps its dot and its case. A name ending in a dot has only the dot as
    // extension, and a path ending in a separator has neither name nor extension.
    const struct {
        std::u16string path, name, extension;
    } cases[] = {
        {u"C:\\v\\Film.en.srt", u"Film.en.srt", u".srt"},
        {u"C:\\v.d\\film", u"film", u""},
        {u"C:/v/a.MKV", u"a.MKV", u".MKV"},
        {u"name.", u"name.", u"."},
        {u"", u"", u""},
        {u"C:\\v\\", u"", u""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FileNamePart(c.path), c.name);
        EXPECT_EQ(ExtensionPart(c.path), c.extension);
    }
}
