#pragma once
// The default engine: a Media Session per open with a hand-built topology (video into the
// program's frame sink, audio through the gain transform into the audio renderer). Its events are drained by the interface
// tick, so all engine state stays on the user-interface thread.
#include <windows.h>
#include <mfidl.h>
#include <wrl/client.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/gain/gain_mft_win.h"
#include "engine/video/frame_sink_win.h"

struct ScanRecord;

struct SessionEngine {
    Microsoft::WRL::ComPtr<IMFMediaSession> session;
    Microsoft::WRL::ComPtr<IMFMediaSource> source;
    Microsoft::WRL::ComPtr<IMFPresentationDescriptor> presentation;
    Microsoft::WRL::ComPtr<SEGrab> frameSink;
    Microsoft::WRL::ComPtr<GainMFT> gainMft; // made by the first audio branch, kept for the next
    float gain = 1.0f;
    bool ready = false;
    bool failed = false;
    double topoDurationSec = -1;
    bool topoHasVideo = false;
    bool topoHasAudio = false;
    int audioStream = -1; // the presentation index of the audio stream to play; -1 the first
    std::u16string path;
    // A Matroska file opened with one audio track kept (the others hidden): its scan, reused when
    // another track is chosen, and the kept track's number (0: none hidden).
    std::shared_ptr<ScanRecord> scan;
    std::uint64_t keptAudioTrack = 0;
    bool resampled = false; // the audio branch converts to the renderer's format
    int videoRotation = 0;  // the container's turn for the picture, where the platform names none
};

extern std::unique_ptr<SessionEngine> sessionEngine;

struct OpenedMedia;
struct ScanRecord;
struct TrackInfo;

bool CreateSession();
// Builds and sets the topology of the engine's source (from the given presentation, or a new
// one): the first video stream and the wanted audio stream. flags go to SetTopology.
HRESULT BuildTopology(IMFPresentationDescriptor* presentation, DWORD flags = 0);
HRESULT StartAt(double sec);
// Takes over a finished open on a new session (the previous one is closed): its source, the
// audio tracks (the one in the interface language chosen), the topology.
void OpenResolved(OpenedMedia& media);
// The topology is ready: start at the pending position, paused if wanted, volume and rate on.
void StartWhenReady();

// engine.audioTracks from the presentation, completed from the file's own track list, and the
// initial choice.
// wanted: on a track switch, the track to play (matched by what it is, else by ordinal);
// null at a first open, which takes the track in the interface language.
void ListAudioTracks(IMFPresentationDescriptor* pd, const std::vector<TrackInfo>& container,
                     const TrackInfo* wanted = nullptr, int wantedOrdinal = -1);
// The audio tracks of a Matroska file opened with one of them kept.
void ListKeptTrack(const ScanRecord& record, std::uint64_t keptTrack);
bool SessionSelectAudioTrack(int index);
// Drains the session's events until its new topology is ready, then starts it at once (a track
// switch must not wait for the next interface tick); false when it did not turn ready in time.
bool StartAsSoonAsReady();
// Once a topology is ready: when the chosen audio track gave no audio branch, the next track not
// yet found unplayable is opened instead; when none is left, the picture plays on silent and the
// on-screen display says so.
void HandleMissingAudio();

// The engine operations of seeking, time, rate and volume for this engine.
void SessionSeekTo(double sec);
void SessionGetTimes(double& pos, double& dur);
void SessionApplyRate();
void SessionApplyVolume();

// Drains the session's events and acts on them; true when the end of the list was reached and
// the tick is to skip its repaint of the control bar.
bool PollSessionEvents();
// Takes the session's events until judge says one is awaited (true) or failed, or the time is up
// (false). The events taken are not acted on otherwise.
enum class EventVerdict { KeepWaiting, Arrived, Failed };
bool WaitForSessionEvent(ULONGLONG timeoutMs, EventVerdict (*judge)(IMFMediaEvent* event, MediaEventType type));
// Until the session says it is closed; false when it did not within the time.
bool PumpSessionEvents(ULONGLONG timeoutMs);
inline constexpr ULONGLONG kSessionCloseWaitMs = 6000;
void CloseSession();
// Sessions that had not closed within the wait are shut down once they have; the process ends
// only after that (their streaming threads would otherwise outlive it), or after timeoutMs.
void FinishUnclosedSessions(ULONGLONG timeoutMs);

// The presentation clock's time in seconds, or -1 (diagnostics and tests).
double SessionClockSeconds();
