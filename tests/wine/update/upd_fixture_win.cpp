/*
 * Implements the helpers declared in upd_fixture_win.h on top of Win32 and libsodium. UpdSite
 * reads and writes files in the folder JK_UPD_SITE names, and manifests are signed with keys read
 * from files named by environment variables. UpdTemp changes this process's TMP and TEMP while it
 * lives, so it must exist before the updater code under test runs. PumpUntil drains this thread's
 * messages and, between drains, calls BoxAnswerer::Poll and checks the caller's condition.
 * FakeMainWindow keeps its state in the window's user data and answers scripted replies.
 */
#include "tests/wine/update/upd_fixture_win.h"

#include <aclapi.h>
#include <sddl.h>

#include "tests/wine/test_support_win.h"

#include <gtest/gtest.h>
#include <sodium.h>

#include <algorithm>
#include <sstream>

#include "update/manifest_sign.h"

namespace {

// Longest sleep between two rounds of PumpUntil; the wait ends sooner when input arrives.
constexpr DWORD kPollMs = 10;

// Unset variables and values too long for the buffer both give an empty string: when the buffer is
// too small the call returns the size needed, which is at least ARRAYSIZE(value).
std::wstring Environment(const wchar_t* name) {
    wchar_t value[MAX_PATH * 2];
    const DWORD n = GetEnvironmentVariableW(name, value, ARRAYSIZE(value));
    return n > 0 && n < ARRAYSIZE(value) ? std::wstring(value, n) : std::wstring();
}

// An empty value deletes the variable, so a variable that was unset before UpdTemp is unset again
// afterwards.
void SetOrClear(const wchar_t* name, const std::wstring& value) {
    SetEnvironmentVariableW(name, value.empty() ? nullptr : value.c_str());
}

// Two passes: the first measures the UTF-8 length, the second fills a string of exactly that size.
std::string Utf8Of(const std::wstring& text) {
    const int n = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0,
                                      nullptr, nullptr);
    std::string out(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), out.data(), n, nullptr,
                        nullptr);
    return out;
}

// Consecutive tabs yield empty fields, but a trailing tab adds none: "a\t\tb" gives three fields
// and "a\t" gives one.
std::vector<std::string> SplitTabs(const std::string& line) {
    std::vector<std::string> fields;
    std::stringstream stream(line);
    std::string field;
    while (std::getline(stream, field, '\t'))
        fields.push_back(field);
    return fields;
}

// EnumWindows callback that keeps only visible top-level windows of this process; returning TRUE
// continues the enumeration.
BOOL CALLBACK CollectOwnWindows(HWND window, LPARAM context) {
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    if (process == GetCurrentProcessId() && IsWindowVisible(window))
        reinterpret_cast<std::vector<HWND>*>(context)->push_back(window);
    return TRUE;
}

// Class names longer than 63 characters come back cut short.
std::wstring ClassOf(HWND window) {
    wchar_t name[64] = {};
    GetClassNameW(window, name, ARRAYSIZE(name));
    return name;
}

// EnumChildWindows callback that keeps the longest text among Static controls, matched
// case-insensitively, which BoxAnswerer records as the box text.
BOOL CALLBACK LongestStatic(HWND child, LPARAM context) {
    auto* longest = reinterpret_cast<std::wstring*>(context);
    const std::wstring text = TextOf(child);
    if (_wcsicmp(ClassOf(child).c_str(), L"Static") == 0 && text.size() > longest->size())
        *longest = text;
    return TRUE;
}

} // namespace

// Records a non-fatal failure and still returns the empty value, so the test goes on with paths
// built from it.
std::wstring RequiredEnvironment(const wchar_t* name) {
    const std::wstring value = Environment(name);
    if (value.empty())
        ADD_FAILURE() << "run these tests through run_update_tests.sh: " << Utf8Of(name) << " is not set";
    return value;
}

std::optional<std::string> ReadFileBytes(const std::wstring& path) { return ReadWholeFile(path); }

// CREATE_ALWAYS truncates an existing file and no sharing is allowed while it is written; success
// requires every byte to be written.
bool WriteFileBytes(const std::wstring& path, const std::string& bytes) {
    HANDLE file =
        CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    const BOOL ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
    return ok && written == bytes.size();
}

