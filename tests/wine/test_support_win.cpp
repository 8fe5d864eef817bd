/*
 * Shared helpers for the Wine-run tests: temporary folders, child processes started with extra
 * environment variables, message pumping and waiting, reading and writing whole files, finding a
 * process's window, copying a client area, counting GDI objects and building file drops. The
 * waiting helpers dispatch the calling thread's pending messages while they wait, so its windows
 * keep working. TempFolder and ChildProcess clean up in their destructors. ClientPicture keeps the
 * copied bitmap selected into its memory DC until it is destroyed.
 */
#include "tests/wine/test_support_win.h"

#include <algorithm>
#include <cstdio>
#include <vector>
#include <shlobj.h>
#include <shellapi.h>

namespace {

std::wstring ModuleFolderOfProcess() {
    wchar_t path[MAX_PATH * 4];
    // With no module handle, GetModuleFileNameW gives the running executable's path; the text
    // after the last separator is cut off.
    const DWORD n = GetModuleFileNameW(nullptr, path, ARRAYSIZE(path));
    std::wstring folder(path, n);
    return folder.substr(0, folder.find_last_of(L"\\/"));
}

// Builds a Unicode environment block: the current variables, minus any whose name matches an extra
// one case-insensitively, followed by the extras and a final nul. The match includes the "=" so
// that, for example, an extra "PATH" does not drop "PATHEXT".
std::wstring EnvironmentBlock(const std::vector<std::pair<std::wstring, std::wstring>>& extra) {
    std::wstring block;
    wchar_t* env = GetEnvironmentStringsW();
    for (const wchar_t* p = env; *p; p += wcslen(p) + 1) {
        const std::wstring entry(p);
        bool replaced = false;
        for (const auto& [name, value] : extra)
            replaced |= _wcsnicmp(entry.c_str(), (name + L"=").c_str(), name.size() + 1) == 0;
        if (!replaced)
            block += entry + L'\0';
    }
    FreeEnvironmentStringsW(env);
    for (const auto& [name, value] : extra)
        block += name + L"=" + value + L'\0';
    block += L'\0';
    return block;
}

// Removes and dispatches every message already queued for this thread, without waiting for more.
void DispatchPending() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

} // namespace

std::wstring TestProgramFolder() { return ModuleFolderOfProcess(); }
std::wstring PlayerFolder() { return TestProgramFolder() + L"\\..\\..\\app"; }
std::wstring PlayerPath() { return PlayerFolder() + L"\\Jaskel Player.exe"; }

// The folder name joins the process id and a counter. The id separates test programs running at
// once, and the interlocked counter separates folders made within one process.
TempFolder::TempFolder() {
    wchar_t base[MAX_PATH];
    GetTempPathW(MAX_PATH, base);
    static LONG counter = 0;
    path_ = std::wstring(base) + L"jk-test-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
            std::to_wstring(InterlockedIncrement(&counter));
    CreateDirectoryW(path_.c_str(), nullptr);
}

// Only entries directly in the folder are deleted, and only those DeleteFileW accepts. The final
// RemoveDirectoryW succeeds only when the folder is then empty.
TempFolder::~TempFolder() {
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((path_ + L"\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            DeleteFileW((path_ + L"\\" + found.cFileName).c_str());
        } while (FindNextFileW(search, &found));
        FindClose(search);
    }
    RemoveDirectoryW(path_.c_str());
}

std::wstring QuoteArgument(const std::wstring& arg) {
    if (!arg.empty() && arg.find_first_of(L" \t\"") == std::wstring::npos)
        return arg;
    std::wstring out = L"\"";
    size_t backslashes = 0;
    for (wchar_t c : arg) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        out.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        out.push_back(c);
    }
    out.append(backslashes * 2, L'\\');
    return out + L"\"";
}

// A child still running is terminated with code 99 and given up to five seconds to end before its
// handle is closed.
ChildProcess::~ChildProcess() {
    if (process_) {
        if (Running()) {
            TerminateProcess(process_, 99);
            WaitForSingleObject(process_, 5000);
        }
        CloseHandle(process_);
    }
}

bool ChildProcess::Start(const std::wstring& exe, const std::vector<std::wstring>& args,
                         const std::vector<std::pair<std::wstring, std::wstring>>& extraEnvironment) {
    std::wstring commandLine = QuoteArgument(exe);
    for (const auto& arg : args)
        commandLine += L" " + QuoteArgument(arg);
    std::wstring environment = EnvironmentBlock(extraEnvironment);
    STARTUPINFOW si{sizeof si};
    PROCESS_INFORMATION pi{};
    // Under a busy Wine server a start now and then fails before the program runs at all; that says
    // nothing about the program, so a few more tries follow before the start counts as failed.
    bool started = false;
    for (int attempt = 0; attempt < 4 && !started; ++attempt) {
        if (attempt > 0)
            Sleep(250);
        // The command line is passed as writable data because CreateProcessW may modify it.
        // CREATE_UNICODE_ENVIRONMENT matches the wide block.
        started = CreateProcessW(exe.c_str(), commandLine.data(), nullptr, nullptr, FALSE,
                                 CREATE_UNICODE_ENVIRONMENT, environment.data(), nullptr, &si, &pi);
        if (!started)
            fprintf(stderr, "CreateProcess of %ls failed with error %lu (try %d)\n", exe.c_str(),
                    GetLastError(), attempt + 1);
    }
    if (!started)
        return false;
    // Only the process handle is kept; the thread handle is not used.
    CloseHandle(pi.hThread);
    process_ = pi.hProcess;
    id_ = pi.dwProcessId;
    return true;
}

bool ChildProcess::Running() const { return process_ && WaitForSingleObject(process_, 0) == WAIT_TIMEOUT; }

