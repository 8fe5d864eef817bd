// The playlist against the real file system, shell functions, drops and files.
#include <gtest/gtest.h>

#include <windows.h>
#include <shlobj.h>
#include <shlwapi.h>

#include "base/text_decode.h"
#include "base/wide_win.h"
#include "engine/engine_state.h"
#include "i18n/i18n_win.h"
#include "playlist/m3u.h"
#include "playlist/path_rules.h"
#include "playlist/playlist_state.h"
#include "playlist/playlist_win.h"
#include "tests/wine/playback_fixture_win.h"
#include "tests/wine/test_support_win.h"

namespace {

// gtest takes ownership of the registered environment and runs its SetUp before the first test of
// the program. The pointer is kept only so the registration happens during static initialisation.
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new MediaFoundationEnvironment);

// One table for the portable imitations and the shell's own functions.
const wchar_t* const kPaths[] = {
    L"C:\\v\\a.mp4",
    L"C:\\a.mp4",
    L"C:\\",
    L"C:",
    L"C:a.mp4",
    L"a.mp4",
    L"\\a.mp4",
    L"\\\\server\\share\\a.mp4",
    L"\\\\server\\share",
    L"\\\\server",
    L"C:\\v.d\\a",
    L"C:\\v\\a. mp4",
    L"C:\\v\\.mp4",
    L"C:/v/a.mkv",
    L"a.tar.gz",
    L"C:\\v\\",
    L"",
    L"..\\x.mp4",
    L"\\\\?\\C:\\a\\b.mp4",
    L"/unix/style.mp4",
    L"x:\\\uC74C\uC545.flac",
};

// Each row of kPaths goes through three portable functions and their shlwapi counterparts. The
// portable results must equal the shell's result for the extension, for the relative check, and
// for both the trimmed text and the "was anything removed" flag. Failures print the row in UTF-8.
TEST(PathRules, AgreeWithTheShell) {
    for (const wchar_t* path : kPaths) {
        const std::u16string ours = U16(path);
        EXPECT_EQ(PathExtension(ours), U16(PathFindExtensionW(path))) << Utf8FromWide(path);
        EXPECT_EQ(IsRelativePath(ours), PathIsRelativeW(path) != FALSE) << Utf8FromWide(path);
        std::wstring shell(path);
        // PathRemoveFileSpecW writes its terminator into the buffer in place. The extra nul keeps
        // a writable terminator inside the string's own size, and c_str() then stops at the first
        // nul the shell wrote.
        shell.push_back(L'\0');
        const bool shellRemoved = PathRemoveFileSpecW(shell.data()) != FALSE;
        bool removed = false;
        EXPECT_EQ(RemoveFileSpec(ours, removed), U16(shell.c_str())) << Utf8FromWide(path);
        EXPECT_EQ(removed, shellRemoved) << Utf8FromWide(path);
    }
}

// A path the extended form changes is one the system takes as it stands, so the prefix only
// lifts the length limit and never changes which file is meant.
TEST(PathRules, ExtendedFormOnlyForPathsTheSystemLeavesAlone) {
    // The extra rows hold the forms the system rewrites: dot segments, a doubled separator, a
    // trailing dot or space. They also add a UNC file, so the table covers both paths that must
    // keep their form and paths that may be prefixed.
    std::vector<std::wstring> paths(std::begin(kPaths), std::end(kPaths));
    for (const wchar_t* path : {L"C:\\v\\..\\a.m3u", L"C:\\v\\.\\a.m3u", L"C:\\v\\\\a.m3u", L"C:\\v\\a.m3u.",
                                L"C:\\v\\a.m3u ", L"\\\\nas\\s\\..\\a.m3u", L"\\\\nas\\s\\a.m3u"})
        paths.push_back(path);
    int extended = 0;
    for (const auto& path : paths) {
        // Only paths that ExtendedLengthPath actually changes are checked below; one it returns
        // unchanged has nothing to prove.
        const std::u16string ours = ExtendedLengthPath(U16(path.c_str()));
        if (ours == U16(path.c_str()))
            continue;
        ++extended;
        // GetFullPathNameW applies the system's normalisation. For example, "C:\v\..\a.m3u" comes
        // back as "C:\a.m3u", so prefixing that row would have made the assertion below fail.
        wchar_t full[1024] = L"";
        ASSERT_GT(GetFullPathNameW(path.c_str(), ARRAYSIZE(full), full, nullptr), 0u)
            << Utf8FromWide(path.c_str());
        EXPECT_EQ(std::wstring(full), path) << Utf8FromWide(path.c_str());
    }
    // This guards against an ExtendedLengthPath that returns every path unchanged, which would let
    // the loop pass without checking anything.
    EXPECT_GE(extended, 4) << "the table holds drive and network paths";
}

