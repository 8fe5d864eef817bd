#include "update/updater_win.h"

#include <objbase.h>
#include <shellapi.h>
#include <wincrypt.h>

#include <atomic>
#include <optional>
#include <vector>

#include "base/no_throw.h"
#include "base/program_folder_win.h"
#include "base/utf.h"
#include "base/wide_win.h"
#include "diag/ui_text_win.h"
#include "i18n/i18n_win.h"
#include "update/attempt_record.h"
#include "update/download_win.h"
#include "update/endpoint.h"
#include "update/file_handle_win.h"
#include "update/http_win.h"
#include "update/install_request.h"
#include "update/installer_check_win.h"
#include "update/manifest_freshness.h"
#include "update/scratch_win.h"
#include "update/upd_files_win.h"
#include "update/upd_log.h"
#include "update/upd_log_win.h"
#include "update/upd_messages_win.h"
#include "update/upd_system_win.h"
#include "update/updater_rules.h"

namespace {

constexpr DWORD kRegistryTextBytes = 128;
constexpr ULONGLONG kVerifyPumpMs = 50;
constexpr ULONGLONG kPromptPumpMs = 400;
constexpr ULONGLONG kInstallingPumpMs = 300;
constexpr DWORD kInstallLocationChars = 520;
constexpr const wchar_t* kUninstallKey =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\5e2a41d7-jaskel-player";

bool EnvironmentVariableExists(const wchar_t* name) {
    SetLastError(ERROR_SUCCESS);
    return GetEnvironmentVariableW(name, nullptr, 0) > 0 || GetLastError() != ERROR_ENVVAR_NOT_FOUND;
}

bool FileExists(const std::u16string& path) {
    return GetFileAttributesW(Wide(path)) != INVALID_FILE_ATTRIBUTES;
}

std::optional<std::string> RegistryText(HKEY key, const wchar_t* name) {
    constexpr DWORD kChars = kRegistryTextBytes / sizeof(wchar_t);
    wchar_t text[kChars + 1] = {}; // one more for a terminator the stored value may lack
    DWORD type = 0;
    DWORD size = kRegistryTextBytes;
    if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(text), &size) != ERROR_SUCCESS ||
        (type != REG_SZ && type != REG_EXPAND_SZ))
        return std::nullopt;
    const DWORD chars = size / sizeof(wchar_t);
    if (chars == kChars && text[kChars - 1] != L'\0')
        return std::nullopt; // 64 characters or more
    return Utf8FromWide(text);
}

// Decodes the compiled key ring the way the platform does; false unless every key is exactly 32
// bytes.
bool DecodeKeyRing(std::vector<UpdKey>& ring) {
    ring.clear();
    for (const UpdKeyText& text : CompiledUpdEndpoint().keys) {
        BYTE bytes[64];
        DWORD size = sizeof bytes;
        UpdKey key{text.id, {}};
        if (!CryptStringToBinaryA(text.base64.data(), static_cast<DWORD>(text.base64.size()), CRYPT_STRING_BASE64,
                                  bytes, &size, nullptr, nullptr) ||
            size != key.key.size())
            return false;
        std::copy(bytes, bytes + size, key.key.begin());
        ring.push_back(key);
    }
    return !ring.empty();
}

std::u16string FolderOf(const std::u16string& path) {
    const size_t slash = path.find_last_of(u'\\');
    return slash == std::u16string::npos ? std::u16string() : path.substr(0, slash);
}

std::u16string Catalog(const wchar_t* source) {
    return U16(I18nText(source));
}

} // namespace

std::u16string InstalledPlayer() {
    wchar_t folder[kInstallLocationChars] = {};
    DWORD bytes = sizeof folder - sizeof(wchar_t);
    if (RegGetValueW(HKEY_LOCAL_MACHINE, kUninstallKey, L"InstallLocation", RRF_RT_REG_SZ | RRF_SUBKEY_WOW6464KEY,
                     nullptr, folder, &bytes) != ERROR_SUCCESS)
        return {};
    std::u16string path = U16(folder);
    while (!path.empty() && (path.back() == u'\\' || path.back() == u'/'))
        path.pop_back();
    if (path.empty())
        return {};
    path += u"\\Jaskel Player.exe";
    const DWORD attributes = GetFileAttributesW(Wide(path));
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 ? path
                                                                                                  : std::u16string();
}

