/*
 * Tests the shell extension's selection rules: which extensions it accepts, when a selection may
 * be opened, the name-only pre-check, and the launch and log text it builds. The fake file system
 * from FactsOf plays the disk. SelectionFacts takes two callables, a path-kind lookup and an
 * extension reader, so a test can swap in its own lookup. The last test covers the path-text
 * helpers for trailing separators and folder parts.
 */
#include <gtest/gtest.h>

#include <map>

#include "base/path_text.h"
#include "shellext/selection.h"

namespace {

using Items = std::vector<std::optional<std::u16string>>;

// A made-up file system: every listed path exists with its kind; the extension is what follows
// the last dot of the last path piece.
SelectionFacts FactsOf(std::map<std::u16string, PathKind> files) {
    // The map is captured by value, so the lambda stays valid after FactsOf returns. Any path not
    // in the map reads as Missing.
    return SelectionFacts{[files](const std::u16string& p) {
                              const auto it = files.find(p);
                              return it == files.end() ? PathKind::Missing : it->second;
                          },
                          [](const std::u16string& p) {
                              // Searching for a dot or a backslash together means a dot in a
                              // folder name yields nothing: for "C:\\x.d\\video" the last hit is
                              // the backslash, so the extension is empty.
                              const size_t dot = p.find_last_of(u".\\");
                              return dot == std::u16string::npos || p[dot] != u'.' ? std::u16string()
                                                                                   : p.substr(dot);
                          }};
}

TEST(ShellextSelection, AcceptedExtensionsIgnoreAsciiCase) {
    for (const char16_t* e : {u".mp4", u".MKV", u".WebM", u".m2ts", u".opus", u".ts", u".3GP", u".mpeg"})
        EXPECT_TRUE(IsAcceptedExtension(e));
    // Only whole, dotted matches pass: a trailing space, no leading dot, the prefix ".mp" and the
    // longer ".tss" are all refused.
    for (const char16_t* e : {u"", u".", u".txt", u"mp4", u".mp4 ", u".m3u", u".mp", u".tss"})
        EXPECT_FALSE(IsAcceptedExtension(e));
}

TEST(ShellextSelection, AllTwentyThreePlayerTypes) {
    const char16_t* all[] = {u".mp4", u".m4v",  u".mkv", u".webm", u".avi", u".mov",  u".wmv", u".flv",
                             u".mpg", u".mpeg", u".3gp", u".m2ts", u".mts", u".ogv",  u".mp3", u".m4a",
                             u".aac", u".flac", u".wav", u".wma",  u".ogg", u".opus", u".ts"};
    for (const char16_t* e : all)
        EXPECT_TRUE(IsAcceptedExtension(e));
}

TEST(ShellextSelection, EligibilityRules) {
    const auto facts = FactsOf({{u"C:\\a.MKV", PathKind::File},
                                {u"C:\\b.mp3", PathKind::File},
                                {u"C:\\notes.txt", PathKind::File},
                                {u"C:\\dir.mp4", PathKind::Folder}});
    EXPECT_TRUE(EligiblePaths({u"C:\\a.MKV"}, facts));
    // Accepted paths come back in selection order, not sorted.
    EXPECT_EQ(*EligiblePaths({u"C:\\b.mp3", u"C:\\a.MKV"}, facts),
              (std::vector<std::u16string>{u"C:\\b.mp3", u"C:\\a.MKV"}));
    EXPECT_FALSE(EligiblePaths({}, facts)) << "nothing selected";
    EXPECT_FALSE(EligiblePaths({u"C:\\a.MKV", std::nullopt}, facts)) << "a virtual item";
    EXPECT_FALSE(EligiblePaths({u"C:\\a.MKV", u"C:\\dir.mp4"}, facts)) << "a folder";
    EXPECT_FALSE(EligiblePaths({u"C:\\a.MKV", u"C:\\notes.txt"}, facts)) << "a text file";
    EXPECT_FALSE(EligiblePaths({u"C:\\a.MKV", u"C:\\gone.mp4"}, facts)) << "a missing file";
}

TEST(ShellextSelection, NamesAloneRefuseOrLeaveItToTheDisk) {
    // Only the extension reader is taken, because JudgeNames is given no kind lookup.
    const auto extensionOf = FactsOf({}).extensionOf;
    Items sixteen;
    for (int i = 0; i < 16; ++i)
        sixteen.push_back(u"C:\\v" + std::u16string(1, char16_t(u'a' + i)) + u".mp4");
    // fifteen is sixteen minus its last item, so the two cases sit either side of the limit.
    Items fifteen(sixteen.begin(), sixteen.end() - 1);
    struct Case {
        const char* name;
        Items items;
        NameVerdict verdict;
    };
    const Case cases[] = {
        {"one video", {u"C:\\a.MKV"}, NameVerdict::NeedsDisk},
        {"fifteen videos", fifteen, NameVerdict::NeedsDisk},
        {"a folder-like name", {u"C:\\dir.mp4"}, NameVerdict::NeedsDisk},
        {"nothing selected", {}, NameVerdict::Refused},
        {"sixteen videos", sixteen, NameVerdict::Refused},
        {"a virtual item", {u"C:\\a.mkv", std::nullopt}, NameVerdict::Refused},
        {"a text file", {u"C:\\a.mkv", u"C:\\notes.txt"}, NameVerdict::Refused},
        {"no extension", {u"C:\\video"}, NameVerdict::Refused},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(JudgeNames(c.items, extensionOf), c.verdict) << c.name;
        // Where the names refuse, the full rules agree without asking the disk.
        int diskQuestions = 0;
        // This lookup calls every path an existing file and counts how often it is asked.
        const SelectionFacts counting{[&](const std::u16string&) {
                                          ++diskQuestions;
                                          return PathKind::File;
                                      },
                                      extensionOf};
        const bool eligible = EligiblePaths(c.items, counting).has_value();
        // With every path a file, only the names can refuse, so eligibility must match a NeedsDisk
        // verdict.
        EXPECT_EQ(eligible, c.verdict == NameVerdict::NeedsDisk) << c.name;
        if (c.verdict == NameVerdict::Refused) {
            EXPECT_EQ(diskQuestions, 0) << c.name;
        }
    }
}

TEST(ShellextSelection, FifteenAtMost) {
    std::map<std::u16string, PathKind> files;
    Items items;
    for (int i = 0; i < 16; ++i) {
        // 'a' + i gives sixteen distinct names, va.mp4 through vp.mp4.
        const std::u16string path = u"C:\\v" + std::u16string(1, char16_t(u'a' + i)) + u".mp4";
        files[path] = PathKind::File;
        items.push_back(path);
    }
    const auto facts = FactsOf(files);
    EXPECT_FALSE(EligiblePaths(items, facts));
    // Dropping one leaves fifteen, which is still accepted, and the full list comes back.
    items.pop_back();
    ASSERT_TRUE(EligiblePaths(items, facts));
    EXPECT_EQ(EligiblePaths(items, facts)->size(), 15u);
}

TEST(ShellextSelection, LaunchTexts) {
    // The whole path is quoted so a space inside it stays one argument. The prefix goes in front
    // unchanged, keeping its own trailing space.
    EXPECT_EQ(LaunchArguments(u"", u"C:\\My Videos\\a.mkv"), u"\"C:\\My Videos\\a.mkv\"");
    EXPECT_EQ(LaunchArguments(u"--x ", u"b.mp3"), u"--x \"b.mp3\"");
    // An empty program path still shows as a pair of quotes after the tab.
    EXPECT_EQ(SpawnLogLine(u"", u"\"C:\\a.mp4\""), u"SPAWN\t\"\" \"C:\\a.mp4\"");
    EXPECT_EQ(SpawnLogLine(u"C:\\P\\Jaskel Player.exe", u"\"x\""),
              u"SPAWN\t\"C:\\P\\Jaskel Player.exe\" \"x\"");
}

TEST(PathText, TrailingSeparatorsAndFolderPart) {
    EXPECT_EQ(WithoutTrailingSeparators(u"C:\\Program Files\\Jaskel Player\\"),
              u"C:\\Program Files\\Jaskel Player");
    // Both slash kinds are stripped in any mix. A path made only of separators becomes empty.
    EXPECT_EQ(WithoutTrailingSeparators(u"C:\\App\\/\\"), u"C:\\App");
    EXPECT_EQ(WithoutTrailingSeparators(u"\\\\"), u"");
    EXPECT_EQ(FolderPart(u"C:\\Videos\\a.mkv"), u"C:\\Videos");
    EXPECT_EQ(FolderPart(u"C:/Videos/a.mkv"), u"C:/Videos");
    // A bare file name has no folder part.
    EXPECT_EQ(FolderPart(u"a.mkv"), u"");
}

} // namespace