// CREATE_ALWAYS creates the file empty or truncates an existing one. The tests only need its name
// and attributes, and the handle is closed at once.
void Touch(const std::wstring& path, DWORD attributes = FILE_ATTRIBUTE_NORMAL) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, attributes, nullptr);
    CloseHandle(file);
}

// Each test gets a fresh temporary folder, and the playlist is emptied after the playback fixture
// starts. This way items and indices left by an earlier test cannot shift the expected positions.
class PlaylistFolderTest : public PlaybackTest {
  protected:
    void SetUp() override {
        PlaybackTest::SetUp();
        ReplacePlaylist({});
    }
    TempFolder folder;
};

TEST_F(PlaylistFolderTest, LoneFileListsItsFolderInTheShellsNaturalOrder) {
    for (const wchar_t* name : {L"10.mp4", L"2.mp4", L"1.mp4", L"Clip b.MKV", L"clip A.mp4", L"notes.txt"})
        Touch(folder.File(name));
    Touch(folder.File(L"hidden.mp3"), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
    CreateDirectoryW(folder.File(L"sub.mp4").c_str(), nullptr);
    OpenPathsFromUser({U16(folder.File(L"2.mp4").c_str())});
    std::vector<std::u16string> expected;
    for (const wchar_t* name : {L"1.mp4", L"2.mp4", L"10.mp4", L"clip A.mp4", L"Clip b.MKV", L"hidden.mp3"})
        expected.push_back(U16(folder.File(name).c_str()));
    EXPECT_EQ(playlist, expected);
    EXPECT_EQ(currentIndex, 1);
    // TempFolder's destructor only deletes files and then removes the folder. So the subdirectory
    // is removed here, and the attributes are reset to normal, before it runs.
    RemoveDirectoryW(folder.File(L"sub.mp4").c_str());
    SetFileAttributesW(folder.File(L"hidden.mp3").c_str(), FILE_ATTRIBUTE_NORMAL);
}

// Opening a name in a different case than the one stored must list the folder with the stored
// names. It must also point the current index at the stored spelling of the same file.
TEST_F(PlaylistFolderTest, LoneFileInAnotherCaseOpensTheListedFile) {
    for (const wchar_t* name : {L"b.mp4", L"clip.mp4", L"\u00E9t\u00E9.mp4"})
        Touch(folder.File(name));
    const struct {
        const wchar_t* opened;
        const wchar_t* listed;
    } cases[] = {
        {L"CLIP.MP4", L"clip.mp4"},
        {L"Clip.mp4", L"clip.mp4"},
        {L"\u00C9T\u00C9.MP4", L"\u00E9t\u00E9.mp4"}, // the file system folds more than ASCII letters
    };
    for (const auto& c : cases) {
        // The list and index are reset for every case, so an index left by the previous case
        // cannot satisfy the ASSERT_GE below.
        ReplacePlaylist({});
        currentIndex = -1;
        OpenPathsFromUser({U16(folder.File(c.opened).c_str())});
        std::vector<std::u16string> expected;
        for (const wchar_t* name : {L"b.mp4", L"clip.mp4", L"\u00E9t\u00E9.mp4"})
            expected.push_back(U16(folder.File(name).c_str()));
        EXPECT_EQ(playlist, expected) << Utf8FromWide(c.opened);
        ASSERT_GE(currentIndex, 0) << Utf8FromWide(c.opened);
        EXPECT_EQ(playlist[static_cast<size_t>(currentIndex)], U16(folder.File(c.listed).c_str()))
            << Utf8FromWide(c.opened);
    }
}

// Dropping a folder on the main window appends its two media files after the playing item: 1 +
// a.mp4 + b.webm = 3. The current index stays 0.
TEST_F(PlaylistFolderTest, DroppedFolderAppendsWithoutInterrupting) {
    Touch(folder.File(L"a.mp4"));
    Touch(folder.File(L"b.webm"));
    playlist = {MediaPath(L"h264_aac.mp4")};
    OpenItem(0);
    // openGeneration is read after OpenItem; any further open would change it, which is how
    // "nothing was opened" is checked.
    const auto generation = engine.openGeneration;
    SendMessageW(ui.main, WM_DROPFILES, reinterpret_cast<WPARAM>(MakeFileDrop({folder.Path()})), 0);
    EXPECT_EQ(playlist.size(), 3u);
    EXPECT_EQ(currentIndex, 0);
    EXPECT_EQ(engine.openGeneration, generation) << "nothing was opened";
}

// Files dropped on the video window are appended, and the first dropped one becomes current: index
// 1 is p.mp4, right after the existing x.mp4. The dropped files are never created on disk.
TEST_F(PlaylistFolderTest, DroppedFilesOnThePictureAppendAndOpenTheFirst) {
    ReplacePlaylist({U16(folder.File(L"x.mp4").c_str())});
    currentIndex = 0;
    SendMessageW(ui.video, WM_DROPFILES,
                 reinterpret_cast<WPARAM>(MakeFileDrop({folder.File(L"p.mp4"), folder.File(L"q.mp3")})), 0);
    EXPECT_EQ(playlist.size(), 3u);
    EXPECT_EQ(currentIndex, 1);
}

TEST_F(PlaylistFolderTest, SavedPlaylistReadsBackAndOpensItsFirstEntry) {
    // The second entry names a drive path that is never created. Saving and reading back must keep
    // entries as text, whether or not the file exists.
    const std::vector<std::u16string> items = {MediaPath(L"h264_aac.mp4"), U16(L"D:\\\uC74C\uC545\\b.mp3")};
    ReplacePlaylist(items);
    const std::u16string file = U16(folder.File(L"list.m3u").c_str());
    ASSERT_TRUE(WriteM3u(file));
    const auto bytes = ReadWholeFile(Wide(file));
    ASSERT_TRUE(bytes.has_value());
    // Expected bytes: the header, then each entry followed by CRLF. The second entry's non-ASCII
    // characters are written as UTF-8.
    EXPECT_EQ(*bytes,
              "#EXTM3U\r\n" + Utf8FromWide(Wide(items[0])) + "\r\nD:\\\xEC\x9D\x8C\xEC\x95\x85\\b.mp3\r\n");
    ClearPlaylist();
    // Reading back into an emptied list restores both items in order and makes the first entry
    // current.
    ASSERT_TRUE(AddPlaylistFile(file));
    EXPECT_EQ(playlist, items);
    EXPECT_EQ(currentIndex, 0) << "the first entry opens";
}

TEST_F(PlaylistFolderTest, FailedSaveLeavesTheOldFileAsItWas) {
    const std::wstring file = folder.File(L"old.m3u");
    HANDLE handle = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    // 14 is the byte length of "#EXTM3U\r\n" (9) plus "old\r\n" (5).
    WriteFile(handle, "#EXTM3U\r\nold\r\n", 14, &written, nullptr);
    CloseHandle(handle);
    ReplacePlaylist({u"C:\\new.mp4"});
    // The new text cannot be written (its place beside the old file is taken by a folder).
    CreateDirectoryW((file + L".jk-saving").c_str(), nullptr);
    // The save must report failure, and the check below proves the old bytes were left as they
    // were.
    EXPECT_FALSE(WriteM3u(U16(file.c_str())));
    EXPECT_EQ(ReadWholeFile(file), "#EXTM3U\r\nold\r\n");
    RemoveDirectoryW((file + L".jk-saving").c_str());
    // A read-only target.
    SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_READONLY);
    EXPECT_FALSE(WriteM3u(U16(file.c_str())));
    EXPECT_EQ(ReadWholeFile(file), "#EXTM3U\r\nold\r\n");
    // The failed save into a read-only target must not leave its side file behind.
    EXPECT_EQ(GetFileAttributesW((file + L".jk-saving").c_str()), INVALID_FILE_ATTRIBUTES) << "no leftovers";
    // This restores normal attributes so the folder's clean-up can delete the file.
    SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_NORMAL);
}

