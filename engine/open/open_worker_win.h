#pragma once
// Everything of an open that may wait on the file runs on a worker thread of its own: reading
// the first bytes, the Matroska/WebM scan and repair, resolving the media source and its
// presentation. A file on a slow share or a damaged file that the platform probes for seconds
// then never holds up the window; the result is posted to it as WM_APP_OPEN_RESULT, and a
// result that a newer open made stale is released unused.
#include <windows.h>
#include <mfidl.h>
#include <wrl/client.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/tracks/media_tracks.h"
#include "engine/webm/scan_prepare_win.h"

inline constexpr UINT WM_APP_OPEN_RESULT = WM_APP + 10;

// An open that has not answered after this long is given up.
inline constexpr std::uint64_t kOpenTimeoutMs = 30000;

struct OpenedMedia {
    std::int64_t generation = 0;
    std::u16string path;
    bool isEbml = false;
    std::shared_ptr<ScanRecord> scan; // Matroska/WebM files: the scan and the repaired head
    // A Matroska file with several audio tracks is opened with all but one hidden: the number of
    // the track that stays (0: none hidden).
    std::uint64_t keptAudioTrack = 0;
    bool trackSwitch = false; // the same media opened again for another audio track
    TrackInfo wantedAudio;      // for a switch: the track to play (see OpenJob)
    int wantedAudioOrdinal = -1;
    bool resolved = false;            // a source was asked for (the session engine's opens)
    HRESULT hr = E_FAIL;              // how resolving the source went
    bool openedRepaired = false;      // through the repaired stream
    Microsoft::WRL::ComPtr<IMFMediaSource> source;
    Microsoft::WRL::ComPtr<IMFPresentationDescriptor> presentation;
    std::vector<TrackInfo> containerTracks; // read from the file when the platform names no languages
    int videoRotation = 0; // an MP4 video track's turn to show it upright
};

struct OpenJob {
    std::u16string path;
    std::int64_t generation = 0;
    HWND window = nullptr;
    bool resolveSource = true; // the MFPlay engine makes its own source
    std::string interfaceLanguage; // the catalog's language code, for the audio track to keep
    // An audio track switch of a Matroska file: the track to keep, and the scan of the first
    // open, which is not repeated.
    bool trackSwitch = false;
    std::uint64_t keepAudioTrack = 0;
    std::shared_ptr<ScanRecord> reuseScan;
    // Any other file: the track chosen, found again in the new presentation by what it is,
    // since some platforms list a file's streams in a different order at each open.
    TrackInfo wantedAudio;
    int wantedAudioOrdinal = -1;
};

// Starts the open on its worker thread. Tests replace the starter to hold an open back.
using OpenStarter = void (*)(const OpenJob& job);
extern OpenStarter openStarter;
void StartOpenThread(const OpenJob& job);

// Runs the whole open on the calling thread (the worker's body; tests call it directly).
std::unique_ptr<OpenedMedia> RunOpen(const OpenJob& job);

// Cancels the source resolution of every open other than the given generation, where the
// platform can (a newer open started, or the open was given up).
void CancelOtherOpens(std::int64_t keepGeneration);

// The audio tracks of a scanned Matroska file, in file order.
std::vector<TrackInfo> ScannedAudioTracks(const ScanRecord& record);

// Releases an open's result; a source that nobody adopted is shut down.
void FreeOpenedMedia(OpenedMedia* media);

// Waits up to timeoutMs for every worker to finish; true when none runs any more. A worker held
// by a share that never answers cannot be stopped: the caller then leaves Media Foundation up.
bool WaitForOpenWorkers(DWORD timeoutMs);

struct OpenCounters {
    std::atomic<long> started{0};
    std::atomic<long> running{0};
    std::atomic<long> posted{0};
    std::atomic<long> discarded{0};
    std::atomic<long> live{0};
};
extern OpenCounters openCounters;
