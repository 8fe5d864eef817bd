/*
 * Implements the Explorer context-menu command and its class factory: Factory::CreateInstance
 * makes a Cmd for row 0 of kCommands, and Cmd answers Explorer's IExplorerCommand calls from that
 * row. GetState works in two passes: a name-only check on the interface thread either hides the
 * entry or answers E_PENDING, and a disk check follows when Explorer calls again with okToBeSlow.
 * Invoke reads the selection again from scratch. It then either writes one spawn-log line per
 * file, when JK_W11_SPAWNLOG is set, or starts one player process per file. Every live Factory and
 * Cmd, and each LockServer(TRUE), adds one to moduleObjects.
 */
#include "shellext/explorer_command_win.h"

#include <shlwapi.h>

#include <new>
#include <optional>
#include <string>
#include <vector>

#include "base/no_throw.h"
#include "base/path_text.h"
#include "base/wide_win.h"
#include "i18n/i18n_win.h"
#include "shellext/desktop_launch_win.h"
#include "shellext/install_location_win.h"
#include "shellext/selection.h"

namespace {

// Counts live factories, live commands and LockServer locks not yet released, so every increment
// below has a matching decrement; ModuleObjectCount reports it.
std::atomic<LONG> moduleObjects{0};

// Each Cmd picks its row by index_, so the Cmd(0) that Factory makes needs this first row. The
// title is a catalog key for I18nText. With the empty prefix, a launch's arguments are just the
// quoted path. The 15 limits the shown entry to the same count as kSelectionCap.
const CmdSpec kCommands[] = {
    {L"Jaskel Player로 재생", u"", 15},
};

// Catalog key for the warning that LaunchEach shows once when a spawn fails; I18nText gives the
// displayed text.
constexpr const wchar_t* kLaunchFailedText =
    L"이 메뉴에서 열 수 없습니다.\nShift + 오른쪽 클릭 메뉴에서 다시 선택해 주세요.";

// Virtual items fail GetDisplayName and give nullopt. The shell's string is copied into a
// u16string before CoTaskMemFree releases it.
std::optional<std::u16string> FileSystemPath(IShellItem* item) {
    LPWSTR name = nullptr;
    if (item == nullptr || FAILED(item->GetDisplayName(SIGDN_FILESYSPATH, &name)) || name == nullptr)
        return std::nullopt;
    std::u16string path = U16(name);
    CoTaskMemFree(name);
    return path;
}

// Any failure to read the attributes counts as Missing, whatever its cause. Anything without the
// directory bit counts as File.
PathKind KindOf(const std::u16string& path) {
    const DWORD attributes = GetFileAttributesW(Wide(path));
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return PathKind::Missing;
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? PathKind::Folder : PathKind::File;
}

// Text only: the extension is read from the name, never from the file.
std::u16string ExtensionOf(const std::u16string& path) {
    // PathFindExtensionW points at the last extension's dot, or at the text's end when there is
    // none. So "C:\v\clip.MP4" gives ".MP4" and "C:\v\clip" gives empty text. The pointer is
    // copied by U16 before the temporary wide text is destroyed.
    return U16(PathFindExtensionW(Wide(path)));
}

using ItemNames = std::vector<std::optional<std::u16string>>;

// Each item's file-system path as its name gives it (nullopt for a virtual item); the shell derives
// it from the item's identifier without asking the disk. Nullopt when the array cannot be read.
std::optional<ItemNames> SelectionNames(IShellItemArray* items) {
    DWORD count = 0;
    if (items == nullptr || FAILED(items->GetCount(&count)))
        return std::nullopt;
    ItemNames names;
    for (DWORD i = 0; i < count; ++i) {
        IShellItem* item = nullptr;
        // One unreadable item makes the whole array unreadable, which hides the entry rather than
        // dropping that item.
        if (FAILED(items->GetItemAt(i, &item)) || item == nullptr)
            return std::nullopt;
        // FileSystemPath has already copied the path out, so the item can be released right after.
        names.push_back(FileSystemPath(item));
        item->Release();
    }
    return names;
}

// The selection's paths when the entry applies to it (see EligiblePaths).
std::optional<std::vector<std::u16string>> ReadSelection(IShellItemArray* items) {
    const auto names = SelectionNames(items);
    if (!names)
        return std::nullopt;
    // EligiblePaths adds KindOf's disk query to the name check, so this call belongs only off
    // Explorer's interface thread.
    return EligiblePaths(*names, SelectionFacts{KindOf, ExtensionOf});
}

// Explorer asks first on its interface thread, where a slow disk or share must not be waited for:
// only the names may answer there. What needs the disk is left to the second call, which Explorer
// makes off that thread when it is answered E_PENDING.
HRESULT QuickState(IShellItemArray* items, std::uint32_t maxCount, EXPCMDSTATE* state) {
    const auto names = SelectionNames(items);
    // Hidden at once when the array is unreadable, holds too many items or a virtual item, or has
    // a type the player does not take. For example, three .mkv names with maxCount 15 pass and get
    // E_PENDING, with *state still hidden.
    if (!names || names->size() > maxCount || JudgeNames(*names, ExtensionOf) == NameVerdict::Refused) {
        *state = ECS_HIDDEN;
        return S_OK;
    }
    return E_PENDING;
}

EXPCMDSTATE FullState(IShellItemArray* items, std::uint32_t maxCount) {
    // With no player installed there is nothing to run, unless the spawn log is set; Invoke then
    // only writes log lines, so the entry still shows.
    if (PlayerExePath().empty() && DevEnv(L"JK_W11_SPAWNLOG").empty())
        return ECS_HIDDEN;
    const auto paths = ReadSelection(items);
    // Shown only when every item is an existing file and there are at most maxCount of them; the
    // count is tested here again so that this pass stands on its own.
    return paths && paths->size() <= maxCount ? ECS_ENABLED : ECS_HIDDEN;
}

HRESULT CopyText(const std::wstring& text, LPWSTR* out) {
    // SHStrDupW allocates the copy with CoTaskMemAlloc, and the caller frees it.
    return SHStrDupW(text.c_str(), out);
}

void AppendLaunchesToLog(const std::wstring& log, const std::wstring& exe, const CmdSpec& spec,
                         const std::vector<std::u16string>& paths) {
    // The program text may be empty when no player is installed, and the log line then shows empty
    // quotes.
    const std::u16string exeText = U16(exe.c_str(), exe.size());
    for (const auto& path : paths)
        AppendSpawnLog(log, SpawnLogLine(exeText, LaunchArguments(spec.argumentPrefix, path)));
}

// Each file gets a player process of its own; the player's hand-off merges them.
HRESULT LaunchEach(const std::wstring& exe, const CmdSpec& spec, const std::vector<std::u16string>& paths) {
    for (const auto& path : paths) {
        const std::u16string args = LaunchArguments(spec.argumentPrefix, path);
        // Each player process starts in the folder of the file it plays.
        const std::u16string dir = FolderPart(path);
        const HRESULT hr = SpawnViaDesktop(exe, Wide(args), Wide(dir));
        // The first failure ends the loop. Files before it are already launched and files after it
        // are not, and a single warning covers the whole selection.
        if (FAILED(hr)) {
            MessageBoxW(nullptr, I18nText(kLaunchFailedText), L"Jaskel Player",
                        MB_ICONWARNING | MB_SETFOREGROUND);
            return hr;
        }
    }
    return S_OK;
}

} // namespace

