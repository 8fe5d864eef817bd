// The real installer under Wine, as a person and the updater use it: a silent per-machine install
// into Program Files, the installed player playing, the context-menu library loaded from the
// install folder, an update with "/AUTO" over a running player, a failed probe that rolls back,
// an older version refused, setups that meet, and the uninstaller; then installs into a folder
// outside Program Files. The cases run in this order against one installation; the first
// installs, the uninstall case removes it, and the program leaves the machine as it found it.
#include <gtest/gtest.h>

#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>
#include <shobjidl.h>
#include <wrl/client.h>

#include <aclapi.h>
#include <sddl.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/proc_address_win.h"
#include "base/wide_win.h"
#include "tests/wine/menu/menu_test_support_win.h"
#include "tests/wine/test_support_win.h"
#include "update/installer_check_win.h"

using Microsoft::WRL::ComPtr;

namespace {

constexpr const wchar_t* kUninstallKey =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\5e2a41d7-jaskel-player";
constexpr const wchar_t* kProductKey = L"Software\\Jaskel\\Player";
constexpr const wchar_t* kMenuKey = L"Software\\Jaskel\\Player\\Win11Menu";
constexpr const wchar_t* kUpdateKey = L"Software\\Jaskel\\player\\Update";
constexpr const wchar_t* kProgIdKey = L"Software\\Classes\\JaskelPlayer.Media";
constexpr const wchar_t* kApplicationKey = L"Software\\Classes\\Applications\\Jaskel Player.exe";
constexpr const wchar_t* kPlayerClass = L"JaskelMFPlayer";
constexpr const char* kPackageName = "Jaskel.Player.ContextMenu";
constexpr const wchar_t* kPackageVersion = L"0.6.8.0";
constexpr const wchar_t* kVersion = L"0.6.8";
constexpr const wchar_t* kOlderVersion = L"0.6.7";
constexpr const wchar_t* kSetupLock = L"Global\\Jaskel.Player.Setup";
constexpr const wchar_t* kLeftovers[] = {L".jk-installing", L".jk-probe", L".jk-new", L".jk-old"};
constexpr const wchar_t* kOtherDefault = L"SomeOtherPlayer.mkv";
constexpr DWORD kInstallTimeoutMs = 180000;
constexpr DWORD kStartTimeoutMs = 30000;
const CLSID kCommandClsid = {0xF5347F30, 0x61EF, 0x5F69, {0xBC, 0x99, 0xC6, 0xAC, 0x47, 0xC3, 0x75, 0x93}};

// ---- places -------------------------------------------------------------------------------

std::wstring KnownFolder(REFKNOWNFOLDERID id) {
    PWSTR path = nullptr;
    std::wstring out;
    if (SUCCEEDED(SHGetKnownFolderPath(id, 0, nullptr, &path)))
        out = path;
    CoTaskMemFree(path);
    return out;
}

std::wstring InstallFolder() {
    return KnownFolder(FOLDERID_ProgramFilesX64) + L"\\Jaskel Player";
}
std::wstring InstalledPlayer() {
    return InstallFolder() + L"\\Jaskel Player.exe";
}
std::wstring MenuFolder() {
    return InstallFolder() + L"\\win11menu\\" + kPackageVersion;
}
std::wstring Shortcut() {
    return KnownFolder(FOLDERID_CommonPrograms) + L"\\Jaskel Player.lnk";
}

std::wstring BuildInstallerFolder() {
    return TestProgramFolder() + L"\\..\\..\\..\\installer";
}
std::wstring Installer() {
    return BuildInstallerFolder() + L"\\JaskelPlayer-0.6.8.exe";
}
std::wstring MislabelledInstaller() {
    return BuildInstallerFolder() + L"\\JaskelPlayer-9.9.9-mislabelled.exe";
}
// The same files labelled 0.6.7: an older version than the one the tree builds.
std::wstring OlderInstaller() {
    return BuildInstallerFolder() + L"\\JaskelPlayer-0.6.7-older.exe";
}
// The build tree's own player, which is no installation's.
std::wstring TreePlayer() {
    return TestProgramFolder() + L"\\..\\..\\..\\app\\Jaskel Player.exe";
}
std::wstring Staged(const wchar_t* name) {
    return BuildInstallerFolder() + L"\\stage\\" + name;
}

bool Exists(const std::wstring& path) {
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// ---- registry (the 64-bit view, where the installer writes) --------------------------------

std::optional<std::wstring> RegText(HKEY root, const std::wstring& key, const wchar_t* name) {
    wchar_t buffer[4096];
    DWORD bytes = sizeof buffer;
    if (RegGetValueW(root, key.c_str(), name, RRF_RT_REG_SZ | RRF_SUBKEY_WOW6464KEY, nullptr, buffer,
                     &bytes) != ERROR_SUCCESS)
        return std::nullopt;
    return std::wstring(buffer);
}

std::optional<DWORD> RegNumber(HKEY root, const std::wstring& key, const wchar_t* name) {
    DWORD value = 0;
    DWORD bytes = sizeof value;
    if (RegGetValueW(root, key.c_str(), name, RRF_RT_REG_DWORD | RRF_SUBKEY_WOW6464KEY, nullptr, &value,
                     &bytes) != ERROR_SUCCESS)
        return std::nullopt;
    return value;
}

bool KeyExists(HKEY root, const std::wstring& key) {
    HKEY opened = nullptr;
    if (RegOpenKeyExW(root, key.c_str(), 0, KEY_READ | KEY_WOW64_64KEY, &opened) != ERROR_SUCCESS)
        return false;
    RegCloseKey(opened);
    return true;
}

void SetRegText(HKEY root, const std::wstring& key, const wchar_t* name, const std::wstring& value) {
    HKEY opened = nullptr;
    RegCreateKeyExW(root, key.c_str(), 0, nullptr, 0, KEY_SET_VALUE | KEY_WOW64_64KEY, nullptr, &opened,
                    nullptr);
    RegSetValueExW(opened, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                   static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(opened);
}

std::wstring Narrow(const std::string& text) {
    return WideFromUtf8(text.c_str());
}
std::string Utf8(const std::wstring& text) {
    return Utf8FromWide(text.c_str());
}

std::vector<std::wstring> Split(const std::wstring& text, wchar_t separator) {
    std::vector<std::wstring> fields;
    size_t start = 0;
    for (size_t at; (at = text.find(separator, start)) != std::wstring::npos; start = at + 1)
        fields.push_back(text.substr(start, at - start));
    fields.push_back(text.substr(start));
    return fields;
}

// ---- processes and windows -----------------------------------------------------------------

std::optional<DWORD> RunInstaller(const std::wstring& exe, const std::vector<std::wstring>& args) {
    ChildProcess installer;
    if (!installer.Start(exe, args))
        return std::nullopt;
    return installer.WaitForExit(kInstallTimeoutMs);
}

// Runs a setup program with its switches as written: "/D=" and "_?=" are read unquoted, and last.
std::optional<DWORD> RunWithCommandLine(const std::wstring& exe, const std::wstring& switches) {
    std::wstring commandLine = QuoteArgument(exe) + L" " + switches;
    STARTUPINFOW si{sizeof si};
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(exe.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                        &pi)) {
        ADD_FAILURE() << "CreateProcess failed with error " << GetLastError() << ": " << Utf8(commandLine);
        return std::nullopt;
    }
    CloseHandle(pi.hThread);
    std::optional<DWORD> exitCode;
    if (WaitUntil([&] { return WaitForSingleObject(pi.hProcess, 0) == WAIT_OBJECT_0; }, kInstallTimeoutMs)) {
        DWORD code = 0;
        GetExitCodeProcess(pi.hProcess, &code);
        exitCode = code;
    }
    CloseHandle(pi.hProcess);
    return exitCode;
}

std::optional<ULONGLONG> FileSize(const std::wstring& path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data))
        return std::nullopt;
    return (static_cast<ULONGLONG>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

// What was seen of the program folder while an installer ran.
struct Observed {
    std::optional<DWORD> exitCode;
    bool markerSeen = false;
    bool markerWithNewProgram = false; // the marker still there while the new program was in place
};

// Runs an installer and looks at the program folder every few milliseconds until it ends.
Observed RunAndWatch(const std::wstring& exe, const std::vector<std::wstring>& args, ULONGLONG newSize) {
    Observed seen;
    ChildProcess installer;
    if (!installer.Start(exe, args))
        return seen;
    const std::wstring marker = InstallFolder() + L"\\.jk-installing";
    const ULONGLONG deadline = GetTickCount64() + kInstallTimeoutMs;
    while (!seen.exitCode && GetTickCount64() < deadline) {
        if (Exists(marker)) {
            seen.markerSeen = true;
            if (FileSize(InstalledPlayer()) == newSize)
                seen.markerWithNewProgram = true;
        }
        seen.exitCode = installer.WaitForExit(20);
    }
    return seen;
}

std::wstring ImageOf(DWORD processId) {
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId);
    if (!process)
        return {};
    wchar_t path[MAX_PATH * 2];
    DWORD size = ARRAYSIZE(path);
    const bool ok = QueryFullProcessImageNameW(process, 0, path, &size);
    CloseHandle(process);
    return ok ? std::wstring(path, size) : std::wstring();
}

// The player window and the program file of its process, once one shows.
struct RunningPlayer {
    HWND window = nullptr;
    DWORD processId = 0;
    std::wstring image;
};

std::optional<RunningPlayer> WaitForPlayerWindow(DWORD timeoutMs) {
    RunningPlayer found;
    if (!WaitUntil([&] { return (found.window = FindWindowW(kPlayerClass, nullptr)) != nullptr; }, timeoutMs))
        return std::nullopt;
    GetWindowThreadProcessId(found.window, &found.processId);
    found.image = ImageOf(found.processId);
    return found;
}

// Closes every player window the way a person does, and waits for the processes to end.
bool CloseAllPlayers() {
    for (int round = 0; round < 8; ++round) {
        HWND window = FindWindowW(kPlayerClass, nullptr);
        if (!window)
            return true;
        DWORD id = 0;
        GetWindowThreadProcessId(window, &id);
        HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, id);
        PostMessageW(window, WM_CLOSE, 0, 0);
        if (process) {
            WaitForSingleObject(process, 15000);
            CloseHandle(process);
        }
    }
    return FindWindowW(kPlayerClass, nullptr) == nullptr;
}

