/*
 * Writes diagnostic files into the folder named by JK_DIAG_DIR, unless the process is elevated or
 * DisableDiag was called. In either of those cases DiagFolder yields an empty path, and both
 * writers check DiagEnabled first. state.json is replaced through a temporary file, while
 * texts.log is appended to.
 */
#include "diag/diag_win.h"

#include <windows.h>

#include <atomic>

#include "base/wide_win.h"
#include "diag/texts_log.h"

namespace {

// Wine has no UAC: every process there holds a full administrator's token, so the token says
// nothing about whether a user raised this process (and the tests, which run there, need their
// diagnostics).
bool RunsWithoutUac() {
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

bool ProcessIsElevated() {
    if (RunsWithoutUac())
        return false;
    HANDLE token = nullptr;
    // When the token cannot be opened, the process counts as not elevated.
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        return false;
    TOKEN_ELEVATION elevation{};
    DWORD size = 0;
    const bool elevated = GetTokenInformation(token, TokenElevation, &elevation, sizeof elevation, &size) &&
                          elevation.TokenIsElevated != 0;
    CloseHandle(token);
    return elevated;
}

std::atomic<bool> diagDisabled{false};

// Read once: the folder does not change while the process runs. An elevated process never takes
// it (see DisableDiag).
const std::u16string& ConfiguredDiagFolder() {
    static const std::u16string folder = [] {
        wchar_t buffer[MAX_PATH * 2];
        const DWORD n = GetEnvironmentVariableW(L"JK_DIAG_DIR", buffer, ARRAYSIZE(buffer));
        // GetEnvironmentVariableW returns the size it needs when the value does not fit. So n at
        // or above the buffer size, like 0 for an unset variable, leaves the folder empty.
        return (n > 0 && n < ARRAYSIZE(buffer) && !ProcessIsElevated()) ? U16(buffer, n) : std::u16string();
    }();
    return folder;
}

const std::u16string& DiagFolder() {
    static const std::u16string none;
    return diagDisabled.load() ? none : ConfiguredDiagFolder();
}

std::u16string DiagPath(const char16_t* name) {
    std::u16string path = DiagFolder();
    // Adds a separator unless one already ends the folder: C:\d and state.json give
    // C:\d\state.json.
    if (!path.empty() && path.back() != u'\\' && path.back() != u'/')
        path.push_back(u'\\');
    return path + name;
}

bool WriteWholeFile(const std::u16string& path, const std::string& bytes) {
    // CREATE_ALWAYS truncates an existing file, and a share mode of 0 admits no other handle while
    // it is written.
    HANDLE file = CreateFileW(Wide(path), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    const BOOL ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
    // A short write counts as a failure.
    return ok && written == bytes.size();
}

} // namespace

bool DiagEnabled() { return !DiagFolder().empty(); }

void DisableDiag() { diagDisabled.store(true); }

void DiagWriteStateText(const std::string& json) {
    if (!DiagEnabled())
        return;
    const std::u16string temporary = DiagPath(u"state.json.tmp");
    // The rename runs only after the whole text was written, so state.json never holds a partial
    // write.
    if (WriteWholeFile(temporary, json))
        MoveFileExW(Wide(temporary), Wide(DiagPath(u"state.json")), MOVEFILE_REPLACE_EXISTING);
}

void DiagNoteText(std::u16string_view windowClass, std::u16string_view text) {
    if (!DiagEnabled())
        return;
    const std::string line = FormatTextsLogLine(windowClass, text);
    // FILE_APPEND_DATA puts each line at the end of the file, and the sharing flags let other
    // handles read or append meanwhile.
    HANDLE file = CreateFileW(Wide(DiagPath(u"texts.log")), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    DWORD written = 0;
    WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
    CloseHandle(file);
}
