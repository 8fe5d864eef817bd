/*
 * Wraps two Win32 file steps: making a path whole against the current folder, and reading a small
 * file in one piece under a size cap. Neither reports an error. FullPathName falls back to its
 * input, and ReadCappedFile returns a result without bytes.
 */
#include "base/file_system_win.h"

#include <windows.h>

#include "base/wide_win.h"

std::u16string FullPathName(const std::u16string& path) {
    // With a zero-sized buffer the call returns the units needed, counting the terminating NUL.
    // For "film.mkv" in C:\v that is 14.
    const DWORD units = GetFullPathNameW(Wide(path), 0, nullptr, nullptr);
    if (units == 0)
        return path;
    std::wstring full(units, L'\0');
    const DWORD written = GetFullPathNameW(Wide(path), units, full.data(), nullptr);
    // A successful second call returns the length without the NUL (13 in that example). A value at
    // or above the buffer size means the result grew between the calls.
    if (written == 0 || written >= units)
        return path;
    return U16(full.c_str(), written);
}

namespace {

std::optional<std::string> ReadAll(HANDLE file, std::size_t size) {
    std::string buffer(size, '\0');
    DWORD got = 0;
    // An empty file skips ReadFile and yields an empty string. A short read yields nothing.
    if (!buffer.empty() &&
        !(ReadFile(file, buffer.data(), static_cast<DWORD>(size), &got, nullptr) && got == size))
        return std::nullopt;
    return buffer;
}

} // namespace

CappedFileBytes ReadCappedFile(const std::u16string& path, std::size_t maxBytes) {
    // Other processes may keep writing, renaming or deleting the file while it is read.
    HANDLE file = CreateFileW(Wide(path), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return {};
    CappedFileBytes read;
    LARGE_INTEGER size{};
    // When the size cannot be read, the result has no bytes and tooLarge stays false, the same as
    // an unreadable file.
    if (GetFileSizeEx(file, &size) && size.QuadPart >= 0) {
        // A file of exactly maxBytes is still read.
        read.tooLarge = static_cast<unsigned long long>(size.QuadPart) > maxBytes;
        if (!read.tooLarge)
            read.bytes = ReadAll(file, static_cast<std::size_t>(size.QuadPart));
    }
    CloseHandle(file);
    return read;
}
