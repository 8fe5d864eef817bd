/*
 * Pins how playlists are written and read. BuildM3u writes a header and one UTF-8 path per line
 * with CR LF endings. DecodeM3uText turns file bytes into text by byte-order mark, file extension
 * and a caller-given legacy decoder. ReadM3uEntries splits that text into lines, drops comments
 * and blanks, joins relative entries to the playlist's folder and drops entries that point
 * elsewhere. PathHostKey supplies the host comparison. FakeCp1252 supplies the code-page decoder
 * and counts its calls, so each case can state when the legacy path is taken.
 */
#include <gtest/gtest.h>

#include "playlist/m3u.h"

namespace {

using Paths = std::vector<std::u16string>;

// Windows-1252 for the bytes the tests use, failing on 0x81 as the platform's decoder fails on a
// byte its code page leaves undefined; counts its calls.
struct FakeCp1252 {
    // Incremented on every decode, so tests can require zero calls for ASCII and UTF-8 text and
    // exactly one for a legacy file.
    int calls = 0;
    LegacyDecoder Decoder() {
        // The lambda captures this, so the FakeCp1252 must outlive every use of the returned
        // decoder. Each test keeps it alive for its whole case.
        return [this](std::string_view bytes) -> std::optional<std::u16string> {
            ++calls;
            std::u16string text;
            for (const char byte : bytes) {
                const auto b = static_cast<unsigned char>(byte);
                if (b == 0x81)
                    return std::nullopt;
                // Byte 0x80 maps to the euro sign and every other byte to the code point of the
                // same value.
                text.push_back(b == 0x80 ? u'\u20AC' : static_cast<char16_t>(b));
            }
            return text;
        };
    }
};

// The bytes of ASCII-and-Latin-1 text in UTF-16, with its byte-order mark.
std::string Utf16Bytes(std::u16string_view text, bool bigEndian) {
    // The byte-order mark goes first: FE FF for big-endian, FF FE for little-endian.
    std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (const char16_t unit : text) {
        // Each code unit is split into its high and low bytes. For example, U+00E9 becomes 00 E9
        // big-endian and E9 00 little-endian.
        const char high = static_cast<char>(unit >> 8), low = static_cast<char>(unit & 0xFF);
        bytes += bigEndian ? std::string{high, low} : std::string{low, high};
    }
    return bytes;
}

// A non-ASCII path comes out as UTF-8 bytes with no byte-order mark. An empty list still writes
// the header line.
TEST(M3u, WrittenBytes) {
    EXPECT_EQ(BuildM3u({u"C:\\v\\a.mp4", u"D:\\\uC74C\uC545\\b.mp3"}),
              "#EXTM3U\r\nC:\\v\\a.mp4\r\nD:\\\xEC\x9D\x8C\xEC\x95\x85\\b.mp3\r\n");
    EXPECT_EQ(BuildM3u({}), "#EXTM3U\r\n");
}

// Every case must give the same two paths under both the .m3u and .m3u8 names, and pure ASCII must
// never reach the legacy decoder. A zero byte inside a path is dropped, and trailing zero padding
// adds no entries.
TEST(M3u, LineEndingsBomCommentsAndBlanks) {
    const Paths expected = {u"D:\\a.mp4", u"D:\\b.mp4"};
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"CR LF", "#EXTM3U\r\nD:\\a.mp4\r\nD:\\b.mp4\r\n"},
        {"LF only", "#EXTM3U\nD:\\a.mp4\nD:\\b.mp4\n"},
        {"CR only", "#EXTM3U\rD:\\a.mp4\rD:\\b.mp4\r"},
        {"no final line end", "D:\\a.mp4\nD:\\b.mp4"},
        {"byte-order mark", "\xEF\xBB\xBF#EXTM3U\r\nD:\\a.mp4\r\nD:\\b.mp4\r\n"},
        {"comments and blank lines", "#EXTM3U\n\n#EXTINF:10,Title\nD:\\a.mp4\n\n\n#x\nD:\\b.mp4\n"},
        {"zero bytes dropped", "D:\\a.mp" + std::string(1, '\0') + "4\nD:\\b.mp4\n" + std::string(3, '\0')},
        {"zero padding after the text", "D:\\a.mp4\r\nD:\\b.mp4\r\n" + std::string(2000, '\0')},
    };
    for (const auto& c : cases) {
        for (const char16_t* playlist : {u"D:\\lists\\x.m3u", u"D:\\lists\\x.m3u8"}) {
            FakeCp1252 legacy;
            EXPECT_EQ(ReadM3uEntries(c.bytes, playlist, legacy.Decoder()), expected) << c.name;
            EXPECT_EQ(legacy.calls, 0) << c.name << ": ASCII text needs no code page";
        }
    }
}

