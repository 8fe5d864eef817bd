#include "registrar/registrar_log_win.h"

#include <windows.h>
#include <shlobj.h>

#include "base/wide_win.h"
#include "registrar/held_folder_win.h"
#include "registrar/locked_folder_win.h"
#include "registrar/registrar_rules.h"

namespace {

constexpr DWORD kLocalAppDataUnits = 520;
constexpr char16_t kLogName[] = u"win11menu.log";
constexpr EntryOpening kLogOpening{FILE_APPEND_DATA, kShareHeld, true, false};

ElevationQuery elevationQuery = TokenIsElevated;

// The known folder, read from the machine's settings rather than the environment, which the
// user sets for an elevated program too.
std::u16string ProgramData() {
    PWSTR path = nullptr;
    std::u16string folder;
    if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_ProgramData, KF_FLAG_DEFAULT, nullptr, &path)))
        folder = U16(path);
    CoTaskMemFree(path);
    return folder;
}

std::u16string LocalAppData() {
    wchar_t base[kLocalAppDataUnits];
    const DWORD n = GetEnvironmentVariableW(L"LOCALAPPDATA", base, kLocalAppDataUnits);
    return n == 0 || n >= kLocalAppDataUnits ? std::u16string() : U16(base, n);
}

// The log's folder held, created first when missing: under ProgramData, where every user may
// create folders, one that only Administrators may change. Empty when there is no usable folder.
OwnedHandle HoldLogFolder() {
    const bool elevated = elevationQuery();
    const std::u16string folder = LogFolderFor(elevated, ProgramData(), LocalAppData());
    if (folder.empty())
        return OwnedHandle();
    const std::wstring path(Wide(folder));
    if (elevated)
        CreateLockedFolder(path);
    else
        CreateDirectoryW(path.c_str(), nullptr);
    HeldFolder held = HoldPlainFolder(path, FILE_TRAVERSE);
    return held.outcome == FolderHold::Held ? std::move(held.handle) : OwnedHandle();
}

std::string StampedLine(const std::u16string& message) {
    SYSTEMTIME now;
    GetLocalTime(&now);
    return FormatLogLine(LocalTime{now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond},
                         message);
}

} // namespace

void LogLine(const std::u16string& message) {
    const OwnedHandle folder = HoldLogFolder();
    if (!folder)
        return;
    const OwnedHandle file = OpenInFolder(folder.Get(), kLogName, kLogOpening);
    const auto facts = file ? FactsOf(file.Get()) : std::nullopt;
    if (!facts || !IsPlainLogFile(*facts))
        return;
    const std::string line = StampedLine(message);
    DWORD written = 0;
    WriteFile(file.Get(), line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
}

void SetElevationQuery(ElevationQuery query) {
    elevationQuery = query ? query : TokenIsElevated;
}

bool TokenIsElevated() {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        return true;
    const OwnedHandle owned(token);
    TOKEN_ELEVATION elevation{};
    DWORD bytes = 0;
    if (!GetTokenInformation(token, TokenElevation, &elevation, sizeof elevation, &bytes))
        return true;
    return elevation.TokenIsElevated != 0;
}