bool SameFileBytes(const std::wstring& a, const std::wstring& b) {
    const auto x = ReadWholeFile(a);
    const auto y = ReadWholeFile(b);
    return x && y && *x == *y;
}

// Makes the installed player stand for an earlier build: the same program with other bytes (an
// overlay after the image, which the loader ignores).
std::string MarkAsEarlierBuild(const char* mark) {
    HANDLE file =
        CreateFileW(InstalledPlayer().c_str(), FILE_APPEND_DATA, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    DWORD written = 0;
    if (file != INVALID_HANDLE_VALUE) {
        WriteFile(file, mark, static_cast<DWORD>(strlen(mark)), &written, nullptr);
        CloseHandle(file);
    }
    return ReadWholeFile(InstalledPlayer()).value_or(std::string());
}

std::wstring TestMedia(const wchar_t* name) {
    wchar_t folder[MAX_PATH] = {};
    if (!GetEnvironmentVariableW(L"JK_TEST_MEDIA", folder, ARRAYSIZE(folder)))
        ADD_FAILURE() << "JK_TEST_MEDIA is not set: run the tests through scripts/test.sh";
    return std::wstring(folder) + L"\\" + name;
}

std::vector<std::string> RegistrarMessages();

// ---- what an installation is -------------------------------------------------------------------

uint64_t Digest(const std::string& bytes) {
    uint64_t hash = 0xcbf29ce484222325ull; // FNV-1a
    for (unsigned char byte : bytes)
        hash = (hash ^ byte) * 0x100000001b3ull;
    return hash;
}

// Every file and folder under a folder (links are listed, not entered): relative path -> size
// and digest of the bytes, or "folder" / "link".
std::map<std::wstring, std::string> TreeContents(const std::wstring& folder,
                                                 const std::wstring& prefix = L"") {
    std::map<std::wstring, std::string> contents;
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return contents;
    do {
        const std::wstring name = found.cFileName;
        if (name == L"." || name == L"..")
            continue;
        const std::wstring path = folder + L"\\" + name;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
            contents[prefix + name] = "link";
        } else if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            contents[prefix + name] = "folder";
            contents.merge(TreeContents(path, prefix + name + L"\\"));
        } else {
            const std::string bytes = ReadWholeFile(path).value_or("(unreadable)");
            contents[prefix + name] = std::to_string(bytes.size()) + " " + std::to_string(Digest(bytes));
        }
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return contents;
}

// Every value of a key of the 64-bit view as text.
std::map<std::wstring, std::wstring> KeyValues(HKEY root, const std::wstring& key) {
    std::map<std::wstring, std::wstring> values;
    HKEY opened = nullptr;
    if (RegOpenKeyExW(root, key.c_str(), 0, KEY_READ | KEY_WOW64_64KEY, &opened) != ERROR_SUCCESS)
        return values;
    for (DWORD index = 0;; ++index) {
        wchar_t name[256];
        DWORD nameLength = ARRAYSIZE(name);
        BYTE data[4096];
        DWORD type = 0;
        DWORD bytes = sizeof data;
        if (RegEnumValueW(opened, index, name, &nameLength, nullptr, &type, data, &bytes) != ERROR_SUCCESS)
            break;
        if (type == REG_DWORD)
            values[name] = std::to_wstring(*reinterpret_cast<const DWORD*>(data));
        else
            values[name] = std::wstring(reinterpret_cast<const wchar_t*>(data), bytes / sizeof(wchar_t));
    }
    RegCloseKey(opened);
    return values;
}

// What a run that must change nothing could change: the program folder's files, the uninstall
// entry, the context-menu values, the shortcut.
struct Installation {
    std::map<std::wstring, std::string> files;
    std::map<std::wstring, std::wstring> entry;
    std::map<std::wstring, std::wstring> menu;
    bool shortcut = false;
};

Installation CurrentInstallation(const std::wstring& folder) {
    return {TreeContents(folder), KeyValues(HKEY_LOCAL_MACHINE, kUninstallKey),
            KeyValues(HKEY_LOCAL_MACHINE, kMenuKey), Exists(Shortcut())};
}

void ExpectSameInstallation(const Installation& after, const Installation& before) {
    EXPECT_EQ(after.files, before.files) << "the program files";
    EXPECT_EQ(after.entry, before.entry) << "the uninstall entry";
    EXPECT_EQ(after.menu, before.menu) << "the context-menu values";
    EXPECT_EQ(after.shortcut, before.shortcut) << "the shortcut";
}

struct Records {
    std::optional<std::wstring> result;
    std::optional<std::wstring> target;
    bool operator==(const Records&) const = default;
};

Records CurrentRecords() {
    return {RegText(HKEY_LOCAL_MACHINE, kUpdateKey, L"LastResult"),
            RegText(HKEY_LOCAL_MACHINE, kUpdateKey, L"LastTarget")};
}

void PrintTo(const Records& records, std::ostream* out) {
    *out << Utf8(records.result.value_or(L"(none)")) << " / " << Utf8(records.target.value_or(L"(none)"));
}

