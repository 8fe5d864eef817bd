#pragma once
// The one contract both engines fulfil. engine_win.cpp chooses the engine at start-up and
// dispatches every operation to it; an engine reaches the layers above only through the engine
// events (engine_events_win.h) and the shared state (engine_state.h), never through the
// dispatcher. Every operation runs on the user-interface thread.
#include <windows.h>

struct OpenedMedia;

class EngineBackend {
  public:
    virtual ~EngineBackend() = default;

    // Whether an open can do anything (the MFPlay engine needs its player).
    virtual bool CanOpen() const = 0;
    // Whether the open worker resolves the media source for this engine.
    virtual bool WantsResolvedSource() const = 0;
    // Takes over the finished open of the current media (the previous media ends here).
    virtual void Open(OpenedMedia& media) = 0;
    // Ends the current media (a failed or abandoned open).
    virtual void Close() = 0;
    // Another file is about to be examined: the current media stops where the engine can stop it.
    virtual void LeaveForNewOpen() = 0;

    virtual void PlayPause() = 0;
    virtual void Stop() = 0;
    virtual void SeekTo(double sec) = 0;
    virtual void GetTimes(double& pos, double& dur) = 0;
    virtual void ApplyRate() = 0;
    virtual void ApplyVolume() = 0;

    // Plays engine.audioTracks[index] from now on, at the same position; false when the engine
    // cannot switch now (the choice then stays as it was).
    virtual bool SelectAudioTrack(int index) = 0;
    virtual bool CanSwitchAudioTrack() const = 0;

    // The interface tick: drains the engine's own notices; true when the end of the list was
    // reached and the tick is to skip its repaint of the control bar.
    virtual bool Tick() = 0;
    // The video window's picture; false when there is none to show.
    virtual bool PaintPicture(HDC dc, HWND videoWindow) = 0;
    // The main window is being destroyed.
    virtual void ShutDown() = 0;
};

EngineBackend& SessionEngineBackend();
EngineBackend& MfplayEngineBackend();
