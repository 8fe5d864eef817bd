// The context-menu library as Explorer uses it: a copy of the built DLL is loaded, its class factory
// taken from DllGetClassObject, and the command asked through IExplorerCommand about real shell
// item arrays made from file paths.
#include <gtest/gtest.h>

#include <windows.h>
#include <shlobj.h>
#include <shobjidl.h>
#include <wrl/client.h>

#include <optional>
#include <string>
#include <vector>

#include "base/proc_address_win.h"
#include "base/wide_win.h"
#include "tests/wine/menu/import_trap_win.h"
#include "tests/wine/menu/menu_test_support_win.h"

using Microsoft::WRL::ComPtr;

namespace {

// The one class the library's factory serves; FixedAnswersOfTheCommand also expects
// GetCanonicalName to return this same GUID.
const CLSID kCommandClsid = {0xF5347F30, 0x61EF, 0x5F69, {0xBC, 0x99, 0xC6, 0xAC, 0x47, 0xC3, 0x75, 0x93}};
// Key under HKEY_LOCAL_MACHINE whose InstallLocation value the tests write and delete to make the
// player look installed or absent.
constexpr const wchar_t* kUninstallKey =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\5e2a41d7-jaskel-player";

using GetClassObjectFn = HRESULT(__stdcall*)(REFCLSID, REFIID, void**);
using CanUnloadNowFn = HRESULT(__stdcall*)();

void WriteFile(const std::wstring& path, const char* text = "x") {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << "cannot write " << Utf8FromWide(path.c_str());
    // The global qualifier on the next call reaches the Win32 WriteFile rather than this helper,
    // which shares its name. The content is never read back; the file only has to exist. ASSERT_NE
    // above returns from this helper only, so a failed create still lets the calling test go on.
    DWORD written = 0;
    ::WriteFile(file, text, static_cast<DWORD>(strlen(text)), &written, nullptr);
    CloseHandle(file);
}

// An environment variable of this process for one test.
class ScopedEnvironment {
  public:
    // Sets the variable at once. The destructor deletes it rather than restoring any earlier
    // value.
    ScopedEnvironment(const wchar_t* name, const std::wstring& value) : name_(name) {
        SetEnvironmentVariableW(name, value.c_str());
    }
    ~ScopedEnvironment() { SetEnvironmentVariableW(name_, nullptr); }

  private:
    // Only the pointer is kept, so the name must outlive the object; every caller passes a string
    // literal.
    const wchar_t* name_;
};

// The installer's uninstall value, removed again at the end.
class UninstallValue {
  public:
    // Only deletes the key, so the test runs as if no player were installed, whatever an earlier
    // run left behind.
    UninstallValue() { Remove(); }
    explicit UninstallValue(const std::wstring& installLocation) {
        // Removing first clears any leftover key before the new value is written.
        Remove();
        HKEY key = nullptr;
        // KEY_WOW64_64KEY selects the 64-bit registry view, so the key lands in the same place
        // whether this test is built for 32 or 64 bits. Return codes are not checked.
        RegCreateKeyExW(HKEY_LOCAL_MACHINE, kUninstallKey, 0, nullptr, 0, KEY_SET_VALUE | KEY_WOW64_64KEY,
                        nullptr, &key, nullptr);
        // The size counts the terminating null. For example, "C:\P\" is 5 characters, giving (5 +
        // 1) * 2 = 12 bytes.
        RegSetValueExW(key, L"InstallLocation", 0, REG_SZ,
                       reinterpret_cast<const BYTE*>(installLocation.c_str()),
                       static_cast<DWORD>((installLocation.size() + 1) * sizeof(wchar_t)));
        RegCloseKey(key);
    }
    ~UninstallValue() { Remove(); }

