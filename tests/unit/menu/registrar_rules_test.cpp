/*
 * Pins the pure rules of a menu-registration helper. ParseMenuCfg splits a seven-field
 * configuration separated by "|". ParseRegistrarCommand turns a command line into a verb with its
 * arguments. The other functions decide retry state, skip reasons, log placement, and which
 * folders and files a prune may delete. EntryFacts values describe an entry as listed and as
 * opened, so the deletion checks can require that the two agree and that neither is a link.
 */
#include <gtest/gtest.h>

#include "registrar/menu_config.h"
#include "registrar/registrar_command.h"
#include "registrar/registrar_rules.h"

namespace {

using Args = std::vector<std::u16string>;
// The fields, in order: name, publisher, version, package path, external location, state key and
// install id, as the MenuConfig test reads them back.
constexpr const char16_t* kCfg =
    u"Jaskel.Menu|CN=Jaskel|1.0.0.0|C:\\p.msix|C:\\App\\1.0|Software\\Jaskel\\M|A";

// Only name, publisher and version must be non-empty; the last four fields may be empty.
TEST(MenuConfig, SevenFieldsWithNamePublisherAndVersion) {
    const auto cfg = ParseMenuCfg(kCfg);
    ASSERT_TRUE(cfg);
    EXPECT_EQ(cfg->name, u"Jaskel.Menu");
    EXPECT_EQ(cfg->publisher, u"CN=Jaskel");
    EXPECT_EQ(cfg->version, u"1.0.0.0");
    EXPECT_EQ(cfg->packagePath, u"C:\\p.msix");
    EXPECT_EQ(cfg->externalLocation, u"C:\\App\\1.0");
    EXPECT_EQ(cfg->stateKey, u"Software\\Jaskel\\M");
    EXPECT_EQ(cfg->installId, u"A");
    const auto sparse = ParseMenuCfg(u"n|p|v||||");
    ASSERT_TRUE(sparse) << "the last four fields may be empty";
    EXPECT_EQ(sparse->installId, u"");
}

// Refused: any count other than seven fields, including six, eight, or seven followed by a
// trailing or doubled separator. Also refused: an empty name, publisher or version, and so the
// all-empty line too.
TEST(MenuConfig, Refused) {
    const char16_t* bad[] = {
        u"",
        u"n|p|v|a|b|c",
        u"n|p|v|a|b|c|d|e",
        u"|p|v|a|b|c|d",
        u"n||v|a|b|c|d",
        u"n|p||a|b|c|d",
        u"n|p|v|a|b|c|d|",
        u"||||||",
        u"n|p|v|a|b|c|d||",
    };
    for (const char16_t* text : bad)
        EXPECT_FALSE(ParseMenuCfg(text))
            << std::string(text, text + std::char_traits<char16_t>::length(text));
}

// Verbs and the --all-users flag are matched with case. An unmatched flag does not fail parsing:
// --ALL-USERS still parses, with allUsers false. prune keeps its extra texts in order. stoplock
// takes two texts and no configuration, probe takes a path and a class id, and secure takes one
// argument.
TEST(RegistrarCommandLine, Commands) {
    auto c = ParseRegistrarCommand({u"register", kCfg});
    ASSERT_TRUE(c);
    EXPECT_EQ(c->verb, RegistrarVerb::Register);
    EXPECT_EQ(c->cfg.name, u"Jaskel.Menu");
    c = ParseRegistrarCommand({u"unregister", kCfg, u"--all-users"});
    ASSERT_TRUE(c);
    EXPECT_TRUE(c->allUsers);
    c = ParseRegistrarCommand({u"unregister", kCfg, u"--ALL-USERS"});
    ASSERT_TRUE(c);
    EXPECT_FALSE(c->allUsers) << "matched with case";
    c = ParseRegistrarCommand({u"prune", kCfg, u"1.0", u"0.9"});
    ASSERT_TRUE(c);
    EXPECT_EQ(c->texts, (Args{u"1.0", u"0.9"}));
    c = ParseRegistrarCommand({u"stoplock", u"win11", u"jaskel"});
    ASSERT_TRUE(c);
    EXPECT_EQ(c->texts, (Args{u"win11", u"jaskel"}));
    c = ParseRegistrarCommand({u"probe", u"C:\\x.dll", u"{F5347F30-61EF-5F69-BC99-C6AC47C37593}"});
    ASSERT_TRUE(c);
    EXPECT_EQ(c->path, u"C:\\x.dll");
    EXPECT_EQ(c->clsid, u"{F5347F30-61EF-5F69-BC99-C6AC47C37593}");
    c = ParseRegistrarCommand({u"secure", u"C:\\App"});
    ASSERT_TRUE(c);
    EXPECT_EQ(c->verb, RegistrarVerb::Secure);
}

// Refused: no arguments, a verb in the wrong case or unknown, a configuration that fails
// ParseMenuCfg, and ensure, stoplock, probe or secure without enough arguments.
TEST(RegistrarCommandLine, BadCommandLines) {
    const Args bad[] = {
        {},
        {u"Register", kCfg},
        {u"install", kCfg},
        {u"ensure"},
        {u"ensure", u"a|b|c|d|e|f"},
        {u"register", u"n|p||a|b|c|d"},
        {u"prune", u"n|p|v|a|b|c"},
        {u"stoplock"},
        {u"probe", u"C:\\x.dll"},
        {u"secure"},
    };
    for (const auto& args : bad)
        EXPECT_FALSE(ParseRegistrarCommand(args)) << (args.empty() ? "no command" : "a bad command line");
}

// Versions print as four dotted decimals. External locations compare ignoring case and trailing
// separators, so C:\App\/ matches c:\app. Two empty locations never match, and one name being a
// prefix of the other is not a match. UnsignedCode prints a 32-bit code as unsigned decimal, so
// 0x80073CF3 reads 2147958003.
TEST(RegistrarRules, VersionsLocationsAndCodes) {
    EXPECT_EQ(FormatPackageVersion(1, 0, 65535, 12), u"1.0.65535.12");
    EXPECT_TRUE(SameExternalLocation(u"C:\\App\\", u"c:\\app"));
    EXPECT_TRUE(SameExternalLocation(u"c:\\app", u"C:\\App\\/"));
    EXPECT_FALSE(SameExternalLocation(u"", u""));
    EXPECT_FALSE(SameExternalLocation(u"C:\\App2", u"C:\\App"));
    EXPECT_EQ(UnsignedCode(static_cast<std::int32_t>(0x80073CF3)), u"2147958003");
    EXPECT_EQ(UnsignedCode(0), u"0");
}

// A log line is a zero-padded timestamp, a space, the message in UTF-8 and then CR LF. The em dash
// becomes its three UTF-8 bytes.
TEST(RegistrarRules, LogLine) {
    EXPECT_EQ(FormatLogLine({2025, 3, 7, 9, 5, 1}, u"register ok Jaskel 1.0.0.0"),
              "2025-03-07 09:05:01 register ok Jaskel 1.0.0.0\r\n");
    EXPECT_EQ(FormatLogLine({2025, 12, 31, 23, 59, 59}, u"x \u2014 y"),
              "2025-12-31 23:59:59 x \xE2\x80\x94 y\r\n");
}

// Reasons are checked in this order. An unknown build or one below 22000 gives windows-10,
// whatever the flags. Otherwise the first flag gives safe-mode, then the second gives
// classic-menu-forced. Build 22000 with neither flag gives no reason.
TEST(RegistrarRules, SkipReasonsInOrder) {
    EXPECT_EQ(SkipReasonFor({std::nullopt, false, false}), u"windows-10");
    EXPECT_EQ(SkipReasonFor({21999u, true, true}), u"windows-10");
    EXPECT_EQ(SkipReasonFor({22000u, true, true}), u"safe-mode");
    EXPECT_EQ(SkipReasonFor({22631u, false, true}), u"classic-menu-forced");
    EXPECT_EQ(SkipReasonFor({22000u, false, false}), std::nullopt);
}

// Giving up requires a stored record with the configuration's version and install id, a failed
// last attempt and three tries; two tries are not enough. A zero result never gives up, a missing
// result counts as a failure, and missing tries count as zero.
TEST(RegistrarRules, EnsureGivesUpAfterThreeFailuresOfTheSameConfiguration) {
    MenuCfg cfg = *ParseMenuCfg(kCfg);
    const auto failed = [](std::uint32_t tries) { return StateRecord{u"1.0.0.0", u"A", 0x80070005u, tries}; };
    EXPECT_FALSE(EnsureGivesUp(failed(2), cfg));
    EXPECT_TRUE(EnsureGivesUp(failed(3), cfg));
    EXPECT_FALSE(EnsureGivesUp(StateRecord{u"1.0.0.0", u"A", 0u, 3u}, cfg)) << "the last attempt succeeded";
    EXPECT_TRUE(EnsureGivesUp(StateRecord{u"1.0.0.0", u"A", std::nullopt, 3u}, cfg))
        << "a missing Hr counts as 1";
    EXPECT_FALSE(EnsureGivesUp(StateRecord{u"1.0.0.0", u"A", 1u, std::nullopt}, cfg))
        << "missing Tries count as 0";
    cfg.version = u"1.0.1.0";
    EXPECT_FALSE(EnsureGivesUp(failed(3), cfg)) << "a new version tries again";
    cfg = *ParseMenuCfg(kCfg);
    cfg.installId = u"B";
    EXPECT_FALSE(EnsureGivesUp(failed(3), cfg)) << "a new installation tries again";
}

// NextTries returns 0 after success. Otherwise it adds one to the stored count when the second
// argument is true, and restarts at 1 when that argument is false or no count is stored. A folder
// is kept when it is a registered version or matches a keep name ignoring case.
TEST(RegistrarRules, TriesAndKeptFolders) {
    EXPECT_EQ(NextTries(0, true, 5u), 0u);
    EXPECT_EQ(NextTries(static_cast<std::int32_t>(0x80070005), true, 2u), 3u);
    EXPECT_EQ(NextTries(static_cast<std::int32_t>(0x80070005), true, std::nullopt), 1u);
    EXPECT_EQ(NextTries(static_cast<std::int32_t>(0x80070005), false, 2u), 1u);
    EXPECT_TRUE(IsKeptFolder(u"1.0.0.0", {}, {u"1.0.0.0"}));
    EXPECT_TRUE(IsKeptFolder(u"Current", {u"current"}, {}));
    EXPECT_FALSE(IsKeptFolder(u"0.9.0.0", {u"current"}, {u"1.0.0.0"}));
}

// An elevated run logs in a subfolder of ProgramData, and any other run in a subfolder of local
// application data. An empty base gives an empty folder rather than a relative path.
TEST(RegistrarRules, LogFolderByElevation) {
    struct Case {
        bool elevated;
        const char16_t* programData;
        const char16_t* localAppData;
        const char16_t* folder;
    };
    const Case cases[] = {
        {true, u"C:\\ProgramData", u"C:\\Users\\a\\AppData\\Local", u"C:\\ProgramData\\Jaskel"},
        {false, u"C:\\ProgramData", u"C:\\Users\\a\\AppData\\Local", u"C:\\Users\\a\\AppData\\Local\\Jaskel"},
        {true, u"", u"C:\\Users\\a\\AppData\\Local", u""},
        {false, u"C:\\ProgramData", u"", u""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LogFolderFor(c.elevated, c.programData, c.localAppData), c.folder)
            << (c.elevated ? "elevated" : "not elevated");
}

// A single name is one non-empty path component. "." and ".." are refused, and so is any name
// containing a slash, backslash or colon; spaces and "..." pass.
TEST(RegistrarRules, SingleNames) {
    for (const char16_t* name : {u"1.0.0.0", u"Current", u"win11menu.log", u"a b", u"..."})
        EXPECT_TRUE(IsSingleName(name));
    for (const char16_t* name : {u"", u".", u"..", u"..\\x", u"a/b", u"a\\b", u"C:x", u"log:stream"})
        EXPECT_FALSE(IsSingleName(name));
}

// Field by field, as the checks use them: an identity that must match between listing and opening,
// whether the entry is a folder, whether it is a link, and how many names it has.
constexpr EntryFacts kPlainFolder{7, true, false, 1};
constexpr EntryFacts kFolderLink{7, true, true, 1};
constexpr EntryFacts kPlainFile{9, false, false, 1};
constexpr EntryFacts kFileLink{9, false, true, 1};

// A plain folder is removed unless it is a link, not a single name, registered, or in the keep
// list ignoring case. A plain file is removed unless it is a link or its name has a colon.
TEST(RegistrarRules, WhatPruneDeletes) {
    const std::vector<std::u16string> keep{u"Current"};
    const std::vector<std::u16string> registered{u"1.0.0.0"};
    struct Case {
        FolderEntry entry;
        bool folderRemoved;
        bool fileRemoved;
    };
    const Case cases[] = {
        {{u"0.9.0.0", kPlainFolder}, true, false},
        {{u"anything", kPlainFolder}, true, false},
        {{u"1.0.0.0", kPlainFolder}, false, false},
        {{u"current", kPlainFolder}, false, false},
        {{u"0.8.0.0", kFolderLink}, false, false},
        {{u"..", kPlainFolder}, false, false},
        {{u"jaskel-player-win11.dll", kPlainFile}, false, true},
        {{u"linked.dll", kFileLink}, false, false},
        {{u"a:stream", kPlainFile}, false, false},
    };
    for (const auto& c : cases) {
        const std::string name(c.entry.name.begin(), c.entry.name.end());
        EXPECT_EQ(PruneRemovesFolder(c.entry, keep, registered), c.folderRemoved) << name;
        EXPECT_EQ(PruneRemovesFile(c.entry), c.fileRemoved) << name;
    }
}

// The opened object must have the listed identity and type and must not be a link. A second name
// alone does not break the match.
TEST(RegistrarRules, OpenedObjectMustBeTheListedOne) {
    EXPECT_TRUE(OpenedAsListed(kPlainFolder, kPlainFolder));
    EXPECT_TRUE(OpenedAsListed(kPlainFile, EntryFacts{9, false, false, 2})) << "a second name is no link";
    EXPECT_FALSE(OpenedAsListed(kPlainFolder, kFolderLink)) << "swapped for a link";
    EXPECT_FALSE(OpenedAsListed(kPlainFolder, EntryFacts{8, true, false, 1})) << "another folder";
    EXPECT_FALSE(OpenedAsListed(kPlainFile, EntryFacts{9, true, false, 1})) << "a folder in its place";
}

// Unlike OpenedAsListed, this check also refuses a file with a second name, besides links and
// folders.
TEST(RegistrarRules, LogFileMustBePlainWithOneName) {
    EXPECT_TRUE(IsPlainLogFile(kPlainFile));
    EXPECT_FALSE(IsPlainLogFile(kFileLink));
    EXPECT_FALSE(IsPlainLogFile(EntryFacts{9, false, false, 2})) << "a hard link to a file elsewhere";
    EXPECT_FALSE(IsPlainLogFile(kPlainFolder));
}

} // namespace