// One stored part of a zip file (the packer stores every part), found through the central
// directory; nullopt when it is not there or not stored.
std::optional<std::string> StoredZipPart(const std::string& zip, const std::string& wanted) {
    auto u16 = [&](size_t at) {
        return at + 2 <= zip.size() ? uint32_t(uint8_t(zip[at]) | uint8_t(zip[at + 1]) << 8) : 0u;
    };
    auto u32 = [&](size_t at) { return u16(at) | u16(at + 2) << 16; };
    const size_t end = zip.rfind(std::string("PK\x05\x06", 4));
    if (end == std::string::npos || end + 22 > zip.size())
        return std::nullopt;
    size_t entry = u32(end + 16);
    for (uint32_t i = 0, count = u16(end + 10); i < count && entry + 46 <= zip.size(); ++i) {
        const uint32_t nameLength = u16(entry + 28);
        const std::string name = zip.substr(entry + 46, nameLength);
        if (name == wanted) {
            const size_t local = u32(entry + 42);
            const size_t data = local + 30 + u16(local + 26) + u16(local + 28);
            if (u16(entry + 10) != 0 || data + u32(entry + 20) > zip.size())
                return std::nullopt;
            return zip.substr(data, u32(entry + 20));
        }
        entry += 46 + nameLength + u16(entry + 30) + u16(entry + 32);
    }
    return std::nullopt;
}

// (what, path) of every file a package manifest names: the application's executable, the logos
// and other images, the COM classes' libraries. Comments are left out.
std::vector<std::pair<std::string, std::string>> FilesNamedBy(const std::string& manifest) {
    static const std::regex comment(R"(<!--[\s\S]*?-->)");
    static const std::regex element(R"(<([A-Za-z0-9:]+)([^<>]*)>)");
    static const std::regex attribute(R"re(([A-Za-z0-9:]+)\s*=\s*"([^"]*)")re");
    static const std::regex logo(R"(<Logo>\s*([^<]*?)\s*</Logo>)");
    const std::string text = std::regex_replace(manifest, comment, "");
    std::vector<std::pair<std::string, std::string>> named;
    for (std::sregex_iterator e(text.begin(), text.end(), element), end; e != end; ++e) {
        const std::string tag = (*e)[1].str().substr((*e)[1].str().find(':') + 1);
        const std::string attributes = (*e)[2];
        for (std::sregex_iterator a(attributes.begin(), attributes.end(), attribute); a != end; ++a) {
            const std::string name = (*a)[1].str().substr((*a)[1].str().find(':') + 1);
            const bool isLogo = name.size() >= 4 && name.compare(name.size() - 4, 4, "Logo") == 0;
            if (name == "Executable" || name == "Image" || isLogo || (tag == "Class" && name == "Path"))
                named.emplace_back(name, (*a)[2]);
        }
    }
    for (std::sregex_iterator l(text.begin(), text.end(), logo), end; l != end; ++l)
        named.emplace_back("Logo", (*l)[1]);
    return named;
}

// ---- folder security -----------------------------------------------------------------------------

bool RunningUnderWine() {
    return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
}

// The owner and the access list as Windows reads them back, in SDDL ("O:...D:...").
std::wstring SecurityText(const std::wstring& path) {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT,
                              OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, nullptr, nullptr,
                              nullptr, nullptr, &descriptor) != ERROR_SUCCESS)
        return L"(unreadable)";
    LPWSTR text = nullptr;
    std::wstring out = L"(unconvertible)";
    if (ConvertSecurityDescriptorToStringSecurityDescriptorW(
            descriptor, SDDL_REVISION_1, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &text,
            nullptr))
        out = text;
    LocalFree(text);
    LocalFree(descriptor);
    return out;
}

// Wine keeps a file's security only as Unix permission bits: it reads back its user as the owner
// and a list made from the bits, and it sets a list given later merged with the parent folder's
// entries even when the list is protected from them. So the descriptor cannot be read back there.
const char kWineKeepsNoDescriptors[] =
    "Wine keeps no security descriptor of a file, only Unix permission bits: this is checked on Windows";

// The protection Program Files gives, as the installer gives it to a folder elsewhere: owned by
// Administrators, a list protected from the parent's entries with full access for the system and
// Administrators and read and run for Users, each inherited by what the folder holds.
void ExpectProgramFilesProtection(const std::wstring& folder) {
    if (RunningUnderWine()) {
        printf("[   NOTE   ] %s: %s\n", Utf8(folder).c_str(), kWineKeepsNoDescriptors);
        return;
    }
    const std::wstring text = SecurityText(folder);
    EXPECT_EQ(text.rfind(L"O:BAD:P", 0), 0u) << Utf8(text);
    const size_t entries = text.find(L'(');
    EXPECT_EQ(entries == std::wstring::npos ? text : text.substr(entries),
              L"(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;BU)");
}

// The same for a folder the installer made. What Wine does keep of a descriptor given when a
// folder is made is that the folder grants Everyone nothing, where one made by the usual rules
// (madeUsually) lets Everyone read.
void ExpectMadeWithProgramFilesProtection(const std::wstring& folder, const std::wstring& madeUsually) {
    if (!RunningUnderWine()) {
        ExpectProgramFilesProtection(folder);
        return;
    }
    const std::wstring usual = SecurityText(madeUsually);
    EXPECT_NE(usual.find(L";;;WD)"), std::wstring::npos) << "made by the usual rules: " << Utf8(usual);
    const std::wstring text = SecurityText(folder);
    EXPECT_EQ(text.find(L";;;WD)"), std::wstring::npos) << Utf8(text);
}

// ---- the machine before and after ----------------------------------------------------------

// Whatever an earlier, interrupted run left goes first, and at the end whatever this run left.
// A folder outside Program Files for the cases that install elsewhere; its parent is made by
// the installer.
std::wstring OtherParent() {
    wchar_t drive[MAX_PATH] = L"C:";
    GetEnvironmentVariableW(L"SystemDrive", drive, ARRAYSIZE(drive));
    return std::wstring(drive) + L"\\jk-installer-test";
}
std::wstring OtherFolder() {
    return OtherParent() + L"\\Player";
}

void RemoveInstallation(const std::wstring& folder = InstallFolder()) {
    CloseAllPlayers();
    const std::wstring uninstaller = folder + L"\\uninstall.exe";
    if (Exists(uninstaller) && RunInstaller(uninstaller, {L"/S"}))
        WaitUntil([&] { return !Exists(uninstaller); }, kInstallTimeoutMs);
    RemoveTree(folder);
    DeleteFileW(Shortcut().c_str());
    for (const wchar_t* key : {kUninstallKey, kProgIdKey, kApplicationKey})
        RegDeleteTreeW(HKEY_LOCAL_MACHINE, key);
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, kProductKey);
    RegDeleteTreeW(HKEY_CURRENT_USER, kMenuKey);
}

class Machine : public ::testing::Environment {
  public:
    void SetUp() override {
        // The registrar started elevated (always so under Wine) logs under ProgramData, else under
        // LOCALAPPDATA: both are emptied here.
        SetEnvironmentVariableW(L"LOCALAPPDATA", localAppData_.Path().c_str());
        RemoveRegistrarLogs(localAppData_.Path());
        SetEnvironmentVariableW(L"JK_NOUPDATE", L"1");
        SetEnvironmentVariableW(L"JK_LANG", L"en");
        RemoveInstallation(OtherFolder());
        RemoveTree(OtherParent());
        RemoveInstallation();
        // Another program already owns the default for one type; the installer must leave it so.
        mkvDefault_ = RegText(HKEY_LOCAL_MACHINE, L"Software\\Classes\\.mkv", L"");
        SetRegText(HKEY_LOCAL_MACHINE, L"Software\\Classes\\.mkv", L"", kOtherDefault);
    }
    void TearDown() override {
        RemoveInstallation(OtherFolder());
        RemoveTree(OtherParent());
        RemoveInstallation();
        if (mkvDefault_)
            SetRegText(HKEY_LOCAL_MACHINE, L"Software\\Classes\\.mkv", L"", *mkvDefault_);
        else
            RegDeleteKeyValueW(HKEY_LOCAL_MACHINE, L"Software\\Classes\\.mkv", nullptr);
        RemoveRegistrarLogs(localAppData_.Path());
        RemoveTree(localAppData_.Path());
    }
    static std::wstring LocalAppData() { return instance->localAppData_.Path(); }
    static Machine* instance;