  private:
    // Errors are ignored, so deleting a key that is absent is harmless.
    static void Remove() { RegDeleteKeyExW(HKEY_LOCAL_MACHINE, kUninstallKey, KEY_WOW64_64KEY, 0); }
};

// A copy of the built library in a folder of its own, optionally marked as a development tree.
class LibraryCopy {
  public:
    explicit LibraryCopy(bool devTree = false) {
        // folder_ is the first member, so it already exists when this body runs.
        path_ = folder_.File(L"jaskel-player-win11.dll");
        CopyFileW(BuiltShellLibrary().c_str(), path_.c_str(), FALSE);
        if (devTree)
            WriteFile(folder_.File(L".jk-devtree"));
        module_ = LoadLibraryW(path_.c_str());
        if (module_) {
            getClassObject_ = ProcAddress<GetClassObjectFn>(module_, "DllGetClassObject");
            canUnloadNow_ = ProcAddress<CanUnloadNowFn>(module_, "DllCanUnloadNow");
        }
    }
    ~LibraryCopy() {
        if (module_)
            FreeLibrary(module_);
    }
    // This is the guard tests assert. GetClassObject, CanUnloadNow and Command call through the
    // pointers without checking them.
    bool Loaded() const { return module_ && getClassObject_ && canUnloadNow_; }
    HMODULE Module() const { return module_; }
    HRESULT GetClassObject(REFCLSID clsid, REFIID riid, void** out) const {
        return getClassObject_(clsid, riid, out);
    }
    HRESULT CanUnloadNow() const { return canUnloadNow_(); }
    // Clears module_ so the destructor does not free the module a second time. Returns whether
    // FreeLibrary reported success.
    bool Unload() {
        const bool freed = FreeLibrary(module_) != FALSE;
        module_ = nullptr;
        return freed;
    }

    // Returns null if either the class object or the instance cannot be made. The factory's
    // reference is dropped on return, and only the command is handed back.
    ComPtr<IExplorerCommand> Command() const {
        ComPtr<IClassFactory> factory;
        ComPtr<IExplorerCommand> command;
        if (SUCCEEDED(getClassObject_(kCommandClsid, IID_PPV_ARGS(&factory))))
            factory->CreateInstance(nullptr, IID_PPV_ARGS(&command));
        return command;
    }

