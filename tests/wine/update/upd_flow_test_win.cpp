// The whole updater thread against the local HTTPS server: what it logs, shows, records and starts.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>
#include <knownfolders.h>
#include <shlobj.h>

#include <algorithm>
#include <cstdlib>
#include <optional>

#include "tests/wine/update/upd_fixture_win.h"
#include "update/upd_messages_win.h"
#include "update/upd_system_win.h"
#include "update/updater_win.h"

namespace {

// Set by a hook on the updater's thread when it creates its progress window: a window that
// lives only a few milliseconds (a download refused at its headers) is still seen.
bool progressCreated = false;

// Installed by Run as a WH_CBT hook on the updater's thread only. For HCBT_CREATEWND, wParam is
// the handle of the window being created, so its class can be read before it ever shows. Every
// call is passed on through CallNextHookEx, so creation goes ahead as usual.
LRESULT CALLBACK NoteProgressWindow(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_CREATEWND) {
        wchar_t name[64] = {};
        // A class name longer than the 64-character buffer comes back cut short and then never
        // matches.
        GetClassNameW(reinterpret_cast<HWND>(wParam), name, 64);
        if (wcscmp(name, L"JKUpdProgress") == 0)
            progressCreated = true;
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

// Upper bound for the message pump in Run. If the updater thread has not ended by then,
// run.finished is false and the test fails.
constexpr DWORD kFlowLimitMs = 60000;
// The file name under which the installer is downloaded, reused and started. The scratch-folder
// and protected-folder checks look for exactly this name.
const std::wstring kInstallerName = L"Jaskel Setup 0.6.9.exe";
// Tail of every failure box that offers the website. Boxes are compared by their whole text, so
// these strings must match the updater's wording exactly.
const std::wstring kWebsiteText =
    L"\n\nPlease download and install the new version from our website. Open the website now?";
const std::wstring kDownloadFailed =
    L"Could not download the new version (the connection dropped or the file is incomplete)." + kWebsiteText;
const std::wstring kNotSigned =
    L"The downloaded file is not signed by Jaskel, so it was not installed." + kWebsiteText;

// Per-user local app data folder in which the updater keeps its records. SetUp deletes the three
// records under it so that each test starts like a first run.
std::wstring DataFolder() {
    PWSTR path = nullptr;
    SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &path);
    std::wstring folder = std::wstring(path) + L"\\Jaskel\\player";
    CoTaskMemFree(path);
    return folder;
}

// The attempt record: hash, target version, time of the series' first attempt and attempt count.
// RecordFields and AttemptText read and build it.
std::wstring AttemptFile() {
    return DataFolder() + L"\\upd-attempt.txt";
}
std::wstring LastVersionFile() {
    return DataFolder() + L"\\last-version.txt";
}
std::wstring SeenFile() {
    return DataFolder() + L"\\manifest-seen.txt";
}

// Where the elevated step puts the installers it starts.
std::wstring ProtectedUpdateFolder() {
    PWSTR path = nullptr;
    SHGetKnownFolderPath(FOLDERID_ProgramData, 0, nullptr, &path);
    std::wstring folder = std::wstring(path) + L"\\Jaskel\\Update";
    CoTaskMemFree(path);
    return folder;
}

// Lists every subfolder of the protected update folder, skipping names that begin with a dot, such
// as "." and "..". Returns an empty list when the folder does not exist yet.
std::vector<std::wstring> ProtectedCopies() {
    std::vector<std::wstring> folders;
    WIN32_FIND_DATAW data;
    const std::wstring root = ProtectedUpdateFolder();
    HANDLE find = FindFirstFileW((root + L"\\*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE)
        return folders;
    do {
        if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && data.cFileName[0] != L'.')
            folders.push_back(root + L"\\" + data.cFileName);
    } while (FindNextFileW(find, &data));
    FindClose(find);
    return folders;
}

// FILETIME counts 100 ns ticks since 1601. The constant is that count at the Unix epoch, and
// dividing by 10^7 turns the ticks into seconds.
std::int64_t UnixNow() {
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    return ((static_cast<std::int64_t>(now.dwHighDateTime) << 32 | now.dwLowDateTime) -
            116444736000000000LL) /
           10000000;
}

// Builds one attempt-record line in the updater's layout. For example, AttemptText("ab", "0.6.9",
// 100, 2) gives "v1\tab\t0.6.9\t100\t2\n".
std::string AttemptText(const std::string& sha, const std::string& target, std::int64_t firstTime,
                        int count) {
    return "v1\t" + sha + "\t" + target + "\t" + std::to_string(firstTime) + "\t" + std::to_string(count) +
           "\n";
}

// The record with no hash, no target and zero counts. Tests expect the file to hold it again after
// a run that ended without a counted attempt.
const std::string kEmptyRecord = "v1\t\t\t0\t0\n";

// The tab-separated fields of an attempt record's line.
std::vector<std::string> RecordFields(const std::string& text) {
    // Begins with one empty field and opens a new one at each tab, reading only the first line.
    // kEmptyRecord gives {"v1", "", "", "0", "0"}, five fields. Empty text gives one empty field.
    std::vector<std::string> fields(1);
    for (const char c : text.substr(0, text.find('\n'))) {
        if (c == '\t')
            fields.emplace_back();
        else
            fields.back().push_back(c);
    }
    return fields;
}

// Replacements for the updater's shell calls, put into UpdSystem() by tests. Refuse fails
// ShellExecuteEx with failWith as the last error. NoBrowser returns a value above 32, which
// ShellExecute callers take as success, so answering a website box opens nothing.
struct Launches {
    // Set before Refuse is installed. The updater sees this value through GetLastError and logs
    // it.
    static inline DWORD failWith = 0;
    static BOOL WINAPI Refuse(SHELLEXECUTEINFOW*) {
        SetLastError(failWith);
        return FALSE;
    }
    static HINSTANCE WINAPI NoBrowser(HWND, LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR, INT) {
        return reinterpret_cast<HINSTANCE>(42);
    }
};

// What one run of the updater thread did.
struct FlowRun {
    std::vector<std::string> log;
    std::vector<ShownBox> boxes;
    std::vector<std::string> requests;
    // How many times the updater asked the fake main window to close.
    int closes = 0;
    // How many times the updater asked the fake main window whether it is busy. Each answer is
    // taken from the deque passed to Run.
    int busyQuestions = 0;
    // Copied from progressCreated after the run, so a window that was destroyed at once still
    // counts.
    bool progressShown = false;
    bool finished = false;
};

class UpdFlow : public testing::Test {
  protected:
    // Removes every record the updater reads: the attempt file (also as a directory, which one
    // refusal case creates), the last version, the seen manifest times, the machine verdict key
    // and any protected copies. It then snapshots the system calls and installs the default stub
    // entry.
    void SetUp() override {
        UpdCancelFlag = false;
        DeleteFileW(AttemptFile().c_str());
        RemoveDirectoryW(AttemptFile().c_str());
        DeleteFileW(LastVersionFile().c_str());
        DeleteFileW(SeenFile().c_str());
        RegDeleteTreeW(HKEY_LOCAL_MACHINE, L"Software\\Jaskel\\player");
        for (const std::wstring& folder : ProtectedCopies())
            RemoveTree(folder);
        // Restored in TearDown, so a replaced shellExecuteEx cannot leak into the next test or
        // refusal case.
        calls_ = UpdSystem();
        useStepHost_ = true;
        UpdSystem().shellExecute = Launches::NoBrowser;
        installer_ = StubBytes(L"publisher");
        entry_ = EntrySpec{};
        // Hash and size match the stub bytes, so a plain Serve() passes the download checks. Cases
        // change entry_ afterwards to break one check.
        entry_.sha256 = Sha256Hex(installer_);
        entry_.size = static_cast<std::int64_t>(installer_.size());
    }
    void TearDown() override {
        UpdSystem() = calls_;
        UpdCancelFlag = false;
        RegDeleteTreeW(HKEY_LOCAL_MACHINE, L"Software\\Jaskel\\player");
    }

    // The manifest names entry_ and the server answers the installer path with installerAnswer.
    void Serve(const std::string& installerAnswer = R"({"file": "installer.bin"})") {
        // TakeRequests at the end drops requests made before this run, so run.requests holds only
        // the updater's own requests.
        UpdSite::Get().Put("manifest.bin", SignedManifest(ManifestBody(entry_)));
        UpdSite::Get().Put("installer.bin", installer_);
        UpdSite::Get().Route(R"({"/update/v1": {"file": "manifest.bin"}, "/m": {"file": "manifest.bin"}, ")" +
                             std::string(kInstallerPath) + "\": " + installerAnswer + "}");
        UpdSite::Get().TakeRequests();
    }

    // The started installer's record: it runs only from the protected folder, never from the
    // user's scratch folder.
    std::wstring StartedArgsFile() const {
        // A started installer must never leave its args record in a scratch folder. Returns the
        // first protected copy holding the record, or an empty string while none exists.
        for (const std::wstring& folder : temp_->ScratchFolders())
            EXPECT_FALSE(Exists(folder + L"\\" + kInstallerName + L".args.txt")) << "started from the scratch folder";
        for (const std::wstring& folder : ProtectedCopies()) {
            if (Exists(folder + L"\\" + kInstallerName + L".args.txt"))
                return folder + L"\\" + kInstallerName + L".args.txt";
        }
        return {};
    }

    // The thread is created suspended so the CBT hook can be bound to its id before it creates any
    // window. The test thread then pumps messages until the thread ends or kFlowLimitMs passes.
    // whileRunning is called on each pump pass and can inspect or release the started installer.
    FlowRun Run(const std::function<void(const FakeMainWindow&)>& whileRunning = {},
                UpdTiming timing = FastTiming(), int boxAnswer = IDNO, std::deque<LRESULT> busy = {}) {
        FakeMainWindow main(std::move(busy));
        UpdParams params;
        params.app = "player";
        params.version = "0.6.8";
        params.title = u"Jaskel Player";
        params.mainWindow = main.Handle();
        params.timing = timing;
        // Read even when useStepHost_ is false; the value is then ignored and stepProgram stays
        // empty.
        const std::wstring stepHost = RequiredEnvironment(L"JK_UPD_STEP_HOST");
        if (useStepHost_)
            params.stepProgram.assign(stepHost.begin(), stepHost.end());
        DWORD threadId = 0;
        // params and main live on this stack and the thread reads them, so Run waits for the
        // thread before returning. The handle is closed only when the thread ended.
        HANDLE thread = CreateThread(nullptr, 0, UpdaterThread, &params, CREATE_SUSPENDED, &threadId);
        // Reset before the thread resumes, so a window from an earlier run cannot count.
        progressCreated = false;
        HHOOK hook = SetWindowsHookExW(WH_CBT, NoteProgressWindow, nullptr, threadId);
        EXPECT_NE(hook, nullptr);
        ResumeThread(thread);
        FlowRun run;
        // The answer given to each box that PumpUntil meets. The default IDNO declines the
        // website. Its record becomes run.boxes.
        BoxAnswerer boxes(boxAnswer);
        run.finished = PumpUntil(
            [&] {
                if (whileRunning)
                    whileRunning(main);
                return WaitForSingleObject(thread, 0) == WAIT_OBJECT_0;
            },
            kFlowLimitMs, &boxes);
        EXPECT_TRUE(run.finished) << "the updater thread did not end";
        if (hook)
            UnhookWindowsHookEx(hook);
        run.progressShown = progressCreated;
        if (run.finished)
            CloseHandle(thread);
        run.log = temp_->LogWords();
        run.boxes = boxes.Shown();
        run.requests = UpdSite::Get().TakeRequests();
        run.closes = main.Closes();
        run.busyQuestions = main.Questions();
        return run;
    }

    // Zero start waits make the check begin at once. The busy pause sets the gap between busy
    // questions in BusyPlayerDelaysTheUpdate.
    static UpdTiming FastTiming() {
        UpdTiming timing;
        timing.firstWaitMs = 0;
        timing.secondWaitMs = 0;
        timing.busyPauseMs = 100;
        timing.downloadReceiveTimeoutMs = 3000; // long enough for a busy machine, short for the stall cases
        return timing;
    }

    // Puts the given stub installer where the manifest's entry points, with its own hash and size.
    void ServeStub(const wchar_t* stub) {
        // Hash and size follow the stub, so only the signature check can refuse it.
        installer_ = StubBytes(stub);
        entry_.sha256 = Sha256Hex(installer_);
        entry_.size = static_cast<std::int64_t>(installer_.size());
        Serve();
    }

    // Serve first publishes the files, then this route replaces the update path's answer. /m still
    // serves the manifest, so redirects to it can succeed.
    void ServeManifestAnswer(const std::string& answer) {
        Serve();
        UpdSite::Get().Route(R"({"/update/v1": )" + answer + R"(, "/m": {"file": "manifest.bin"}})");
    }

    static void SetVerdict(const wchar_t* result, const wchar_t* target) {
        HKEY key = nullptr;
        // KEY_WOW64_64KEY writes the 64-bit view of HKLM. The size passed to RegSetValueExW below
        // counts the terminating null.
        ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"Software\\Jaskel\\player\\Update", 0, nullptr, 0,
                                  KEY_WRITE | KEY_WOW64_64KEY, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        RegSetValueExW(key, L"LastResult", 0, REG_SZ, reinterpret_cast<const BYTE*>(result),
                       static_cast<DWORD>((wcslen(result) + 1) * sizeof(wchar_t)));
        RegSetValueExW(key, L"LastTarget", 0, REG_SZ, reinterpret_cast<const BYTE*>(target),
                       static_cast<DWORD>((wcslen(target) + 1) * sizeof(wchar_t)));
        RegCloseKey(key);
    }

    // Tests call emplace to get a fresh temporary folder. The old one is destroyed first, so its
    // log and scratch folders do not mix with the next run's.
    std::optional<UpdTemp> temp_{std::in_place};
    bool useStepHost_ = true; // false: the updater looks for the installed player itself
    UpdSystemCalls calls_;
    std::string installer_;
    EntrySpec entry_;
};

// Also checks that every box carries the player's title as its caption.
std::vector<std::wstring> Texts(const std::vector<ShownBox>& boxes) {
    std::vector<std::wstring> texts;
    for (const ShownBox& box : boxes) {
        EXPECT_EQ(box.caption, L"Jaskel Player");
        texts.push_back(box.text);
    }
    return texts;
}

TEST_F(UpdFlow, OfferedUpdateIsDownloadedVerifiedAndHandedOffElevated) {
    // With a minimum of 0.7.0, the running 0.6.8 is below it and the update is required. With
    // 0.6.0 it is only offered. Only the offered run gets a Cancel button.
    for (const bool required : {false, true}) {
        SCOPED_TRACE(required ? "required" : "offered");
        temp_.emplace(); // a fresh temporary folder for each round
        entry_.minSupported = required ? "0.7.0" : "0.6.0";
        Serve();
        bool checked = false;
        const FlowRun run = Run([&](const FakeMainWindow& main) {
            const std::wstring args = StartedArgsFile();
            // Waits until the installer has been started and the player told to close, since the
            // close request comes last. The checks then run once.
            if (checked || args.empty() || main.Closes() == 0) // the player is told to close last
                return;
            checked = true;
            const HWND window = FindOwnWindow(L"JKUpdProgress");
            ASSERT_NE(window, nullptr);
            EXPECT_EQ(TextOf(FindWindowExW(window, nullptr, L"Static", nullptr)),
                      L"Installing… The program will reopen when it is done.");
            EXPECT_TRUE(
                GetWindowLongPtrW(FindWindowExW(window, nullptr, PROGRESS_CLASSW, nullptr), GWL_STYLE) &
                PBS_MARQUEE);
            const HWND cancel = GetDlgItem(window, 1779);
            // The Cancel button exists only for an offered update and is hidden in either case
            // once installing has begun.
            EXPECT_EQ(cancel != nullptr, !required);
            EXPECT_FALSE(cancel && IsWindowVisible(cancel));
            const std::string commandLine = ReadFileBytes(args).value_or("");
            EXPECT_NE(commandLine.find(std::string(kInstallerKey).substr(7) + "\" /AUTO"), std::string::npos)
                << commandLine;
            const std::vector<std::string> record = RecordFields(ReadFileBytes(AttemptFile()).value_or(""));
            ASSERT_EQ(record.size(), 5u);
            EXPECT_EQ(record[0] + " " + record[1] + " " + record[2] + " " + record[4],
                      "v1 " + entry_.sha256 + " 0.6.9 1");
            // The first attempt time is the hand-off time, so it must lie within a minute of now.
            EXPECT_LE(std::abs(std::stoll(record[3]) - UnixNow()), 60);
            // The args path ends in ".args.txt", 9 characters. Removing them leaves the installer
            // path, and ".release" is appended to it to make the release file.
            WriteFileBytes(args.substr(0, args.size() - 9) + L".release", "");
        });
        EXPECT_TRUE(checked) << "the installer was not started";
        EXPECT_EQ(run.log, (std::vector<std::string>{"handed-off", "installer-ended-first\t7"}));
        EXPECT_TRUE(run.boxes.empty());
        EXPECT_EQ(run.closes, 1);
        EXPECT_EQ(run.busyQuestions, 2);
        // The installer ended before the player restarted, so the attempt is undone and the record
        // reads empty again.
        EXPECT_EQ(ReadFileBytes(AttemptFile()),
                  kEmptyRecord); // the old record back: the installer ended first
        EXPECT_EQ(FindOwnWindow(L"JKUpdProgress"), nullptr);
        // One request for the manifest and one for the installer, in that order.
        ASSERT_EQ(run.requests.size(), 2u);
        EXPECT_EQ(run.requests[1], std::string("jkupd.test ") + kInstallerPath);
    }
}

// After a key rotation the manifest is signed with the next key; the installer is then copied into
// the protected folder by the elevated step and started from there, locked, with the system folder
// as its working folder.
TEST_F(UpdFlow, RotatedKeyIsAcceptedAndTheInstallerStartsFromTheProtectedFolder) {
    Serve();
    // Signed with the second key, valid from ten seconds ago. It must be accepted without the
    // first key.
    UpdSite::Get().Put("manifest.bin", TimedManifest(ManifestBody(entry_), {L"JK_UPD_SECRET_KEY_2", "test-2",
                                                                            UnixNow() - 10, UnixNow() + 9999}));
    const std::wstring record = temp_->Path() + L"\\step-record.txt";
    // Tells the step host where to write its record of the start; cleared right after the run.
    SetEnvironmentVariableW(L"JK_UPD_STEP_RECORD", record.c_str());
    bool released = false;
    const FlowRun run = Run([&](const FakeMainWindow& main) {
        const std::wstring args = StartedArgsFile();
        if (released || args.empty() || main.Closes() == 0)
            return;
        released = true;
        // Released as soon as the installer is started and the close request sent.
        WriteFileBytes(args.substr(0, args.size() - 9) + L".release", "");
    });
    SetEnvironmentVariableW(L"JK_UPD_STEP_RECORD", nullptr);
    EXPECT_TRUE(released) << "the installer was not started";
    EXPECT_EQ(run.log, (std::vector<std::string>{"handed-off", "installer-ended-first\t7"}));
    const std::string text = ReadFileBytes(record).value_or("");
    wchar_t system[MAX_PATH];
    GetSystemDirectoryW(system, MAX_PATH);
    const auto utf8 = [](const std::wstring& w) { return std::string(w.begin(), w.end()); };
    // The record must name a program under the protected folder, the system folder as working
    // directory and a copy that is not writable.
    EXPECT_NE(text.find("program=" + utf8(ProtectedUpdateFolder()) + "\\"), std::string::npos) << text;
    EXPECT_NE(text.find("\\" + utf8(kInstallerName) + "\n"), std::string::npos) << text;
    EXPECT_NE(text.find("directory=" + utf8(system) + "\n"), std::string::npos) << text;
    EXPECT_NE(text.find("writable=no\n"), std::string::npos) << "the copy is locked while it starts: " << text;
    if (PlatformKeepsFileSecurity()) {
        // Security descriptor parts: owner Administrators, a protected DACL, and full access for
        // SYSTEM and Administrators. No ACE may name Users, Everyone or Authenticated Users.
        for (const char* part : {"O:BA", "D:P", "(A;OICI;FA;;;SY)", "(A;OICI;FA;;;BA)"})
            EXPECT_NE(text.find(part), std::string::npos) << part << " in " << text;
        for (const char* user : {";;;BU)", ";;;WD)", ";;;AU)"})
            EXPECT_EQ(text.find(user), std::string::npos) << user << " may not write: " << text;
    } else {
        std::printf("limit: this platform does not keep file descriptors, so the protected folder's "
                    "administrators-only access cannot be read back here (%s)\n",
                    text.substr(text.find("security=")).c_str());
        RecordProperty("limit", "file descriptors are not kept");
    }
    const std::string seen = ReadFileBytes(SeenFile()).value_or("");
    // substr(3) skips "v1\t", and stoll stops at the next tab, so this reads the first stored
    // time. The manifest was issued ten seconds ago, so it must be at least now-20.
    EXPECT_GE(std::stoll(seen.substr(3)), UnixNow() - 20) << "the newest issued time is kept: " << seen;
}

struct Refusal {
    // Shown by SCOPED_TRACE when a case fails.
    const char* name;
    // Called after the fixture has been reset; changes entry_, the server, the records or the
    // fixture flags.
    std::function<void()> arrange;
    // Every word the updater logs, in order.
    std::vector<std::string> log;
    // Every box text in order; empty when the refusal is silent.
    std::vector<std::wstring> boxes;
    bool downloaded; // the installer was requested (and the progress window shown)
};

TEST_F(UpdFlow, EveryRefusalEndsWithItsWordAndStartsNothing) {
    const std::string file = R"({"file": "installer.bin"})";
    // Taken once, so the times the cases write and the words they expect share the same now.
    const std::int64_t now = UnixNow();
    const std::vector<Refusal> cases = {
        {"no newer version",
         [&] {
             entry_.latest = "0.6.8";
             Serve();
         },
         {"up-to-date"},
         {},
         false},
        {"an older version",
         [&] {
             entry_.latest = "0.6.7";
             Serve();
         },
         {"up-to-date"},
         {},
         false},
        {"manifest from another host",
         [&] { ServeManifestAnswer(R"({"redirect": "https://other-host.test/m"})"); },
         {"bad-final-host", "no-manifest"},
         {},
         false},
        {"manifest over http",
         [&] { ServeManifestAnswer(R"({"redirect": "http://jkupd.test/m"})"); },
         {"no-manifest"},
         {},
         false},
        {"oversized manifest",
         [&] {
             Serve();
             // The manifest is signed and then padded with 65536 spaces, so only its size should
             // refuse it.
             UpdSite::Get().Put("manifest.bin",
                                SignedManifest(ManifestBody(entry_) + std::string(65536, ' ')));
         },
         {"no-manifest"},
         {},
         false},
        {"empty manifest",
         [&] {
             Serve();
             UpdSite::Get().Put("manifest.bin", "");
         },
         {"no-manifest"},
         {},
         false},
        {"changed manifest",
         [&] {
             Serve();
             std::string manifest = SignedManifest(ManifestBody(entry_));
             // Changes the first digit of "0.6.9" after signing, so the signature no longer
             // matches.
             manifest[manifest.find("0.6.9")] = '1';
             UpdSite::Get().Put("manifest.bin", manifest);
         },
         {"bad-manifest-sig"},
         {},
         false},
        {"the installer's own verdict",
         [&] {
             Serve();
             SetVerdict(L"reverted", L"0.6.9");
         },
         {"machine-refuse"},
         {},
         false},
        {"attempt file cannot be written",
         [&] {
             Serve();
             // A directory at the record's path makes writing the attempt record fail before
             // anything is downloaded.
             CreateDirectoryW(AttemptFile().c_str(), nullptr);
         },
         {"no-persist"},
         {},
         false},
        {"truncated download",
         [&] { Serve(R"({"file": "installer.bin", "length": false, "cut": 5000})"); },
         {"dl-short"},
         {kDownloadFailed},
         true},
        {"stalled download",
         [&] { Serve(R"({"file": "installer.bin", "stall": 5000})"); },
         {"dl-stall"},
         {kDownloadFailed},
         true},
        {"wrong hash",
         [&] {
             entry_.sha256 = Sha256Hex("something else");
             Serve();
         },
         {"dl-sha"},
         {kDownloadFailed},
         true},
        {"wrong size",
         [&] {
             entry_.size += 1;
             Serve();
         },
         {"dl-length"},
         {kDownloadFailed},
         true},
        {"download from another host",
         [&] { Serve(R"({"redirect": "https://other-host.test/m"})"); },
         {"bad-final-host", "dl-open"},
         {kDownloadFailed},
         true},
        {"unsigned installer", [&] { ServeStub(L"unsigned"); }, {"bad-signature\t3001"}, {kNotSigned}, true},
        {"re-signed installer", [&] { ServeStub(L"other"); }, {"bad-signature\t3003"}, {kNotSigned}, true},
        {"publisher's names under another key", [&] { ServeStub(L"otherkey"); }, {"bad-signature\t3003"},
         {kNotSigned}, true},
        {"an older manifest replayed",
         [&] {
             Serve();
             // The seen record says a manifest issued at now-100 was already accepted. A manifest
             // issued at now-200 is older and refused, with its issued time logged.
             WriteFileBytes(SeenFile(), "v1\t" + std::to_string(now - 100) + "\t" + std::to_string(now) + "\n");
             UpdSite::Get().Put("manifest.bin", TimedManifest(ManifestBody(entry_), {L"JK_UPD_SECRET_KEY", "test-1",
                                                                                     now - 200, now + 9999}));
         },
         {"stale-manifest\t" + std::to_string(now - 200)},
         {},
         false},
        {"a manifest without times after one with them",
         [&] {
             Serve();
             WriteFileBytes(SeenFile(), "v1\t" + std::to_string(now - 100) + "\t" + std::to_string(now) + "\n");
         },
         {"stale-manifest"},
         {},
         false},
        {"an expired manifest",
         [&] {
             Serve();
             // Valid only until ten seconds ago. The log carries its issued time.
             UpdSite::Get().Put("manifest.bin", TimedManifest(ManifestBody(entry_), {L"JK_UPD_SECRET_KEY", "test-1",
                                                                                     now - 9000, now - 10}));
         },
         {"expired-manifest\t" + std::to_string(now - 9000)},
         {},
         false},
        {"a manifest signed with an unknown key",
         [&] {
             Serve();
             // No secret name, under a key id the updater does not know.
             UpdSite::Get().Put("manifest.bin", TimedManifest(ManifestBody(entry_), {nullptr, "stolen-1",
                                                                                     now - 10, now + 9999}));
         },
         {"unknown-key"},
         {},
         false},
        {"an installer whose version is not the manifest's",
         [&] {
             entry_.latest = "0.7.0";
             Serve();
         },
         {"installer-version\t0.6.9.0"},
         {L"Could not start the installer." + kWebsiteText},
         true},
        {"no installed player to start elevated",
         [&] {
             Serve();
             // Without a step host the updater looks for the installed player itself. Deleting its
             // uninstall entry leaves nothing to start elevated.
             useStepHost_ = false;
             RegDeleteKeyExW(HKEY_LOCAL_MACHINE,
                             L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\5e2a41d7-jaskel-player",
                             KEY_WOW64_64KEY, 0);
         },
         {"not-installed"},
         {},
         false},
        {"a manifest dripped one byte per second",
         [&] { ServeManifestAnswer(R"({"file": "manifest.bin", "drip": [10, 1000]})"); },
         {"no-manifest"},
         {},
         false},
        {"a manifest whose headers drip one byte per second",
         [&] { ServeManifestAnswer(R"({"file": "manifest.bin", "dripHeaders": 1000})"); },
         {"no-manifest"},
         {},
         false},
    };
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.name);
        // A full reset for each case, because cases change useStepHost_, the registry and the
        // attempt path.
        TearDown();
        SetUp();
        temp_.emplace();
        c.arrange();
        const FlowRun run = Run();
        EXPECT_EQ(run.log, c.log);
        EXPECT_EQ(Texts(run.boxes), c.boxes);
        EXPECT_EQ(run.closes, 0);
        // The progress window appears exactly when a download starts, even for downloads refused
        // at once.
        EXPECT_EQ(run.progressShown, c.downloaded);
        EXPECT_EQ(StartedArgsFile(), L"");
        for (const std::wstring& folder : temp_->ScratchFolders())
            EXPECT_FALSE(Exists(folder + L"\\" + kInstallerName)) << "a refused installer stays on disk";
        // The installer path must be requested exactly once when a download happens, and never
        // otherwise.
        EXPECT_EQ(
            std::count(run.requests.begin(), run.requests.end(), std::string("jkupd.test ") + kInstallerPath),
            c.downloaded ? 1 : 0);
        EXPECT_EQ(FindOwnWindow(L"JKUpdProgress"), nullptr);
    }
}

TEST_F(UpdFlow, CancelDuringTheDownloadEndsQuietly) {
    // The installer is served slowly enough to still be downloading when Cancel is pressed.
    Serve(R"({"file": "installer.bin", "drip": [100000, 50]})");
    UpdTiming timing = FastTiming();
    timing.downloadReceiveTimeoutMs = 20000; // only Cancel ends this download
    bool pressed = false;
    const FlowRun run = Run(
        [&](const FakeMainWindow&) {
            const HWND window = FindOwnWindow(L"JKUpdProgress");
            const HWND status = window ? FindWindowExW(window, nullptr, L"Static", nullptr) : nullptr;
            // rfind at position 0 is a prefix test. It waits for the download status before
            // pressing Cancel, once.
            if (pressed || !status || TextOf(status).rfind(L"Downloading the new version", 0) != 0)
                return;
            PostMessageW(GetDlgItem(window, 1779), BM_CLICK, 0, 0);
            pressed = true;
        },
        timing);
    EXPECT_TRUE(pressed);
    EXPECT_EQ(run.log, std::vector<std::string>{"cancelled"});
    EXPECT_TRUE(run.boxes.empty());
    EXPECT_EQ(FindOwnWindow(L"JKUpdProgress"), nullptr);
    for (const std::wstring& folder : temp_->ScratchFolders())
        EXPECT_FALSE(Exists(folder + L"\\" + kInstallerName)) << "the partial download stays on disk";
    // A cancelled download counts no attempt, so the record stays empty.
    EXPECT_EQ(ReadFileBytes(AttemptFile()), kEmptyRecord);
}

TEST_F(UpdFlow, FailedLaunchDoesNotCountAsAnAttempt) {
    const struct {
        DWORD error;
        std::wstring box;
    } cases[] = {
        {ERROR_CANCELLED,
         L"The update was canceled. You will be asked again the next time you start the program."},
        {ERROR_FILE_NOT_FOUND, L"Could not start the installer." + kWebsiteText},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        temp_.emplace();
        // A record of one earlier attempt. A failed launch must leave it exactly as written.
        const std::string old = AttemptText(entry_.sha256, "0.6.9", UnixNow() - 60, 1);
        ASSERT_TRUE(WriteFileBytes(AttemptFile(), old));
        Serve();
        Launches::failWith = c.error;
        // Makes the elevated launch fail with the case's error. ERROR_CANCELLED, as when elevation
        // is declined, gets the "asked again" box. Other errors get the website box.
        UpdSystem().shellExecuteEx = Launches::Refuse;
        const FlowRun run = Run();
        EXPECT_EQ(run.log, std::vector<std::string>{"run-failed\t" + std::to_string(c.error)});
        EXPECT_EQ(Texts(run.boxes), std::vector<std::wstring>{c.box});
        EXPECT_EQ(ReadFileBytes(AttemptFile()), old);
        EXPECT_EQ(run.closes, 0);
    }
}

TEST_F(UpdFlow, LoopGuardSpeaksOncePerSeriesAndASeriesEndsAfterADay) {
    Serve();
    const std::int64_t firstTime = UnixNow() - 3600;
    // Count 2 for the same hash and target, started an hour ago. The next attempt trips the guard,
    // which shows its box, and the count becomes 3.
    ASSERT_TRUE(WriteFileBytes(AttemptFile(), AttemptText(entry_.sha256, "0.6.9", firstTime, 2)));
    FlowRun run = Run();
    EXPECT_EQ(run.log, std::vector<std::string>{"loop-guard"});
    EXPECT_EQ(Texts(run.boxes),
              std::vector<std::wstring>{L"The automatic update could not be completed." + kWebsiteText});
    EXPECT_EQ(ReadFileBytes(AttemptFile()), AttemptText(entry_.sha256, "0.6.9", firstTime, 3));

    temp_.emplace();
    Serve();
    // The attempt file survives emplace because it lives in the data folder. With count 3 the
    // guard holds again, with no box and no installer request.
    run = Run();
    EXPECT_EQ(run.log, std::vector<std::string>{"loop-guard"});
    EXPECT_TRUE(run.boxes.empty());
    EXPECT_EQ(run.requests.size(), 1u);

    // A day later the same target is tried again, as the first attempt of a new series.
    temp_.emplace();
    Serve();
    // First attempt 86401 seconds ago, just over a day. The series is over and the hand-off starts
    // a new one with count 1.
    ASSERT_TRUE(WriteFileBytes(AttemptFile(), AttemptText(entry_.sha256, "0.6.9", UnixNow() - 86401, 3)));
    std::string recordAtHandOff;
    run = Run([&](const FakeMainWindow&) {
        const std::wstring args = StartedArgsFile();
        if (args.empty() || !recordAtHandOff.empty())
            return;
        recordAtHandOff = ReadFileBytes(AttemptFile()).value_or("?");
        WriteFileBytes(args.substr(0, args.size() - 9) + L".release", "");
    });
    EXPECT_EQ(recordAtHandOff.substr(recordAtHandOff.size() - 3), "\t1\n") << recordAtHandOff;
    EXPECT_EQ(run.log, (std::vector<std::string>{"handed-off", "installer-ended-first\t7"}));
}

TEST_F(UpdFlow, SecondAttemptOfASeriesKeepsItsStart) {
    Serve();
    const std::int64_t firstTime = UnixNow() - 7200;
    // Count 1 started two hours ago. The hand-off raises the count to 2 and keeps that first time.
    ASSERT_TRUE(WriteFileBytes(AttemptFile(), AttemptText(entry_.sha256, "0.6.9", firstTime, 1)));
    std::string recordAtHandOff;
    Run([&](const FakeMainWindow&) {
        const std::wstring args = StartedArgsFile();
        if (args.empty() || !recordAtHandOff.empty())
            return;
        recordAtHandOff = ReadFileBytes(AttemptFile()).value_or("?");
        WriteFileBytes(args.substr(0, args.size() - 9) + L".release", "");
    });
    EXPECT_EQ(recordAtHandOff, AttemptText(entry_.sha256, "0.6.9", firstTime, 2));
}

TEST_F(UpdFlow, InstallerLeftByAnEarlierRunIsReused) {
    // Named like a scratch folder and holding the exact installer bytes, so the updater takes it
    // instead of downloading.
    const std::wstring folder = temp_->Path() + L"\\jkpc-upd-00000000000a";
    CreateDirectoryW(folder.c_str(), nullptr);
    ASSERT_TRUE(WriteFileBytes(folder + L"\\" + kInstallerName, installer_));
    Serve();
    const FlowRun run = Run([&](const FakeMainWindow&) {
        const std::wstring args = StartedArgsFile();
        if (!args.empty())
            WriteFileBytes(args.substr(0, args.size() - 9) + L".release", "");
    });
    EXPECT_EQ(run.log, (std::vector<std::string>{"reuse-cached", "handed-off", "installer-ended-first\t7"}));
    EXPECT_EQ(run.requests.size(), 1u) << "nothing downloaded";
    // Reuse makes no new scratch folder.
    EXPECT_EQ(temp_->ScratchFolders(), std::vector<std::wstring>{folder});
}

TEST_F(UpdFlow, BusyPlayerDelaysTheUpdate) {
    entry_.latest = "0.6.9";
    Serve(R"({"status": 404})");
    // The fake main window answers busy twice, then idle, so it is asked three times. The 404 on
    // the installer ends the run at dl-open.
    const FlowRun run = Run({}, FastTiming(), IDNO, {1, 1, 0});
    EXPECT_EQ(run.busyQuestions, 3);
    EXPECT_EQ(run.log, (std::vector<std::string>{"wait-idle", "dl-open"}));
}

TEST_F(UpdFlow, NewVersionIsAnnouncedOnceAfterAnUpdate) {
    entry_.latest = "0.6.8";
    Serve();
    // The stored previous version ends in CRLF. After the announcement it is rewritten with a
    // plain "\n".
    ASSERT_TRUE(WriteFileBytes(LastVersionFile(), "0.6.7\r\n"));
    FlowRun run = Run();
    EXPECT_EQ(run.log, (std::vector<std::string>{"updated\t0.6.7->0.6.8", "up-to-date"}));
    EXPECT_EQ(Texts(run.boxes),
              std::vector<std::wstring>{L"Jaskel Player has been updated to 0.6.8.\nPrevious "
                                        L"version: 0.6.7"});
    EXPECT_EQ(ReadFileBytes(LastVersionFile()), "0.6.8\n");

    temp_.emplace();
    Serve();
    run = Run();
    EXPECT_EQ(run.log, std::vector<std::string>{"up-to-date"});
    EXPECT_TRUE(run.boxes.empty());

    temp_.emplace();
    Serve();
    // Without a stored version nothing is announced. The current version is still recorded for the
    // next run.
    DeleteFileW(LastVersionFile().c_str());
    run = Run();
    EXPECT_TRUE(run.boxes.empty()) << "a first run says nothing";
    EXPECT_EQ(ReadFileBytes(LastVersionFile()), "0.6.8\n");
}

} // namespace
