#pragma once
// The engine operations the window, the commands and the playlist call; they run on the
// user-interface thread and dispatch to the engine chosen at start-up.
#include <windows.h>

#include <string>

#include "engine/engine_backend_win.h"
#include "engine/engine_events_win.h"
#include "engine/engine_state.h"

// MFPlay engine only: creates the player bound to the video window. Returns false when the
// callback object cannot be allocated (the program then ends with exit code 4); a player that
// cannot be created is reported to the user and the program runs on without one.
bool CreateEngineAtStartup(HWND main);

// The engine chosen at start-up.
EngineBackend& ActiveEngine();

// True when an open can do anything: the session engine always, the MFPlay engine only with
// its player.
bool EngineCanOpen();

// Opens the media at path (the playlist has made it the current item): every per-media field
// is reset, a new open generation starts, and the file is examined and resolved on a worker
// thread while "Examining file…" shows. The previous media plays on until the result arrives.
void OpenMedia(const std::u16string& path);
void PlayPause();
void Stop();

// WM_APP_OPEN_RESULT: an open's worker finished. The window owns the record and this frees it in
// every case; it acts on it only when it belongs to the newest open, that open is still awaited
// and its item is still in the list.
void HandleOpenResult(WPARAM generation, LPARAM record, bool itemStillListed);

// The interface tick's engine part: gives up an open that has not answered in time, then drains
// the engine's notices. True when the end of the list was reached.
bool EngineTick();

// The audio track choice: engine.audioTracks[index] from now on. False when the engine cannot
// switch now or index is the current one.
bool SelectAudioTrack(int index);
bool CanSwitchAudioTrack();

// What the last WebM open did (diagnostics and tests).
extern WebmOpenRecord& webmRecord;

// WM_DESTROY: no more frame notices, close the session, release the MFPlay player.
void ShutDownEngine();

// The video window's picture: the MFPlay player's video or the newest converted frame; false
// when there is no picture to show (the window then paints black and the status text).
bool PaintEnginePicture(HDC dc, HWND videoWindow);