  private:
    // Declared first, so it is destroyed last: the destructor's FreeLibrary runs before the folder
    // holding the DLL copy goes away.
    TempFolder folder_;
    std::wstring path_;
    HMODULE module_ = nullptr;
    GetClassObjectFn getClassObject_ = nullptr;
    CanUnloadNowFn canUnloadNow_ = nullptr;
};

// What Explorer hands the command: a shell item array of the selected files, in order.
ComPtr<IShellItemArray> ItemsOf(const std::vector<std::wstring>& paths) {
    // One absolute ID list per path, in the same order. ILCreateFromPathW gives null for a path
    // the shell cannot resolve.
    std::vector<PIDLIST_ABSOLUTE> ids;
    for (const auto& path : paths)
        ids.push_back(ILCreateFromPathW(path.c_str()));
    ComPtr<IShellItemArray> items;
    // If any entry is null, no array is built and the result stays null, which the callers'
    // ASSERT_NE catches.
    bool complete = true;
    for (auto id : ids)
        complete &= id != nullptr;
    if (complete)
        SHCreateShellItemArrayFromIDLists(static_cast<UINT>(ids.size()),
                                          const_cast<PCIDLIST_ABSOLUTE_ARRAY>(ids.data()), &items);
    for (auto id : ids)
        ILFree(id);
    return items;
}

// Asks with TRUE, the slow full answer. The state starts as ECS_DISABLED so an unwritten state is
// visible. A non-S_OK result is recorded as a failure, but the state is still returned.
EXPCMDSTATE StateFor(IExplorerCommand* command, IShellItemArray* items) {
    EXPCMDSTATE state = ECS_DISABLED;
    EXPECT_EQ(command->GetState(items, TRUE, &state), S_OK);
    return state;
}

// Copies the task-memory string and frees it. A null pointer gives an empty string.
std::wstring TakeText(LPWSTR text) {
    std::wstring out = text ? text : L"";
    CoTaskMemFree(text);
    return out;
}

// Names run clip0, clip1 and so on. For example, count 2 with ".mp4" makes clip0.mp4 and
// clip1.mp4, each holding one byte.
std::vector<std::wstring> MediaFiles(const TempFolder& folder, int count, const wchar_t* extension) {
    std::vector<std::wstring> paths;
    for (int i = 0; i < count; ++i) {
        paths.push_back(folder.File((L"clip" + std::to_wstring(i) + extension).c_str()));
        WriteFile(paths.back());
    }
    return paths;
}

class ShellextTest : public ::testing::Test {
  protected:
    // Single-threaded apartment for the COM objects. JK_LANG is "en" by default, so titles are
    // English unless a test overrides it after this.
    void SetUp() override {
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        SetEnvironmentVariableW(L"JK_LANG", L"en");
    }
    void TearDown() override {
        // Deletes the variable, including a value a test set itself.
        SetEnvironmentVariableW(L"JK_LANG", nullptr);
        CoUninitialize();
    }
};

// An installed player: a folder with "Jaskel Player.exe" named by the uninstall value.
struct InstalledPlayer {
    TempFolder folder;
    // Members initialise in declaration order, so folder exists before exe and value use its path.
    std::wstring exe = folder.File(L"Jaskel Player.exe");
    // The trailing backslash is deliberate;
    // InstalledPlayerShowsTheEntryForOneCapitalMkvAndGivesItsIcon checks the icon path does not
    // double it.
    UninstallValue value{folder.Path() + L"\\"};
    InstalledPlayer() { WriteFile(exe); }
};

// A selected item that answers its names and counts every other question, any of which could make
// the shell look at the item's file.
class FakeItem final : public IShellItem {
  public:
    // probes refers to a counter owned by the test, so the item must not outlive it. refs_ starts
    // at 1, and that reference belongs to the creator.
    explicit FakeItem(std::optional<std::wstring> path, long& probes)
        : path_(std::move(path)), probes_(probes) {}
    // Only IUnknown and IShellItem are answered. Any other interface request fails with
    // E_NOINTERFACE instead of offering another route to the file.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
        *out = riid == IID_IUnknown || riid == IID_IShellItem ? static_cast<IShellItem*>(this) : nullptr;
        if (*out == nullptr)
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --refs_;
        if (left == 0)
            delete this;
        return left;
    }
    HRESULT STDMETHODCALLTYPE BindToHandler(IBindCtx*, REFGUID, REFIID, void** out) override {
        *out = nullptr;
        return Probed();
    }
    HRESULT STDMETHODCALLTYPE GetParent(IShellItem** parent) override {
        *parent = nullptr;
        return Probed();
    }
    HRESULT STDMETHODCALLTYPE GetDisplayName(SIGDN kind, LPWSTR* name) override {
        *name = nullptr;
        // Only the file-system path and the desktop parsing name count as names. Any other
        // display-name kind is a probe.
        if (kind != SIGDN_FILESYSPATH && kind != SIGDN_DESKTOPABSOLUTEPARSING)
            return Probed();
        if (!path_)
            return E_INVALIDARG; // as the shell answers for an item outside the file system
        // The byte count includes the terminator. For example, "C:\a.mp4" is 8 characters, giving
        // 18 bytes, allocated with CoTaskMemAlloc so the caller can free it with CoTaskMemFree.
        const size_t bytes = (path_->size() + 1) * sizeof(wchar_t);
        *name = static_cast<LPWSTR>(CoTaskMemAlloc(bytes));
        if (*name == nullptr)
            return E_OUTOFMEMORY;
        memcpy(*name, path_->c_str(), bytes);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetAttributes(SFGAOF, SFGAOF* attributes) override {
        *attributes = 0;
        return Probed();
    }
    HRESULT STDMETHODCALLTYPE Compare(IShellItem*, SICHINTF, int* order) override {
        *order = 0;
        return Probed();
    }

  private:
    // Counts the question and also fails it, so code relying on the answer sees an error as well
    // as being caught.
    HRESULT Probed() {
        ++probes_;
        return E_NOTIMPL;
    }
    std::optional<std::wstring> path_;
    long& probes_;
    // A plain counter with no atomics; the tests use these objects on one apartment thread.
    ULONG refs_ = 1;
};

// The selection as Explorer hands it over, made of fake items; questions about the whole selection
// beyond its count and items are counted as the items' are.
class FakeItemArray final : public IShellItemArray {
  public:
    // Each item starts with one reference, owned by the array and dropped in the destructor.
    FakeItemArray(const std::vector<std::optional<std::wstring>>& paths, long& probes) : probes_(probes) {
        for (const auto& path : paths)
            items_.push_back(new FakeItem(path, probes));
    }
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
        *out = riid == IID_IUnknown || riid == IID_IShellItemArray ? static_cast<IShellItemArray*>(this)
                                                                   : nullptr;
        if (*out == nullptr)
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --refs_;
        if (left == 0)
            delete this;
        return left;
    }
    HRESULT STDMETHODCALLTYPE BindToHandler(IBindCtx*, REFGUID, REFIID, void** out) override {
        *out = nullptr;
        return Probed();
    }
    HRESULT STDMETHODCALLTYPE GetPropertyStore(GETPROPERTYSTOREFLAGS, REFIID, void** out) override {
        *out = nullptr;
        return Probed();
    }
    HRESULT STDMETHODCALLTYPE GetPropertyDescriptionList(REFPROPERTYKEY, REFIID, void** out) override {
        *out = nullptr;
        return Probed();
    }
    HRESULT STDMETHODCALLTYPE GetAttributes(SIATTRIBFLAGS, SFGAOF, SFGAOF* attributes) override {
        *attributes = 0;
        return Probed();
    }
    HRESULT STDMETHODCALLTYPE GetCount(DWORD* count) override {
        *count = static_cast<DWORD>(items_.size());
        return S_OK;
    }
    // An out-of-range index fails before any access. QueryInterface adds the caller's reference,
    // so the array keeps its own.
    HRESULT STDMETHODCALLTYPE GetItemAt(DWORD index, IShellItem** item) override {
        if (index >= items_.size())
            return E_INVALIDARG;
        return items_[index]->QueryInterface(IID_PPV_ARGS(item));
    }
    // Fails without counting a probe, so enumerating the selection is refused but not counted.
    HRESULT STDMETHODCALLTYPE EnumItems(IEnumShellItems** items) override {
        *items = nullptr;
        return E_NOTIMPL;
    }