  private:
    TempFolder localAppData_;
    std::optional<std::wstring> mkvDefault_;
};
Machine* Machine::instance = nullptr;

std::vector<std::string> RegistrarMessages() {
    const auto lines = LogLines(Machine::LocalAppData());
    EXPECT_TRUE(lines.empty() || AllStamped(lines));
    return Messages(lines);
}

// What one case learns for the next.
struct Shared {
    std::wstring installId;
};
Shared shared;

class InstallerTest : public ::testing::Test {
  protected:
    void SetUp() override { CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
    void TearDown() override {
        EXPECT_TRUE(CloseAllPlayers()) << "a player window did not close";
        CoUninitialize();
    }
};

// ---- 1. install ----------------------------------------------------------------------------

TEST_F(InstallerTest, BuiltInstallerCarriesThePinnedPublishersSignature) {
    for (const std::wstring& file :
         {Installer(), MislabelledInstaller(), OlderInstaller(), Staged(L"Jaskel Player.exe"),
          Staged(L"menu-registrar.exe"), Staged(L"jaskel-player-win11.dll")}) {
        HANDLE handle =
            CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(handle, INVALID_HANDLE_VALUE) << Utf8(file);
        EXPECT_EQ(VerifyInstallerSignature(U16(file.c_str()), handle), InstallerCheckResult::Accepted)
            << Utf8(file);
        CloseHandle(handle);
    }
}

TEST_F(InstallerTest, SilentInstallPutsFilesAndValuesInPlace) {
    ASSERT_FALSE(Exists(InstallFolder()));
    ASSERT_EQ(RunInstaller(Installer(), {L"/S"}), 0u);

    for (const wchar_t* name : {L"Jaskel Player.exe", L"menu-registrar.exe"})
        EXPECT_TRUE(SameFileBytes(InstallFolder() + L"\\" + name, Staged(name))) << Utf8(name);
    for (const wchar_t* name : {L"jaskel-player-win11.dll", L"jaskel-player-win11.msix"})
        EXPECT_TRUE(SameFileBytes(MenuFolder() + L"\\" + name, Staged(name))) << Utf8(name);
    EXPECT_TRUE(Exists(Shortcut()));
    {
        // The uninstaller is written by the installer, signed while the installer was built.
        const std::wstring uninstaller = InstallFolder() + L"\\uninstall.exe";
        HANDLE handle = CreateFileW(uninstaller.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(handle, INVALID_HANDLE_VALUE);
        EXPECT_EQ(VerifyInstallerSignature(U16(uninstaller.c_str()), handle), InstallerCheckResult::Accepted);
        CloseHandle(handle);
    }
    for (const wchar_t* leftover : {L".jk-installing", L".jk-probe", L".jk-new", L".jk-old", L".jk-devtree"})
        EXPECT_FALSE(Exists(InstallFolder() + L"\\" + leftover)) << Utf8(leftover);
    EXPECT_FALSE(Exists(MenuFolder() + L"\\.jk-devtree"));

    const std::wstring folder = InstallFolder();
    const std::map<std::wstring, std::wstring> uninstallValues = {
        {L"DisplayName", L"Jaskel Player"},
        {L"DisplayVersion", kVersion},
        {L"Publisher", L"Elmsworth Labs Inc."},
        {L"InstallLocation", folder},
        {L"DisplayIcon", folder + L"\\Jaskel Player.exe,0"},
        {L"UninstallString", L"\"" + folder + L"\\uninstall.exe\""},
        {L"QuietUninstallString", L"\"" + folder + L"\\uninstall.exe\" /S"},
    };
    for (const auto& [name, value] : uninstallValues)
        EXPECT_EQ(RegText(HKEY_LOCAL_MACHINE, kUninstallKey, name.c_str()), value) << Utf8(name);
    EXPECT_EQ(RegNumber(HKEY_LOCAL_MACHINE, kUninstallKey, L"NoModify"), 1u);
    EXPECT_GT(RegNumber(HKEY_LOCAL_MACHINE, kUninstallKey, L"EstimatedSize").value_or(0), 4000u) << "KiB";

    EXPECT_EQ(RegText(HKEY_LOCAL_MACHINE, kUpdateKey, L"LastResult"), L"ok");
    EXPECT_EQ(RegText(HKEY_LOCAL_MACHINE, kUpdateKey, L"LastTarget"), kVersion);

    EXPECT_EQ(RegText(HKEY_LOCAL_MACHINE, kMenuKey, L"Ctl"), folder + L"\\menu-registrar.exe");
    const std::vector<std::wstring> cfg =
        Split(RegText(HKEY_LOCAL_MACHINE, kMenuKey, L"Cfg").value_or(L""), L'|');
    ASSERT_EQ(cfg.size(), 7u);
    EXPECT_EQ(cfg[0], Narrow(kPackageName));
    EXPECT_EQ(cfg[1], L"SERIALNUMBER=000000-0000000, O=Elmsworth Labs Inc., CN=Elmsworth Labs Inc.");
    EXPECT_EQ(cfg[2], kPackageVersion);
    EXPECT_EQ(cfg[3], MenuFolder() + L"\\jaskel-player-win11.msix");
    EXPECT_EQ(cfg[4], MenuFolder());
    EXPECT_EQ(cfg[5], std::wstring(kMenuKey) + L"\\State");
    EXPECT_EQ(cfg[6].size(), 38u) << "a braced GUID: " << Utf8(cfg[6]);
    shared.installId = cfg[6];

    // The registrar locked the library's folder before the library went in, and registration was
    // asked for: Wine reports Windows 10, so the registrar skips it.
    const auto messages = RegistrarMessages();
    const std::vector<std::string> expected = {
        "stoplock terminated=0",
        "secure created " + Utf8(MenuFolder()),
        std::string("register skip ") + kPackageName + " (windows-10)",
        std::string("prune: cannot list packages ") + kPackageName,
    };
    EXPECT_EQ(messages, expected);
}

// Windows registers the package only when every file its manifest names is in its external
// location, the version folder; the manifest read is the one inside the installed package.
TEST_F(InstallerTest, EveryFileThePackageManifestNamesIsInThePackageFolder) {
    const auto package = ReadWholeFile(MenuFolder() + L"\\jaskel-player-win11.msix");
    ASSERT_TRUE(package);
    const auto manifest = StoredZipPart(*package, "AppxManifest.xml");
    ASSERT_TRUE(manifest) << "the installed package holds its manifest, stored";
    const auto named = FilesNamedBy(*manifest);
    std::set<std::string> kinds;
    for (const auto& [what, path] : named)
        kinds.insert(what);
    for (const char* kind : {"Executable", "Logo", "Square150x150Logo", "Square44x44Logo", "Path"})
        EXPECT_EQ(kinds.count(kind), 1u) << "the manifest names a file as " << kind;
    for (const auto& [what, path] : named) {
        EXPECT_EQ(path.find(".."), std::string::npos) << what << " " << path;
        const DWORD attributes = GetFileAttributesW((MenuFolder() + L"\\" + Narrow(path)).c_str());
        EXPECT_TRUE(attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY))
            << what << " names " << path << ", which is not in " << Utf8(MenuFolder());
    }
}

// NSIS's own start-up code restricts where the setup and its uninstaller load libraries from
// (SetDefaultDllDirectories with the system folder, before any other code runs); a setup built
// from a stub without it would load a library put beside it in a downloads folder.
TEST_F(InstallerTest, SetupAndUninstallerComeFromAStubThatLoadsLibrariesFromTheSystemFolderOnly) {
    for (const std::wstring& file : {Installer(), InstallFolder() + L"\\uninstall.exe"}) {
        const auto bytes = ReadWholeFile(file);
        ASSERT_TRUE(bytes) << Utf8(file);
        EXPECT_NE(bytes->find(std::string("SetDefaultDllDirectories\0", 25)), std::string::npos)
            << Utf8(file);
    }
}

TEST_F(InstallerTest, OpenWithOffersEveryTypeAndKeepsExistingDefaults) {
    const std::wstring command = L"\"" + InstalledPlayer() + L"\" \"%1\"";
    EXPECT_EQ(RegText(HKEY_LOCAL_MACHINE, std::wstring(kProgIdKey) + L"\\shell\\open\\command", L""),
              command);
    EXPECT_EQ(RegText(HKEY_LOCAL_MACHINE, std::wstring(kApplicationKey) + L"\\shell\\open\\command", L""),
              command);
    EXPECT_EQ(RegText(HKEY_LOCAL_MACHINE, L"Software\\RegisteredApplications", L"Jaskel Player"),
              L"Software\\Jaskel\\Player\\Capabilities");
    for (const wchar_t* type : {L".mp4", L".mkv", L".webm", L".m2ts", L".opus", L".wav", L".ts"}) {
        const std::wstring classes = std::wstring(L"Software\\Classes\\") + type;
        EXPECT_EQ(RegText(HKEY_LOCAL_MACHINE, classes + L"\\OpenWithProgids", L"JaskelPlayer.Media"), L"")
            << Utf8(type);
        EXPECT_EQ(RegText(HKEY_LOCAL_MACHINE, std::wstring(kApplicationKey) + L"\\SupportedTypes", type), L"")
            << Utf8(type);
        EXPECT_EQ(
            RegText(HKEY_LOCAL_MACHINE, L"Software\\Jaskel\\Player\\Capabilities\\FileAssociations", type),
            L"JaskelPlayer.Media")
            << Utf8(type);
    }
    for (const wchar_t* type : {L".m3u", L".m3u8"}) {
        const std::wstring classes = std::wstring(L"Software\\Classes\\") + type;
        EXPECT_EQ(RegText(HKEY_LOCAL_MACHINE, classes + L"\\OpenWithProgids", L"JaskelPlayer.Playlist"), L"")
            << Utf8(type);
        EXPECT_EQ(RegText(HKEY_LOCAL_MACHINE, classes + L"\\OpenWithProgids", L"JaskelPlayer.Media"), std::nullopt)
            << Utf8(type) << ": a playlist is offered as a playlist";
    }
    EXPECT_EQ(RegText(HKEY_LOCAL_MACHINE, L"Software\\Classes\\JaskelPlayer.Playlist\\shell\\open\\command", L""),
              command);
    EXPECT_EQ(RegText(HKEY_LOCAL_MACHINE, L"Software\\Classes\\.mkv", L""), kOtherDefault);
    EXPECT_EQ(RegText(HKEY_LOCAL_MACHINE, L"Software\\Classes\\.txt\\OpenWithProgids", L"JaskelPlayer.Media"),
              std::nullopt);
}

// ---- 2. the installed program ----------------------------------------------------------------

TEST_F(InstallerTest, InstalledPlayerStartsAndPlays) {
    TempFolder diag;
    ChildProcess player;
    ASSERT_TRUE(
        player.Start(InstalledPlayer(), {TestMedia(L"h264_aac.mp4")}, {{L"JK_DIAG_DIR", diag.Path()}}));
    std::optional<JsonValue> state;
    const bool playing = WaitUntil(
        [&] {
            state = ReadStateJson(diag);
            return state && state->Number("positionSec").value_or(0) > 0.5 && state->Bool("paused") == false;
        },
        kStartTimeoutMs);
    EXPECT_TRUE(playing) << "the installed player did not play its clip";
    ASSERT_TRUE(state);
    EXPECT_EQ(state->Bool("hasVideo"), true);
    EXPECT_EQ(state->Bool("probeMode"), false);
    const auto window = WaitForPlayerWindow(1000);
    ASSERT_TRUE(window);
    EXPECT_EQ(window->processId, player.Id());
    PostMessageW(window->window, WM_CLOSE, 0, 0);
    EXPECT_EQ(player.WaitForExit(kStartTimeoutMs), 0u);
}

// ---- 3. the context-menu library as Explorer loads it ----------------------------------------

ComPtr<IShellItemArray> ItemsOf(const std::wstring& path) {
    PIDLIST_ABSOLUTE id = ILCreateFromPathW(path.c_str());
    ComPtr<IShellItemArray> items;
    if (id) {
        SHCreateShellItemArrayFromIDLists(1, const_cast<PCIDLIST_ABSOLUTE_ARRAY>(&id), &items);
        ILFree(id);
    }
    return items;
}

TEST_F(InstallerTest, MenuLibraryInTheInstallFolderFindsThePlayerThroughTheUninstallEntry) {
    // A development override would point elsewhere; outside a development tree it has no effect.
    TempFolder elsewhere;
    SetEnvironmentVariableW(L"JK_W11_INSTALLDIR", elsewhere.Path().c_str());
    TempFolder files;
    const std::wstring video = files.File(L"clip.MKV");
    const std::wstring text = files.File(L"notes.txt");
    WriteTextFile(video);
    WriteTextFile(text);

    HMODULE library = LoadLibraryW((MenuFolder() + L"\\jaskel-player-win11.dll").c_str());
    ASSERT_NE(library, nullptr);
    using GetClassObjectFn = HRESULT(__stdcall*)(REFCLSID, REFIID, void**);
    const auto getClassObject = ProcAddress<GetClassObjectFn>(library, "DllGetClassObject");
    ASSERT_NE(getClassObject, nullptr);
    {
        ComPtr<IClassFactory> factory;
        ASSERT_EQ(getClassObject(kCommandClsid, IID_PPV_ARGS(&factory)), S_OK);
        ComPtr<IExplorerCommand> command;
        ASSERT_EQ(factory->CreateInstance(nullptr, IID_PPV_ARGS(&command)), S_OK);
        const struct {
            std::wstring path;
            EXPCMDSTATE state;
        } cases[] = {{video, ECS_ENABLED}, {text, ECS_HIDDEN}};
        for (const auto& c : cases) {
            EXPCMDSTATE state = ECS_DISABLED;
            EXPECT_EQ(command->GetState(ItemsOf(c.path).Get(), TRUE, &state), S_OK);
            EXPECT_EQ(state, c.state) << Utf8(c.path);
        }
        LPWSTR icon = nullptr;
        ASSERT_EQ(command->GetIcon(ItemsOf(video).Get(), &icon), S_OK);
        EXPECT_EQ(std::wstring(icon), InstalledPlayer() + L",0");
        CoTaskMemFree(icon);
    }
    SetEnvironmentVariableW(L"JK_W11_INSTALLDIR", nullptr);
    // Released, so that the next case's installer can replace the file.
    EXPECT_TRUE(FreeLibrary(library));
}

// ---- 4. the update hand-off ------------------------------------------------------------------

TEST_F(InstallerTest, AutoOverRunningPlayerClosesItUpdatesAndStartsTheNewProgram) {
    MarkAsEarlierBuild("earlier build");
    ChildProcess earlier;
    ASSERT_TRUE(earlier.Start(InstalledPlayer(), {}));
    ASSERT_TRUE(WaitForPlayerWindow(kStartTimeoutMs)) << "the earlier player did not show its window";

    const Observed run =
        RunAndWatch(Installer(), {L"/AUTO"}, FileSize(Staged(L"Jaskel Player.exe")).value_or(0));
    ASSERT_EQ(run.exitCode, 0u);
    // The player refuses to start while the marker is there: it stays from before the files
    // change until after the new program's probe.
    EXPECT_TRUE(run.markerSeen);
    EXPECT_TRUE(run.markerWithNewProgram);

    EXPECT_EQ(earlier.WaitForExit(1000), 0u) << "the running player was closed, not ended by force";
    EXPECT_TRUE(SameFileBytes(InstalledPlayer(), Staged(L"Jaskel Player.exe")))
        << "the new program is in place";
    EXPECT_EQ(RegText(HKEY_LOCAL_MACHINE, kUpdateKey, L"LastResult"), L"ok");
    EXPECT_EQ(RegText(HKEY_LOCAL_MACHINE, kUpdateKey, L"LastTarget"), kVersion);
    for (const wchar_t* leftover : {L".jk-installing", L".jk-probe", L".jk-new", L".jk-old"})
        EXPECT_FALSE(Exists(InstallFolder() + L"\\" + leftover)) << Utf8(leftover);
    const std::vector<std::wstring> cfg =
        Split(RegText(HKEY_LOCAL_MACHINE, kMenuKey, L"Cfg").value_or(L""), L'|');
    ASSERT_EQ(cfg.size(), 7u);
    EXPECT_NE(cfg[6], shared.installId)
        << "a new installation names itself anew, so that registration is retried";
    shared.installId = cfg[6];

    const auto restarted = WaitForPlayerWindow(kStartTimeoutMs);
    ASSERT_TRUE(restarted) << "the new program was not started again";
    EXPECT_NE(restarted->processId, earlier.Id());
    EXPECT_EQ(CompareStringOrdinal(restarted->image.c_str(), -1, InstalledPlayer().c_str(), -1, TRUE),
              CSTR_EQUAL)
        << Utf8(restarted->image);
}

TEST_F(InstallerTest, FailedProbeRestoresThePreviousProgramAndRecordsIt) {
    const std::string previous = MarkAsEarlierBuild("previous build");
    const auto cfgBefore = RegText(HKEY_LOCAL_MACHINE, kMenuKey, L"Cfg");
    ChildProcess earlier;
    ASSERT_TRUE(earlier.Start(InstalledPlayer(), {}));
    ASSERT_TRUE(WaitForPlayerWindow(kStartTimeoutMs));

    // Labelled 9.9.9, it carries the 0.6.8 program, which does not answer a probe for 9.9.9.
    const Observed run =
        RunAndWatch(MislabelledInstaller(), {L"/AUTO"}, FileSize(Staged(L"Jaskel Player.exe")).value_or(0));
    EXPECT_EQ(run.exitCode, 3u);
    EXPECT_TRUE(run.markerWithNewProgram) << "the new program was put in place and probed";

    EXPECT_EQ(earlier.WaitForExit(1000), 0u);
    EXPECT_EQ(ReadWholeFile(InstalledPlayer()), previous) << "the previous program is back";
    EXPECT_EQ(RegText(HKEY_LOCAL_MACHINE, kUpdateKey, L"LastResult"), L"reverted");
    EXPECT_EQ(RegText(HKEY_LOCAL_MACHINE, kUpdateKey, L"LastTarget"), L"9.9.9");
    EXPECT_EQ(RegText(HKEY_LOCAL_MACHINE, kUninstallKey, L"DisplayVersion"), kVersion);
    EXPECT_EQ(RegText(HKEY_LOCAL_MACHINE, kMenuKey, L"Cfg"), cfgBefore);
    for (const wchar_t* leftover : {L".jk-installing", L".jk-probe", L".jk-new", L".jk-old"})
        EXPECT_FALSE(Exists(InstallFolder() + L"\\" + leftover)) << Utf8(leftover);
    const auto restarted = WaitForPlayerWindow(kStartTimeoutMs);
    ASSERT_TRUE(restarted) << "the previous program was not started again";
    EXPECT_EQ(CompareStringOrdinal(restarted->image.c_str(), -1, InstalledPlayer().c_str(), -1, TRUE),
              CSTR_EQUAL);
}

TEST_F(InstallerTest, FolderThatCannotTakeTheNewFilesKeepsTheOldOnesAndRecordsIt) {
    const std::string previous = MarkAsEarlierBuild("kept build");
    // A read-only file where the installer moves the old files aside.
    const std::wstring blocker = InstallFolder() + L"\\.jk-old";
    WriteTextFile(blocker);
    SetFileAttributesW(blocker.c_str(), FILE_ATTRIBUTE_READONLY);

    EXPECT_EQ(RunInstaller(Installer(), {L"/S"}), 3u);

    EXPECT_EQ(ReadWholeFile(InstalledPlayer()), previous);
    EXPECT_EQ(RegText(HKEY_LOCAL_MACHINE, kUpdateKey, L"LastResult"), L"stage-failed");
    EXPECT_EQ(RegText(HKEY_LOCAL_MACHINE, kUpdateKey, L"LastTarget"), kVersion);
    for (const wchar_t* leftover : {L".jk-installing", L".jk-probe", L".jk-new"})
        EXPECT_FALSE(Exists(InstallFolder() + L"\\" + leftover)) << Utf8(leftover);
    EXPECT_EQ(FindWindowW(kPlayerClass, nullptr), nullptr) << "a silent install started nothing";
    SetFileAttributesW(blocker.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileW(blocker.c_str());
}

// A ".jk-new" that this run cannot clear was not made by it, and what it holds could be changed
// before the probe starts the new program: the run stops before anything changes.
TEST_F(InstallerTest, NewFilesFolderThatCannotBeClearedStopsTheRunBeforeAnythingChanges) {
    const std::string previous = ReadWholeFile(InstalledPlayer()).value_or(std::string());
    const std::wstring staging = InstallFolder() + L"\\.jk-new";
    ASSERT_TRUE(CreateDirectoryW(staging.c_str(), nullptr));
    // Held open without sharing deletion, so that the folder cannot be removed.
    HANDLE held = CreateFileW((staging + L"\\planted.dll").c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                              CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);

    EXPECT_EQ(RunInstaller(Installer(), {L"/S"}), 3u);

    EXPECT_EQ(ReadWholeFile(InstalledPlayer()), previous);
    EXPECT_EQ(CurrentRecords(), (Records{L"stage-failed", kVersion}));
    EXPECT_FALSE(Exists(InstallFolder() + L"\\.jk-installing"));
    CloseHandle(held);
    RemoveTree(staging);
}

int PlayerWindowsOfOtherProcesses() {
    int count = 0;
    EnumWindows(
        [](HWND window, LPARAM counter) -> BOOL {
            wchar_t name[64] = {};
            DWORD id = 0;
            GetClassNameW(window, name, ARRAYSIZE(name));
            GetWindowThreadProcessId(window, &id);
            if (wcscmp(name, kPlayerClass) == 0 && id != GetCurrentProcessId())
                ++*reinterpret_cast<int*>(counter);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&count));
    return count;
}

// A player window that does not close when asked, as a hung or busy player would.
LRESULT CALLBACK StubbornWindow(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return message == WM_CLOSE ? 0 : DefWindowProcW(window, message, wParam, lParam);
}

TEST_F(InstallerTest, AutoGivesUpOnAPlayerThatDoesNotCloseAndChangesNothing) {
    const std::string previous = ReadWholeFile(InstalledPlayer()).value_or(std::string());
    WNDCLASSEXW wc{sizeof wc};
    wc.lpfnWndProc = StubbornWindow;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = kPlayerClass;
    RegisterClassExW(&wc);
    HWND stubborn = CreateWindowExW(0, kPlayerClass, L"Jaskel Player", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100,
                                    nullptr, nullptr, wc.hInstance, nullptr);
    ASSERT_NE(stubborn, nullptr);

    EXPECT_EQ(RunInstaller(Installer(), {L"/AUTO"}), 3u); // this thread answers while it waits

    EXPECT_TRUE(IsWindow(stubborn)) << "asked, never forced";
    EXPECT_EQ(ReadWholeFile(InstalledPlayer()), previous);
    EXPECT_EQ(RegText(HKEY_LOCAL_MACHINE, kUpdateKey, L"LastResult"), L"not-closed");
    EXPECT_FALSE(Exists(InstallFolder() + L"\\.jk-installing"));
    PumpMessagesFor(500);
    EXPECT_EQ(PlayerWindowsOfOtherProcesses(), 0) << "no second player was started beside the one still open";
    DestroyWindow(stubborn);
    UnregisterClassW(kPlayerClass, wc.hInstance);
}

// ---- 5. versions ------------------------------------------------------------------------------

// The installed version is the uninstall entry's "DisplayVersion"; the rows that need a newer
// installation than this tree can build write a newer number there, as a newer installer would.
TEST_F(InstallerTest, OlderVersionIsRefusedUnlessAskedForAndThenChangesNothing) {
    const struct {
        const wchar_t* installed;
        bool olderInstaller; // the 0.6.7 installer rather than this tree's 0.6.8
        bool downgrade;      // with /DOWNGRADE
        DWORD exitCode;
        const wchar_t* result;
    } cases[] = {
        {L"0.6.8", true, false, 3, L"downgrade-refused"},
        {L"0.6.10", false, false, 3, L"downgrade-refused"}, // numbers compare as numbers, not text
        {L"1.0", false, false, 3, L"downgrade-refused"},
        {L"0.6.8", false, false, 0, L"ok"}, // the same version again: a reinstall
        {L"0.6.7", false, false, 0, L"ok"}, // an update
        {L"0.6.10", false, true, 0, L"ok"},
        // Let through, the older label's probe fails (the program answers 0.6.8): the previous
        // files come back.
        {L"0.6.8", true, true, 3, L"reverted"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Utf8(std::wstring(L"installed ") + c.installed +
                          (c.olderInstaller ? L", 0.6.7" : L", 0.6.8") +
                          (c.downgrade ? L" /DOWNGRADE" : L"")));
        SetRegText(HKEY_LOCAL_MACHINE, kUninstallKey, L"DisplayVersion", c.installed);
        const Installation before = CurrentInstallation(InstallFolder());
        std::vector<std::wstring> args = {L"/S"};
        if (c.downgrade)
            args.push_back(L"/DOWNGRADE");
        EXPECT_EQ(RunInstaller(c.olderInstaller ? OlderInstaller() : Installer(), args), c.exitCode);
        EXPECT_EQ(CurrentRecords(), (Records{c.result, c.olderInstaller ? kOlderVersion : kVersion}));
        const Installation after = CurrentInstallation(InstallFolder());
        if (std::wstring(c.result) == L"ok") {
            EXPECT_EQ(RegText(HKEY_LOCAL_MACHINE, kUninstallKey, L"DisplayVersion"), kVersion);
            EXPECT_TRUE(SameFileBytes(InstalledPlayer(), Staged(L"Jaskel Player.exe")));
        } else if (std::wstring(c.result) == L"reverted") {
            EXPECT_EQ(after.files, before.files) << "the previous files are back";
            EXPECT_EQ(after.entry, before.entry);
        } else {
            ExpectSameInstallation(after, before);
        }
    }
    SetRegText(HKEY_LOCAL_MACHINE, kUninstallKey, L"DisplayVersion", kVersion);
}

TEST_F(InstallerTest, RefusedDowngradeFromTheUpdaterLeavesTheRunningPlayerAlone) {
    ChildProcess running;
    ASSERT_TRUE(running.Start(InstalledPlayer(), {}));
    ASSERT_TRUE(WaitForPlayerWindow(kStartTimeoutMs));
    const Installation before = CurrentInstallation(InstallFolder());

    EXPECT_EQ(RunInstaller(OlderInstaller(), {L"/AUTO"}), 3u);

    EXPECT_TRUE(running.Running()) << "the player was not asked to close";
    EXPECT_EQ(CurrentRecords(), (Records{L"downgrade-refused", kOlderVersion}));
    ExpectSameInstallation(CurrentInstallation(InstallFolder()), before);
    PumpMessagesFor(500);
    EXPECT_EQ(PlayerWindowsOfOtherProcesses(), 1) << "no second player was started";
}

// ---- 6. one setup at a time ----------------------------------------------------------------------

// The lock is machine-wide: held in the Global namespace ("Global\Jaskel.Player.Setup"), as a
// setup in another session holds it, it stops every setup and the uninstaller before they change
// anything, records included.
TEST_F(InstallerTest, WhileAnotherSetupHoldsTheLockNoSetupOrUninstallerChangesAnything) {
    struct HeldLock {
        HANDLE handle = CreateMutexW(nullptr, TRUE, kSetupLock);
        const DWORD error = GetLastError();
        ~HeldLock() {
            ReleaseMutex(handle);
            CloseHandle(handle);
        }
    } lock;
    ASSERT_NE(lock.handle, nullptr);
    ASSERT_NE(lock.error, static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    const Installation before = CurrentInstallation(InstallFolder());
    const Records records = CurrentRecords();
    const std::pair<std::wstring, std::wstring> runs[] = {
        {OlderInstaller(), L"/S /DOWNGRADE"}, // would replace the files and record 0.6.7
        {Installer(), L"/AUTO"},
        {Installer(), L"/S /D=" + OtherFolder()},
        // In place ("_?="), so that the exit code is the uninstaller's own.
        {InstallFolder() + L"\\uninstall.exe", L"/S _?=" + InstallFolder()},
    };
    for (const auto& [exe, switches] : runs) {
        SCOPED_TRACE(Utf8(exe + L" " + switches));
        EXPECT_EQ(RunWithCommandLine(exe, switches), 3u);
        ExpectSameInstallation(CurrentInstallation(InstallFolder()), before);
        EXPECT_EQ(CurrentRecords(), records);
        EXPECT_FALSE(Exists(OtherFolder()));
    }
    PumpMessagesFor(500);
    EXPECT_EQ(PlayerWindowsOfOtherProcesses(), 0) << "the refused update started no player";
}

TEST_F(InstallerTest, TwoSetupsStartedAtOnceLeaveOneIntactInstallation) {
    ChildProcess first, second;
    ASSERT_TRUE(first.Start(Installer(), {L"/S"}));
    ASSERT_TRUE(second.Start(Installer(), {L"/S"}));
    const auto a = first.WaitForExit(kInstallTimeoutMs);
    const auto b = second.WaitForExit(kInstallTimeoutMs);
    ASSERT_TRUE(a && b);
    EXPECT_EQ((std::pair<DWORD, DWORD>(std::minmax(*a, *b))), (std::pair<DWORD, DWORD>(0, 3)))
        << "one installs, the other refuses";

    for (const wchar_t* name : {L"Jaskel Player.exe", L"menu-registrar.exe"})
        EXPECT_TRUE(SameFileBytes(InstallFolder() + L"\\" + name, Staged(name))) << Utf8(name);
    for (const wchar_t* name :
         {L"jaskel-player-win11.dll", L"jaskel-player-win11.msix", L"menu-registrar.exe"})
        EXPECT_TRUE(SameFileBytes(MenuFolder() + L"\\" + name, Staged(name))) << Utf8(name);
    EXPECT_TRUE(Exists(InstallFolder() + L"\\uninstall.exe"));
    for (const wchar_t* leftover : kLeftovers)
        EXPECT_FALSE(Exists(InstallFolder() + L"\\" + leftover)) << Utf8(leftover);
    EXPECT_EQ(RegText(HKEY_LOCAL_MACHINE, kUninstallKey, L"DisplayVersion"), kVersion);
    EXPECT_EQ(RegText(HKEY_LOCAL_MACHINE, kUninstallKey, L"InstallLocation"), InstallFolder());
    const std::vector<std::wstring> cfg =
        Split(RegText(HKEY_LOCAL_MACHINE, kMenuKey, L"Cfg").value_or(L""), L'|');
    ASSERT_EQ(cfg.size(), 7u);
    EXPECT_EQ(cfg[4], MenuFolder());
    EXPECT_EQ(CurrentRecords(), (Records{L"ok", kVersion})) << "the refused one recorded nothing";
}

// ---- 7. uninstall ----------------------------------------------------------------------------

TEST_F(InstallerTest, UninstallRemovesFilesKeysAndThePackage) {
    const size_t logBefore = RegistrarMessages().size();
    // The uninstaller copies itself away and runs from there, as it does for a person.
    ASSERT_EQ(RunInstaller(InstallFolder() + L"\\uninstall.exe", {L"/S"}), 0u);
    EXPECT_TRUE(
        WaitUntil([] { return !Exists(InstallFolder()) && !KeyExists(HKEY_LOCAL_MACHINE, kUninstallKey); },
                  kInstallTimeoutMs))
        << "the uninstaller did not finish";

    EXPECT_FALSE(Exists(InstallFolder()));
    EXPECT_FALSE(Exists(Shortcut()));
    for (const wchar_t* key : {kUninstallKey, kProductKey, kProgIdKey, kApplicationKey})
        EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, key)) << Utf8(key);
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, kMenuKey));
    EXPECT_EQ(RegText(HKEY_LOCAL_MACHINE, L"Software\\RegisteredApplications", L"Jaskel Player"),
              std::nullopt);
    for (const wchar_t* type : {L".mp4", L".mkv", L".opus"})
        EXPECT_EQ(RegText(HKEY_LOCAL_MACHINE,
                          std::wstring(L"Software\\Classes\\") + type + L"\\OpenWithProgids",
                          L"JaskelPlayer.Media"),
                  std::nullopt)
            << Utf8(type);
    EXPECT_EQ(RegText(HKEY_LOCAL_MACHINE, L"Software\\Classes\\.m3u\\OpenWithProgids", L"JaskelPlayer.Playlist"),
              std::nullopt);
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, L"Software\\Classes\\JaskelPlayer.Playlist"));
    EXPECT_EQ(RegText(HKEY_LOCAL_MACHINE, L"Software\\Classes\\.mkv", L""), kOtherDefault);

    // Removal is asked for every person; Wine has no package manager, so the registrar says so,
    // and the folders it could not account for are removed by the uninstaller itself.
    const auto messages = RegistrarMessages();
    ASSERT_EQ(messages.size(), logBefore + 3);
    EXPECT_EQ(messages[logBefore].rfind(std::string("unregister exception ") + kPackageName + " ", 0), 0u)
        << messages[logBefore];
    EXPECT_EQ(messages[logBefore + 1], "stoplock terminated=0");
    EXPECT_EQ(messages[logBefore + 2], std::string("prune: cannot list packages ") + kPackageName);
}

