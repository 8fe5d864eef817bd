/*
 * Support for the shell-menu tests: paths of the built shell library, registrar and helper
 * relative to the test program, reading the registrar's log and checking its stamps, and making
 * and removing folder links. The log is under ProgramData when this process is elevated and under
 * the given local app data otherwise, and LogLines and RemoveRegistrarLogs follow that same
 * choice. A folder link is first tried as a mount-point junction and, if that fails, made as a
 * Unix symlink through Wine. RemoveTree removes either kind of link without descending into it.
 */
#include "tests/wine/menu/menu_test_support_win.h"

#include <shlobj.h>
#include <winioctl.h>

#include <functional>
#include <optional>
#include <regex>

#include "base/wide_win.h"

std::wstring BuiltShellLibrary() {
    return TestProgramFolder() + L"\\..\\..\\..\\shellext\\jaskel-player-win11.dll";
}
std::wstring BuiltRegistrar() {
    return TestProgramFolder() + L"\\..\\..\\..\\registrar\\menu-registrar.exe";
}
std::wstring BuiltMenuTestHelper() {
    return TestProgramFolder() + L"\\menu_test_helper.exe";
}

void WriteTextFile(const std::wstring& path, const char* text) {
    // CREATE_ALWAYS replaces any existing file. A failure to open or write returns quietly, and
    // the text is written without its terminating NUL.
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    DWORD written = 0;
    WriteFile(file, text, static_cast<DWORD>(strlen(text)), &written, nullptr);
    CloseHandle(file);
}

bool ProcessRunsElevated() {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        return false;
    TOKEN_ELEVATION elevation{};
    DWORD bytes = 0;
    const BOOL read = GetTokenInformation(token, TokenElevation, &elevation, sizeof elevation, &bytes);
    CloseHandle(token);
    // Any failure to open or read the token counts as not elevated.
    return read && elevation.TokenIsElevated;
}

std::wstring ProgramDataLogFolder() {
    wchar_t path[MAX_PATH] = L"";
    if (FAILED(SHGetFolderPathW(nullptr, CSIDL_COMMON_APPDATA, nullptr, SHGFP_TYPE_CURRENT, path)))
        return {};
    return std::wstring(path) + L"\\Jaskel";
}

std::wstring RegistrarLogFile(const std::wstring& localAppData) {
    return (ProcessRunsElevated() ? ProgramDataLogFolder() : localAppData + L"\\Jaskel") + L"\\win11menu.log";
}

std::vector<std::string> LogLines(const std::wstring& localAppData) {
    return LogFileLines(RegistrarLogFile(localAppData));
}

void RemoveRegistrarLogs(const std::wstring& localAppData) {
    RemoveTree(localAppData + L"\\Jaskel");
    RemoveTree(ProgramDataLogFolder());
}