  private:
    // Private so the object can only be destroyed through Release.
    ~FakeItemArray() {
        for (auto* item : items_)
            item->Release();
    }
    HRESULT Probed() {
        ++probes_;
        return E_NOTIMPL;
    }
    std::vector<IShellItem*> items_;
    long& probes_;
    ULONG refs_ = 1;
};

// The fake selection held by a ComPtr that adopts its first reference.
ComPtr<IShellItemArray> FakeSelection(const std::vector<std::optional<std::wstring>>& paths, long& probes) {
    // The new array starts with 1 reference. The ComPtr constructor adds one to make 2, and this
    // Release brings it back to 1, so the returned ComPtr holds the only reference.
    auto* made = new FakeItemArray(paths, probes);
    ComPtr<IShellItemArray> items(made);
    made->Release();
    return items;
}

// Loaded() proves both DllGetClassObject and DllCanUnloadNow exist. Neither registration export
// may be present.
TEST_F(ShellextTest, ExportsOnlyTheClassObjectAndUnloadQuery) {
    LibraryCopy library;
    ASSERT_TRUE(library.Loaded());
    EXPECT_EQ(GetProcAddress(library.Module(), "DllRegisterServer"), nullptr);
    EXPECT_EQ(GetProcAddress(library.Module(), "DllUnregisterServer"), nullptr);
}

// A null out pointer gives E_POINTER. Any class other than the command class gives
// CLASS_E_CLASSNOTAVAILABLE and clears the out pointer. Asking the class object for
// IExplorerCommand gives E_NOINTERFACE.
TEST_F(ShellextTest, ClassObjectOnlyForTheCommandClass) {
    LibraryCopy library;
    ASSERT_TRUE(library.Loaded());
    EXPECT_EQ(library.GetClassObject(kCommandClsid, IID_IClassFactory, nullptr), E_POINTER);
    // A non-null sentinel, so clearing the out pointer can be seen.
    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(library.GetClassObject(IID_IUnknown, IID_IClassFactory, &out), CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(out, nullptr);
    ComPtr<IUnknown> unknown;
    EXPECT_EQ(library.GetClassObject(kCommandClsid, IID_IUnknown, &unknown), S_OK);
    ComPtr<IExplorerCommand> notAFactory;
    EXPECT_EQ(library.GetClassObject(kCommandClsid, IID_PPV_ARGS(&notAFactory)), E_NOINTERFACE);
    EXPECT_EQ(notAFactory, nullptr);
}

TEST_F(ShellextTest, FactoryAndCommandAnswerOnlyTheirInterfaces) {
    LibraryCopy library;
    ASSERT_TRUE(library.Loaded());
    ComPtr<IClassFactory> factory;
    ASSERT_EQ(library.GetClassObject(kCommandClsid, IID_PPV_ARGS(&factory)), S_OK);
    ComPtr<IUnknown> outer;
    // The factory's own IUnknown serves as any non-null outer, which must be refused with
    // CLASS_E_NOAGGREGATION.
    factory.As(&outer);
    ComPtr<IUnknown> aggregated;
    EXPECT_EQ(factory->CreateInstance(outer.Get(), IID_PPV_ARGS(&aggregated)), CLASS_E_NOAGGREGATION);
    ComPtr<IExplorerCommand> command;
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_PPV_ARGS(&command)), S_OK);
    ComPtr<IClassFactory> wrong;
    EXPECT_EQ(command.As(&wrong), E_NOINTERFACE);
    ComPtr<IUnknown> unknown;
    EXPECT_EQ(command.As(&unknown), S_OK);
    ComPtr<IExplorerCommand> again;
    EXPECT_EQ(factory->CreateInstance(nullptr, IID_PPV_ARGS(&again)), S_OK);
    EXPECT_NE(again.Get(), command.Get()) << "each request makes a new command object";
}