// The deadline is fixed once, so messages dispatched along the way shorten the remaining wait
// instead of extending it. A message wakes the wait, gets dispatched, and the loop waits again for
// the remaining time.
std::optional<DWORD> ChildProcess::WaitForExit(DWORD timeoutMs) {
    const ULONGLONG deadline = GetTickCount64() + timeoutMs;
    while (true) {
        const ULONGLONG now = GetTickCount64();
        if (now >= deadline)
            return std::nullopt;
        const DWORD r = MsgWaitForMultipleObjects(1, &process_, FALSE, static_cast<DWORD>(deadline - now),
                                                  QS_ALLINPUT);
        if (r == WAIT_OBJECT_0) {
            DWORD code = 0;
            GetExitCodeProcess(process_, &code);
            return code;
        }
        DispatchPending();
    }
}

// Waits in slices of at most 20 ms and dispatches whatever arrived, until the time is up.
void PumpMessagesFor(DWORD ms) {
    const ULONGLONG deadline = GetTickCount64() + ms;
    while (GetTickCount64() < deadline) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
        DispatchPending();
    }
}

// The condition is checked before any pumping, so one that already holds returns true at once. A
// condition still false at the deadline returns false.
bool WaitUntil(const std::function<bool()>& condition, DWORD timeoutMs) {
    const ULONGLONG deadline = GetTickCount64() + timeoutMs;
    while (!condition()) {
        if (GetTickCount64() >= deadline)
            return false;
        PumpMessagesFor(50);
    }
    return true;
}

std::optional<std::string> ReadWholeFile(const std::wstring& path) {
    // The wide sharing lets this read a file that another handle holds open for writing or
    // deletion. Only a failed open gives nullopt; an empty file gives an empty string.
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return std::nullopt;
    std::string bytes;
    char buffer[65536];
    DWORD got = 0;
    while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0)
        bytes.append(buffer, got);
    CloseHandle(file);
    return bytes;
}

std::optional<JsonValue> ReadStateJson(const TempFolder& diag) {
    const auto text = ReadWholeFile(diag.File(L"state.json"));
    return text ? ParseJson(*text) : std::nullopt;
}

// Returns the first top-level window of the process whose class name matches exactly, or null.
// Returning FALSE from the callback stops EnumWindows at the first match.
HWND FindProcessWindow(DWORD processId, const wchar_t* className) {
    struct Search {
        DWORD pid;
        const wchar_t* cls;
        HWND found;
    } search{processId, className, nullptr};
    EnumWindows(
        [](HWND window, LPARAM param) -> BOOL {
            auto* s = reinterpret_cast<Search*>(param);
            DWORD pid = 0;
            GetWindowThreadProcessId(window, &pid);
            wchar_t cls[64] = L"";
            GetClassNameW(window, cls, ARRAYSIZE(cls));
            if (pid == s->pid && wcscmp(cls, s->cls) == 0) {
                s->found = window;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// Copies the window's current client area into a compatible bitmap of the same size, selected into
// a memory DC. The source DC is released right away.
ClientPicture::ClientPicture(HWND window) {
    RECT rc{};
    GetClientRect(window, &rc);
    HDC source = GetDC(window);
    dc_ = CreateCompatibleDC(source);
    bitmap_ = CreateCompatibleBitmap(source, rc.right, rc.bottom);
    old_ = SelectObject(dc_, bitmap_);
    BitBlt(dc_, 0, 0, rc.right, rc.bottom, source, 0, 0, SRCCOPY);
    ReleaseDC(window, source);
}

ClientPicture::~ClientPicture() {
    SelectObject(dc_, old_);
    DeleteObject(bitmap_);
    DeleteDC(dc_);
}

// The process's GDI object count. Wine reports none (GetGuiResources returns 0); there the
// highest handle slot that a burst of fresh objects reaches stands in for it: freed slots are
// reused first, so every object still alive pushes the burst one slot further.
long GdiObjectLevel() {
    const DWORD count = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
    if (count != 0)
        return static_cast<long>(count);
    constexpr int kBurst = 16384;
    std::vector<HBRUSH> burst(kBurst);
    long highest = 0;
    for (HBRUSH& brush : burst) {
        brush = CreateSolidBrush(RGB(1, 2, 3));
        // The low 16 bits of a handle give the table slot it occupies.
        highest = std::max(highest, static_cast<long>(reinterpret_cast<ULONG_PTR>(brush) & 0xFFFF));
    }
    for (HBRUSH brush : burst)
        DeleteObject(brush);
    return highest;
}

// Reports success only when the file opened and every byte was written. An existing file is
// replaced.
bool WriteWholeFile(const std::wstring& path, const std::string& bytes) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    const bool ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
                    written == bytes.size();
    CloseHandle(file);
    return ok;
}

// The buffer is a DROPFILES header followed by the wide paths, each ending in a nul, and one more
// nul ending the list; units starts at 1 for that last nul. For example, {L"C:\a"} needs 1 + 5 = 6
// units. GHND zeroes the memory, so the drop point and the other header fields stay 0.
HDROP MakeFileDrop(const std::vector<std::wstring>& paths) {
    size_t units = 1;
    for (const auto& p : paths)
        units += p.size() + 1;
    HGLOBAL memory = GlobalAlloc(GHND, sizeof(DROPFILES) + units * sizeof(wchar_t));
    auto* header = static_cast<DROPFILES*>(GlobalLock(memory));
    header->pFiles = sizeof(DROPFILES);
    header->fWide = TRUE;
    auto* text = reinterpret_cast<wchar_t*>(header + 1);
    for (const auto& p : paths) {
        wcscpy(text, p.c_str());
        text += p.size() + 1;
    }
    GlobalUnlock(memory);
    return static_cast<HDROP>(memory);
}
