/*
 * Drives the playlist model against FakeWorld, an in-memory file system whose PlaylistHost
 * callbacks answer attribute, listing and playlist-read queries and record every open, read,
 * restart and hold. The model keeps its state in the globals playlist and currentIndex, so each
 * test resets them first: through the PlaylistTest fixture, or with ReplacePlaylist and
 * currentIndex inside a case loop. Table-driven cases build a fresh FakeWorld so that folders and
 * reads do not carry over. The pure path helpers (extensions, joins, the extended-length form,
 * open-dialog buffers) are checked directly, without a host.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "base/ascii.h"
#include "playlist/media_types.h"
#include "playlist/open_dialog_result.h"
#include "playlist/path_rules.h"
#include "playlist/playlist_model.h"
#include "playlist/playlist_state.h"

namespace {

using Paths = std::vector<std::u16string>;

// Natural order as the shell compares: digit runs by value, letters without case.
int NaturalCompare(const std::u16string& a, const std::u16string& b) {
    // i and j advance separately because a digit run can have a different length in each string;
    // "007" and "7" are equal in value and both are consumed whole.
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        const bool da = a[i] >= u'0' && a[i] <= u'9', db = b[j] >= u'0' && b[j] <= u'9';
        if (da && db) {
            unsigned long long va = 0, vb = 0;
            // The whole digit run is read into one value, so "10.mp4" against "2.mp4" compares 10
            // with 2 and sorts after it rather than comparing '1' with '2'.
            while (i < a.size() && a[i] >= u'0' && a[i] <= u'9')
                va = va * 10 + (a[i++] - u'0');
            while (j < b.size() && b[j] >= u'0' && b[j] <= u'9')
                vb = vb * 10 + (b[j++] - u'0');
            if (va != vb)
                return va < vb ? -1 : 1;
            // Equal values move on past both runs without deciding, so "01a" and "1b" are settled
            // by 'a' against 'b'.
            continue;
        }
        // Outside digit runs, only ASCII letters are folded, so 'A' equals 'a', but accented
        // letters keep their own code unit values.
        const char16_t ca = AsciiLower(a[i++]), cb = AsciiLower(b[j++]);
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    // When one string runs out, the one with fewer units left sorts first: "a" against "a1" leaves
    // 0 against 1 and gives -1.
    return (a.size() - i) < (b.size() - j) ? -1 : ((a.size() - i) > (b.size() - j) ? 1 : 0);
}

// A small file system and an engine that only records what it is asked to do.
struct FakeWorld {
    // Folder stores each listing under JoinFolderAndName(folder, u"*"), so listFolder finds
    // "D:\\v\\*" only for a folder registered through Folder.
    std::map<std::u16string, std::vector<FolderEntry>> folders; // keyed by the listing pattern
    std::set<std::u16string> files;
    std::set<std::u16string> directories;
    std::map<std::u16string, Paths> playlists; // readable playlist files and their entries
    // Missing playlists are recorded too, so the tests can check which files were asked for and
    // that a repeated path is not read twice.
    Paths reads;                               // every playlist file asked for, in order
    // Holds only indices that openItem accepted; out-of-range requests leave no trace.
    std::vector<int> opened;
    int repaints = 0;
    int restarts = 0;
    int holds = 0;

    // Every callback captures this, so the returned host is valid only while this FakeWorld lives.
    PlaylistHost Host() {
        PlaylistHost host;
        // A path exists if it is a registered file or folder, and it is a directory only if it is
        // in directories.
        host.attributes = [this](const std::u16string& p) {
            return FileAttributes{files.count(p) > 0 || directories.count(p) > 0, directories.count(p) > 0};
        };
        // An unregistered pattern returns nullopt, which the tests use for a folder that cannot be
        // listed.
        host.listFolder = [this](const std::u16string& pattern) -> std::optional<std::vector<FolderEntry>> {
            const auto it = folders.find(pattern);
            if (it == folders.end())
                return std::nullopt;
            return it->second;
        };
        host.compareNatural = NaturalCompare;
        // Acts as the engine: a request outside the current playlist is ignored, otherwise the
        // global currentIndex moves to it.
        host.openItem = [this](int index) {
            if (index < 0 || index >= static_cast<int>(playlist.size()))
                return;
            currentIndex = index;
            opened.push_back(index);
        };
        host.repaintAll = [this] { ++repaints; };
        host.restartCurrent = [this] { ++restarts; };
        host.holdAtEnd = [this] { ++holds; };
        // The path is recorded before the lookup, so an unreadable playlist still appears in
        // reads.
        host.readPlaylist = [this](const std::u16string& p) -> std::optional<Paths> {
            reads.push_back(p);
            const auto it = playlists.find(p);
            if (it == playlists.end())
                return std::nullopt;
            return it->second;
        };
        return host;
    }

    // The path is also registered as a file, so attributes reports that it exists and is not a
    // directory.
    void Playlist(const std::u16string& path, Paths entries) {
        files.insert(path);
        playlists[path] = std::move(entries);
    }

    // Each entry is registered under its joined full path, as a file or a folder by its flag, so
    // attributes answers for what the listing shows.
    void Folder(const std::u16string& folder, std::vector<FolderEntry> entries) {
        directories.insert(folder);
        for (const auto& e : entries) {
            const std::u16string path = JoinFolderAndName(folder, e.name);
            (e.isDirectory ? directories : files).insert(path);
        }
        folders[JoinFolderAndName(folder, u"*")] = std::move(entries);
    }
};

// The model's state is global, so SetUp empties the playlist and clears the current index before
// each fixture test.
class PlaylistTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ReplacePlaylist({});
        currentIndex = -1;
    }
    FakeWorld world;
};

// The extension is taken from the last dot after the last separator, with either slash counting as
// a separator. Its case is kept, a whole name such as ".mp4" counts, and a dot followed by a space
// gives none.
TEST(PathRules, ExtensionsFoldersAndJoins) {
    const struct {
        std::u16string path;
        std::u16string extension;
    } extensions[] = {
        {u"C:\\v\\a.MP4", u".MP4"},
        {u"C:\\v.d\\a", u""},
        {u"a.tar.gz", u".gz"},
        {u"C:\\v\\a. mp4", u""},
        {u"C:\\v\\.mp4", u".mp4"},
        {u"C:/v/a.mkv", u".mkv"},
        {u"", u""},
    };
    for (const auto& c : extensions)
        EXPECT_EQ(PathExtension(c.path), c.extension);
    // No second backslash is added when the folder already ends with one, as a drive root does.
    EXPECT_EQ(JoinFolderAndName(u"C:\\", u"a.mp4"), u"C:\\a.mp4");
    EXPECT_EQ(JoinFolderAndName(u"C:\\v", u"a.mp4"), u"C:\\v\\a.mp4");
    // Both checks ignore the case of the extension.
    EXPECT_TRUE(IsAudioItem(u"x.FLAC"));
    EXPECT_FALSE(IsAudioItem(u"x.mkv"));
    EXPECT_FALSE(IsAudioItem(u"noextension"));
    EXPECT_TRUE(HasMediaExtension(u"D:\\a.Opus"));
    EXPECT_FALSE(HasMediaExtension(u"D:\\notes.txt"));
}

TEST(PathRules, ExtendedLengthForm) {
    const struct {
        std::u16string path;
        std::u16string extended;
    } cases[] = {
        {u"C:\\v\\list.m3u", u"\\\\?\\C:\\v\\list.m3u"},
        {u"z:\\", u"\\\\?\\z:\\"},
        {u"C:\\v\\", u"\\\\?\\C:\\v\\"},
        {u"C:\\\uC74C\uC545\\a b.m3u", u"\\\\?\\C:\\\uC74C\uC545\\a b.m3u"},
        {u"\\\\nas\\music\\list.m3u", u"\\\\?\\UNC\\nas\\music\\list.m3u"},
        // Left as they are: relative, drive-relative, rooted, already extended, devices.
        {u"list.m3u", u"list.m3u"},
        {u"..\\list.m3u", u"..\\list.m3u"},
        {u"C:list.m3u", u"C:list.m3u"},
        {u"\\v\\list.m3u", u"\\v\\list.m3u"},
        {u"\\\\?\\C:\\list.m3u", u"\\\\?\\C:\\list.m3u"},
        {u"\\\\?\\UNC\\nas\\s\\l.m3u", u"\\\\?\\UNC\\nas\\s\\l.m3u"},
        {u"\\\\.\\pipe\\x", u"\\\\.\\pipe\\x"},
        {u"\\\\\\share", u"\\\\\\share"},
        {u"1:\\list.m3u", u"1:\\list.m3u"},
        {u"", u""},
        // Left for the system to tidy: the extended form would take these names literally.
        {u"C:/v/list.m3u", u"C:/v/list.m3u"},
        {u"C:\\v\\..\\list.m3u", u"C:\\v\\..\\list.m3u"},
        {u"C:\\v\\.\\list.m3u", u"C:\\v\\.\\list.m3u"},
        {u"C:\\v\\\\list.m3u", u"C:\\v\\\\list.m3u"},
        {u"C:\\v\\list.m3u.", u"C:\\v\\list.m3u."},
        {u"C:\\v \\list.m3u", u"C:\\v \\list.m3u"},
        {u"\\\\nas\\music\\..\\l.m3u", u"\\\\nas\\music\\..\\l.m3u"},
    };
    // Each UTF-16 unit is narrowed to one char, so only the ASCII paths print readably in a
    // failure message.
    for (const auto& c : cases) {
        const std::string shown(c.path.begin(), c.path.end()); // readable for the ASCII cases
        EXPECT_EQ(ExtendedLengthPath(c.path), c.extended) << shown;
    }
    // A 300-unit component is prefixed like any other absolute path.
    const std::u16string longPath = u"C:\\" + std::u16string(300, u'x') + u"\\list.m3u";
    EXPECT_EQ(ExtendedLengthPath(longPath), u"\\\\?\\" + longPath);
}

// A buffer holds either one full path, or a folder followed by names that are joined onto it, all
// separated by nulls. The explicit lengths keep the embedded nulls that the literal alone would
// cut at. A buffer with no terminator at all is read as one path.
TEST(OpenDialog, SingleAndMultipleSelections) {
    using std::u16string_view;
    const struct {
        const char* name;
        std::u16string buffer;
        Paths expected;
    } cases[] = {
        {"one file", std::u16string(u"C:\\v\\a.mp4\0\0", 13), {u"C:\\v\\a.mp4"}},
        {"several files", std::u16string(u"C:\\v\0a.mp4\0b.mkv\0\0", 19), {u"C:\\v\\a.mp4", u"C:\\v\\b.mkv"}},
        {"several in a drive root",
         std::u16string(u"C:\\\0a.mp4\0b.mkv\0\0", 17),
         {u"C:\\a.mp4", u"C:\\b.mkv"}},
        {"nothing", std::u16string(4, u'\0'), {}},
        {"no terminator at all", u"C:\\x.mp4", {u"C:\\x.mp4"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(OpenDialogPaths(c.buffer), c.expected) << c.name;
}

// A lone file replaces the playlist with its folder's media files in natural order (1, 2, 10).
// notes.txt and the subfolder are left out, and the given file, now at index 1, opens.
TEST_F(PlaylistTest, LoneFileBringsItsFolderInNaturalOrder) {
    world.Folder(u"D:\\v", {{u"1.mp4"}, {u"10.mp4"}, {u"2.mp4"}, {u"notes.txt"}, {u"sub", true}});
    ReplacePlaylist({u"E:\\old.mp4"});
    OpenPaths(world.Host(), {u"D:\\v\\2.mp4"});
    EXPECT_EQ(playlist, (Paths{u"D:\\v\\1.mp4", u"D:\\v\\2.mp4", u"D:\\v\\10.mp4"}));
    EXPECT_EQ(world.opened, (std::vector<int>{1}));
}

// A drive root is listed through the pattern "C:\\*", not "C:\\\\*".
TEST_F(PlaylistTest, DriveRootListsTheRoot) {
    world.Folder(u"C:\\", {{u"b.mp4"}, {u"a.mp4"}});
    OpenPaths(world.Host(), {u"C:\\b.mp4"});
    EXPECT_EQ(playlist, (Paths{u"C:\\a.mp4", u"C:\\b.mp4"}));
    EXPECT_EQ(currentIndex, 1);
}

// 3 + 253 + 4 makes the path 260 units long. In each case the file replaces the list alone and
// opens at index 0 instead of bringing its folder.
TEST_F(PlaylistTest, LonePathsThatCannotBeListedStandAlone) {
    const std::u16string longPath = u"C:\\" + std::u16string(253, u'x') + u".mp4"; // 260 units
    world.Folder(u"C:\\", {{std::u16string(253, u'x') + u".mp4"}, {u"other.mp4"}});
    const struct {
        const char* name;
        std::u16string path;
    } cases[] = {
        {"260 characters", longPath},
        {"no folder part", u"clip.mp4"},
        {"folder cannot be listed", u"Q:\\gone\\clip.mp4"},
        {"not in its folder's listing", u"C:\\missing.mp4"},
    };
    for (const auto& c : cases) {
        ReplacePlaylist({u"E:\\old.mp4"});
        world.opened.clear();
        OpenPaths(world.Host(), {c.path});
        EXPECT_EQ(playlist, (Paths{c.path})) << c.name;
        EXPECT_EQ(world.opened, (std::vector<int>{0})) << c.name;
    }
}

// The opened name is matched against the listing by ASCII case folding unless the host supplies
// samePath. A match takes the listing's spelling, an exact spelling wins over a case variant, and
// a name that no rule matches stands alone as given.
TEST_F(PlaylistTest, LoneFileInAnotherCaseTakesTheListingsSpelling) {
    // A host rule that also folds the non-ASCII letters used below, as the file system does.
    const auto foldsAccents = [](const std::u16string& a, const std::u16string& b) {
        const auto fold = [](std::u16string text) {
            for (auto& c : text)
                c = c == u'\u00C9' ? u'\u00E9' : AsciiLower(c);
            return text;
        };
        return fold(a) == fold(b);
    };
    const struct {
        const char* name;
        std::vector<FolderEntry> entries;
        std::u16string opened;
        bool hostFoldsAccents;
        Paths expected;
        int current;
    } cases[] = {
        {"other case of the name",
         {{u"b.mp4"}, {u"clip.mp4"}, {u"a.mp4"}},
         u"D:\\v\\CLIP.MP4",
         false,
         {u"D:\\v\\a.mp4", u"D:\\v\\b.mp4", u"D:\\v\\clip.mp4"},
         2},
        {"exact spelling first in a case-sensitive folder",
         {{u"x.mp4"}, {u"X.mp4"}},
         u"D:\\v\\X.mp4",
         false,
         {u"D:\\v\\x.mp4", u"D:\\v\\X.mp4"},
         1},
        {"other case when both spellings are listed",
         {{u"x.mp4"}, {u"X.mp4"}},
         u"D:\\v\\x.MP4",
         false,
         {u"D:\\v\\x.mp4", u"D:\\v\\X.mp4"},
         0},
        {"the ASCII rule keeps other letters apart",
         {{u"\u00E9t\u00E9.mp4"}, {u"a.mp4"}},
         u"D:\\v\\\u00C9t\u00C9.mp4",
         false,
         {u"D:\\v\\\u00C9t\u00C9.mp4"},
         0},
        {"the host's rule decides",
         {{u"\u00E9t\u00E9.mp4"}, {u"a.mp4"}},
         u"D:\\v\\\u00C9T\u00C9.MP4",
         true,
         {u"D:\\v\\a.mp4", u"D:\\v\\\u00E9t\u00E9.mp4"},
         1},
    };
    for (const auto& c : cases) {
        // A fresh world per case keeps one case's folder from answering in the next.
        FakeWorld fresh;
        fresh.Folder(u"D:\\v", c.entries);
        PlaylistHost host = fresh.Host();
        if (c.hostFoldsAccents)
            host.samePath = foldsAccents;
        ReplacePlaylist({u"E:\\old.mp4"});
        OpenPaths(host, {c.opened});
        EXPECT_EQ(playlist, c.expected) << c.name;
        EXPECT_EQ(fresh.opened, (std::vector<int>{c.current})) << c.name;
    }
}

// With two paths given, the existing notes.txt is appended to the list and opened, while
// absent.doc, which the world does not know, is dropped.
TEST_F(PlaylistTest, UnknownTypeFileIsAppendedAndOpened) {
    world.files.insert(u"C:\\v\\notes.txt");
    ReplacePlaylist({u"C:\\v\\a.mp4"});
    currentIndex = 0;
    OpenPaths(world.Host(), {u"C:\\v\\notes.txt", u"C:\\v\\absent.doc"});
    EXPECT_EQ(playlist, (Paths{u"C:\\v\\a.mp4", u"C:\\v\\notes.txt"}));
    EXPECT_EQ(world.opened, (std::vector<int>{1}));
}

// The existing item keeps its spelling and opens again, and only the new B.MP4 is appended.
// AddItem returns the index of the added or existing item, so Ä and ä give two items.
TEST_F(PlaylistTest, DuplicatesFoldUnderTheAsciiCaseRule) {
    ReplacePlaylist({u"c:\\v\\a.mp4"});
    OpenPaths(world.Host(), {u"C:\\V\\A.MP4", u"C:\\V\\B.MP4"});
    EXPECT_EQ(playlist, (Paths{u"c:\\v\\a.mp4", u"C:\\V\\B.MP4"}));
    EXPECT_EQ(world.opened, (std::vector<int>{0})) << "the existing item opens again";
    EXPECT_EQ(AddItem(u"C:\\v\\\u00C4.mp4"), 2);
    EXPECT_EQ(AddItem(u"c:\\v\\\u00E4.mp4"), 3) << "only ASCII letters fold";
}

// Files come first in the order given and the folder's media follow in listing order (z before y,
// unsorted). E:\\b.mp3 is not in the world yet is kept, while absent.doc above was dropped.
TEST_F(PlaylistTest, TwoFilesAndAFolder) {
    world.Folder(u"D:\\f", {{u"z.mp4"}, {u"y.mkv"}, {u"readme.md"}});
    world.files.insert(u"D:\\a.mp4");
    OpenPaths(world.Host(), {u"D:\\a.mp4", u"D:\\f", u"E:\\b.mp3"});
    EXPECT_EQ(playlist, (Paths{u"D:\\a.mp4", u"E:\\b.mp3", u"D:\\f\\z.mp4", u"D:\\f\\y.mkv"}));
    EXPECT_EQ(world.opened, (std::vector<int>{0})) << "only the first file opens";
}

// A folder alone replaces nothing: with no current item its first file opens, and with one current
// the folder's two files are only appended.
TEST_F(PlaylistTest, OnlyAFolder) {
    world.Folder(u"D:\\f", {{u"z.mp4"}, {u"y.mkv"}});
    OpenPaths(world.Host(), {u"D:\\f"});
    EXPECT_EQ(world.opened, (std::vector<int>{0})) << "nothing current: the first one opens";

    ReplacePlaylist({u"X:\\playing.mp4"});
    currentIndex = 0;
    world.opened.clear();
    OpenPaths(world.Host(), {u"D:\\f"});
    EXPECT_EQ(playlist.size(), 3u);
    EXPECT_TRUE(world.opened.empty()) << "something current: only appended";
}

// Each case gives the list before, the current index, the paths opened, and the expected list,
// opens and playlist reads, which are recorded in the spelling asked for.
TEST_F(PlaylistTest, PlaylistFilesOpenTheirEntriesInTheirPlace) {
    const struct {
        const char* name;
        Paths before;
        int current;
        Paths given;
        Paths expected;
        std::vector<int> opened;
        Paths reads;
    } cases[] = {
        {"a lone playlist: its entries, not its folder",
         {},
         -1,
         {u"D:\\v\\list.m3u"},
         {u"D:\\v\\b.mp3", u"D:\\v\\a.mp3"},
         {0},
         {u"D:\\v\\list.m3u"}},
        {"a lone playlist of one entry stays one item",
         {},
         -1,
         {u"D:\\v\\one.m3u8"},
         {u"D:\\v\\a.mp3"},
         {0},
         {u"D:\\v\\one.m3u8"}},
        {"among files, in the order given",
         {},
         -1,
         {u"D:\\x.mp4", u"D:\\v\\list.m3u", u"D:\\y.mp4"},
         {u"D:\\x.mp4", u"D:\\v\\b.mp3", u"D:\\v\\a.mp3", u"D:\\y.mp4"},
         {0},
         {u"D:\\v\\list.m3u"}},
        {"appended to a playing list; its first entry opens",
         {u"E:\\old.mp4"},
         0,
         {u"D:\\v\\list.m3u"},
         {u"E:\\old.mp4", u"D:\\v\\b.mp3", u"D:\\v\\a.mp3"},
         {1},
         {u"D:\\v\\list.m3u"}},
        {"an entry already listed opens where it is",
         {u"D:\\v\\a.mp3", u"E:\\old.mp4"},
         1,
         {u"D:\\v\\LIST.M3U"},
         {u"D:\\v\\a.mp3", u"E:\\old.mp4", u"D:\\v\\c.mp3"},
         {0},
         {u"D:\\v\\LIST.M3U"}},
        {"unreadable playlist: the other paths still load",
         {},
         -1,
         {u"D:\\gone.m3u", u"D:\\x.mp4", u"D:\\v\\list.m3u"},
         {u"D:\\x.mp4", u"D:\\v\\b.mp3", u"D:\\v\\a.mp3"},
         {0},
         {u"D:\\gone.m3u", u"D:\\v\\list.m3u"}},
        {"unreadable alone: nothing changes",
         {u"E:\\old.mp4"},
         0,
         {u"D:\\gone.m3u"},
         {u"E:\\old.mp4"},
         {},
         {u"D:\\gone.m3u"}},
        {"empty playlist alone: nothing opens", {}, -1, {u"D:\\empty.m3u"}, {}, {}, {u"D:\\empty.m3u"}},
        {"the same playlist twice is read once",
         {},
         -1,
         {u"D:\\v\\list.m3u", u"d:\\V\\list.m3u"},
         {u"D:\\v\\b.mp3", u"D:\\v\\a.mp3"},
         {0},
         {u"D:\\v\\list.m3u"}},
        {"a folder with a playlist's name is a folder",
         {},
         -1,
         {u"D:\\album.m3u"},
         {u"D:\\album.m3u\\t.mp3"},
         {0},
         {}},
    };
    // Folder registers list.m3u and one.m3u8 as files, and the Playlist calls below make them
    // readable.
    for (const auto& c : cases) {
        FakeWorld fresh;
        fresh.Folder(u"D:\\v", {{u"a.mp3"}, {u"b.mp3"}, {u"c.mp3"}, {u"list.m3u"}, {u"one.m3u8"}});
        fresh.Folder(u"D:\\album.m3u", {{u"t.mp3"}});
        fresh.Playlist(u"D:\\v\\list.m3u", {u"D:\\v\\b.mp3", u"D:\\v\\a.mp3"});
        // The fake keys playlists by exact spelling, so the upper-case path reads a different
        // entry set. Its D:\\V\\A.MP3 then matches the listed D:\\v\\a.mp3 under the ASCII rule
        // and opens at index 0.
        fresh.Playlist(u"D:\\v\\LIST.M3U", {u"D:\\V\\A.MP3", u"D:\\v\\c.mp3"});
        fresh.Playlist(u"D:\\v\\one.m3u8", {u"D:\\v\\a.mp3"});
        fresh.Playlist(u"D:\\empty.m3u", {});
        fresh.files.insert(u"D:\\x.mp4");
        ReplacePlaylist(c.before);
        currentIndex = c.current;
        OpenPaths(fresh.Host(), c.given);
        EXPECT_EQ(playlist, c.expected) << c.name;
        EXPECT_EQ(fresh.opened, c.opened) << c.name;
        EXPECT_EQ(fresh.reads, c.reads) << c.name;
    }
}

// One level of nesting: a list of album lists plays, and no list leads round in circles.
TEST_F(PlaylistTest, PlaylistsNamedInAPlaylist) {
    // The top list is read and its entries placed in order. A list it names is read once and
    // expanded in its place, while lists named one level deeper, or naming the top list in any
    // ASCII case, are dropped, and unreadable ones are skipped.
    const struct {
        const char* name;
        std::map<std::u16string, Paths> lists;
        Paths expected;
        Paths reads;
    } cases[] = {
        {"names itself",
         {{u"D:\\top.m3u", {u"D:\\a.mp3", u"D:\\top.m3u", u"D:\\b.mp3"}}},
         {u"D:\\a.mp3", u"D:\\b.mp3"},
         {u"D:\\top.m3u"}},
        {"names itself in another case",
         {{u"D:\\top.m3u", {u"D:\\a.mp3", u"d:\\TOP.m3u"}}},
         {u"D:\\a.mp3"},
         {u"D:\\top.m3u"}},
        {"a list of album lists, each in its place",
         {{u"D:\\top.m3u", {u"D:\\one.m3u", u"D:\\x.mp3", u"D:\\two.m3u8"}},
          {u"D:\\one.m3u", {u"D:\\1a.mp3", u"D:\\1b.mp3"}},
          {u"D:\\two.m3u8", {u"D:\\2a.mp3"}}},
         {u"D:\\1a.mp3", u"D:\\1b.mp3", u"D:\\x.mp3", u"D:\\2a.mp3"},
         {u"D:\\top.m3u", u"D:\\one.m3u", u"D:\\two.m3u8"}},
        {"two lists naming each other",
         {{u"D:\\top.m3u", {u"D:\\a.mp3", u"D:\\other.m3u"}},
          {u"D:\\other.m3u", {u"D:\\b.mp3", u"D:\\top.m3u"}}},
         {u"D:\\a.mp3", u"D:\\b.mp3"},
         {u"D:\\top.m3u", u"D:\\other.m3u"}},
        {"deeper lists are left out unread",
         {{u"D:\\top.m3u", {u"D:\\mid.m3u"}},
          {u"D:\\mid.m3u", {u"D:\\m.mp3", u"D:\\deep.m3u"}},
          {u"D:\\deep.m3u", {u"D:\\d.mp3"}}},
         {u"D:\\m.mp3"},
         {u"D:\\top.m3u", u"D:\\mid.m3u"}},
        {"an unreadable list inside is skipped",
         {{u"D:\\top.m3u", {u"D:\\gone.m3u", u"D:\\a.mp3"}}},
         {u"D:\\a.mp3"},
         {u"D:\\top.m3u", u"D:\\gone.m3u"}},
    };
    // Every case starts from an empty list and a new world, and the first entry, index 0, opens.
    for (const auto& c : cases) {
        FakeWorld fresh;
        for (const auto& [path, entries] : c.lists)
            fresh.Playlist(path, entries);
        ReplacePlaylist({});
        currentIndex = -1;
        OpenPaths(fresh.Host(), {u"D:\\top.m3u"});
        EXPECT_EQ(playlist, c.expected) << c.name;
        EXPECT_EQ(fresh.reads, c.reads) << c.name;
        EXPECT_EQ(fresh.opened, (std::vector<int>{0})) << c.name;

        // Reads are cleared first, so the check below counts only ExpandPlaylist's own reads.
        fresh.reads.clear();
        EXPECT_EQ(ExpandPlaylist(fresh.Host(), u"D:\\top.m3u"), std::optional<Paths>(c.expected)) << c.name;
        EXPECT_EQ(fresh.reads, c.reads) << c.name << ": the same rule for Open playlist";
    }
    // An unreadable list gives nullopt, not an empty list of paths.
    FakeWorld none;
    EXPECT_FALSE(ExpandPlaylist(none.Host(), u"D:\\gone.m3u").has_value());
}

// With no reader the .m3u file is not expanded; it becomes one item and opens like any other
// existing file.
TEST_F(PlaylistTest, WithoutAPlaylistReaderAPlaylistIsAnyOtherFile) {
    world.files.insert(u"D:\\list.m3u");
    PlaylistHost host = world.Host();
    host.readPlaylist = nullptr;
    OpenPaths(host, {u"D:\\list.m3u"});
    EXPECT_EQ(playlist, (Paths{u"D:\\list.m3u"}));
    EXPECT_EQ(world.opened, (std::vector<int>{0}));
}

// A.mp4 and B.mkv are videos and C.mp3 is audio; stepping stays inside the current item's kind.
// Repeat Off and One stop at the ends, All wraps, a lone audio item reopens itself, and with
// nothing current the step starts at the first video.
TEST_F(PlaylistTest, NextAndPreviousStayWithinTheKind) {
    const struct {
        const char* name;
        int current;
        int delta;
        RepeatMode repeat;
        std::vector<int> opened;
    } cases[] = {
        {"next at the last video, repeat off", 1, +1, RepeatMode::Off, {}},
        {"next at the last video, repeat all", 1, +1, RepeatMode::All, {0}},
        {"next at the last video, repeat one", 1, +1, RepeatMode::One, {}},
        {"previous at the first video, repeat all", 0, -1, RepeatMode::All, {1}},
        {"next from the audio item finds no other audio", 2, +1, RepeatMode::All, {2}},
        {"nothing current: next starts at the first video", -1, +1, RepeatMode::Off, {0}},
    };
    for (const auto& c : cases) {
        ReplacePlaylist({u"A.mp4", u"B.mkv", u"C.mp3"});
        currentIndex = c.current;
        world.opened.clear();
        StepItem(world.Host(), c.delta, c.repeat);
        EXPECT_EQ(world.opened, c.opened) << c.name;
    }
    // Only audio and nothing current: no video to start from, so nothing opens.
    ReplacePlaylist({u"x.mp3", u"y.flac"});
    currentIndex = -1;
    world.opened.clear();
    StepItem(world.Host(), +1, RepeatMode::All);
    EXPECT_TRUE(world.opened.empty()) << "only audio and nothing current";
}

// Removing an earlier item shifts the current index down by one, removing the current item clears
// it to -1, and a later or out-of-range index leaves it alone; an out-of-range index also leaves
// the size unchanged.
TEST_F(PlaylistTest, RemovingAndClearing) {
    const struct {
        const char* name;
        int remove;
        int currentAfter;
        size_t sizeAfter;
    } cases[] = {
        {"before the current item", 0, 1, 2},
        {"the current item", 2, -1, 2},
        {"after it", 2, 1, 2},
        {"outside", 7, 2, 3},
    };
    for (const auto& c : cases) {
        ReplacePlaylist({u"a.mp4", u"b.mp4", u"c.mp4"});
        // Only the "after it" case needs the current item before the removed one.
        currentIndex = std::string(c.name) == "after it" ? 1 : 2;
        RemoveItem(c.remove);
        EXPECT_EQ(currentIndex, c.currentAfter) << c.name;
        EXPECT_EQ(playlist.size(), c.sizeAfter) << c.name;
    }
    ReplacePlaylist({u"a.mp4", u"b.mp4"});
    RemoveItem(0);
    // The list is now only b.mp4, so index 1 is a new item: the removed a.mp4 no longer counts as
    // a duplicate.
    EXPECT_EQ(AddItem(u"A.MP4"), 1) << "the duplicate index follows removals";
    ClearPlaylistItems();
    EXPECT_TRUE(playlist.empty());
    EXPECT_EQ(currentIndex, -1);
    // world.opened is still empty here, since removing and clearing call no host callback.
    StepItem(world.Host(), +1, RepeatMode::All);
    EXPECT_TRUE(world.opened.empty()) << "Next after clearing does nothing";
}

// session selects between restarting the item in place through restartCurrent and reopening it
// through openItem. The end of the list with repeat Off calls holdAtEnd instead of opening, and
// repeat All wraps, even to the same single item.
TEST_F(PlaylistTest, EndOfAnItem) {
    const struct {
        const char* name;
        Paths items;
        int current;
        RepeatMode repeat;
        bool session;
        std::vector<int> opened;
        int restarts;
        int holds;
    } cases[] = {
        {"session, next item", {u"a.mp4", u"b.mp4"}, 0, RepeatMode::Off, true, {1}, 0, 0},
        {"session, end of the list holds", {u"a.mp4", u"b.mp4"}, 1, RepeatMode::Off, true, {}, 0, 1},
        {"session, repeat one restarts in place", {u"a.mp4", u"b.mp4"}, 0, RepeatMode::One, true, {}, 1, 0},
        {"session, repeat all wraps", {u"a.mp4", u"b.mp4"}, 1, RepeatMode::All, true, {0}, 0, 0},
        {"session, repeat all with one item keeps playing", {u"a.mp4"}, 0, RepeatMode::All, true, {0}, 0, 0},
        {"mfplay, repeat one reopens", {u"a.mp4", u"b.mp4"}, 0, RepeatMode::One, false, {0}, 0, 0},
        {"mfplay, repeat one with nothing current steps",
         {u"a.mp4", u"b.mp4"},
         -1,
         RepeatMode::One,
         false,
         {0},
         0,
         0},
        {"mfplay, end of the list holds", {u"a.mp4", u"b.mp4"}, 1, RepeatMode::Off, false, {}, 0, 1},
        {"mfplay, end of the only audio item, repeat all",
         {u"a.mp3", u"b.mp4"},
         0,
         RepeatMode::All,
         false,
         {0},
         0,
         0},
    };
    for (const auto& c : cases) {
        ReplacePlaylist(c.items);
        currentIndex = c.current;
        world.opened.clear();
        // The world is shared by every case, so its counters and opens are reset each time.
        world.restarts = world.holds = 0;
        AdvanceAtEnd(world.Host(), c.repeat, c.session);
        EXPECT_EQ(world.opened, c.opened) << c.name;
        EXPECT_EQ(world.restarts, c.restarts) << c.name;
        EXPECT_EQ(world.holds, c.holds) << c.name;
    }
}

// 20000 names such as "Clip 7.mp4" enter through one AddFolder call; the second call finds all of
// them already listed and adds nothing.
TEST_F(PlaylistTest, ManyFilesEnterInOnePass) {
    std::vector<FolderEntry> entries;
    for (int i = 0; i < 20000; ++i) {
        const std::string name = "Clip " + std::to_string(i) + ".mp4";
        entries.push_back({std::u16string(name.begin(), name.end())});
    }
    world.Folder(u"D:\\big", entries);
    AddFolder(world.Host(), u"D:\\big");
    EXPECT_EQ(playlist.size(), 20000u);
    AddFolder(world.Host(), u"D:\\big");
    EXPECT_EQ(playlist.size(), 20000u) << "a second intake adds nothing";
}

} // namespace