TEST_F(ShellextTest, FixedAnswersOfTheCommand) {
    LibraryCopy library;
    auto command = library.Command();
    ASSERT_NE(command, nullptr);
    GUID name{};
    EXPECT_EQ(command->GetCanonicalName(&name), S_OK);
    EXPECT_TRUE(IsEqualGUID(name, kCommandClsid));
    // 99 is a sentinel so an unwritten flags value shows. The tip and sub pointers below use 1 for
    // the same reason.
    EXPCMDFLAGS flags = 99;
    EXPECT_EQ(command->GetFlags(&flags), S_OK);
    EXPECT_EQ(flags, ECF_DEFAULT);
    LPWSTR tip = reinterpret_cast<LPWSTR>(1);
    EXPECT_EQ(command->GetToolTip(nullptr, &tip), E_NOTIMPL);
    EXPECT_EQ(tip, nullptr);
    IEnumExplorerCommand* sub = reinterpret_cast<IEnumExplorerCommand*>(1);
    EXPECT_EQ(command->EnumSubCommands(&sub), E_NOTIMPL);
    EXPECT_EQ(sub, nullptr);
}

TEST_F(ShellextTest, EnglishTitle) {
    LibraryCopy library;
    auto command = library.Command();
    ASSERT_NE(command, nullptr);
    LPWSTR title = nullptr;
    ASSERT_EQ(command->GetTitle(nullptr, &title), S_OK);
    EXPECT_EQ(TakeText(title), L"Play with Jaskel Player");
}

TEST_F(ShellextTest, GermanTitleWithTheGermanInterfaceLanguage) {
    // Set before the library is loaded, so the language is in place whether it is read at load or
    // per call. TearDown clears it.
    SetEnvironmentVariableW(L"JK_LANG", L"de");
    LibraryCopy library;
    auto command = library.Command();
    ASSERT_NE(command, nullptr);
    LPWSTR title = nullptr;
    ASSERT_EQ(command->GetTitle(nullptr, &title), S_OK);
    EXPECT_EQ(TakeText(title), L"Mit Jaskel Player abspielen");
}

TEST_F(ShellextTest, InstalledPlayerShowsTheEntryForOneCapitalMkvAndGivesItsIcon) {
    InstalledPlayer player;
    TempFolder media;
    // The capital ".MKV" extension must still enable the entry, so the extension is matched
    // without regard to case.
    const auto files = MediaFiles(media, 1, L".MKV");
    LibraryCopy library;
    auto command = library.Command();
    ASSERT_NE(command, nullptr);
    auto items = ItemsOf(files);
    ASSERT_NE(items, nullptr);
    EXPECT_EQ(StateFor(command.Get(), items.Get()), ECS_ENABLED);
    LPWSTR icon = nullptr;
    ASSERT_EQ(command->GetIcon(items.Get(), &icon), S_OK);
    // The icon is the player path with ",0", index 0. The uninstall value ends in a backslash, yet
    // only one separator is expected here.
    EXPECT_EQ(TakeText(icon), player.exe + L",0") << "the uninstall value's trailing backslash is dropped";
}

TEST_F(ShellextTest, FifteenVideoFilesShowTheEntryAndSixteenHideIt) {
    InstalledPlayer player;
    TempFolder media;
    auto files = MediaFiles(media, 16, L".mp4");
    LibraryCopy library;
    auto command = library.Command();
    ASSERT_NE(command, nullptr);
    // The sixteen-item array is built before pop_back shrinks the list to fifteen. This pins the
    // limit: 15 shows the entry and 16 hides it.
    auto sixteen = ItemsOf(files);
    files.pop_back();
    auto fifteen = ItemsOf(files);
    ASSERT_NE(fifteen, nullptr);
    ASSERT_NE(sixteen, nullptr);
    EXPECT_EQ(StateFor(command.Get(), fifteen.Get()), ECS_ENABLED);
    EXPECT_EQ(StateFor(command.Get(), sixteen.Get()), ECS_HIDDEN);
}