bool MachineRefusesTarget(const UpdManifestEntry& entry, std::string_view app) {
    const std::wstring path = L"Software\\Jaskel\\" + WideFromUtf8(std::string(app).c_str()) + L"\\Update";
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ | KEY_WOW64_64KEY, &key) != ERROR_SUCCESS)
        return false;
    const std::optional<std::string> lastResult = RegistryText(key, L"LastResult");
    const std::optional<std::string> lastTarget = RegistryText(key, L"LastTarget");
    RegCloseKey(key);
    return MachineVerdictRefuses(lastResult, lastTarget, entry.latest);
}

void AnnounceUpdated(const UpdParams& params, const std::u16string& dataFolder) {
    if (dataFolder.empty())
        return;
    const std::u16string path = dataFolder + u"\\" + std::u16string(kUpdLastVersionFileName);
    const std::string old = ReadUpdFile(path, kUpdLastVersionReadLimit).value_or(std::string());
    const UpdAnnouncement announcement = DecideAnnouncement(old, params.version);
    if (announcement.newFileText)
        WriteUpdFile(path, *announcement.newFileText);
    if (!announcement.show)
        return;
    UpdLog(upd_word::kUpdated, announcement.logDetail);
    const std::wstring version = WideFromUtf8(params.version.c_str());
    const std::wstring previous = WideFromUtf8(announcement.previousVersion.c_str());
    const std::wstring text = I18nFormat(L"%ls이(가) %ls(으)로 업데이트되었습니다.\n이전 버전: %ls",
                                         Wide(params.title), version.c_str(), previous.c_str());
    ShowUiMessageBox(params.mainWindow, U16(text.c_str()), params.title, MB_ICONINFORMATION);
}

namespace {

// One run of the updater thread; each step returns false when the run ends there.
class UpdaterRun {
  public:
    explicit UpdaterRun(const UpdParams& params) : params_(params) {
        if (params_.title.empty())
            params_.title = u"Jaskel";
    }

    void Run() {
        Sleep(params_.timing.firstWaitMs);
        dataFolder_ = UpdDataFolder(params_.app);
        AnnounceUpdated(params_, dataFolder_);
        Sleep(params_.timing.secondWaitMs);
        if (!CheckManifest() || !Decide() || !PersistenceTest())
            return;
        WaitPlayerIdle(params_.mainWindow, nullptr, params_.timing.busyPauseMs);
        ShowUpdProgress(params_.title, decision_ == UpdDecision::UpdateRequired);
        if (!ObtainInstaller())
            return;
        RemoveStaleScratchDirs(FolderOf(installer_));
        SetUpdProgressText(Catalog(L"새 버전의 서명을 확인하는 중…"));
        PumpMessagesFor(kVerifyPumpMs);
        UpdHandle lock = LockAndVerifyInstaller(installer_, entry_, params_.title);
        if (!lock || !StillWanted() || !RecordAttempt())
            return;
        HandOff(std::move(lock));
    }

  private:
    std::u16string AttemptPath() const {
        return dataFolder_.empty() ? std::u16string()
                                   : dataFolder_ + u"\\" + std::u16string(kUpdAttemptFileName);
    }

    bool CheckManifest() {
        const bool accepted = FetchAndJudgeManifest();
        if (!accepted)
            NoteNoFreshManifest();
        return accepted;
    }

    bool FetchAndJudgeManifest() {
        std::string text;
        if (!FetchUpdManifest(text)) {
            UpdLog(upd_word::kNoManifest);
            return false;
        }
        std::vector<UpdKey> ring;
        if (!DecodeKeyRing(ring)) {
            UpdLog(upd_word::kBadPubkey);
            return false;
        }
        const UpdManifestResult result = ParseUpdManifest(text, ring, params_.app, entry_);
        if (result != UpdManifestResult::Ok) {
            UpdLog(UpdResultName(result));
            return false;
        }
        return ManifestIsFresh();
    }

    std::u16string SeenPath() const {
        return dataFolder_.empty() ? std::u16string() : dataFolder_ + u"\\" + std::u16string(kUpdSeenFileName);
    }

    UpdSeenRecord ReadSeen() const {
        if (dataFolder_.empty())
            return {};
        return ParseUpdSeenRecord(ReadUpdFile(SeenPath(), kUpdSeenReadLimit).value_or(std::string()));
    }