// ---- 8. a folder outside Program Files --------------------------------------------------------

TEST_F(InstallerTest, FolderOutsideProgramFilesIsProtectedAsProgramFilesAndKeptForUpdates) {
    ASSERT_FALSE(Exists(OtherParent()));
    ASSERT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kUninstallKey));
    EXPECT_EQ(RunWithCommandLine(Installer(), L"/S /D=" + OtherFolder()), 0u);
    // The installer made the parent by the usual rules and the folder itself with the protection.
    ExpectMadeWithProgramFilesProtection(OtherFolder(), OtherParent());
    EXPECT_TRUE(SameFileBytes(OtherFolder() + L"\\Jaskel Player.exe", Staged(L"Jaskel Player.exe")));
    EXPECT_EQ(RegText(HKEY_LOCAL_MACHINE, kUninstallKey, L"InstallLocation"), OtherFolder());
    EXPECT_EQ(CurrentRecords(), (Records{L"ok", kVersion}));
    EXPECT_FALSE(Exists(InstallFolder()));

    // An update goes to the last installation's folder, which holds only what that one left.
    EXPECT_EQ(RunInstaller(Installer(), {L"/S"}), 0u);
    EXPECT_EQ(CurrentRecords(), (Records{L"ok", kVersion}));
    EXPECT_EQ(RegText(HKEY_LOCAL_MACHINE, kUninstallKey, L"InstallLocation"), OtherFolder());
    EXPECT_TRUE(Exists(OtherFolder() + L"\\win11menu\\0.6.8.0\\jaskel-player-win11.dll"));
    ExpectProgramFilesProtection(OtherFolder());
    EXPECT_FALSE(Exists(InstallFolder()));

    ASSERT_EQ(RunInstaller(OtherFolder() + L"\\uninstall.exe", {L"/S"}), 0u);
    EXPECT_TRUE(
        WaitUntil([] { return !Exists(OtherFolder()) && !KeyExists(HKEY_LOCAL_MACHINE, kUninstallKey); },
                  kInstallTimeoutMs))
        << "the uninstaller did not finish";
    RemoveTree(OtherParent());
}