TEST_F(ShellextTest, FolderTextFileMissingFileAndNoSelectionHideTheEntry) {
    InstalledPlayer player;
    TempFolder media;
    const auto video = MediaFiles(media, 1, L".webm")[0];
    const std::wstring text = media.File(L"notes.txt");
    WriteFile(text);
    // A directory whose name ends in .mp4, so a video-like name alone is not enough.
    const std::wstring folder = media.File(L"folder.mp4");
    CreateDirectoryW(folder.c_str(), nullptr);
    const std::wstring gone = media.File(L"gone.mp3");
    // Created so ILCreateFromPathW can resolve it; it is deleted only after the array exists.
    WriteFile(gone);
    LibraryCopy library;
    auto command = library.Command();
    ASSERT_NE(command, nullptr);
    // Each selection pairs a good video with one bad item, so a single bad item must hide the
    // entry for the whole selection.
    auto withFolder = ItemsOf({video, folder});
    auto withText = ItemsOf({video, text});
    auto withMissing = ItemsOf({video, gone});
    ASSERT_NE(withFolder, nullptr);
    ASSERT_NE(withText, nullptr);
    ASSERT_NE(withMissing, nullptr);
    DeleteFileW(gone.c_str()); // deleted after the selection was made, as in a stale Explorer view
    EXPECT_EQ(StateFor(command.Get(), withFolder.Get()), ECS_HIDDEN);
    EXPECT_EQ(StateFor(command.Get(), withText.Get()), ECS_HIDDEN);
    EXPECT_EQ(StateFor(command.Get(), withMissing.Get()), ECS_HIDDEN);
    // No selection at all also hides the entry.
    EXPECT_EQ(StateFor(command.Get(), nullptr), ECS_HIDDEN);
    // Invoking on a selection the command would hide is refused with E_INVALIDARG.
    EXPECT_EQ(command->Invoke(withText.Get(), nullptr), E_INVALIDARG);
    RemoveDirectoryW(folder.c_str());
}