// A UTF-8 or UTF-16 byte-order mark wins over the extension. Without a mark, .m3u8 in any letter
// case is read as UTF-8, and each invalid byte becomes U+FFFD: C3 A9 FF C3 gives é and two
// replacements. A .m3u goes to the legacy decoder only when it is not valid UTF-8, and at most
// once. If that decoder fails, invalid bytes again become U+FFFD. A file of only comments still
// counts one decoder call yet yields no entries.
TEST(M3u, TextEncodings) {
    const std::u16string cafe = u"D:\\M\u00FCsik\\Caf\u00E9.mp3";
    const std::string cafeUtf8 = "D:\\M\xC3\xBCsik\\Caf\xC3\xA9.mp3";
    const std::string cafeCp1252 = "D:\\M\xFCsik\\Caf\xE9.mp3";
    const std::u16string both = u"#EXTM3U\r\n" + cafe + u"\r\nD:\\b.mp3\r\n";
    const struct {
        const char* name;
        std::string bytes;
        const char16_t* playlist;
        Paths expected;
        int legacyCalls;
    } cases[] = {
        {"UTF-8", cafeUtf8 + "\nD:\\b.mp3\n", u"D:\\l.m3u", {cafe, u"D:\\b.mp3"}, 0},
        {"UTF-8 with its mark", "\xEF\xBB\xBF" + cafeUtf8 + "\r\n", u"D:\\l.m3u", {cafe}, 0},
        {"UTF-16 LE with its mark", Utf16Bytes(both, false), u"D:\\l.m3u", {cafe, u"D:\\b.mp3"}, 0},
        {"UTF-16 BE with its mark", Utf16Bytes(both, true), u"D:\\l.m3u", {cafe, u"D:\\b.mp3"}, 0},
        {"UTF-16 LE without a mark",
         Utf16Bytes(both, false).substr(2),
         u"D:\\l.m3u",
         {cafe, u"D:\\b.mp3"},
         0},
        {"Windows-1252 through the legacy decoder",
         "#EXTM3U\r\n" + cafeCp1252 + "\r\n",
         u"D:\\l.m3u",
         {cafe},
         1},
        {"legacy page with a relative entry",
         "Caf\xE9 \x80.mp3\r\n",
         u"D:\\l.M3U",
         {u"D:\\Caf\u00E9 \u20AC.mp3"},
         1},
        {"legacy decoder fails: U+FFFD", "D:\\\x81\xE9.mp3\n", u"D:\\l.m3u", {u"D:\\\uFFFD\uFFFD.mp3"}, 1},
        {"M3U8 is UTF-8 whatever its bytes",
         cafeCp1252 + "\n",
         u"D:\\l.m3u8",
         {u"D:\\M\uFFFDsik\\Caf\uFFFD.mp3"},
         0},
        {"M3U8 in capitals", cafeCp1252 + "\n", u"D:\\l.M3U8", {u"D:\\M\uFFFDsik\\Caf\uFFFD.mp3"}, 0},
        {"M3U8 with a UTF-8 mark", "\xEF\xBB\xBF" + cafeUtf8 + "\n", u"D:\\l.m3u8", {cafe}, 0},
        {"M3U8 invalid bytes beside valid ones",
         "D:\\\xC3\xA9\xFF\xC3.mp3\n",
         u"D:\\l.m3u8",
         {u"D:\\\u00E9\uFFFD\uFFFD.mp3"},
         0},
        {"M3U8 with a UTF-16 mark", Utf16Bytes(both, false), u"D:\\l.m3u8", {cafe, u"D:\\b.mp3"}, 0},
        {"empty file", "", u"D:\\l.m3u", {}, 0},
        {"only a mark", "\xFF\xFE", u"D:\\l.m3u", {}, 0},
        {"only comments", "#EXTM3U\r\n#EXTINF:1,Caf\xE9\r\n", u"D:\\l.m3u", {}, 1},
    };
    for (const auto& c : cases) {
        FakeCp1252 legacy;
        EXPECT_EQ(ReadM3uEntries(c.bytes, c.playlist, legacy.Decoder()), c.expected) << c.name;
        EXPECT_EQ(legacy.calls, c.legacyCalls) << c.name;
    }
}

// With no legacy decoder, bytes that are not valid UTF-8 become U+FFFD, just as in an .m3u8.
TEST(M3u, WithoutALegacyDecoderInvalidBytesBecomeReplacements) {
    EXPECT_EQ(ReadM3uEntries("D:\\Caf\xE9.mp3\n", u"D:\\l.m3u", nullptr), (Paths{u"D:\\Caf\uFFFD.mp3"}));
}