// Holds the arguments of one message-box request as the playlist code passed them.
struct ShownMessage {
    HWND owner;
    std::u16string text;
    std::u16string caption;
    UINT style;
};

// RecordMessage has no fixture to write into, so the record is global. PlaylistFileTest clears it
// in SetUp and after each checked message.
std::vector<ShownMessage> shownMessages;

// This answers IDOK as if the user had pressed OK, so the caller goes on without a real dialog.
int RecordMessage(HWND owner, const std::u16string& text, const std::u16string& caption, UINT style) {
    shownMessages.push_back({owner, text, caption, style});
    return IDOK;
}

// The ASSERT inside ends only this helper when the create fails. The calling test goes on to its
// own checks.
void WriteBytes(const std::wstring& path, const std::string& bytes,
                DWORD attributes = FILE_ATTRIBUTE_NORMAL) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, attributes, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << Utf8FromWide(path.c_str());
    DWORD written = 0;
    WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
}

// Attribute comparisons are masked to these bits, so bits the system sets on its own, such as the
// archive bit after a write, do not count as a change.
constexpr DWORD kUserAttributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
const std::string kOldText = "#EXTM3U\r\nold\r\n";
// The playlist every save test writes, and its bytes on disk.
const std::vector<std::u16string> kNewItems = {u"C:\\new.mp4", u"D:\\\uC74C\uC545.mp3"};
const std::string kNewText = "#EXTM3U\r\nC:\\new.mp4\r\nD:\\\xEC\x9D\x8C\xEC\x95\x85.mp3\r\n";