LONG ModuleObjectCount() {
    // A snapshot of an atomic count, which other threads may change right after it is read.
    return moduleObjects.load();
}

namespace w11rt {

Factory::Factory() {
    ++moduleObjects;
}
Factory::~Factory() {
    --moduleObjects;
}

// Only IUnknown and IClassFactory are handed out, both as the same pointer with a reference added;
// any other interface gets a null out and E_NOINTERFACE.
HRESULT Factory::QueryInterface(REFIID riid, void** out) {
    if (out == nullptr)
        return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IClassFactory) {
        *out = static_cast<IClassFactory*>(this);
        AddRef();
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

ULONG Factory::AddRef() {
    return static_cast<ULONG>(++refs_);
}

ULONG Factory::Release() {
    // The count left is taken from the decrement itself, not read from refs_ again, because after
    // delete this the member is gone.
    const LONG left = --refs_;
    if (left == 0)
        delete this;
    return static_cast<ULONG>(left);
}

HRESULT Factory::CreateInstance(IUnknown* outer, REFIID riid, void** out) {
    if (out == nullptr)
        return E_POINTER;
    *out = nullptr;
    // Aggregation is refused. Allocation is nothrow, so running out of memory becomes
    // E_OUTOFMEMORY instead of an exception crossing COM.
    if (outer != nullptr)
        return CLASS_E_NOAGGREGATION;
    Cmd* cmd = new (std::nothrow) Cmd(0);
    if (cmd == nullptr)
        return E_OUTOFMEMORY;
    const HRESULT hr = cmd->QueryInterface(riid, out);
    cmd->Release();
    return hr;
}

// A lock counts in moduleObjects just like a live object, so each LockServer(TRUE) needs a
// LockServer(FALSE).
HRESULT Factory::LockServer(BOOL lock) {
    if (lock)
        ++moduleObjects;
    else
        --moduleObjects;
    return S_OK;
}

// index_ picks the kCommands row for every later call, so it must be a valid row index.
Cmd::Cmd(std::int32_t index) : index_(index) {
    ++moduleObjects;
}
Cmd::~Cmd() {
    --moduleObjects;
}

HRESULT Cmd::QueryInterface(REFIID riid, void** out) {
    if (out == nullptr)
        return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IExplorerCommand) {
        *out = static_cast<IExplorerCommand*>(this);
        AddRef();
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

ULONG Cmd::AddRef() {
    return static_cast<ULONG>(++refs_);
}

ULONG Cmd::Release() {
    const LONG left = --refs_;
    if (left == 0)
        delete this;
    return static_cast<ULONG>(left);
}

HRESULT Cmd::GetTitle(IShellItemArray*, LPWSTR* name) {
    // CallNoThrow is given E_FAIL as its fallback, so a thrown exception comes back as that result
    // instead of crossing the COM boundary.
    return CallNoThrow<HRESULT>(E_FAIL, [&] { return CopyText(I18nText(kCommands[index_].title), name); });
}

HRESULT Cmd::GetIcon(IShellItemArray*, LPWSTR* icon) {
    return CallNoThrow<HRESULT>(E_FAIL, [&] {
        const std::wstring location = IconLocation();
        // An empty icon location is reported as E_FAIL rather than passed on as an empty string.
        return location.empty() ? E_FAIL : CopyText(location, icon);
    });
}

HRESULT Cmd::GetToolTip(IShellItemArray*, LPWSTR* tip) {
    // The out pointer is cleared before E_NOTIMPL so the caller never sees a stale value.
    if (tip)
        *tip = nullptr;
    return E_NOTIMPL;
}

HRESULT Cmd::GetCanonicalName(GUID* name) {
    if (name == nullptr)
        return E_POINTER;
    *name = kPlayCommandClsid;
    return S_OK;
}

HRESULT Cmd::GetState(IShellItemArray* items, BOOL okToBeSlow, EXPCMDSTATE* state) {
    if (state == nullptr)
        return E_POINTER;
    *state = ECS_HIDDEN;
    const std::uint32_t maxCount = kCommands[index_].maxCount;
    return CallNoThrow<HRESULT>(S_OK, [&] {
        if (!okToBeSlow)
            return QuickState(items, maxCount, state);
        *state = FullState(items, maxCount);
        return S_OK;
    });
}

HRESULT Cmd::Invoke(IShellItemArray* items, IBindCtx*) {
    return CallNoThrow<HRESULT>(E_FAIL, [&] {
        const CmdSpec& spec = kCommands[index_];
        const auto paths = ReadSelection(items);
        // Nothing from GetState is kept, so the selection is checked in full again, disk included;
        // a selection that no longer qualifies gets E_INVALIDARG.
        if (!paths || paths->size() > spec.maxCount)
            return E_INVALIDARG;
        const std::wstring exe = PlayerExePath();
        const std::wstring log = DevEnv(L"JK_W11_SPAWNLOG");
        // With neither a player nor a log there is nothing to do, reported as file not found.
        if (exe.empty() && log.empty())
            return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
        // The log takes the place of launching: while JK_W11_SPAWNLOG is set, no process starts
        // even when a player exists.
        if (!log.empty()) {
            AppendLaunchesToLog(log, exe, spec, *paths);
            return S_OK;
        }
        return LaunchEach(exe, spec, *paths);
    });
}

HRESULT Cmd::GetFlags(EXPCMDFLAGS* flags) {
    if (flags == nullptr)
        return E_POINTER;
    *flags = ECF_DEFAULT;
    return S_OK;
}

HRESULT Cmd::EnumSubCommands(IEnumExplorerCommand** commands) {
    if (commands)
        *commands = nullptr;
    return E_NOTIMPL;
}

} // namespace w11rt
