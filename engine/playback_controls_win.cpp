/*
 * Passes the seek, position, rate and volume calls on to the active engine object.
 */
#include "engine/playback_controls_win.h"

#include <cmath>

#include "engine/engine_backend_win.h"
#include "engine/engine_state.h"
#include "engine/engine_win.h"

void SeekTo(double sec) {
    // The negated test also rejects NaN, which compares false with everything.
    if (!(sec >= 0) || std::isinf(sec))
        return;
    ++engine.seekCount;
    ActiveEngine().SeekTo(sec);
}

void GetTimes(double& pos, double& dur) {
    pos = -1;
    dur = engine.durationSec;
    ActiveEngine().GetTimes(pos, dur);
}

void ApplyRate() { ActiveEngine().ApplyRate(); }

void ApplyVolume() { ActiveEngine().ApplyVolume(); }