TEST_F(ShellextTest, HiddenWhenThePlayerIsNotInstalled) {
    // The default UninstallValue only deletes the key, so no player is installed.
    UninstallValue none;
    TempFolder media;
    const auto files = MediaFiles(media, 1, L".mp4");
    LibraryCopy library;
    auto command = library.Command();
    ASSERT_NE(command, nullptr);
    auto items = ItemsOf(files);
    EXPECT_EQ(StateFor(command.Get(), items.Get()), ECS_HIDDEN);
    // Without a player, Invoke reports file-not-found and GetIcon reports E_FAIL.
    EXPECT_EQ(command->Invoke(items.Get(), nullptr), HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
    LPWSTR icon = nullptr;
    EXPECT_EQ(command->GetIcon(items.Get(), &icon), E_FAIL);
}

TEST_F(ShellextTest, HiddenWhenTheInstallFolderHasNoPlayer) {
    TempFolder emptyInstall;
    // The value names a real folder with no "Jaskel Player.exe" in it, so the executable itself
    // must be found, not just the registry value.
    UninstallValue value(emptyInstall.Path());
    TempFolder media;
    const auto files = MediaFiles(media, 1, L".mp4");
    LibraryCopy library;
    auto command = library.Command();
    ASSERT_NE(command, nullptr);
    EXPECT_EQ(StateFor(command.Get(), ItemsOf(files).Get()), ECS_HIDDEN);
}

// The files are listed b, a, c so the log must keep selection order, not sorted order. "c.MP3"
// checks case-insensitive matching again.
TEST_F(ShellextTest, InvokeWritesOneSpawnLogLinePerFileInSelectionOrder) {
    UninstallValue none;
    TempFolder work;
    const std::wstring log = work.File(L"spawn.log");
    ScopedEnvironment spawnLog(L"JK_W11_SPAWNLOG", log);
    TempFolder media;
    const std::vector<std::wstring> files = {media.File(L"b.mp3"), media.File(L"a.mp3"),
                                             media.File(L"c.MP3")};
    for (const auto& f : files)
        WriteFile(f);
    // The marker makes JK_W11_SPAWNLOG count. With no player installed, the entry still shows and
    // Invoke logs instead of starting anything.
    LibraryCopy library(/*devTree=*/true);
    auto command = library.Command();
    ASSERT_NE(command, nullptr);
    auto items = ItemsOf(files);
    EXPECT_EQ(StateFor(command.Get(), items.Get()), ECS_ENABLED)
        << "a spawn log shows the entry without a player";
    ASSERT_EQ(command->Invoke(items.Get(), nullptr), S_OK);
    std::string expected;
    for (const auto& f : files)
        expected += "SPAWN\t\"\" \"" + Utf8FromWide(f.c_str()) + "\"\n";
    EXPECT_EQ(ReadWholeFile(log).value_or("<no log>"), expected);
}

TEST_F(ShellextTest, DevelopmentInstallFolderNamesThePlayerInTheSpawnLog) {
    UninstallValue none;
    TempFolder install;
    const std::wstring exe = install.File(L"Jaskel Player.exe");
    WriteFile(exe);
    // In a development tree, JK_W11_INSTALLDIR supplies the player folder that the registry does
    // not.
    ScopedEnvironment installDir(L"JK_W11_INSTALLDIR", install.Path());
    TempFolder work;
    const std::wstring log = work.File(L"spawn.log");
    ScopedEnvironment spawnLog(L"JK_W11_SPAWNLOG", log);
    TempFolder media;
    const auto files = MediaFiles(media, 1, L".MKV");
    LibraryCopy library(/*devTree=*/true);
    auto command = library.Command();
    ASSERT_NE(command, nullptr);
    ASSERT_EQ(command->Invoke(ItemsOf(files).Get(), nullptr), S_OK);
    EXPECT_EQ(ReadWholeFile(log).value_or("<no log>"),
              "SPAWN\t\"" + Utf8FromWide(exe.c_str()) + "\" \"" + Utf8FromWide(files[0].c_str()) + "\"\n");
}

// The same variables without the marker: the entry hides, Invoke reports file-not-found and no log
// file is written.
TEST_F(ShellextTest, DevelopmentVariablesAreIgnoredOutsideADevelopmentTree) {
    UninstallValue none;
    TempFolder install;
    WriteFile(install.File(L"Jaskel Player.exe"));
    ScopedEnvironment installDir(L"JK_W11_INSTALLDIR", install.Path());
    TempFolder work;
    const std::wstring log = work.File(L"spawn.log");
    ScopedEnvironment spawnLog(L"JK_W11_SPAWNLOG", log);
    TempFolder media;
    const auto files = MediaFiles(media, 1, L".mp4");
    LibraryCopy library(/*devTree=*/false);
    auto command = library.Command();
    ASSERT_NE(command, nullptr);
    auto items = ItemsOf(files);
    EXPECT_EQ(StateFor(command.Get(), items.Get()), ECS_HIDDEN);
    EXPECT_EQ(command->Invoke(items.Get(), nullptr), HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
    EXPECT_FALSE(ReadWholeFile(log).has_value());
}

// Explorer's first question must be answered from the names alone: nothing reaches a file or the
// registry, and where the names cannot decide, the command asks to be asked again (E_PENDING).
TEST_F(ShellextTest, QuickStateComesFromTheNamesAloneOrIsLeftForLater) {
    InstalledPlayer player;
    TempFolder media;
    auto sixteen = MediaFiles(media, 16, L".mp4");
    const std::vector<std::wstring> fifteen(sixteen.begin(), sixteen.end() - 1);
    const std::wstring text = media.File(L"notes.txt");
    WriteFile(text);
    const std::wstring folder = media.File(L"folder.mp4");
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    using Paths = std::vector<std::optional<std::wstring>>;
    struct Case {
        const char* name;
        Paths paths;
        bool namesDecide;
    };
    // namesDecide false means the names look acceptable, so only the disk can settle the answer
    // and the quick reply must be E_PENDING. true means the names alone already settle it.
    const Case cases[] = {
        {"one video", {sixteen[0]}, false},
        {"fifteen videos", Paths(fifteen.begin(), fifteen.end()), false},
        {"a folder named like a video", {folder}, false},
        {"a missing video", {media.File(L"gone.mp3")}, false},
        {"a video and a text file", {sixteen[0], text}, true},
        {"sixteen videos", Paths(sixteen.begin(), sixteen.end()), true},
        {"a virtual item", {sixteen[0], std::nullopt}, true},
        {"nothing", {}, true},
    };
    LibraryCopy library;
    auto command = library.Command();
    ASSERT_NE(command, nullptr);
    {
        // Before trusting zero counts below, a full answer under the trap must register calls,
        // proving the trap sees the module's reaches into files or the registry at all.
        ImportTrap trap(library.Module(), ReachesFilesOrRegistry);
        ASSERT_GT(trap.Imports(), 0u);
        long probes = 0;
        EXPCMDSTATE state = ECS_DISABLED;
        // The temporary selection lives until the end of this full expression, so it outlives the
        // GetState call.
        EXPECT_EQ(command->GetState(FakeSelection(cases[0].paths, probes).Get(), TRUE, &state), S_OK);
        EXPECT_GT(trap.Calls(), 0) << "the trap sees the full answer's look at the disk and registry";
    }
    for (const auto& c : cases) {
        long probes = 0;
        // probes is declared before items, so items, which hold a reference to it, are destroyed
        // first at the end of each iteration.
        const auto items = FakeSelection(c.paths, probes);
        EXPCMDSTATE quick = ECS_DISABLED;
        HRESULT quickResult = E_FAIL;
        {
            // The trap covers only the quick call; it is gone before the full call, which may
            // touch the disk.
            ImportTrap trap(library.Module(), ReachesFilesOrRegistry);
            quickResult = command->GetState(items.Get(), FALSE, &quick);
            EXPECT_EQ(trap.Calls(), 0) << c.name;
        }
        // Checked before the full call, so only probes from the quick call are counted.
        EXPECT_EQ(probes, 0) << c.name << ": only the items' names may be asked for";
        EXPCMDSTATE full = ECS_DISABLED;
        ASSERT_EQ(command->GetState(items.Get(), TRUE, &full), S_OK) << c.name;
        // When the names decide, the quick answer must be S_OK and equal the full one. Otherwise
        // only E_PENDING is required, and the quick state value is not checked.
        if (c.namesDecide) {
            EXPECT_EQ(quickResult, S_OK) << c.name;
            EXPECT_EQ(quick, full) << c.name;
        } else {
            EXPECT_EQ(quickResult, E_PENDING) << c.name;
        }
    }
    EXPCMDSTATE none = ECS_DISABLED;
    // A null selection is settled at once as hidden, even in quick mode.
    EXPECT_EQ(command->GetState(nullptr, FALSE, &none), S_OK);
    EXPECT_EQ(none, ECS_HIDDEN);
    RemoveDirectoryW(folder.c_str());
}

TEST_F(ShellextTest, LibraryUnloadsCleanlyOnceNothingIsAlive) {
    LibraryCopy library;
    ASSERT_TRUE(library.Loaded());
    // With no objects alive the library is unloadable from the start.
    EXPECT_EQ(library.CanUnloadNow(), S_OK);
    {
        ComPtr<IClassFactory> factory;
        ASSERT_EQ(library.GetClassObject(kCommandClsid, IID_PPV_ARGS(&factory)), S_OK);
        EXPECT_EQ(library.CanUnloadNow(), S_FALSE) << "a live factory";
        ComPtr<IExplorerCommand> command;
        ASSERT_EQ(factory->CreateInstance(nullptr, IID_PPV_ARGS(&command)), S_OK);
        // The lock must keep the library loaded after both the factory and the command are gone.
        factory->LockServer(TRUE);
        factory.Reset();
        EXPECT_EQ(library.CanUnloadNow(), S_FALSE) << "a live command and a server lock";
        command.Reset();
        EXPECT_EQ(library.CanUnloadNow(), S_FALSE) << "a server lock";
        // The factory was reset earlier, so a fresh one is fetched just to release the lock. It is
        // dropped when the scope ends.
        ASSERT_EQ(library.GetClassObject(kCommandClsid, IID_PPV_ARGS(&factory)), S_OK);
        factory->LockServer(FALSE);
    }
    // With no objects and no lock left, the library agrees to unload, and FreeLibrary must then
    // succeed.
    EXPECT_EQ(library.CanUnloadNow(), S_OK);
    EXPECT_TRUE(library.Unload());
}

} // namespace