std::vector<std::string> LogFileLines(const std::wstring& file) {
    std::vector<std::string> lines;
    const auto text = ReadWholeFile(file);
    if (!text)
        return lines;
    // Splits on CR LF only, and a final piece without one gets "<no CR LF>" appended so a test can
    // see where the log ended. For example, "a\r\nb" gives "a" and "b<no CR LF>", and a missing
    // file gives no lines.
    size_t start = 0;
    while (start < text->size()) {
        const size_t end = text->find("\r\n", start);
        if (end == std::string::npos) {
            lines.push_back(text->substr(start) + "<no CR LF>");
            break;
        }
        lines.push_back(text->substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

bool AllStamped(const std::vector<std::string>& lines) {
    // Each line needs a "YYYY-MM-DD hh:mm:ss " stamp followed by a non-space character. An empty
    // list fails, so a missing log never passes as stamped.
    static const std::regex stamp(R"(^\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2} \S.*$)");
    for (const auto& line : lines) {
        if (!std::regex_match(line, stamp))
            return false;
    }
    return !lines.empty();
}

std::vector<std::string> Messages(const std::vector<std::string>& lines) {
    std::vector<std::string> out;
    for (const auto& line : lines)
        out.push_back(line.size() > 20 ? line.substr(20) : line);
    return out;
}

namespace {

// The mount-point form of the file system's reparse data.
struct MountPointBuffer {
    // Laid out as the mount-point reparse header: dataLength counts the bytes after the first 8
    // (tag, length, reserved), and both offsets are in bytes from the start of paths.
    DWORD tag;
    WORD dataLength;
    WORD reserved;
    WORD substituteOffset;
    WORD substituteLength;
    WORD printOffset;
    WORD printLength;
    wchar_t paths[1024];
};

} // namespace

bool MakeJunction(const std::wstring& link, const std::wstring& target) {
    // The link must not exist yet: CreateDirectoryW fails on an existing name, and then the whole
    // call fails.
    if (!CreateDirectoryW(link.c_str(), nullptr))
        return false;
    // BACKUP_SEMANTICS is required to open a folder, and OPEN_REPARSE_POINT opens the folder
    // itself rather than anything it may point to.
    HANDLE handle = CreateFileW(link.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    const std::wstring substitute = L"\\??\\" + target;
    MountPointBuffer buffer{};
    buffer.tag = IO_REPARSE_TAG_MOUNT_POINT;
    buffer.substituteLength = static_cast<WORD>(substitute.size() * sizeof(wchar_t));
    buffer.printOffset = static_cast<WORD>(buffer.substituteLength + sizeof(wchar_t));
    buffer.printLength = static_cast<WORD>(target.size() * sizeof(wchar_t));
    wcscpy(buffer.paths, substitute.c_str());
    wcscpy(buffer.paths + substitute.size() + 1, target.c_str());
    // 8 covers the four offset and length WORDs, and the rest is print offset, print length and
    // the print name's NUL: 8 + 18 + 8 + 2 = 36 in the example. The ioctl is then given 36 + 8 =
    // 44 bytes.
    buffer.dataLength = static_cast<WORD>(8 + buffer.printOffset + buffer.printLength + sizeof(wchar_t));
    DWORD returned = 0;
    const BOOL ok = DeviceIoControl(handle, FSCTL_SET_REPARSE_POINT, &buffer, buffer.dataLength + 8, nullptr,
                                    0, &returned, nullptr);
    // The ioctl's error is kept across CloseHandle and GetFileAttributesW and set again, so a
    // caller reading GetLastError sees why the junction failed; on success it is 0.
    const DWORD error = ok ? 0 : GetLastError();
    CloseHandle(handle);
    const DWORD attributes = GetFileAttributesW(link.c_str());
    SetLastError(error);
    // Success also requires the folder to report itself as a reparse point afterwards.
    return ok && attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

namespace {

using UnixFileNameFn = char*(CDECL*)(const wchar_t*);

// The Unix path of a folder entry as Wine maps it, without resolving the entry itself (it may be a
// link); nullopt outside Wine.
std::optional<std::string> UnixPathOfEntry(const std::wstring& path) {
    // A null pointer here means the export is absent, which this code treats as not running under
    // Wine.
    const auto unixName = reinterpret_cast<UnixFileNameFn>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    const size_t cut = path.find_last_of(L'\\');
    if (!unixName || cut == std::wstring::npos)
        return std::nullopt;
    char* parent = unixName(path.substr(0, cut).c_str());
    if (!parent)
        return std::nullopt;
    // Only the parent folder is converted, and the last name is appended as UTF-8. The converted
    // parent comes from the process heap and is freed once it has been copied.
    std::string full = std::string(parent) + "/" + Utf8FromWide(path.substr(cut + 1).c_str());
    HeapFree(GetProcessHeap(), 0, parent);
    return full;
}

// Wine runs a Unix program started by CreateProcess natively.
bool RunUnixCommand(std::string command) {
    STARTUPINFOA si{sizeof si};
    PROCESS_INFORMATION pi{};
    if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
        return false;
    // Waits at most 10 seconds, and returns true once the process has started, whatever its exit
    // code.
    WaitForSingleObject(pi.hProcess, 10000);
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
    return true;
}

// The handle of a Unix process may signal before the program has finished: wait for the result.
bool Eventually(const std::function<bool()>& done) {
    // Polls up to 100 times at 20 ms, about two seconds in all, before giving up.
    for (int i = 0; i < 100; ++i) {
        if (done())
            return true;
        Sleep(20);
    }
    return false;
}

bool IsLink(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

bool MakeUnixSymlink(const std::wstring& link, const std::wstring& target) {
    const auto linkPath = UnixPathOfEntry(link);
    const auto targetPath = UnixPathOfEntry(target);
    // ln -s makes linkPath point at targetPath, with both paths quoted for spaces. The call counts
    // as done only once Windows attributes show the link as a reparse point.
    return linkPath && targetPath &&
           RunUnixCommand("Z:\\bin\\ln -s \"" + *targetPath + "\" \"" + *linkPath + "\"") &&
           Eventually([&] { return IsLink(link); });
}

} // namespace

bool MakeFolderLink(const std::wstring& link, const std::wstring& target) {
    if (MakeJunction(link, target))
        return true;
    RemoveDirectoryW(link.c_str()); // the plain folder a failed junction leaves
    return MakeUnixSymlink(link, target);
}

void RemoveFolderLink(const std::wstring& link) {
    // Wine opens a Unix link's target even to delete the link, so the link goes through rm.
    if (const auto linkPath = UnixPathOfEntry(link)) {
        // The rm is followed by a wait until the entry has disappeared from Windows' view.
        if (RunUnixCommand("Z:\\bin\\rm -f \"" + *linkPath + "\""))
            Eventually([&] { return GetFileAttributesW(link.c_str()) == INVALID_FILE_ATTRIBUTES; });
        return;
    }
    // Outside Wine a junction is removed as an empty folder, which leaves its target's contents in
    // place.
    RemoveDirectoryW(link.c_str());
}

void RemoveTree(const std::wstring& folder) {
    const DWORD attributes = GetFileAttributesW(folder.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return;
    // A link is removed itself and never descended into, so the folder it points to keeps its
    // contents.
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        RemoveFolderLink(folder);
        return;
    }
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = found.cFileName;
            // Skipping . and .. keeps the walk from recursing into the folder itself or its
            // parent.
            if (name == L"." || name == L"..")
                continue;
            const std::wstring path = folder + L"\\" + name;
            // Subfolders, links among them, go back through RemoveTree, so a link inside is caught
            // by the reparse check rather than emptied.
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                RemoveTree(path);
            else
                DeleteFileW(path.c_str());
        } while (FindNextFileW(search, &found));
        FindClose(search);
    }
    // The folder is removed last, once emptied; RemoveDirectoryW fails if anything inside is left.
    RemoveDirectoryW(folder.c_str());
}