bool Exists(const std::wstring& path) {
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::wstring WideOf(const std::string& utf8) {
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring out(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
    return out;
}

// Lowercase hex, high nibble first, 64 characters in all; the byte 0xa3 becomes "a3".
std::string Sha256Hex(const std::string& bytes) {
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    static const char kHex[] = "0123456789abcdef";
    std::string hex;
    for (unsigned char b : digest) {
        hex.push_back(kHex[b >> 4]);
        hex.push_back(kHex[b & 15]);
    }
    return hex;
}

// The folder is read once; a missing JK_UPD_SITE fails only the test that first calls Get.
UpdSite::UpdSite() : folder_(RequiredEnvironment(L"JK_UPD_SITE")) {}

UpdSite& UpdSite::Get() {
    static UpdSite site;
    return site;
}

// ASSERT_TRUE returns from this function only, so the calling test keeps running after a failed
// write.
void UpdSite::Put(const std::string& name, const std::string& bytes) const {
    ASSERT_TRUE(WriteFileBytes(folder_ + L"\\" + WideOf(name), bytes));
}

// Writes a temporary file, then renames it over routes.json, so a reader never sees a half-written
// route file.
void UpdSite::Route(const std::string& json) const {
    const std::wstring temporary = folder_ + L"\\routes.json.tmp";
    ASSERT_TRUE(WriteFileBytes(temporary, json));
    ASSERT_TRUE(
        MoveFileExW(temporary.c_str(), (folder_ + L"\\routes.json").c_str(), MOVEFILE_REPLACE_EXISTING));
}

// Reads the log, then deletes it, so the next call sees only later requests; a missing log gives
// no lines.
std::vector<std::string> UpdSite::TakeRequests() const {
    const std::wstring path = folder_ + L"\\requests.log";
    const std::string text = ReadFileBytes(path).value_or("");
    DeleteFileW(path.c_str());
    std::vector<std::string> lines;
    std::stringstream stream(text);
    for (std::string line; std::getline(stream, line);)
        lines.push_back(line);
    return lines;
}

std::wstring StubPath(const wchar_t* name) {
    return RequiredEnvironment(L"JK_UPD_STUBS") + L"\\" + name + L".exe";
}

// A missing stub records a failure and gives an empty string.
std::string StubBytes(const wchar_t* name) {
    const std::optional<std::string> bytes = ReadFileBytes(StubPath(name));
    EXPECT_TRUE(bytes.has_value()) << "no stub installer " << Utf8Of(name);
    return bytes.value_or("");
}

// Values are pasted into the JSON without escaping, so they must not contain quotes or
// backslashes.
std::string ManifestBody(const EntrySpec& entry) {
    return "{\"v\": 1, \"apps\": {\"player\": {\"latest\": \"" + entry.latest + "\", \"min_supported\": \"" +
           entry.minSupported + "\", \"key\": \"" + entry.key + "\", \"sha256\": \"" + entry.sha256 +
           "\", \"size\": " + std::to_string(entry.size) + "}}}\n";
}

// An unreadable key file yields empty text; the parse failure is recorded, and the body is still
// signed with whatever seed results.
std::string SignedManifest(const std::string& body) {
    const std::string keyText = ReadFileBytes(RequiredEnvironment(L"JK_UPD_SECRET_KEY")).value_or("");
    UpdSecretSeed seed;
    EXPECT_TRUE(ParseUpdSecretKeyFile(keyText, seed));
    return SignUpdManifest(seed, body);
}

// A null variable selects a fixed seed that matches no key in the ring. If adding the times fails,
// the plain body is signed instead.
std::string TimedManifest(const std::string& body, const TimedSigning& signing) {
    UpdSecretSeed seed{};
    if (signing.secretKeyVariable) {
        const std::string keyText = ReadFileBytes(RequiredEnvironment(signing.secretKeyVariable)).value_or("");
        EXPECT_TRUE(ParseUpdSecretKeyFile(keyText, seed));
    } else {
        seed.fill(0x5a); // a key no test program knows
    }
    const auto timed = AddUpdSignedTimes(body, signing.issued, signing.expires, signing.keyId);
    EXPECT_TRUE(timed.has_value());
    return SignUpdManifest(seed, timed.value_or(body));
}

// The old values are saved before TMP and TEMP are replaced. The process id plus a shared counter
// keeps folders distinct, for example "jk-upd-test-1234-1", then "-2" for the next object in the
// same process.
UpdTemp::UpdTemp() : oldTmp_(Environment(L"TMP")), oldTemp_(Environment(L"TEMP")) {
    wchar_t base[MAX_PATH];
    GetTempPathW(MAX_PATH, base);
    static LONG counter = 0;
    path_ = std::wstring(base) + L"jk-upd-test-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
            std::to_wstring(InterlockedIncrement(&counter));
    CreateDirectoryW(path_.c_str(), nullptr);
    SetEnvironmentVariableW(L"TMP", path_.c_str());
    SetEnvironmentVariableW(L"TEMP", path_.c_str());
}

// Restores the variables first, then deletes the folder and everything in it.
UpdTemp::~UpdTemp() {
    SetOrClear(L"TMP", oldTmp_);
    SetOrClear(L"TEMP", oldTemp_);
    RemoveTree(path_);
}

// Each line must end in CR before LF, start with a decimal time field and have "player" as its
// second field. The third field, plus a fourth if present, is returned; for example
// "42\tplayer\tFETCH\tok\r" gives "FETCH\tok". Fields after the fourth are dropped.
std::vector<std::string> UpdTemp::LogWords() const {
    const std::string text = ReadFileBytes(path_ + L"\\jkpc-upd-last.txt").value_or("");
    std::vector<std::string> words;
    std::stringstream stream(text);
    for (std::string line; std::getline(stream, line);) {
        EXPECT_TRUE(!line.empty() && line.back() == '\r') << "log lines end in CR LF: " << line;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const std::vector<std::string> fields = SplitTabs(line);
        EXPECT_GE(fields.size(), 3u) << line;
        EXPECT_EQ(fields.size() > 1 ? fields[1] : "", "player") << line;
        EXPECT_TRUE(fields.size() > 0 && !fields[0].empty() &&
                    fields[0].find_first_not_of("0123456789") == std::string::npos)
            << line;
        if (fields.size() >= 3)
            words.push_back(fields.size() > 3 ? fields[2] + "\t" + fields[3] : fields[2]);
    }
    return words;
}

// Lists only direct subfolders; files with matching names are skipped.
std::vector<std::wstring> UpdTemp::ScratchFolders() const {
    std::vector<std::wstring> folders;
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW((path_ + L"\\jkpc-upd-*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE)
        return folders;
    do {
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            folders.push_back(path_ + L"\\" + data.cFileName);
    } while (FindNextFileW(find, &data));
    FindClose(find);
    return folders;
}

// A reparse point is removed as the link itself, never followed. Read-only is cleared before
// deletion, and failures are ignored.
void RemoveTree(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return;
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) && !(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        WIN32_FIND_DATAW data;
        HANDLE find = FindFirstFileW((path + L"\\*").c_str(), &data);
        if (find != INVALID_HANDLE_VALUE) {
            do {
                const std::wstring name = data.cFileName;
                if (name != L"." && name != L"..")
                    RemoveTree(path + L"\\" + name);
            } while (FindNextFileW(find, &data));
            FindClose(find);
        }
    }
    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        RemoveDirectoryW(path.c_str());
    else
        DeleteFileW(path.c_str());
}

// "#32770" is the dialog class used by message boxes. Each dialog is recorded and answered once,
// tracked by handle. If it lacks the chosen button, OK is clicked instead; a default IDNO answerer
// presses OK on an OK-only box. The click is posted, so it takes effect when the box's own loop
// dispatches it.
void BoxAnswerer::Poll() {
    std::vector<HWND> windows;
    EnumWindows(CollectOwnWindows, reinterpret_cast<LPARAM>(&windows));
    for (HWND window : windows) {
        if (ClassOf(window) != L"#32770" || std::count(answered_.begin(), answered_.end(), window) > 0)
            continue;
        std::wstring text;
        EnumChildWindows(window, LongestStatic, reinterpret_cast<LPARAM>(&text));
        shown_.push_back({TextOf(window), text});
        answered_.push_back(window);
        const int button = GetDlgItem(window, answer_) ? answer_ : IDOK;
        PostMessageW(window, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(window, button)));
    }
}

// A second registration of the class fails but leaves the first one usable. Passing this through
// the create parameters lets Proc find the object.
FakeMainWindow::FakeMainWindow(std::deque<LRESULT> busyAnswers) : busyAnswers_(std::move(busyAnswers)) {
    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = Proc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"JaskelUpdTestMain";
    RegisterClassW(&windowClass);
    window_ = CreateWindowExW(0, windowClass.lpszClassName, L"main", WS_OVERLAPPED, 0, 0, 100, 100, nullptr,
                              nullptr, windowClass.hInstance, this);
}

FakeMainWindow::~FakeMainWindow() {
    DestroyWindow(window_);
}

// Messages before WM_NCCREATE find no object and go to the default procedure. Each busy question
// is counted and answered from the front of the script, then with 0 once it is empty. WM_CLOSE is
// counted and swallowed, so the window stays.
LRESULT CALLBACK FakeMainWindow::Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    static const UINT busy = RegisterWindowMessageW(L"Jaskel.JkUpd.Busy");
    if (message == WM_NCCREATE)
        SetWindowLongPtrW(
            window, GWLP_USERDATA,
            reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams));
    auto* self = reinterpret_cast<FakeMainWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self && message == busy) {
        ++self->questions_;
        if (self->busyAnswers_.empty())
            return 0;
        const LRESULT answer = self->busyAnswers_.front();
        self->busyAnswers_.pop_front();
        return answer;
    }
    if (self && message == WM_CLOSE) {
        ++self->closes_;
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// Each round drains the queue, answers boxes, tests done, then checks the time, so done is tested
// at least once even with a zero timeout.
bool PumpUntil(const std::function<bool()>& done, DWORD timeoutMs, BoxAnswerer* boxes) {
    const ULONGLONG start = GetTickCount64();
    for (;;) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        if (boxes)
            boxes->Poll();
        if (done())
            return true;
        if (GetTickCount64() - start > timeoutMs)
            return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, kPollMs, QS_ALLINPUT);
    }
}