// The playlist file commands, with their message boxes recorded instead of shown.
class PlaylistFileTest : public PlaylistFolderTest {
  protected:
    // The message hook is replaced with RecordMessage after the base SetUp. The catalog's miss
    // count is noted so ExpectOneMessage can prove every text it checks was found.
    void SetUp() override {
        PlaylistFolderTest::SetUp();
        shownMessages.clear();
        showPlaylistMessage = RecordMessage;
        missesBefore_ = I18nMissCount();
    }
    void TearDown() override {
        // The hook is restored before the files are cleaned up. Each kept file has its attributes
        // reset first, because DeleteFileW refuses read-only files.
        showPlaylistMessage = realMessage_;
        for (const auto& path : cleanUp_) {
            SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
            DeleteFileW(path.c_str());
        }
        PlaylistFolderTest::TearDown();
    }
    // A file the folder's own clean-up could not delete because of its attributes.
    std::wstring Kept(const wchar_t* name) {
        // The full path is remembered here, so TearDown resets and deletes it even when an
        // assertion ended the test early.
        cleanUp_.push_back(folder.File(name));
        return cleanUp_.back();
    }
    // Exactly one message box since the last check: the catalog's text for key, with the product
    // as caption, owned by the main window.
    void ExpectOneMessage(const wchar_t* key, UINT icon, const char* where) {
        // An ASSERT here ends only this helper. Clearing the record at the end makes the next call
        // count messages afresh.
        ASSERT_EQ(shownMessages.size(), 1u) << where;
        EXPECT_EQ(shownMessages[0].text, U16(I18nText(key))) << where;
        EXPECT_EQ(shownMessages[0].caption, U16(I18nText(L"Jaskel Player"))) << where;
        EXPECT_EQ(shownMessages[0].style, icon) << where;
        EXPECT_EQ(shownMessages[0].owner, main_) << where;
        EXPECT_EQ(I18nMissCount(), missesBefore_) << where << ": the catalog has the text";
        shownMessages.clear();
    }

  private:
    // This is initialised when the fixture is built, before SetUp installs RecordMessage, so it
    // holds the hook that was in place before this test.
    decltype(showPlaylistMessage) realMessage_ = showPlaylistMessage;
    std::vector<std::wstring> cleanUp_;
    long missesBefore_ = 0;
};

// A save over an existing list must keep the user's attribute bits whether it succeeds or not. A
// read-only target keeps its old text and shows one warning. Neither side file may remain in any
// case.
TEST_F(PlaylistFileTest, SaveOverAnExistingPlaylistKeepsItsAttributes) {
    const struct {
        const char* name;
        DWORD attributes;
        bool saved;
    } cases[] = {
        {"plain", FILE_ATTRIBUTE_NORMAL, true},
        {"hidden", FILE_ATTRIBUTE_HIDDEN, true},
        {"read-only", FILE_ATTRIBUTE_READONLY, false},
        {"hidden and read-only", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY, false},
    };
    const std::wstring file = Kept(L"list.m3u");
    ReplacePlaylist(kNewItems);
    for (const auto& c : cases) {
        // Normal attributes first, because the previous case may have left the file read-only, and
        // WriteBytes could not reopen it for writing.
        SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_NORMAL);
        WriteBytes(file, kOldText);
        ASSERT_TRUE(SetFileAttributesW(file.c_str(), c.attributes)) << c.name;
        const DWORD before = GetFileAttributesW(file.c_str()) & kUserAttributes;
        SavePlaylistAs(U16(file.c_str()));
        EXPECT_EQ(ReadWholeFile(file), c.saved ? kNewText : kOldText) << c.name;
        EXPECT_EQ(GetFileAttributesW(file.c_str()) & kUserAttributes, before) << c.name;
        for (const wchar_t* side : {L".jk-saving", L".jk-old"})
            EXPECT_EQ(GetFileAttributesW((file + side).c_str()), INVALID_FILE_ATTRIBUTES) << c.name;
        if (c.saved)
            EXPECT_TRUE(shownMessages.empty()) << c.name;
        else
            ExpectOneMessage(L"재생 목록을 저장하지 못했습니다.", MB_ICONWARNING, c.name);
    }
}