void FolderWith(std::initializer_list<const wchar_t*> names) {
    CreateDirectoryW(OtherParent().c_str(), nullptr);
    CreateDirectoryW(OtherFolder().c_str(), nullptr);
    for (const wchar_t* name : names)
        WriteTextFile(OtherFolder() + L"\\" + name, "not this program's");
}

// A folder that holds anything else than this program, or that is not a plain folder, is never
// made the program folder: the setup records why and writes nothing, in it or anywhere else, and
// leaves a running player alone.
TEST_F(InstallerTest, FolderThatIsNotThisProgramsIsRefusedAndLeftAsItWas) {
    const struct {
        const char* what;
        void (*make)();
        const wchar_t* switches;
    } cases[] = {
        {"a library put there by someone", [] { FolderWith({L"version.dll"}); }, L"/S"},
        {"this program's name beside another file",
         [] {
             FolderWith({L"Jaskel Player.exe", L"notes.txt"});
         },
         L"/AUTO"},
        {"another program's folder",
         [] {
             FolderWith({});
             CreateDirectoryW((OtherFolder() + L"\\data").c_str(), nullptr);
             WriteTextFile(OtherFolder() + L"\\data\\settings.ini", "x");
         },
         L"/S"},
        {"a link to another folder",
         [] {
             CreateDirectoryW(OtherParent().c_str(), nullptr);
             CreateDirectoryW((OtherParent() + L"\\elsewhere").c_str(), nullptr);
             EXPECT_TRUE(MakeFolderLink(OtherFolder(), OtherParent() + L"\\elsewhere"));
         },
         L"/S"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.make();
        const auto before = TreeContents(OtherParent());
        ASSERT_FALSE(before.empty());
        ChildProcess running;
        const bool updating = std::wstring(c.switches) == L"/AUTO";
        if (updating) {
            ASSERT_TRUE(running.Start(TreePlayer(), {}));
            ASSERT_TRUE(WaitForPlayerWindow(kStartTimeoutMs));
        }

        EXPECT_EQ(RunWithCommandLine(Installer(), std::wstring(c.switches) + L" /D=" + OtherFolder()), 3u);

        if (updating) {
            EXPECT_TRUE(running.Running()) << "the player was not asked to close";
            PumpMessagesFor(500);
            EXPECT_EQ(PlayerWindowsOfOtherProcesses(), 1) << "no other player was started";
            EXPECT_TRUE(CloseAllPlayers());
        }
        EXPECT_EQ(CurrentRecords(), (Records{L"folder-unsafe", kVersion}));
        EXPECT_EQ(TreeContents(OtherParent()), before) << "nothing written or removed";
        EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kUninstallKey));
        EXPECT_FALSE(Exists(Shortcut()));
        EXPECT_FALSE(Exists(InstallFolder()));
        RemoveTree(OtherParent());
    }
}

} // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    Machine::instance = new Machine;
    ::testing::AddGlobalTestEnvironment(Machine::instance);
    return RUN_ALL_TESTS();
}
