// The elevated step as the player runs it, for the updater's tests (the test program itself cannot
// be started with the step's arguments). With JK_UPD_STEP_RECORD set it records how the installer
// is started, in that file: the program, the working folder, whether the program file could be
// opened for writing at that moment (it must be locked) and the folder's access entries.
#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

#include <string>
#include <vector>

#include "base/utf.h"
#include "update/elevated_step_win.h"
#include "update/install_request.h"
#include "update/upd_system_win.h"

namespace {

std::wstring Environment(const wchar_t* name) {
    wchar_t value[MAX_PATH * 2] = {};
    const DWORD n = GetEnvironmentVariableW(name, value, ARRAYSIZE(value));
    return n > 0 && n < ARRAYSIZE(value) ? std::wstring(value, n) : std::wstring();
}

std::wstring FolderOf(const std::wstring& path) {
    return path.substr(0, path.find_last_of(L'\\'));
}

// The folder's owner and access entries as SDDL (owner and DACL only).
std::wstring FolderSecurity(const std::wstring& folder) {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetNamedSecurityInfoW(folder.c_str(), SE_FILE_OBJECT,
                              OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, nullptr, nullptr, nullptr,
                              nullptr, &descriptor) != ERROR_SUCCESS)
        return L"unreadable";
    LPWSTR text = nullptr;
    std::wstring sddl = L"unconvertible";
    if (ConvertSecurityDescriptorToStringSecurityDescriptorW(descriptor, SDDL_REVISION_1,
                                                             OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                                                             &text, nullptr)) {
        sddl = text;
        LocalFree(text);
    }
    LocalFree(descriptor);
    return sddl;
}

void Record(const std::wstring& text) {
    const std::string bytes = Utf16ToUtf8(std::u16string(text.begin(), text.end()));
    HANDLE file = CreateFileW(Environment(L"JK_UPD_STEP_RECORD").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    DWORD written = 0;
    WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
}

BOOL WINAPI RecordingCreateProcess(LPCWSTR application, LPWSTR commandLine, LPSECURITY_ATTRIBUTES process,
                                   LPSECURITY_ATTRIBUTES thread, BOOL inherit, DWORD flags, LPVOID environment,
                                   LPCWSTR directory, LPSTARTUPINFOW startup, LPPROCESS_INFORMATION information) {
    const std::wstring program = application ? application : L"";
    HANDLE writer = CreateFileW(program.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    const bool writable = writer != INVALID_HANDLE_VALUE;
    if (writable)
        CloseHandle(writer);
    Record(L"program=" + program + L"\ndirectory=" + std::wstring(directory ? directory : L"") +
           L"\nwritable=" + (writable ? L"yes" : L"no") + L"\nsecurity=" + FolderSecurity(FolderOf(program)) + L"\n");
    return CreateProcessW(application, commandLine, process, thread, inherit, flags, environment, directory, startup,
                          information);
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
    std::vector<std::u16string> args;
    for (int i = 1; i < argc; ++i)
        args.emplace_back(reinterpret_cast<const char16_t*>(argv[i]));
    if (!Environment(L"JK_UPD_STEP_RECORD").empty())
        UpdSystem().createProcess = RecordingCreateProcess;
    const auto request = ParseUpdInstallArguments(args);
    return request ? static_cast<int>(RunUpdInstallStep(*request)) : static_cast<int>(UpdStepResult::BadRequest);
}