// Side files left by an earlier save, even hidden, read-only or system ones, must not block the
// next save and must be gone afterwards. Their text is longer than the new list, so a reused side
// file that was not truncated would show its tail in the saved list and fail the comparison.
TEST_F(PlaylistFileTest, FilesLeftByAnEarlierSaveAreOverwrittenAndGone) {
    const DWORD hiddenReadOnly = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY;
    const struct {
        const char* name;
        const wchar_t* leftover;
        DWORD attributes;
        bool listExists;
    } cases[] = {
        {"new text, plain, new list", L"list.m3u.jk-saving", FILE_ATTRIBUTE_NORMAL, false},
        {"new text, hidden and read-only, new list", L"list.m3u.jk-saving", hiddenReadOnly, false},
        {"new text, hidden and read-only, existing list", L"list.m3u.jk-saving", hiddenReadOnly, true},
        {"new text, read-only and system, existing list", L"list.m3u.jk-saving",
         FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_SYSTEM, true},
        {"old text, hidden and read-only, existing list", L"list.m3u.jk-old", hiddenReadOnly, true},
        {"old text, hidden and read-only, new list", L"list.m3u.jk-old", hiddenReadOnly, false},
    };
    const std::wstring file = Kept(L"list.m3u");
    ReplacePlaylist(kNewItems);
    for (const auto& c : cases) {
        // Each leftover is registered for TearDown, so a save that fails to remove it still leaves
        // the folder deletable.
        const std::wstring leftover = Kept(c.leftover);
        // The list is deleted first, so the "new list" cases start without one. The "existing
        // list" cases then rewrite the old text.
        DeleteFileW(file.c_str());
        if (c.listExists)
            WriteBytes(file, kOldText);
        WriteBytes(leftover, "#EXTM3U\r\nleft by a crash, longer than the new text will be\r\n",
                   c.attributes);
        // This checks that the leftover really carries the intended bits before the save is
        // judged.
        ASSERT_EQ(GetFileAttributesW(leftover.c_str()) & kUserAttributes, c.attributes & kUserAttributes)
            << c.name;
        EXPECT_TRUE(WriteM3u(U16(file.c_str()))) << c.name;
        EXPECT_EQ(ReadWholeFile(file), kNewText) << c.name;
        EXPECT_EQ(GetFileAttributesW(leftover.c_str()), INVALID_FILE_ATTRIBUTES) << c.name;
    }
}

// Folders nested below base until their full path passes MAX_PATH; removed with their files.
class LongFolder {
  public:
    // Three names of 100 letters add 3 × 101 = 303 characters to the base, so the deepest path
    // passes MAX_PATH (260) whatever the base length is. Each level is created through the
    // extended prefix, which lifts the MAX_PATH limit.
    explicit LongFolder(const std::wstring& base) : path_(base) {
        for (wchar_t letter : {L'a', L'b', L'c'}) {
            path_ += L"\\" + std::wstring(100, letter);
            CreateDirectoryW(Extended(path_).c_str(), nullptr);
            levels_.push_back(path_);
        }
    }
    // Levels are removed deepest first. By the time a level is emptied, the level below it is
    // already gone, so only files remain to delete before RemoveDirectoryW.
    ~LongFolder() {
        for (auto level = levels_.rbegin(); level != levels_.rend(); ++level) {
            WIN32_FIND_DATAW found;
            HANDLE search = FindFirstFileW(Extended(*level + L"\\*").c_str(), &found);
            for (BOOL more = search != INVALID_HANDLE_VALUE; more; more = FindNextFileW(search, &found))
                DeleteFileW(Extended(*level + L"\\" + found.cFileName).c_str());
            FindClose(search);
            RemoveDirectoryW(Extended(*level).c_str());
        }
    }
    const std::wstring& Path() const { return path_; }
    static std::wstring Extended(const std::wstring& path) { return L"\\\\?\\" + path; }

  private:
    std::wstring path_;
    std::vector<std::wstring> levels_;
};

