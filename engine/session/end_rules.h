#pragma once
// When a media counts as ended although no end was reported: a branch or a player that never
// says so must not leave the user at a clock running past the duration or at a silent stop.

// The end of media must come even when a branch never reports its end (a video branch that
// delivers no frame, a resampler after a seek on some platforms): once the clock has run this
// far past a known duration, the media counts as ended.
inline constexpr double kOverdueEndMarginSec = 1.5;
bool EndIsOverdue(double clockSec, double durationSec, bool paused);

// A player that stops at the end without telling (MFPlay on some platforms drops its end event):
// the position, last seen within kMissedEndWindowSec of the duration, has fallen back by more
// than half a second although nobody paused or sought.
inline constexpr double kMissedEndWindowSec = 1.0;
// Or it stands still within that window of the end (the same position as at the last look).
bool EndWasMissed(double lastSec, double nowSec, double durationSec);
