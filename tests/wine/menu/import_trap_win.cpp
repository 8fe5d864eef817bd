/*
 * Points chosen entries of a loaded module's import address table at TrappedCall, which counts
 * each call in one process-wide atomic and returns 0. The constructor walks every import
 * descriptor and reads the names from the original thunk array while writing the slots at the same
 * index in FirstThunk. It saves each slot with its old entry, then resets the count. The
 * destructor writes the saved entries back. The counter is shared by every ImportTrap, so two
 * traps set at once count into the same total.
 */
#include "tests/wine/menu/import_trap_win.h"

#include <atomic>
#include <cstring>

namespace {

std::atomic<long> trappedCalls{0};

// On x64 the caller cleans up its arguments, so one stand-in serves every signature.
ULONG_PTR TrappedCall() {
    // The count is atomic because trapped functions may be called from any thread of the process.
    ++trappedCalls;
    return 0;
}

// Import slots usually sit in read-only pages, so the page is made writable for the single write
// and then gets back the protection it had.
void Replace(ULONG_PTR* slot, ULONG_PTR value) {
    DWORD protection = 0;
    VirtualProtect(slot, sizeof *slot, PAGE_READWRITE, &protection);
    *slot = value;
    VirtualProtect(slot, sizeof *slot, protection, &protection);
}

} // namespace

ImportTrap::ImportTrap(HMODULE module, const Choice& chosen) {
    auto* base = reinterpret_cast<BYTE*>(module);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& imports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    for (auto* library = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress);
         imports.VirtualAddress != 0 && library->Name != 0; ++library) {
        const char* libraryName = reinterpret_cast<const char*>(base + library->Name);
        const auto* names = reinterpret_cast<const IMAGE_THUNK_DATA*>(
            base + (library->OriginalFirstThunk ? library->OriginalFirstThunk : library->FirstThunk));
        auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + library->FirstThunk);
        for (; names->u1.AddressOfData != 0; ++names, ++slots) {
            // An import by ordinal has no name to offer chosen, so it is never trapped.
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal))
                continue;
            const auto* byName =
                reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
            if (!chosen(libraryName, reinterpret_cast<const char*>(byName->Name)))
                continue;
            saved_.emplace_back(&slots->u1.Function, slots->u1.Function);
            Replace(&slots->u1.Function, reinterpret_cast<ULONG_PTR>(&TrappedCall));
        }
    }
    // Reset after patching, so Calls reports only calls made while this trap is in place.
    trappedCalls = 0;
}

ImportTrap::~ImportTrap() {
    for (const auto& [slot, original] : saved_)
        Replace(slot, original);
}

long ImportTrap::Calls() const {
    return trappedCalls.load();
}

bool ReachesFilesOrRegistry(const char* libraryName, const char* functionName) {
    const bool system =
        _stricmp(libraryName, "kernel32.dll") == 0 || _stricmp(libraryName, "advapi32.dll") == 0;
    // The library names are compared ignoring case, but the function tests are case-sensitive. For
    // example, CreateFileW, RemoveDirectoryW and RegOpenKeyExW match in KERNEL32 or ADVAPI32, and
    // the same names imported from any other library do not.
    return system &&
           (std::strstr(functionName, "File") != nullptr ||
            std::strstr(functionName, "Directory") != nullptr || std::strncmp(functionName, "Reg", 3) == 0);
}