// SavePlaylistAs gets the plain path, longer than MAX_PATH. It must save silently, overwrite that
// save, and AddPlaylistFile must read the second content back from the same place. The test reads
// the file through the extended prefix.
TEST_F(PlaylistFileTest, SaveIntoAFolderBeyondMaxPath) {
    LongFolder deep(folder.Path());
    const std::wstring file = deep.Path() + L"\\list.m3u";
    ASSERT_GT(file.size(), static_cast<size_t>(MAX_PATH));
    ASSERT_NE(GetFileAttributesW(LongFolder::Extended(deep.Path()).c_str()), INVALID_FILE_ATTRIBUTES);
    ReplacePlaylist(kNewItems);
    SavePlaylistAs(U16(file.c_str()));
    EXPECT_TRUE(shownMessages.empty());
    EXPECT_EQ(ReadWholeFile(LongFolder::Extended(file)), kNewText);
    ReplacePlaylist({u"C:\\older.mp4"});
    SavePlaylistAs(U16(file.c_str()));
    EXPECT_TRUE(shownMessages.empty()) << "saved again over the first";
    ClearPlaylist();
    ASSERT_TRUE(AddPlaylistFile(U16(file.c_str()))) << "and read back from there";
    EXPECT_EQ(playlist, (std::vector<std::u16string>{u"C:\\older.mp4"}));
}

TEST_F(PlaylistFileTest, FailedSaveLeavesNothingAndTellsTheUser) {
    ReplacePlaylist(kNewItems);
    // The "missing" subfolder is never created, so the save has nowhere to write.
    SavePlaylistAs(U16(folder.File(L"missing\\list.m3u").c_str()));
    ExpectOneMessage(L"재생 목록을 저장하지 못했습니다.", MB_ICONWARNING, "folder does not exist");

    // The old file is held open by a program that does not let it be replaced.
    const std::wstring file = folder.File(L"held.m3u");
    WriteBytes(file, kOldText);
    // FILE_SHARE_READ alone denies write and delete sharing to others, so the save cannot replace
    // or remove the file while this handle is open.
    HANDLE held =
        CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    SavePlaylistAs(U16(file.c_str()));
    // The handle is closed before the message checks, so a failed assertion cannot leave the file
    // locked for the clean-up.
    CloseHandle(held);
    ExpectOneMessage(L"재생 목록을 저장하지 못했습니다.", MB_ICONWARNING, "old file held open");
    EXPECT_EQ(ReadWholeFile(file), kOldText);

    // After both failures the folder must hold only the held file. "." and ".." are skipped
    // because FindFirstFileW lists them.
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(folder.File(L"*").c_str(), &found);
    std::vector<std::wstring> names;
    for (BOOL more = search != INVALID_HANDLE_VALUE; more; more = FindNextFileW(search, &found)) {
        if (wcscmp(found.cFileName, L".") != 0 && wcscmp(found.cFileName, L"..") != 0)
            names.push_back(found.cFileName);
    }
    FindClose(search);
    EXPECT_EQ(names, (std::vector<std::wstring>{L"held.m3u"})) << "no temporary file stays behind";
}

TEST_F(PlaylistFileTest, EmptyListHasNothingToSave) {
    // SetUp emptied the playlist, so saving must stop with an information message rather than a
    // warning.
    SavePlaylistFile();
    ExpectOneMessage(L"저장할 항목이 없습니다.", MB_ICONINFORMATION, "empty list");
}

