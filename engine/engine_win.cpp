#include "engine/engine_win.h"

#include <atomic>
#include <memory>

#include "base/wide_win.h"
#include "diag/state_notice.h"
#include "engine/mfplay_win.h"
#include "engine/open/open_worker_win.h"
#include "i18n/i18n_win.h"

WebmOpenRecord& webmRecord = engine.webm;

namespace {

constexpr DWORD kShutDownWaitMs = 2000;

void ResetForNewMedia() {
    engine.endDeferred = false;
    if (engineEvents.mediaChanging)
        engineEvents.mediaChanging();
    engine.durationSec = -1;
    engine.hasVideo = false;
    engine.seekTargetSec = -1;
    engine.pendingStartSec = -1;
    engine.statusText.clear();
    engine.paused = false;
    engine.audioTracks.clear();
    engine.audioTrackIndex = -1;
    engine.unplayableAudio.clear();
}

void RecordWebmOpen(const OpenedMedia& media) {
    engine.webm = WebmOpenRecord{};
    if (!media.scan)
        return;
    engine.webm.scanned = true;
    engine.webm.needsRepair = NeedsRepair(media.scan->scan);
    engine.webm.scanDuration = ScanDuration(media.scan->scan);
    engine.webm.openedRepaired = media.openedRepaired;
}

// The newest open has not answered in time (a share that never answers): it is given up, and
// whatever it still delivers is released unused.
void GiveUpOpen() {
    engine.openStartedTick = 0;
    engine.examining = false;
    std::atomic_ref<std::int64_t>(engine.scanGeneration).store(0);
    CancelOtherOpens(0);
    ActiveEngine().Close();
    engine.statusText = U16(I18nText(L"이 파일을 열 수 없습니다."));
    EngineRepaintAll();
    NotifyStateChanged();
}

} // namespace

bool CreateEngineAtStartup(HWND main) {
    if (engine.engineKind != EngineKind::MFPlay)
        return true; // the session engine is created by the first open
    return CreateMfplayPlayer(main, engineEvents.video);
}

EngineBackend& ActiveEngine() {
    return engine.engineKind == EngineKind::MFPlay ? MfplayEngineBackend() : SessionEngineBackend();
}

bool EngineCanOpen() { return ActiveEngine().CanOpen(); }

void OpenMedia(const std::u16string& path) {
    if (!EngineCanOpen())
        return;
    ResetForNewMedia();
    // The previous media stops at once: the new file may take a while to examine, and nothing
    // of the old one may play, end or fail meanwhile.
    ActiveEngine().LeaveForNewOpen();
    ++engine.openGeneration;
    std::atomic_ref<std::int64_t>(engine.scanGeneration).store(engine.openGeneration);
    CancelOtherOpens(engine.openGeneration);
    engine.openStartedTick = GetTickCount64();
    engine.examining = true; // the previous media's end and errors change nothing meanwhile
    engine.statusText = U16(I18nText(L"파일을 살펴보는 중…"));
    engine.webm = WebmOpenRecord{};
    openStarter(OpenJob{path, engine.openGeneration, engineEvents.main, ActiveEngine().WantsResolvedSource(),
                        I18nLangCode()});
    EngineRepaintAll();
    NotifyStateChanged();
}

void PlayPause() {
    ActiveEngine().PlayPause();
    if (engineEvents.main)
        InvalidateRect(engineEvents.main, nullptr, FALSE);
    NotifyStateChanged();
}

void Stop() {
    ActiveEngine().Stop();
    EngineRepaintAll();
    NotifyStateChanged();
}

void HandleOpenResult(WPARAM generation, LPARAM record, bool itemStillListed) {
    std::unique_ptr<OpenedMedia, void (*)(OpenedMedia*)> media(reinterpret_cast<OpenedMedia*>(record),
                                                               FreeOpenedMedia);
    if (!media)
        return;
    if (static_cast<std::int64_t>(generation) != engine.openGeneration || engine.openStartedTick == 0 ||
        !itemStillListed)
        return;
    engine.openStartedTick = 0;
    engine.examining = false;
    engine.statusText.clear();
    RecordWebmOpen(*media);
    ActiveEngine().Open(*media);
    EngineRepaintAll();
    NotifyStateChanged();
}

bool EngineTick() {
    if (engine.openStartedTick != 0 && GetTickCount64() - engine.openStartedTick >= kOpenTimeoutMs)
        GiveUpOpen();
    return ActiveEngine().Tick();
}

bool SelectAudioTrack(int index) {
    const bool switched = ActiveEngine().SelectAudioTrack(index);
    NotifyStateChanged();
    return switched;
}

bool CanSwitchAudioTrack() { return ActiveEngine().CanSwitchAudioTrack(); }

void ShutDownEngine() {
    std::atomic_ref<std::int64_t>(engine.scanGeneration).store(0); // an open under way posts nothing
    CancelOtherOpens(0);
    WaitForOpenWorkers(kShutDownWaitMs); // a cancelled resolution usually answers at once
    ActiveEngine().ShutDown();
}

bool PaintEnginePicture(HDC dc, HWND videoWindow) {
    if (!engine.hasVideo)
        return false;
    return ActiveEngine().PaintPicture(dc, videoWindow);
}