    // A replayed or withdrawn manifest is refused; an accepted one moves the record forward. Where
    // the record cannot be written the manifest is still used: the record only ever raises the bar.
    bool ManifestIsFresh() {
        const UpdSeenRecord seen = ReadSeen();
        const std::int64_t now = UpdUnixNow();
        const UpdFreshness freshness = JudgeManifestFreshness(entry_, seen, now);
        if (freshness != UpdFreshness::Fresh) {
            UpdLog(UpdFreshnessWord(freshness), entry_.HasSignedTimes() ? std::to_string(entry_.issued) : "");
            entry_ = {};
            return false;
        }
        if (!dataFolder_.empty())
            WriteUpdFile(SeenPath(), FormatUpdSeenRecord(RecordFreshManifest(seen, entry_, now)));
        return true;
    }

    // A machine that has not had a manifest it could use for a month is being kept from its
    // updates (a blocked server, replays): the log says so at every check until one comes.
    void NoteNoFreshManifest() {
        if (dataFolder_.empty())
            return;
        UpdSeenRecord seen = ReadSeen();
        const std::int64_t now = UpdUnixNow();
        if (seen.lastFresh <= 0) { // the count begins at the first check
            seen.lastFresh = now;
            WriteUpdFile(SeenPath(), FormatUpdSeenRecord(seen));
            return;
        }
        if (const std::int64_t days = DaysWithoutFreshManifest(seen, now); days >= 0)
            UpdLog(upd_word::kNoFreshManifest, std::to_string(days));
    }

    bool Decide() {
        if (!dataFolder_.empty())
            record_ = ParseUpdAttemptRecord(
                ReadUpdFile(AttemptPath(), kUpdAttemptReadLimit).value_or(std::string()));
        decision_ = DecideUpdate(entry_, params_.version, record_, UpdUnixNow());
        if (decision_ == UpdDecision::UpToDate) {
            UpdLog(upd_word::kUpToDate);
            return false;
        }
        if (decision_ == UpdDecision::LoopGuard) {
            UpdLog(upd_word::kLoopGuard);
            if (const auto escalated = LoopGuardEscalation(record_)) {
                WriteRecord(*escalated);
                ShowUpdFallback(params_.title, Catalog(L"자동 업데이트를 마치지 못했습니다."));
            }
            return false;
        }
        if (MachineRefusesTarget(entry_, params_.app)) {
            UpdLog(upd_word::kMachineRefuse);
            return false;
        }
        stepProgram_ = params_.stepProgram.empty() ? InstalledPlayer() : params_.stepProgram;
        if (stepProgram_.empty()) {
            UpdLog(upd_word::kNotInstalled);
            return false;
        }
        return true;
    }

    // Written and read back exactly, or false. Without a data folder nothing can persist.
    bool WriteRecord(const UpdAttemptRecord& record) {
        if (dataFolder_.empty())
            return false;
        const std::string text = FormatUpdAttemptRecord(record);
        const bool written = WriteUpdFile(AttemptPath(), text);
        return PersistenceHolds(written, ReadUpdFile(AttemptPath(), kUpdAttemptReadLimit), text);
    }

    // An update whose attempt cannot be recorded could loop for ever, so it is not begun.
    bool PersistenceTest() {
        if (WriteRecord(record_))
            return true;
        UpdLog(upd_word::kNoPersist);
        return false;
    }

    bool ObtainInstaller() {
        const std::u16string fileName = Utf8ToUtf16(InstallerFileName(entry_.key));
        installer_ = FindCachedInstaller(fileName, entry_);
        if (!installer_.empty()) {
            UpdLog(upd_word::kReuseCached);
            return true;
        }
        const std::u16string folder = MakeScratchDir();
        if (folder.empty()) {
            UpdLog(upd_word::kNoDir);
            ShowUpdFallback(params_.title, Catalog(L"다운로드 폴더를 만들 수 없습니다."));
            return false;
        }
        installer_ = folder + u"\\" + fileName;
        return Download();
    }