// For either extension, one byte over kMaxPlaylistFileBytes makes DecodeM3uText return no value
// and ReadM3uEntries return no entries. The legacy decoder is never called.
TEST(M3u, FilesAboveTheLimitAreNotDecoded) {
    const std::string big(kMaxPlaylistFileBytes + 1, 'a');
    FakeCp1252 legacy;
    for (const char16_t* playlist : {u"D:\\l.m3u", u"D:\\l.m3u8"}) {
        EXPECT_FALSE(DecodeM3uText(big, playlist, legacy.Decoder()).has_value());
        EXPECT_TRUE(ReadM3uEntries(big, playlist, legacy.Decoder()).empty());
    }
    EXPECT_EQ(legacy.calls, 0);
}

// A relative entry is appended to the playlist's folder after a backslash, without normalising:
// ".." and forward slashes stay as written. A leading blank makes even a drive path relative, so a
// "#" after a blank is not a comment. URLs and device paths are dropped. A UNC entry is kept only
// when its host matches the playlist's host ignoring case. A volume path is kept only from a
// playlist on a volume path.
TEST(M3u, EntriesAsWritten) {
    const struct {
        const char* name;
        std::string line;
        std::u16string playlist;
        Paths expected;
    } cases[] = {
        {"relative joined", "music\\a.mp3", u"D:\\lists\\x.m3u", {u"D:\\lists\\music\\a.mp3"}},
        {"dot-dot kept", "..\\a.mp3", u"D:\\lists\\x.m3u", {u"D:\\lists\\..\\a.mp3"}},
        {"slashes kept", "m/a.mp3", u"D:/lists/x.m3u", {u"D:/lists\\m/a.mp3"}},
        {"leading blank is a relative path", " D:\\a.mp3", u"D:\\lists\\x.m3u", {u"D:\\lists\\ D:\\a.mp3"}},
        {"blank before # is a path", " #x.mp3", u"D:\\l\\x.m3u", {u"D:\\l\\ #x.mp3"}},
        {"no base folder", "a.mp3", u"x.m3u", {u"a.mp3"}},
        {"web URL refused", "http://host/a.mp3", u"D:\\x.m3u", {}},
        {"file URL refused", "file:///D:/a.mp3", u"D:\\x.m3u", {}},
        {"device path refused", "\\\\.\\PhysicalDrive0", u"D:\\x.m3u", {}},
        {"device path with slashes refused", "//./pipe/x", u"D:\\x.m3u", {}},
        {"other host from a local list", "\\\\otherhost\\share\\a.mp3", u"D:\\x.m3u", {}},
        {"same host, other case", "\\\\NAS\\music\\b.mp3", u"\\\\nas\\music\\x.m3u", {u"\\\\NAS\\music\\b.mp3"}},
        {"other host from a network list", "\\\\other\\music\\b.mp3", u"\\\\nas\\music\\x.m3u", {}},
        {"long drive path is local", "\\\\?\\C:\\a.mp3", u"D:\\x.m3u", {u"\\\\?\\C:\\a.mp3"}},
        {"volume path refused", "\\\\?\\Volume{12}\\a.mp3", u"D:\\x.m3u", {}},
        {"volume path from a volume list", "\\\\?\\Volume{12}\\a.mp3", u"\\\\?\\Volume{12}\\x.m3u",
         {u"\\\\?\\Volume{12}\\a.mp3"}},
        {"invalid UTF-8", "D:\\\xFF.mp3", u"D:\\x.m3u", {u"D:\\\uFFFD.mp3"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReadM3uEntries(c.line, c.playlist, nullptr), c.expected) << c.name;
}

TEST(M3u, PathHostKeys) {
    const struct {
        std::u16string path;
        std::u16string key;
    } cases[] = {
        {u"D:\\a.mp3", u""},
        {u"music\\a.mp3", u""},
        {u"\\\\NAS\\music\\a.mp3", u"nas"},
        {u"//Nas/music/a.mp3", u"nas"},
        {u"\\\\server", u"server"},
        {u"\\\\?\\UNC\\Host\\s\\a.mp3", u"host"},
        {u"\\\\?\\unc\\\\s", u"?"},
        {u"\\\\\\share", u"?"},
        {u"\\\\?\\C:\\a.mp3", u""},
        {u"\\\\.\\C:\\a.mp3", u""},
        {u"\\\\?\\Volume{1}\\a", u"?dev"},
        {u"\\\\.\\pipe\\x", u"?dev"},
        {u"\\\\?\\C:", u"?dev"},
        {u"\\\\HOST\u00C4\\x", u"host\u00C4"},
        {u"", u""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PathHostKey(c.path), c.key);
}

} // namespace