// Returns the first match in enumeration order; the class comparison is case-sensitive.
HWND FindOwnWindow(const wchar_t* className) {
    std::vector<HWND> windows;
    EnumWindows(CollectOwnWindows, reinterpret_cast<LPARAM>(&windows));
    for (HWND window : windows) {
        if (ClassOf(window) == className)
            return window;
    }
    return nullptr;
}

// Text longer than 1023 characters comes back cut short.
std::wstring TextOf(HWND window) {
    wchar_t text[1024] = {};
    GetWindowTextW(window, text, ARRAYSIZE(text));
    return text;
}

// Sets a probe folder's owner to the well-known Guests SID, reads the owner back and compares; any
// failed step counts as not kept. The folder is removed afterwards.
bool PlatformKeepsFileSecurity() {
    wchar_t base[MAX_PATH];
    GetTempPathW(MAX_PATH, base);
    const std::wstring folder = std::wstring(base) + L"jk-security-probe-" + std::to_wstring(GetCurrentProcessId());
    CreateDirectoryW(folder.c_str(), nullptr);
    PSID guests = nullptr;
    bool kept = false;
    if (ConvertStringSidToSidW(L"S-1-5-32-546", &guests) &&
        SetNamedSecurityInfoW(const_cast<wchar_t*>(folder.c_str()), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, guests,
                              nullptr, nullptr, nullptr) == ERROR_SUCCESS) {
        PSID owner = nullptr;
        PSECURITY_DESCRIPTOR descriptor = nullptr;
        if (GetNamedSecurityInfoW(folder.c_str(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr,
                                  nullptr, &descriptor) == ERROR_SUCCESS) {
            kept = owner != nullptr && EqualSid(owner, guests);
            LocalFree(descriptor);
        }
    }
    LocalFree(guests);
    RemoveDirectoryW(folder.c_str());
    return kept;
}