    bool Download() {
        MSG msg;
        PeekMessageW(&msg, nullptr, WM_USER, WM_USER,
                     PM_NOREMOVE); // the thread needs a queue for WM_UPD_DONE
        UpdDownloadJob job;
        job.updaterThreadId = GetCurrentThreadId();
        job.key = entry_.key;
        job.sha256 = entry_.sha256;
        job.size = entry_.size;
        job.destPath = installer_;
        job.receiveTimeoutMs = params_.timing.downloadReceiveTimeoutMs;
        UpdHandle thread(CreateThread(nullptr, 0, RunUpdDownload, &job, 0, nullptr));
        if (!thread) {
            UpdLog(upd_word::kNoThread);
            CloseUpdProgress();
            return false;
        }
        const bool done = WaitForDownload();
        WaitForSingleObject(thread.Get(), INFINITE); // the job lives until the thread has ended
        if (done && job.error.empty())
            return true;
        if (!done)
            return false; // the process is ending
        UpdLog(job.error);
        if (job.error == upd_word::kCancelled)
            CloseUpdProgress();
        else
            ShowUpdFallback(
                params_.title,
                Catalog(L"새 버전을 내려받지 못했습니다(연결이 끊겼거나 파일이 완전하지 않습니다)."));
        return false;
    }

    // True when WM_UPD_DONE arrived; false on WM_QUIT, after asking the download to stop.
    bool WaitForDownload() {
        MSG msg;
        while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
            if (msg.hwnd == nullptr && msg.message == WM_UPD_DONE)
                return true;
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        UpdCancelFlag.exchange(true);
        return false;
    }

    bool StillWanted() {
        if (!UpdCancelFlag.load())
            return true;
        UpdLog(upd_word::kCancelled);
        CloseUpdProgress();
        return false;
    }

    bool RecordAttempt() {
        WaitPlayerIdle(params_.mainWindow, UpdProgressWindow(), params_.timing.busyPauseMs);
        if (WriteRecord(NewAttemptRecord(record_, entry_, UpdUnixNow())))
            return true;
        UpdLog(upd_word::kNoPersist);
        CloseUpdProgress();
        return false;
    }

    // The installer is never started from the user's scratch folder: this program's copy in the
    // installation folder is started elevated and copies, checks and starts it from a folder only
    // administrators can write (see elevated_step_win.h). The scratch copy stays locked meanwhile.
    void HandOff(UpdHandle lock) {
        SetUpdProgressText(Catalog(L"권한 확인 창이 나타납니다. \"예\"를 누르면 설치가 시작됩니다."));
        HideUpdCancel();
        PumpMessagesFor(kPromptPumpMs);
        const std::wstring program = Wide(StepProgram());
        const std::wstring parameters = Wide(StepParameters());
        const std::wstring system = SystemFolderPath();
        SHELLEXECUTEINFOW info = {};
        info.cbSize = sizeof info;
        info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
        info.hwnd = UpdProgressWindow();
        info.lpVerb = L"runas";
        info.lpFile = program.c_str();
        info.lpParameters = parameters.c_str();
        info.lpDirectory = system.c_str();
        info.nShow = SW_HIDE;
        const BOOL launched = UpdSystem().shellExecuteEx(&info);
        const DWORD error = launched ? ERROR_SUCCESS : GetLastError();
        if (!launched || info.hProcess == nullptr)
            return LaunchFailed(launched ? ERROR_INVALID_HANDLE : error);
        UpdHandle step(info.hProcess);
        const std::optional<DWORD> stepEnd = WaitForStep(step);
        lock.Close();
        if (!stepEnd)
            return; // the process is ending
        if ((*stepEnd & kUpdStepStartedFlag) == 0 && *stepEnd != static_cast<DWORD>(UpdStepResult::StartedUnwatched))
            return StepRefused(*stepEnd);
        UpdHandle installer((*stepEnd & kUpdStepStartedFlag) != 0
                                ? reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(*stepEnd & ~kUpdStepStartedFlag) * 4)
                                : nullptr);
        UpdLog(upd_word::kHandedOff);
        SetUpdProgressText(Catalog(L"설치하는 중… 끝나면 프로그램이 다시 열립니다."));
        SetUpdProgressInstalling();
        PumpMessagesFor(kInstallingPumpMs);
        if (IsWindow(params_.mainWindow))
            PostMessageW(params_.mainWindow, WM_CLOSE, 0, 0);
        WaitForInstaller(installer);
    }

    std::u16string StepProgram() const { return stepProgram_; }

    std::u16string StepParameters() const {
        UpdInstallRequest request{installer_, entry_.sha256, entry_.size, entry_.latest,
                                  static_cast<std::uint32_t>(GetCurrentProcessId())};
        std::u16string line;
        for (const std::u16string& argument : FormatUpdInstallArguments(request)) {
            if (!line.empty())
                line += u' ';
            line += u'"' + argument + u'"';
        }
        return line;
    }

