#include <gtest/gtest.h>

#include "diag/texts_log.h"

namespace {

TEST(TextsLog, OneLinePerText) {
    struct Case {
        std::u16string cls;
        std::u16string text;
        std::string line;
    } cases[] = {
        {u"JaskelMFVideo", u"Cannot open this file.", "JaskelMFVideo\tCannot open this file.\n"},
        {u"#32770", u"first\nsecond", "#32770\tfirst\\nsecond\n"},
        {u"JaskelMFVideo", u"a\tb\r\\c", "JaskelMFVideo\ta\\tb\\r\\\\c\n"},
        {u"JaskelMFPlayer", u"\uD30C\uC77C", "JaskelMFPlayer\t\xED\x8C\x8C\xEC\x9D\xBC\n"},
        {u"JaskelMFVideo", u"", "JaskelMFVideo\t\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatTextsLogLine(c.cls, c.text), c.line);
}

// What a text drawn with mnemonic processing shows, so that the log can tell a name such as
// "AC&DC" from one drawn as "ACDC" with an underlined D.
TEST(TextsLog, PrefixMarksAsDrawTextShowsThem) {
    const struct {
        std::u16string text;
        std::u16string shown;
    } cases[] = {
        {u"AC&DC.mp3", u"ACDC.mp3"}, {u"Tom && Jerry", u"Tom & Jerry"}, {u"end&", u"end&"},
        {u"&&&", u"&&"},             {u"plain", u"plain"},              {u"", u""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ShownWithPrefixMarks(c.text), c.shown);
}

} // namespace
