// The elevated step's command line comes from a process of the user: only an exact, well-formed
// request is taken.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/utf.h"
#include "update/install_request.h"

namespace {

// A valid request. The refused cases rely on its argument order: switch, path, hash, size,
// version, process id at indexes 0 to 5.
const UpdInstallRequest kRequest{u"C:\\Users\\Ann\\AppData\\Local\\Temp\\jkpc-upd-0a1b2c3d4e5f\\Jaskel Setup 0.6.9.exe",
                                 std::string(64, 'a'), 123456, "0.6.9", 4242};

// Formats the valid request and replaces one argument, so each case breaks exactly one part of an
// otherwise valid line.
std::vector<std::u16string> With(std::size_t index, std::u16string value) {
    std::vector<std::u16string> args = FormatUpdInstallArguments(kRequest);
    args[index] = std::move(value);
    return args;
}

TEST(UpdInstallRequest, RoundTripsAndRefusesEveryBrokenPart) {
    // Formatting then parsing gives back the same request. The switch is matched without regard to
    // case, while the hash must stay lower-case.
    EXPECT_EQ(ParseUpdInstallArguments(FormatUpdInstallArguments(kRequest)), kRequest);
    EXPECT_EQ(ParseUpdInstallArguments(With(0, u"--JK-UPD-INSTALL")), kRequest) << "the switch in any case";
    const struct {
        const char* name;
        std::vector<std::u16string> args;
    } refused[] = {
        {"relative path", With(1, u"Setup.exe")},
        {"network path", With(1, u"\\\\server\\share\\Setup.exe")},
        {"quote in the path", With(1, u"C:\\a\"b.exe")},
        {"line feed in the path", With(1, u"C:\\a\nb.exe")},
        {"upper-case hash", With(2, Utf8ToUtf16(std::string(64, 'A')))},
        {"short hash", With(2, Utf8ToUtf16(std::string(63, 'a')))},
        {"size 0", With(3, u"0")},
        {"size above 2 GiB", With(3, u"2147483649")},
        {"negative size", With(3, u"-5")},
        {"size with a sign", With(3, u"+5")},
        {"size with text", With(3, u"5x")},
        {"version with a suffix", With(4, u"0.6.9-beta")},
        {"process 0", With(5, u"0")},
        {"process above 32 bits", With(5, u"4294967296")},
        {"another switch", With(0, u"--jk-upd-probe")},
    };
    for (const auto& c : refused)
        EXPECT_FALSE(ParseUpdInstallArguments(c.args)) << c.name;
    // The argument count is exact: one extra argument is refused, and so is a list cut to switch,
    // path and hash.
    std::vector<std::u16string> extra = FormatUpdInstallArguments(kRequest);
    extra.push_back(u"/DOWNGRADE");
    EXPECT_FALSE(ParseUpdInstallArguments(extra)) << "nothing more is passed on";
    extra.resize(3);
    EXPECT_FALSE(ParseUpdInstallArguments(extra)) << "too few";
    // A broken request still counts as a step start, so the process does nothing else with it. An
    // empty list is not a start.
    EXPECT_TRUE(IsUpdInstallStart(extra)) << "still a step start: it does nothing else";
    EXPECT_FALSE(IsUpdInstallStart({}));
}

TEST(UpdInstallRequest, StepWords) {
    // Codes 3003 and 3004 share one word, and an unlisted code such as 259 falls back to the
    // generic failure word.
    EXPECT_STREQ(UpdStepWord(static_cast<std::uint32_t>(UpdStepResult::HashMismatch)), "relock-sha");
    EXPECT_STREQ(UpdStepWord(static_cast<std::uint32_t>(UpdStepResult::VersionMismatch)), "installer-version");
    EXPECT_STREQ(UpdStepWord(3003), "bad-signature");
    EXPECT_STREQ(UpdStepWord(3004), "bad-signature");
    EXPECT_STREQ(UpdStepWord(259), "step-failed");
}

} // namespace