    static std::wstring SystemFolderPath() {
        wchar_t path[MAX_PATH];
        const UINT n = GetSystemDirectoryW(path, MAX_PATH);
        return n > 0 && n < MAX_PATH ? std::wstring(path, n) : std::wstring();
    }

    // The step's exit code, or nullopt when WM_QUIT came first.
    std::optional<DWORD> WaitForStep(const UpdHandle& step) {
        const HANDLE process = step.Get();
        for (;;) {
            const DWORD wait = MsgWaitForMultipleObjects(1, &process, FALSE, INFINITE, QS_ALLINPUT);
            if (wait == WAIT_OBJECT_0)
                break;
            if (wait != WAIT_OBJECT_0 + 1 || !DispatchWaiting())
                return std::nullopt;
        }
        DWORD code = 0;
        GetExitCodeProcess(process, &code);
        return code;
    }

    void StepRefused(DWORD code) {
        const char* word = UpdStepWord(code);
        UpdLog(word, std::to_string(code));
        WriteRecord(record_); // the attempt does not count
        ShowUpdFallback(params_.title, Catalog(L"설치 프로그램을 시작할 수 없습니다."));
    }

    void LaunchFailed(DWORD error) {
        UpdLog(upd_word::kRunFailed, std::to_string(error));
        WriteRecord(record_); // the attempt does not count
        if (error != ERROR_CANCELLED)
            return ShowUpdFallback(params_.title, Catalog(L"설치 프로그램을 시작할 수 없습니다."));
        CloseUpdProgress();
        ShowUiMessageBox(nullptr,
                         Catalog(L"업데이트를 취소했습니다. 다음에 프로그램을 시작할 때 다시 묻습니다."),
                         params_.title, MB_TOPMOST | MB_ICONINFORMATION);
    }

    // The player normally closes first and ends this thread with the process.
    void WaitForInstaller(UpdHandle& installer) {
        if (!installer)
            return;
        const HANDLE process = installer.Get();
        for (;;) {
            const DWORD wait = MsgWaitForMultipleObjects(1, &process, FALSE, INFINITE, QS_ALLINPUT);
            if (wait == WAIT_OBJECT_0)
                return InstallerEndedFirst(installer);
            if (wait != WAIT_OBJECT_0 + 1 || !DispatchWaiting())
                return;
        }
    }

    // False when WM_QUIT came.
    bool DispatchWaiting() {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT)
                return false;
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        return true;
    }

    void InstallerEndedFirst(UpdHandle& installer) {
        DWORD code = 0;
        GetExitCodeProcess(installer.Get(), &code);
        UpdLog(upd_word::kInstallerEndedFirst, std::to_string(code));
        WriteRecord(record_);
        installer.Close();
        CloseUpdProgress();
    }

    UpdParams params_;
    std::u16string dataFolder_;
    UpdManifestEntry entry_;
    UpdAttemptRecord record_;
    UpdDecision decision_ = UpdDecision::UpToDate;
    std::u16string installer_;
    std::u16string stepProgram_;
};

} // namespace

DWORD WINAPI UpdaterThread(LPVOID parameter) {
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    CallNoThrow(0, [&] {
        SetUpdLogApp(static_cast<const UpdParams*>(parameter)->app);
        UpdaterRun(*static_cast<const UpdParams*>(parameter)).Run();
        return 0;
    });
    if (SUCCEEDED(com))
        CoUninitialize();
    return 0;
}

bool StartUpdater(const UpdParams& params, const std::vector<std::u16string>& args) {
    static std::atomic<bool> started{false};
    if (started.exchange(true))
        return false;
    UpdStartConditions conditions;
    conditions.app = params.app;
    conditions.hasVersion = !params.version.empty();
    conditions.args = args;
    conditions.noUpdateVariable = EnvironmentVariableExists(L"JK_NOUPDATE");
    conditions.devTreeMarker = FileExists(ProgramFolder() + u"\\" + std::u16string(kUpdDevTreeMarker));
    if (!UpdaterMayStart(conditions))
        return false;
    auto* kept = new UpdParams(params); // lives until the process ends, like the thread
    UpdHandle thread(CreateThread(nullptr, 0, UpdaterThread, kept, 0, nullptr));
    return static_cast<bool>(thread);
}
