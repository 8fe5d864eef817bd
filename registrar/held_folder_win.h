#pragma once
// Folders the registrar writes in or deletes from are opened once and held, so that nothing can
// rename, replace or delete them meanwhile; their entries are then opened by name relative to the
// held handle, never by a path the system would resolve again (and so through a link put there
// in between).
#include <windows.h>

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "registrar/registrar_rules.h"

class OwnedHandle {
  public:
    OwnedHandle() = default;
    explicit OwnedHandle(HANDLE handle) : handle_(handle == INVALID_HANDLE_VALUE ? nullptr : handle) {}
    ~OwnedHandle() {
        if (handle_)
            CloseHandle(handle_);
    }
    OwnedHandle(OwnedHandle&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
    OwnedHandle& operator=(OwnedHandle&& other) noexcept {
        std::swap(handle_, other.handle_);
        return *this;
    }
    OwnedHandle(const OwnedHandle&) = delete;
    OwnedHandle& operator=(const OwnedHandle&) = delete;
    HANDLE Get() const { return handle_; }
    explicit operator bool() const { return handle_ != nullptr; }

  private:
    HANDLE handle_ = nullptr;
};

// Others may read and write what is held, but not delete or rename it.
inline constexpr DWORD kShareHeld = FILE_SHARE_READ | FILE_SHARE_WRITE;

enum class FolderHold { Held, Missing, Link, Failed };

struct HeldFolder {
    FolderHold outcome = FolderHold::Failed;
    OwnedHandle handle; // set when held
};

// The plain folder at the path, held with the given access besides reading its attributes. A
// folder that is a link (junction, symbolic link, mount point) is refused, not followed.
HeldFolder HoldPlainFolder(const std::wstring& path, ACCESS_MASK access);

// What the file system says about an opened object; nullopt when it cannot be read.
std::optional<EntryFacts> FactsOf(HANDLE handle);

// A held folder's entries besides "." and ".."; nullopt when it cannot be listed.
std::optional<std::vector<FolderEntry>> ListFolder(HANDLE folder);

// How an entry is opened: access, sharing, whether it may be created, and whether it must be a
// folder (else it must not be one).
struct EntryOpening {
    ACCESS_MASK access;
    ULONG share;
    bool create;
    bool folder;
};

// The entry with this single name directly inside the held folder, opened relative to the
// folder's handle; a link is opened as itself, never followed. Empty when it cannot be opened.
OwnedHandle OpenInFolder(HANDLE folder, std::u16string_view name, const EntryOpening& how);

// Marks an opened object to be deleted when its last handle closes; false when the system refuses,
// as it does for a folder that is not empty.
bool DeleteWhenClosed(HANDLE handle);
