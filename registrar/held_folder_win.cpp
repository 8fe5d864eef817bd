#include "registrar/held_folder_win.h"

#include <winternl.h>

#include "base/proc_address_win.h"
#include "base/wide_win.h"

namespace {

using NtCreateFileFn = NTSTATUS(NTAPI*)(PHANDLE, ACCESS_MASK, POBJECT_ATTRIBUTES, PIO_STATUS_BLOCK,
                                        PLARGE_INTEGER, ULONG, ULONG, ULONG, ULONG, PVOID, ULONG);

constexpr DWORD kListingBytes = 16384;
constexpr size_t kLongestName = 32767;

EntryFacts FactsFromAttributes(DWORD attributes, std::uint64_t id, std::uint32_t nameCount) {
    return EntryFacts{id, (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0,
                      (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0, nameCount};
}

bool IsMissing(DWORD error) {
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

// Some file systems (Wine's among them) open a link's target even when asked for the link itself
// and then describe the target on the handle, so the path's own attributes are looked at first.
// On Windows the handle's facts decide; this only adds a refusal.
std::optional<FolderHold> RefusedByPath(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return IsMissing(GetLastError()) ? FolderHold::Missing : FolderHold::Failed;
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT)
        return FolderHold::Link;
    return std::nullopt;
}

FolderHold Judge(const std::optional<EntryFacts>& facts) {
    if (!facts || !facts->folder)
        return FolderHold::Failed;
    return facts->link ? FolderHold::Link : FolderHold::Held;
}

void AppendEntries(const BYTE* buffer, std::vector<FolderEntry>& entries) {
    for (auto* entry = reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(buffer);;
         entry = reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(reinterpret_cast<const BYTE*>(entry) +
                                                                entry->NextEntryOffset)) {
        std::u16string name = U16(entry->FileName, entry->FileNameLength / sizeof(wchar_t));
        if (name != u"." && name != u"..")
            entries.push_back(FolderEntry{
                std::move(name), FactsFromAttributes(entry->FileAttributes,
                                                     static_cast<std::uint64_t>(entry->FileId.QuadPart), 1)});
        if (entry->NextEntryOffset == 0)
            break;
    }
}

} // namespace

HeldFolder HoldPlainFolder(const std::wstring& path, ACCESS_MASK access) {
    if (const auto refused = RefusedByPath(path))
        return HeldFolder{*refused, OwnedHandle()};
    OwnedHandle folder(CreateFileW(path.c_str(), access | FILE_READ_ATTRIBUTES | SYNCHRONIZE, kShareHeld,
                                   nullptr, OPEN_EXISTING,
                                   FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!folder)
        return HeldFolder{IsMissing(GetLastError()) ? FolderHold::Missing : FolderHold::Failed,
                          OwnedHandle()};
    const FolderHold outcome = Judge(FactsOf(folder.Get()));
    return HeldFolder{outcome, outcome == FolderHold::Held ? std::move(folder) : OwnedHandle()};
}

std::optional<EntryFacts> FactsOf(HANDLE handle) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(handle, &info))
        return std::nullopt;
    const std::uint64_t id = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    return FactsFromAttributes(info.dwFileAttributes, id, info.nNumberOfLinks);
}

std::optional<std::vector<FolderEntry>> ListFolder(HANDLE folder) {
    std::vector<FolderEntry> entries;
    alignas(8) BYTE buffer[kListingBytes];
    FILE_INFO_BY_HANDLE_CLASS listing = FileIdBothDirectoryRestartInfo;
    while (GetFileInformationByHandleEx(folder, listing, buffer, sizeof buffer)) {
        listing = FileIdBothDirectoryInfo;
        AppendEntries(buffer, entries);
    }
    if (GetLastError() != ERROR_NO_MORE_FILES)
        return std::nullopt;
    return entries;
}

OwnedHandle OpenInFolder(HANDLE folder, std::u16string_view name, const EntryOpening& how) {
    static const auto createFile =
        ProcAddress<NtCreateFileFn>(GetModuleHandleW(L"ntdll.dll"), "NtCreateFile");
    if (createFile == nullptr || !IsSingleName(name) || name.size() > kLongestName)
        return OwnedHandle();
    UNICODE_STRING objectName;
    objectName.Buffer = const_cast<PWSTR>(reinterpret_cast<const wchar_t*>(name.data()));
    objectName.Length = static_cast<USHORT>(name.size() * sizeof(wchar_t));
    objectName.MaximumLength = objectName.Length;
    OBJECT_ATTRIBUTES attributes;
    InitializeObjectAttributes(&attributes, &objectName, OBJ_CASE_INSENSITIVE, folder, nullptr);
    IO_STATUS_BLOCK status{};
    HANDLE opened = nullptr;
    const ULONG options = FILE_OPEN_REPARSE_POINT | FILE_SYNCHRONOUS_IO_NONALERT |
                          (how.folder ? FILE_DIRECTORY_FILE : FILE_NON_DIRECTORY_FILE);
    const NTSTATUS result = createFile(&opened, how.access | FILE_READ_ATTRIBUTES | SYNCHRONIZE, &attributes,
                                       &status, nullptr, FILE_ATTRIBUTE_NORMAL, how.share,
                                       how.create ? FILE_OPEN_IF : FILE_OPEN, options, nullptr, 0);
    return result >= 0 ? OwnedHandle(opened) : OwnedHandle();
}

bool DeleteWhenClosed(HANDLE handle) {
    FILE_DISPOSITION_INFO disposition{TRUE};
    return SetFileInformationByHandle(handle, FileDispositionInfo, &disposition, sizeof disposition) != FALSE;
}
