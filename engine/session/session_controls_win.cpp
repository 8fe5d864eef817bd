// The session engine's seeking, position, rate and loudness.
#include <mfapi.h>
#include <mfidl.h>
#include <wrl/client.h>

#include <algorithm>

#include "engine/engine_events_win.h"
#include "engine/engine_state.h"
#include "engine/session/seek_policy.h"
#include "engine/session/session_engine_win.h"

using Microsoft::WRL::ComPtr;

namespace {

double lastSessionVolume = -1;

// Wine's session keeps its position when told to start elsewhere while it runs, and after a
// pause and a start elsewhere it stalls and never reports the end; from a stop every platform
// takes the new position and plays on to the end.
HRESULT SeekSession(double sec) {
    IMFMediaSession* session = sessionEngine->session.Get();
    if (!session)
        return E_UNEXPECTED;
    const double was = SessionClockSeconds();
    session->Stop();
    const HRESULT hr = StartAt(sec);
    if (FAILED(hr))
        StartAt(std::max(was, 0.0)); // a refused seek leaves the media where it was
    if (engine.paused)
        session->Pause(); // a seek while paused stays paused
    return hr;
}

void SetSessionVolume(const VolumeSplit& split) {
    ComPtr<IMFSimpleAudioVolume> volume;
    if (!sessionEngine->session ||
        FAILED(MFGetService(sessionEngine->session.Get(), MR_POLICY_VOLUME_SERVICE, IID_PPV_ARGS(&volume))))
        return;
    if (split.mute) {
        if (SUCCEEDED(volume->SetMute(TRUE)))
            lastSessionVolume = 0;
        return;
    }
    volume->SetMute(FALSE);
    if (SUCCEEDED(volume->SetMasterVolume(split.sessionVolume)))
        lastSessionVolume = split.sessionVolume;
}

} // namespace

void SessionSeekTo(double sec) {
    engine.seekTargetSec = sec;
    if (!sessionEngine || !sessionEngine->ready) {
        engine.pendingStartSec = sec; // the ready handling starts there
        return;
    }
    if (FAILED(SeekSession(sec)))
        EngineSeekRefused();
}

void SessionGetTimes(double& pos, double& dur) {
    if (!sessionEngine) {
        if (engine.seekTargetSec >= 0)
            pos = engine.seekTargetSec; // a wish made while the file is examined
        return;
    }
    if (dur <= 0 && sessionEngine->topoDurationSec > 0)
        dur = sessionEngine->topoDurationSec;
    const SeekHold hold = ApplySeekHold(engine.seekTargetSec, SessionClockSeconds());
    engine.seekTargetSec = hold.seekTargetSec;
    pos = hold.positionSec;
}

void SessionApplyRate() {
    if (!(engine.speed > 0) || !sessionEngine || !sessionEngine->session)
        return;
    // No rate-support query: some platforms report a narrower range than they play.
    ComPtr<IMFRateControl> rate;
    if (SUCCEEDED(MFGetService(sessionEngine->session.Get(), MF_RATE_CONTROL_SERVICE, IID_PPV_ARGS(&rate))))
        rate->SetRate(FALSE, engine.speed);
}

void SessionApplyVolume() {
    if (!sessionEngine)
        return;
    const VolumeSplit split = SplitVolume(engine.volume, engine.muted);
    sessionEngine->gain = split.gain;
    if (sessionEngine->gainMft)
        sessionEngine->gainMft->SetTargetGain(split.targetGain);
    SetSessionVolume(split);
}

double LastSessionVolume() { return lastSessionVolume; }

long LiveTargetGain() {
    if (!sessionEngine || !sessionEngine->gainMft)
        return -1;
    return static_cast<long>(sessionEngine->gainMft->TargetGain());
}
