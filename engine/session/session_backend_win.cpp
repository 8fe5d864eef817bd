// The session engine behind the engine contract.
#include "engine/engine_backend_win.h"
#include "engine/engine_events_win.h"
#include "engine/engine_state.h"
#include "engine/open/open_worker_win.h"
#include "engine/session/session_engine_win.h"

namespace {

// The window is gone by then; only the process waits.
constexpr ULONGLONG kSessionExitWaitMs = 20000;

bool SessionReady() { return sessionEngine && sessionEngine->session && sessionEngine->ready; }

class SessionBackend final : public EngineBackend {
  public:
    bool CanOpen() const override { return true; }
    bool WantsResolvedSource() const override { return true; }
    void Open(OpenedMedia& media) override {
        OpenResolved(media);
        const double estimate = media.scan ? ScanDuration(media.scan->scan) : -1;
        if (engine.durationSec <= 0 && estimate > 0)
            engine.durationSec = estimate;
    }
    void Close() override { CloseSession(); }
    void LeaveForNewOpen() override { CloseSession(); }
    void PlayPause() override {
        if (!SessionReady()) {
            engine.paused = !engine.paused; // the ready handling honours it
            return;
        }
        const HRESULT hr = engine.paused ? StartAt(-1) : sessionEngine->session->Pause();
        if (SUCCEEDED(hr))
            engine.paused = !engine.paused;
    }
    // Stop goes to the start and holds there; the media stays loaded.
    void Stop() override {
        engine.paused = true;
        if (SessionReady())
            SessionSeekTo(0); // through a stop, which every platform's session honours, then held paused
    }
    void SeekTo(double sec) override { SessionSeekTo(sec); }
    void GetTimes(double& pos, double& dur) override { SessionGetTimes(pos, dur); }
    void ApplyRate() override { SessionApplyRate(); }
    void ApplyVolume() override { SessionApplyVolume(); }
    bool SelectAudioTrack(int index) override { return SessionSelectAudioTrack(index); }
    bool CanSwitchAudioTrack() const override { return SessionReady(); }
    bool Tick() override { return PollSessionEvents(); }
    bool PaintPicture(HDC dc, HWND videoWindow) override {
        PaintVideoFrame(dc, videoWindow);
        return true;
    }
    void ShutDown() override {
        if (sessionEngine && sessionEngine->frameSink)
            sessionEngine->frameSink->ClearVideoWindow();
        CloseSession();
        FinishUnclosedSessions(kSessionExitWaitMs);
    }
};

} // namespace

EngineBackend& SessionEngineBackend() {
    static SessionBackend backend;
    return backend;
}
