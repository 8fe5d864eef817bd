/*
 * Applies the missed-end and overdue-end tests.
 */
#include "engine/session/end_rules.h"

bool EndWasMissed(double lastSec, double nowSec, double durationSec) {
    if (!(durationSec > 0) || lastSec < durationSec - kMissedEndWindowSec || nowSec < 0)
        return false;
    // Example: duration 100 and last 99.5; a position of 98.9 has fallen back, and 99.5 again
    // stands still within a millisecond. Both count as ended.
    const bool fellBack = nowSec < lastSec - 0.5;
    const bool standsStill = nowSec >= lastSec - 0.001 && nowSec <= lastSec + 0.001;
    return fellBack || standsStill;
}

bool EndIsOverdue(double clockSec, double durationSec, bool paused) {
    return !paused && durationSec > 0 && clockSec > durationSec + kOverdueEndMarginSec;
}