TEST_F(PlaylistFileTest, MissingOrOversizedPlaylistAddsNothing) {
    // A missing file returns false without any message.
    EXPECT_FALSE(AddPlaylistFile(U16(folder.File(L"absent.m3u").c_str())));
    EXPECT_TRUE(shownMessages.empty()) << "a missing file stays silent";
    const std::wstring big = folder.File(L"big.m3u");
    HANDLE handle = CreateFileW(big.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    LARGE_INTEGER size;
    // One byte past 64 MiB (67108865 bytes). Moving the file pointer and setting the end of file
    // gives that size without writing any data.
    size.QuadPart = 64LL * 1024 * 1024 + 1;
    SetFilePointerEx(handle, size, nullptr, FILE_BEGIN);
    SetEndOfFile(handle);
    CloseHandle(handle);
    // The oversized file must be refused as a whole with a warning, and nothing is added to the
    // list.
    EXPECT_FALSE(AddPlaylistFile(U16(big.c_str())));
    EXPECT_TRUE(playlist.empty());
    ExpectOneMessage(L"이 재생 목록 파일은 너무 커서 열 수 없습니다.", MB_ICONWARNING,
                     "file above the limit");
}

// Adds the byte order mark FF FE, then each UTF-16 code unit low byte first. For example, U+00E9
// becomes E9 00.
std::string Utf16LeWithMark(std::u16string_view text) {
    std::string bytes = "\xFF\xFE";
    for (const char16_t unit : text) {
        bytes.push_back(static_cast<char>(unit & 0xFF));
        bytes.push_back(static_cast<char>(unit >> 8));
    }
    return bytes;
}

// The text of "Caf\u00E9.mp4", then "b.mp4", each on its own line, in one file encoding.
struct ListFile {
    const char* name;
    const wchar_t* file;
    std::string bytes;
    const wchar_t* firstEntry;
};

// Rows: a legacy-code-page .m3u with a header and CRLF; a UTF-16 LE list with its mark and no
// header; a UTF-8 .m3u8 with a mark and LF; and a .m3u8 without a mark holding a lone legacy byte.
// That last row is still read as UTF-8, so the byte decodes to U+FFFD.
const ListFile kListFiles[] = {
    {"Windows-1252 .m3u", L"cp1252.m3u", "#EXTM3U\r\nCaf\xE9.mp4\r\nb.mp4\r\n", L"Caf\u00E9.mp4"},
    {"UTF-16 LE .m3u", L"utf16.m3u", Utf16LeWithMark(u"Caf\u00E9.mp4\r\nb.mp4\r\n"), L"Caf\u00E9.mp4"},
    {"UTF-8 .m3u8", L"utf8.m3u8",
     "\xEF\xBB\xBF"
     "Caf\xC3\xA9.mp4\nb.mp4\n",
     L"Caf\u00E9.mp4"},
    {"legacy bytes in .m3u8 are not a code page", L"cp1252.m3u8", "Caf\xE9.mp4\nb.mp4\n", L"Caf\uFFFD.mp4"},
};

TEST_F(PlaylistFileTest, PlaylistAmongThePathsLoadsItsEntriesInItsPlace) {
    // The first row is decoded with the interface language's legacy code page, so the test needs
    // that page to be 1252.
    ASSERT_EQ(LegacyCodePageForLanguage(I18nLangCode()), 1252u)
        << "the Windows-1252 row needs a Western interface language, not " << I18nLangCode();
    for (const auto& list : kListFiles) {
        WriteBytes(folder.File(list.file), list.bytes);
        ReplacePlaylist({});
        currentIndex = -1;
        // The list file sits between two clips. Its entries must replace it in the same place and
        // resolve against the list's own folder, and the first given path stays current. None of
        // the media files exist.
        OpenPathsFromUser({U16(folder.File(L"x.mp4").c_str()), U16(folder.File(list.file).c_str()),
                           U16(folder.File(L"y.mp4").c_str())});
        const std::vector<std::u16string> expected = {
            U16(folder.File(L"x.mp4").c_str()), U16(folder.File(list.firstEntry).c_str()),
            U16(folder.File(L"b.mp4").c_str()), U16(folder.File(L"y.mp4").c_str())};
        EXPECT_EQ(playlist, expected) << list.name;
        EXPECT_EQ(currentIndex, 0) << list.name;
        EXPECT_TRUE(shownMessages.empty()) << list.name;
    }
}

TEST_F(PlaylistFileTest, PlaylistDroppedOnTheWindowOrThePanelLoadsItsEntries) {
    WriteBytes(folder.File(L"list.m3u"), kListFiles[0].bytes);
    const std::vector<std::u16string> entries = {U16(folder.File(L"Caf\u00E9.mp4").c_str()),
                                                 U16(folder.File(L"b.mp4").c_str())};
    // The same list is dropped on the main window and on the panel. Both must expand it into its
    // entries and open the first.
    for (HWND target : {ui.main, ui.panel}) {
        ASSERT_NE(target, nullptr);
        ReplacePlaylist({});
        currentIndex = -1;
        SendMessageW(target, WM_DROPFILES, reinterpret_cast<WPARAM>(MakeFileDrop({folder.File(L"list.m3u")})), 0);
        EXPECT_EQ(playlist, entries) << (target == ui.main ? "window" : "panel");
        EXPECT_EQ(currentIndex, 0) << (target == ui.main ? "window" : "panel");
    }
}

TEST_F(PlaylistFileTest, RelativePlaylistPathMeansTheCurrentFolder) {
    WriteBytes(folder.File(L"list.m3u"), kListFiles[0].bytes);
    wchar_t before[MAX_PATH * 2] = L"";
    ASSERT_GT(GetCurrentDirectoryW(ARRAYSIZE(before), before), 0u);
    // The relative path "list.m3u" resolves against the current directory, which is set to the
    // test folder just for the open.
    ASSERT_TRUE(SetCurrentDirectoryW(folder.Path().c_str()));
    OpenPathsFromUser({u"list.m3u"});
    // This is restored right away, so later tests run in the original folder even if a check below
    // fails.
    SetCurrentDirectoryW(before);
    // Full paths: the entries name the same files whatever the current folder is later.
    EXPECT_EQ(playlist, (std::vector<std::u16string>{U16(folder.File(L"Caf\u00E9.mp4").c_str()),
                                                     U16(folder.File(L"b.mp4").c_str())}));
}

TEST_F(PlaylistFileTest, UnreadablePlaylistsAreToldAndTheOtherPathsLoad) {
    const std::wstring big = folder.File(L"big.m3u");
    HANDLE handle = CreateFileW(big.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    LARGE_INTEGER size;
    // One byte past the limit the playlist code uses, so the file counts as too large whatever
    // that limit is.
    size.QuadPart = static_cast<LONGLONG>(kMaxPlaylistFileBytes) + 1;
    SetFilePointerEx(handle, size, nullptr, FILE_BEGIN);
    SetEndOfFile(handle);
    CloseHandle(handle);
    // This list names the oversized file by a relative path, so the size check must also apply to
    // a playlist reached through another playlist.
    WriteBytes(folder.File(L"list.m3u"), "#EXTM3U\r\nbig.m3u\r\nz.mp4\r\n");
    const std::u16string clip = U16(folder.File(L"x.mp4").c_str());
    const struct {
        const char* name;
        std::vector<std::u16string> given;
        std::vector<std::u16string> expected;
        std::vector<const wchar_t*> messages;
    } cases[] = {
        {"too large", {U16(big.c_str()), clip}, {clip}, {L"이 재생 목록 파일은 너무 커서 열 수 없습니다."}},
        {"missing", {clip, U16(folder.File(L"absent.m3u8").c_str())}, {clip}, {L"이 파일을 열 수 없습니다."}},
        {"both, each told once",
         {U16(big.c_str()), U16(folder.File(L"absent.m3u").c_str()), U16(big.c_str()), clip},
         {clip},
         {L"이 재생 목록 파일은 너무 커서 열 수 없습니다.", L"이 파일을 열 수 없습니다."}},
        {"too large inside a playlist",
         {U16(folder.File(L"list.m3u").c_str())},
         {U16(folder.File(L"z.mp4").c_str())},
         {L"이 재생 목록 파일은 너무 커서 열 수 없습니다."}},
    };
    for (const auto& c : cases) {
        ReplacePlaylist({});
        currentIndex = -1;
        OpenPathsFromUser(c.given);
        EXPECT_EQ(playlist, c.expected) << c.name;
        EXPECT_EQ(currentIndex, 0) << c.name;
        ASSERT_EQ(shownMessages.size(), c.messages.size()) << c.name;
        for (size_t i = 0; i < c.messages.size(); ++i) {
            EXPECT_EQ(shownMessages[i].text, U16(I18nText(c.messages[i]))) << c.name;
            EXPECT_EQ(shownMessages[i].style, static_cast<UINT>(MB_ICONWARNING)) << c.name;
        }
        shownMessages.clear();
    }
}

// With an item already current, adding a list decodes its legacy text and only appends the
// entries. The current index and the playing item stay unchanged, and no message appears.
TEST_F(PlaylistFileTest, OpenPlaylistDecodesAndLeavesTheCurrentItemPlaying) {
    WriteBytes(folder.File(L"list.m3u"), kListFiles[0].bytes);
    ReplacePlaylist({u"C:\\playing.mp4"});
    currentIndex = 0;
    ASSERT_TRUE(AddPlaylistFile(U16(folder.File(L"list.m3u").c_str())));
    EXPECT_EQ(playlist,
              (std::vector<std::u16string>{u"C:\\playing.mp4", U16(folder.File(L"Caf\u00E9.mp4").c_str()),
                                           U16(folder.File(L"b.mp4").c_str())}));
    EXPECT_EQ(currentIndex, 0) << "only appended";
    EXPECT_TRUE(shownMessages.empty());
}

} // namespace
