#include "update/elevated_step_win.h"

#include <aclapi.h>
#include <bcrypt.h>
#include <knownfolders.h>
#include <sddl.h>
#include <shlobj.h>

#include <vector>

#include "base/wide_win.h"
#include "update/file_handle_win.h"
#include "update/installer_check_win.h"
#include "update/installer_rules.h"
#include "update/scratch_win.h"
#include "update/sha256_win.h"
#include "update/upd_log_win.h"
#include "update/upd_system_win.h"

namespace {

constexpr DWORD kCopyBlockBytes = 1 << 16;
constexpr std::int64_t kStaleSeconds = 86400;

class SecurityDescriptor {
  public:
    SecurityDescriptor() {
        ConvertStringSecurityDescriptorToSecurityDescriptorW(kUpdProtectedFolderSddl, SDDL_REVISION_1, &descriptor_,
                                                             nullptr);
    }
    ~SecurityDescriptor() { LocalFree(descriptor_); }
    SecurityDescriptor(const SecurityDescriptor&) = delete;
    SecurityDescriptor& operator=(const SecurityDescriptor&) = delete;
    PSECURITY_DESCRIPTOR Get() const { return descriptor_; }

  private:
    PSECURITY_DESCRIPTOR descriptor_ = nullptr;
};

std::u16string ProgramDataFolder() {
    PWSTR path = nullptr;
    if (FAILED(SHGetKnownFolderPath(FOLDERID_ProgramData, 0, nullptr, &path)))
        return {};
    std::u16string folder = U16(path);
    CoTaskMemFree(path);
    return folder;
}

// Opens the folder itself (never what a link points to); an empty handle for a link or a file.
UpdHandle OpenFolderNoLink(const std::u16string& folder, DWORD access) {
    UpdHandle handle(CreateFileW(Wide(folder), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                 FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    BY_HANDLE_FILE_INFORMATION info;
    if (!handle || !GetFileInformationByHandle(handle.Get(), &info) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
        return {};
    return handle;
}

// A folder someone else may have made first (ProgramData lets users create folders) is taken over:
// owner and access are set anew, so that its maker loses every right over it.
bool MakeSafeFolder(const std::u16string& folder, const SecurityDescriptor& descriptor) {
    SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor.Get(), FALSE};
    if (!CreateDirectoryW(Wide(folder), &attributes) && GetLastError() != ERROR_ALREADY_EXISTS)
        return false;
    UpdHandle handle = OpenFolderNoLink(folder, READ_CONTROL | WRITE_DAC | WRITE_OWNER | FILE_READ_ATTRIBUTES);
    if (!handle)
        return false;
    PSID owner = nullptr;
    PACL dacl = nullptr;
    BOOL present = FALSE, defaulted = FALSE;
    if (!GetSecurityDescriptorOwner(descriptor.Get(), &owner, &defaulted) ||
        !GetSecurityDescriptorDacl(descriptor.Get(), &present, &dacl, &defaulted))
        return false;
    return SetSecurityInfo(handle.Get(), SE_FILE_OBJECT,
                           OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION |
                               PROTECTED_DACL_SECURITY_INFORMATION,
                           owner, nullptr, dacl, nullptr) == ERROR_SUCCESS;
}

std::u16string RandomName() {
    std::uint8_t random[8];
    if (!BCRYPT_SUCCESS(BCryptGenRandom(nullptr, random, sizeof random, BCRYPT_USE_SYSTEM_PREFERRED_RNG)))
        return {};
    std::u16string name;
    for (const std::uint8_t b : random) {
        name.push_back(u"0123456789abcdef"[b >> 4]);
        name.push_back(u"0123456789abcdef"[b & 15]);
    }
    return name;
}

std::u16string FileNameOf(const std::u16string& path) {
    const std::size_t slash = path.find_last_of(u'\\');
    return slash == std::u16string::npos ? path : path.substr(slash + 1);
}

// Copies source to a new file, hashing what it writes; false on any failure (the copy is removed).
bool CopyAndHash(const std::u16string& source, const std::u16string& target, std::string& hex,
                 std::int64_t& length) {
    UpdHandle in(CreateFileW(Wide(source), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr));
    UpdHandle out(in ? CreateFileW(Wide(target), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                                   nullptr)
                     : INVALID_HANDLE_VALUE);
    if (!in || !out)
        return false;
    Sha256Hasher hasher;
    std::vector<char> block(kCopyBlockBytes);
    length = 0;
    for (;;) {
        DWORD got = 0, written = 0;
        if (!ReadFile(in.Get(), block.data(), kCopyBlockBytes, &got, nullptr))
            return false;
        if (got == 0)
            break;
        if (!WriteFile(out.Get(), block.data(), got, &written, nullptr) || written != got)
            return false;
        hasher.Update(block.data(), got);
        length += got;
        if (length > kUpdMaxInstallerSize)
            return false;
    }
    hex = hasher.FinishHex();
    return FlushFileBuffers(out.Get()) != FALSE;
}

std::u16string SystemFolder() {
    wchar_t path[MAX_PATH];
    const UINT n = GetSystemDirectoryW(path, MAX_PATH);
    return n > 0 && n < MAX_PATH ? U16(path, n) : std::u16string();
}

// The copy, locked against writers, checked again where only administrators can reach it.
std::uint32_t CheckCopy(const std::u16string& copy, const UpdInstallRequest& request, UpdHandle& lock) {
    lock = UpdHandle(CreateFileW(Wide(copy), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!lock)
        return static_cast<std::uint32_t>(UpdStepResult::CopyFailed);
    const InstallerCheckResult signature = VerifyInstallerSignature(copy, lock.Get());
    if (signature != InstallerCheckResult::Accepted)
        return static_cast<std::uint32_t>(signature);
    std::string found;
    if (!InstallerVersionMatches(copy, request.version, found))
        return static_cast<std::uint32_t>(UpdStepResult::VersionMismatch);
    return 0;
}

// Starts the checked copy and gives its process to the player, which waits for it.
std::uint32_t StartInstaller(const std::u16string& copy, std::uint32_t playerId) {
    std::wstring commandLine = L"\"" + std::wstring(Wide(copy)) + L"\" /AUTO";
    const std::u16string system = SystemFolder();
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (system.empty() || !UpdSystem().createProcess(Wide(copy), commandLine.data(), nullptr, nullptr, FALSE, 0,
                                                     nullptr, Wide(system), &startup, &process))
        return static_cast<std::uint32_t>(UpdStepResult::StartFailed);
    UpdHandle installer(process.hProcess);
    UpdHandle thread(process.hThread);
    UpdHandle player(OpenProcess(PROCESS_DUP_HANDLE, FALSE, playerId));
    HANDLE handed = nullptr;
    if (!player || !DuplicateHandle(GetCurrentProcess(), installer.Get(), player.Get(), &handed,
                                    SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, 0))
        return static_cast<std::uint32_t>(UpdStepResult::StartedUnwatched);
    const auto value = reinterpret_cast<std::uintptr_t>(handed);
    if (value % 4 != 0 || value / 4 >= kUpdStepStartedFlag)
        return static_cast<std::uint32_t>(UpdStepResult::StartedUnwatched);
    return kUpdStepStartedFlag | static_cast<std::uint32_t>(value / 4);
}

// Earlier runs' copies (an installer cannot delete itself); never following a link.
void RemoveOldCopies(const std::u16string& root) {
    WIN32_FIND_DATAW data;
    const HANDLE find = FindFirstFileW(Wide(root + u"\\*"), &data);
    if (find == INVALID_HANDLE_VALUE)
        return;
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    const auto seconds = [](const FILETIME& t) {
        return static_cast<std::int64_t>((static_cast<std::uint64_t>(t.dwHighDateTime) << 32 | t.dwLowDateTime) /
                                         10000000);
    };
    do {
        const std::u16string name = U16(data.cFileName);
        if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 ||
            (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 || name.size() != 16 ||
            name.find_first_not_of(u"0123456789abcdef") != std::u16string::npos ||
            seconds(now) - seconds(data.ftLastWriteTime) < kStaleSeconds)
            continue;
        EmptyAndRemoveFolder(root + u"\\" + name);
    } while (FindNextFileW(find, &data));
    FindClose(find);
}

} // namespace

std::u16string PrepareProtectedUpdateFolder() {
    const SecurityDescriptor descriptor;
    const std::u16string programData = ProgramDataFolder();
    if (descriptor.Get() == nullptr || programData.empty())
        return {};
    const std::u16string jaskel = programData + u"\\Jaskel";
    const std::u16string root = jaskel + u"\\Update";
    if (!MakeSafeFolder(jaskel, descriptor) || !MakeSafeFolder(root, descriptor))
        return {};
    return root;
}

std::uint32_t RunUpdInstallStep(const UpdInstallRequest& request) {
    const std::u16string root = PrepareProtectedUpdateFolder();
    if (root.empty())
        return static_cast<std::uint32_t>(UpdStepResult::NoProtectedFolder);
    RemoveOldCopies(root);
    const SecurityDescriptor descriptor;
    const std::u16string name = RandomName();
    const std::u16string folder = root + u"\\" + name;
    SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor.Get(), FALSE};
    if (name.empty() || descriptor.Get() == nullptr || !CreateDirectoryW(Wide(folder), &attributes))
        return static_cast<std::uint32_t>(UpdStepResult::NoProtectedFolder);
    const std::u16string copy = folder + u"\\" + FileNameOf(request.source);
    std::string hex;
    std::int64_t length = 0;
    if (!CopyAndHash(request.source, copy, hex, length)) {
        EmptyAndRemoveFolder(folder);
        return static_cast<std::uint32_t>(UpdStepResult::CopyFailed);
    }
    if (length != request.size || hex != request.sha256) {
        EmptyAndRemoveFolder(folder);
        return static_cast<std::uint32_t>(UpdStepResult::HashMismatch);
    }
    UpdHandle lock;
    if (const std::uint32_t refused = CheckCopy(copy, request, lock); refused != 0) {
        lock.Close();
        EmptyAndRemoveFolder(folder);
        return refused;
    }
    return StartInstaller(copy, request.playerId); // the lock is held until the process has started
}
