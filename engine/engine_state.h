#pragma once
// The engine's process-wide state: written and read on the user-interface thread only.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/tracks/media_tracks.h"

enum class EngineKind { Session, MFPlay };

// One audio track of the current media: where it is in the media's presentation, and what the
// platform or the file itself tells of it.
struct AudioTrack {
    std::uint32_t streamIndex = 0;
    TrackInfo info;
};

// What the last open of a Matroska/WebM file did (diagnostics).
struct WebmOpenRecord {
    bool scanned = false;
    bool needsRepair = false;
    bool openedRepaired = false;
    double scanDuration = -1;
};

struct EngineState {
    EngineKind engineKind = EngineKind::Session;
    double durationSec = -1;
    double seekTargetSec = -1;
    double pendingStartSec = -1;
    float volume = 1.0f;
    bool muted = false;
    float speed = 1.0f;
    bool paused = false;
    bool hasVideo = false;
    bool examining = false;
    std::int64_t openGeneration = 0;
    std::int64_t scanGeneration = 0;
    std::u16string statusText;
    bool endDeferred = false;
    bool dragOld = false;
    bool noEndDefer = false;
    // The open whose result is awaited: it began at this tick count; 0 when none is awaited.
    std::uint64_t openStartedTick = 0;
    std::vector<AudioTrack> audioTracks;
    int audioTrackIndex = -1; // into audioTracks; -1 none
    std::uint64_t seekCount = 0; // every seek asked for, so that a jump of the position is known as one
    // Tracks of the current media that gave no sound (no decoder for them): skipped when the
    // player looks for one that plays.
    std::vector<TrackInfo> unplayableAudio;
    WebmOpenRecord webm;
};

extern EngineState engine;

const char* EngineKindName(EngineKind kind);
