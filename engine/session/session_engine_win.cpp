#include "engine/session/session_engine_win.h"
#include "engine/session/end_rules.h"

#include <mfapi.h>
#include <mferror.h>
#include <propvarutil.h>

#include <cstdio>
#include <initializer_list>
#include <new>
#include <vector>

#include "base/com_ptr_win.h"
#include "base/wide_win.h"
#include "engine/engine_state.h"
#include "engine/engine_events_win.h"
#include "engine/open/open_worker_win.h"
#include "engine/session/audio_branch_win.h"
#include "engine/session/seek_policy.h"
#include "engine/session/session_events.h"
#include "engine/webm/fixed_webm_stream_win.h"
#include "i18n/i18n_win.h"

using Microsoft::WRL::ComPtr;

std::unique_ptr<SessionEngine> sessionEngine;

namespace {

// Not in every SDK's headers; the values are the platform's.
const GUID kTopologyDxvaMode = {0x1e8d34f6, 0xf5ab, 0x4e23, {0xbb, 0x88, 0x87, 0x4a, 0xa3, 0xa1, 0xa7, 0x4d}};
const GUID kTopologyHardwareMode = {0xd2d362fd, 0x4e4f, 0x4191, {0xa5, 0x79, 0xc6, 0x18, 0xb6, 0x67, 0x06, 0xaf}};
constexpr UINT32 kDxvaNone = 1;
constexpr UINT32 kHardwareModeSoftwareOnly = 0;
constexpr double kHundredNanosecondsPerSecond = 10000000.0;

#define RETURN_IF_FAILED(expression)                                                                               \
    do {                                                                                                           \
        const HRESULT hr_ = (expression);                                                                          \
        if (FAILED(hr_))                                                                                           \
            return hr_;                                                                                            \
    } while (false)

ComPtr<IMFTopologyNode> MakeSourceNode(IMFPresentationDescriptor* pd, IMFStreamDescriptor* sd) {
    ComPtr<IMFTopologyNode> node;
    if (FAILED(MFCreateTopologyNode(MF_TOPOLOGY_SOURCESTREAM_NODE, &node)))
        return nullptr;
    node->SetUnknown(MF_TOPONODE_SOURCE, sessionEngine->source.Get());
    node->SetUnknown(MF_TOPONODE_PRESENTATION_DESCRIPTOR, pd);
    node->SetUnknown(MF_TOPONODE_STREAM_DESCRIPTOR, sd);
    return node;
}

// A source that decodes by itself and offers NV12 delivers it, so that no converter sits between
// it and the sample grabber: the platform's converters lay out the planes of pictures whose width
// is not a multiple of four differently from the decoder and drop every such frame.
void PreferNv12Video(IMFMediaTypeHandler* handler) {
    ComPtr<IMFMediaType> current;
    GUID subtype = GUID_NULL;
    if (!handler || FAILED(handler->GetCurrentMediaType(&current)) ||
        FAILED(current->GetGUID(MF_MT_SUBTYPE, &subtype)) || subtype == MFVideoFormat_NV12)
        return;
    UINT64 size = 0;
    current->GetUINT64(MF_MT_FRAME_SIZE, &size);
    DWORD count = 0;
    handler->GetMediaTypeCount(&count);
    for (DWORD i = 0; i < count; ++i) {
        ComPtr<IMFMediaType> offered;
        GUID offeredSubtype = GUID_NULL;
        UINT64 offeredSize = 0;
        if (SUCCEEDED(handler->GetMediaTypeByIndex(i, &offered)) &&
            SUCCEEDED(offered->GetGUID(MF_MT_SUBTYPE, &offeredSubtype)) && offeredSubtype == MFVideoFormat_NV12 &&
            SUCCEEDED(offered->GetUINT64(MF_MT_FRAME_SIZE, &offeredSize)) && offeredSize == size) {
            handler->SetCurrentMediaType(offered.Get());
            return;
        }
    }
}

// The video branch ends in the sample grabber, which hands NV12 frames to the frame sink.
HRESULT AttachVideoSink(IMFStreamDescriptor* sd, IMFMediaTypeHandler* handler, IMFTopologyNode* output) {
    PreferNv12Video(handler);
    ComPtr<IMFMediaType> current;
    if (handler)
        handler->GetCurrentMediaType(&current);
    ConfigureFrameSink(sessionEngine->frameSink.Get(), current.Get(), sessionEngine->videoRotation);
    ComPtr<IMFMediaType> nv12;
    RETURN_IF_FAILED(MFCreateMediaType(&nv12));
    nv12->SetGUID(MF_MT_MAJOR_TYPE, MFMediaType_Video);
    nv12->SetGUID(MF_MT_SUBTYPE, MFVideoFormat_NV12);
    ComPtr<IMFActivate> activate;
    RETURN_IF_FAILED(MFCreateSampleGrabberSinkActivate(nv12.Get(), sessionEngine->frameSink.Get(), &activate));
    activate->SetUINT32(MF_SAMPLEGRABBERSINK_IGNORE_CLOCK, 0);
    (void)sd;
    return output->SetObject(activate.Get());
}

HRESULT AttachAudioRenderer(IMFTopologyNode* output) {
    ComPtr<IMFActivate> activate;
    RETURN_IF_FAILED(MFCreateAudioRendererActivate(&activate));
    return output->SetObject(activate.Get());
}

ComPtr<IMFMediaType> CurrentType(IMFMediaTypeHandler* handler) {
    ComPtr<IMFMediaType> current;
    if (handler)
        handler->GetCurrentMediaType(&current);
    return current;
}

bool SameLayout(IMFMediaType* a, IMFMediaType* b) {
    for (const GUID& key : {MF_MT_AUDIO_SAMPLES_PER_SECOND, MF_MT_AUDIO_NUM_CHANNELS}) {
        UINT32 x = 0, y = 0;
        if (SUCCEEDED(a->GetUINT32(key, &x)) && SUCCEEDED(b->GetUINT32(key, &y)) && x != y)
            return false;
    }
    return true;
}

// The audio renderer mixes in 32-bit float. A source that offers float as well delivers it, so
// that nothing has to convert after the gain transform (Wine's topology loader cannot insert a
// converter there).
void PreferFloatAudio(IMFMediaTypeHandler* handler) {
    ComPtr<IMFMediaType> current;
    if (!handler || FAILED(handler->GetCurrentMediaType(&current)) ||
        CheckAudioType(current.Get()) != kSampleKindPcm16)
        return;
    DWORD count = 0;
    handler->GetMediaTypeCount(&count);
    for (DWORD i = 0; i < count; ++i) {
        ComPtr<IMFMediaType> offered;
        if (SUCCEEDED(handler->GetMediaTypeByIndex(i, &offered)) &&
            CheckAudioType(offered.Get()) == kSampleKindFloat32 && SameLayout(current.Get(), offered.Get())) {
            handler->SetCurrentMediaType(offered.Get());
            return;
        }
    }
}

// The gain transform of the audio branch, made once per engine with its current gain; null when
// it cannot be made, and the branch then goes straight to the renderer.
ComPtr<IMFTopologyNode> MakeGainNode() {
    if (!sessionEngine->gainMft)
        sessionEngine->gainMft = CreateGainMft(GainToQ12(sessionEngine->gain));
    ComPtr<IMFTopologyNode> node;
    if (!sessionEngine->gainMft || FAILED(MFCreateTopologyNode(MF_TOPOLOGY_TRANSFORM_NODE, &node)) ||
        FAILED(node->SetObject(sessionEngine->gainMft.Get())))
        return nullptr;
    return node;
}

struct Branches {
    bool video = false;
    bool audio = false;
};

HRESULT ConnectChain(IMFTopology* topology, std::initializer_list<IMFTopologyNode*> chain) {
    IMFTopologyNode* previous = nullptr;
    for (IMFTopologyNode* node : chain) {
        if (!node)
            continue;
        topology->AddNode(node);
        if (previous)
            RETURN_IF_FAILED(previous->ConnectOutput(0, node, 0));
        previous = node;
    }
    return S_OK;
}

// A stream in another rate or channel count than the renderer's goes through the platform's
// resampler before the gain transform; null when none is needed or none can be made.
ComPtr<IMFTopologyNode> MakeResamplerNode(IMFMediaTypeHandler* handler) {
    ComPtr<IMFMediaType> current;
    if (!handler || FAILED(handler->GetCurrentMediaType(&current)))
        return nullptr;
    const AudioLayout mix = RendererMixLayout();
    if (!NeedsResampling(StreamLayout(current.Get()), mix))
        return nullptr;
    ComPtr<IMFTransform> resampler = CreateMixResampler(current.Get(), mix);
    ComPtr<IMFTopologyNode> node;
    if (!resampler || FAILED(MFCreateTopologyNode(MF_TOPOLOGY_TRANSFORM_NODE, &node)) ||
        FAILED(node->SetObject(resampler.Get())))
        return nullptr;
    sessionEngine->resampled = true;
    return node;
}

HRESULT AddAudioBranch(IMFTopology* topology, IMFTopologyNode* source, IMFMediaTypeHandler* handler) {
    ComPtr<IMFTopologyNode> output;
    RETURN_IF_FAILED(MFCreateTopologyNode(MF_TOPOLOGY_OUTPUT_NODE, &output));
    RETURN_IF_FAILED(AttachAudioRenderer(output.Get()));
    PreferFloatAudio(handler);
    ComPtr<IMFTopologyNode> resampler = MakeResamplerNode(handler);
    const bool matchesMix = resampler || !NeedsResampling(StreamLayout(CurrentType(handler).Get()), RendererMixLayout());
    // Without a resampler where one is needed, the gain transform stays out: the platform then
    // converts straight into the renderer, and the stream plays without the boost.
    ComPtr<IMFTopologyNode> gain = matchesMix ? MakeGainNode() : nullptr;
    return ConnectChain(topology, {source, resampler.Get(), gain.Get(), output.Get()});
}

HRESULT AddBranch(IMFTopology* topology, IMFPresentationDescriptor* pd, IMFStreamDescriptor* sd,
                  IMFMediaTypeHandler* handler, bool video) {
    ComPtr<IMFTopologyNode> source = MakeSourceNode(pd, sd);
    if (!source)
        return E_OUTOFMEMORY;
    if (!video)
        return AddAudioBranch(topology, source.Get(), handler);
    ComPtr<IMFTopologyNode> output;
    RETURN_IF_FAILED(MFCreateTopologyNode(MF_TOPOLOGY_OUTPUT_NODE, &output));
    RETURN_IF_FAILED(AttachVideoSink(sd, handler, output.Get()));
    return ConnectChain(topology, {source.Get(), output.Get()});
}

// The audio stream the engine plays: the chosen one, or the first when none was chosen.
bool IsWantedAudio(DWORD index, const Branches& branches) {
    if (branches.audio)
        return false;
    return sessionEngine->audioStream < 0 || static_cast<DWORD>(sessionEngine->audioStream) == index;
}

// Uses the first video stream and the wanted audio stream; every other selected stream is
// deselected.
HRESULT AddStream(IMFTopology* topology, IMFPresentationDescriptor* pd, DWORD index, Branches& branches) {
    BOOL selected = FALSE;
    ComPtr<IMFStreamDescriptor> sd;
    if (FAILED(pd->GetStreamDescriptorByIndex(index, &selected, &sd)) || !sd)
        return S_OK;
    ComPtr<IMFMediaTypeHandler> handler;
    GUID major = GUID_NULL;
    if (SUCCEEDED(sd->GetMediaTypeHandler(&handler)))
        handler->GetMajorType(&major);
    const bool isVideo = major == MFMediaType_Video && !branches.video;
    const bool isAudio = major == MFMediaType_Audio && IsWantedAudio(index, branches);
    if (!isVideo && !isAudio) {
        if (selected)
            pd->DeselectStream(index);
        return S_OK;
    }
    if (!selected)
        pd->SelectStream(index);
    RETURN_IF_FAILED(AddBranch(topology, pd, sd.Get(), handler.Get(), isVideo));
    (isVideo ? branches.video : branches.audio) = true;
    return S_OK;
}

void ReadDuration(IMFPresentationDescriptor* pd) {
    UINT64 duration = 0;
    if (SUCCEEDED(pd->GetUINT64(MF_PD_DURATION, &duration)))
        sessionEngine->topoDurationSec = static_cast<double>(duration) / kHundredNanosecondsPerSecond;
}

SessionOutcome ReadEvent(IMFMediaEvent* event) {
    MediaEventType type = MEUnknown;
    event->GetType(&type);
    if (type == MESessionTopologyStatus) {
        UINT32 status = 0;
        if (SUCCEEDED(event->GetUINT32(MF_EVENT_TOPOLOGY_STATUS, &status)) && status == MF_TOPOSTATUS_READY) {
            sessionEngine->ready = true;
            return SessionOutcome::Ready;
        }
    } else if (type == MEEndOfPresentation) {
        return SessionOutcome::Ended;
    } else if (type == MEError) {
        sessionEngine->failed = true;
        return SessionOutcome::Error;
    }
    return SessionOutcome::None;
}

SessionOutcome DrainEvents() {
    SessionOutcome outcome = SessionOutcome::None;
    for (int i = 0; i < kMaxSessionEventsPerTick; ++i) {
        ComPtr<IMFMediaEvent> event;
        if (FAILED(sessionEngine->session->GetEvent(MF_EVENT_FLAG_NO_WAIT, &event)) || !event)
            break;
        outcome = Stronger(outcome, ReadEvent(event.Get()));
    }
    return outcome;
}

void ShowPlaybackError() {
    engine.statusText = U16(I18nText(L"이 파일을 재생할 수 없습니다."));
    EngineRepaintAll();
}

} // namespace

bool CreateSession() {
    CloseSession();
    auto created = std::make_unique<SessionEngine>();
    created->frameSink = AdoptReference(new (std::nothrow) SEGrab(engineEvents.video));
    if (!created->frameSink)
        return false;
    sessionEngine = std::move(created);
    if (FAILED(MFCreateMediaSession(nullptr, &sessionEngine->session))) {
        CloseSession();
        return false;
    }
    return true;
}

HRESULT BuildTopology(IMFPresentationDescriptor* presentation, DWORD flags) {
    if (!sessionEngine || !sessionEngine->session || !sessionEngine->source)
        return E_UNEXPECTED;
    ComPtr<IMFPresentationDescriptor> pd = presentation;
    if (!pd)
        RETURN_IF_FAILED(sessionEngine->source->CreatePresentationDescriptor(&pd));
    ReadDuration(pd.Get());
    ComPtr<IMFTopology> topology;
    RETURN_IF_FAILED(MFCreateTopology(&topology));
    // Software decoding keeps the frames in system memory, where the frame sink reads them.
    topology->SetUINT32(kTopologyDxvaMode, kDxvaNone);
    topology->SetUINT32(kTopologyHardwareMode, kHardwareModeSoftwareOnly);
    DWORD count = 0;
    pd->GetStreamDescriptorCount(&count);
    Branches branches;
    sessionEngine->resampled = false;
    for (DWORD i = 0; i < count; ++i)
        RETURN_IF_FAILED(AddStream(topology.Get(), pd.Get(), i, branches));
    sessionEngine->topoHasVideo = branches.video;
    sessionEngine->topoHasAudio = branches.audio;
    return sessionEngine->session->SetTopology(flags, topology.Get());
}

HRESULT StartAt(double sec) {
    if (!sessionEngine || !sessionEngine->session)
        return E_UNEXPECTED;
    PROPVARIANT position;
    PropVariantInit(&position);
    if (sec >= 0) {
        position.vt = VT_I8;
        position.hVal.QuadPart = static_cast<LONGLONG>(sec * kHundredNanosecondsPerSecond);
    }
    const HRESULT hr = sessionEngine->session->Start(&GUID_NULL, &position);
    PropVariantClear(&position);
    return hr;
}

namespace {

void ListTracks(const OpenedMedia& media) {
    if (media.keptAudioTrack != 0 && media.scan) {
        sessionEngine->scan = media.scan;
        sessionEngine->keptAudioTrack = media.keptAudioTrack;
        ListKeptTrack(*media.scan, media.keptAudioTrack);
        return;
    }
    if (media.trackSwitch)
        ListAudioTracks(sessionEngine->presentation.Get(), media.containerTracks, &media.wantedAudio,
                        media.wantedAudioOrdinal);
    else
        ListAudioTracks(sessionEngine->presentation.Get(), media.containerTracks);
}

} // namespace

void OpenResolved(OpenedMedia& media) {
    // A track switch goes on where the previous session is; a new media starts afresh.
    const double resumeAt = media.trackSwitch ? SessionClockSeconds() : -1;
    if (!media.trackSwitch) {
        engine.durationSec = -1;
        engine.hasVideo = false;
    }
    if (!CreateSession()) {
        engine.statusText = U16(I18nText(L"재생 엔진을 만들 수 없습니다."));
        return;
    }
    sessionEngine->path = media.path;
    sessionEngine->videoRotation = media.videoRotation;
    sessionEngine->source = media.source;
    media.source.Reset(); // adopted: the worker's record no longer shuts it down
    sessionEngine->presentation = media.presentation;
    HRESULT hr = media.hr;
    if (SUCCEEDED(hr) && !sessionEngine->source)
        hr = E_UNEXPECTED;
    if (SUCCEEDED(hr)) {
        ListTracks(media);
        hr = BuildTopology(sessionEngine->presentation.Get());
    }
    if (FAILED(hr)) {
        engine.statusText = U16(I18nText(L"이 파일을 열 수 없습니다."));
        CloseSession();
        return;
    }
    if (media.trackSwitch) {
        engine.pendingStartSec = resumeAt > 0 ? resumeAt : 0;
        engine.seekTargetSec = engine.pendingStartSec; // the position shown until the new clock runs
        StartAsSoonAsReady();
    }
}

void StartWhenReady() {
    engine.hasVideo = sessionEngine->topoHasVideo;
    if (engine.durationSec <= 0 && sessionEngine->topoDurationSec > 0)
        engine.durationSec = sessionEngine->topoDurationSec;
    engine.examining = false;
    engine.statusText.clear();
    const double start = engine.pendingStartSec > 0 ? engine.pendingStartSec : 0;
    engine.pendingStartSec = -1;
    SessionApplyVolume();
    StartAt(start);
    if (engine.paused)
        sessionEngine->session->Pause();
    SessionApplyRate();
    EngineLayoutChildren();
    EngineMediaReady();
    EngineRepaintAll();
    HandleMissingAudio();
}

bool PollSessionEvents() {
    if (!sessionEngine || !sessionEngine->session)
        return false;
    SessionTickInput in;
    in.outcome = DrainEvents();
    if (in.outcome == SessionOutcome::None && sessionEngine->ready &&
        EndIsOverdue(SessionClockSeconds(), sessionEngine->topoDurationSec, engine.paused))
        in.outcome = SessionOutcome::Ended; // a branch that never reports its end ends at the duration
    in.failed = sessionEngine->failed;
    in.examining = engine.examining;
    in.draggingSeekBar = engineEvents.seekDragging && engineEvents.seekDragging();
    in.dragOld = engine.dragOld;
    in.noEndDefer = engine.noEndDefer;
    switch (DecideSessionTick(in)) {
    case SessionTickAction::ShowPlaybackError: ShowPlaybackError(); return false;
    case SessionTickAction::StartPlayback: StartWhenReady(); return false;
    case SessionTickAction::DeferEnd: engine.endDeferred = true; return false;
    case SessionTickAction::AdvanceAtEnd: return EngineEndOfMedia();
    case SessionTickAction::KeepQuiet:
    case SessionTickAction::Nothing: break;
    }
    return false;
}

bool WaitForSessionEvent(ULONGLONG timeoutMs, EventVerdict (*judge)(IMFMediaEvent* event, MediaEventType type)) {
    const ULONGLONG start = GetTickCount64();
    while (GetTickCount64() - start < timeoutMs) {
        ComPtr<IMFMediaEvent> event;
        if (FAILED(sessionEngine->session->GetEvent(MF_EVENT_FLAG_NO_WAIT, &event)) || !event) {
            Sleep(5);
            continue;
        }
        MediaEventType type = MEUnknown;
        event->GetType(&type);
        const EventVerdict verdict = judge(event.Get(), type);
        if (verdict != EventVerdict::KeepWaiting)
            return verdict == EventVerdict::Arrived;
    }
    return false;
}

bool PumpSessionEvents(ULONGLONG timeoutMs) {
    return WaitForSessionEvent(timeoutMs, [](IMFMediaEvent*, MediaEventType type) {
        return type == MESessionClosed ? EventVerdict::Arrived : EventVerdict::KeepWaiting;
    });
}

namespace {

// Wine's sample grabber can still call its callback after the session has shut down, and a
// freed sink then crashes the process. A closed session's sink is therefore kept, without its
// picture (the only large part of it), for the life of the process.
void RetireFrameSink(ComPtr<SEGrab> sink) {
    static std::vector<ComPtr<SEGrab>> retired;
    if (!sink)
        return;
    sink->DropFrame();
    try {
        retired.push_back(std::move(sink));
    } catch (const std::bad_alloc&) {
        sink.Detach(); // kept alive all the same
    }
}

// A session that has not finished closing still runs its source's streaming threads; shutting
// either down then races them (under Wine a file with many streams ends the process in the
// platform's demuxer, or hangs its exit). Such a pair is left to finish on its own and kept.
std::vector<std::pair<ComPtr<IMFMediaSession>, ComPtr<IMFMediaSource>>> unclosed;

void KeepUnclosed(ComPtr<IMFMediaSession> session, ComPtr<IMFMediaSource> source) {
    try {
        unclosed.emplace_back(std::move(session), std::move(source));
    } catch (const std::bad_alloc&) {
        session.Detach();
        source.Detach();
    }
}

} // namespace

void CloseSession() {
    if (!sessionEngine)
        return;
    bool closed = true;
    if (sessionEngine->session) {
        sessionEngine->session->Close();
        // A file of many streams takes a second or more to close under load.
        closed = PumpSessionEvents(kSessionCloseWaitMs);
        if (closed)
            sessionEngine->session->Shutdown();
    }
    if (!closed)
        KeepUnclosed(std::move(sessionEngine->session), std::move(sessionEngine->source));
    if (sessionEngine->source)
        sessionEngine->source->Shutdown();
    sessionEngine->session.Reset();
    sessionEngine->source.Reset();
    sessionEngine->presentation.Reset();
    sessionEngine->gainMft.Reset();
    RetireFrameSink(std::move(sessionEngine->frameSink));
    sessionEngine.reset();
}

bool HasClosed(IMFMediaSession* session) {
    for (;;) {
        ComPtr<IMFMediaEvent> event;
        MediaEventType type = MEUnknown;
        if (FAILED(session->GetEvent(MF_EVENT_FLAG_NO_WAIT, &event)) || FAILED(event->GetType(&type)))
            return false;
        if (type == MESessionClosed)
            return true;
    }
}

void FinishUnclosedSessions(ULONGLONG timeoutMs) {
    const ULONGLONG deadline = GetTickCount64() + timeoutMs;
    while (!unclosed.empty() && GetTickCount64() < deadline) {
        for (auto pair = unclosed.begin(); pair != unclosed.end();) {
            if (!pair->first || HasClosed(pair->first.Get())) {
                if (pair->first)
                    pair->first->Shutdown();
                if (pair->second)
                    pair->second->Shutdown();
                pair = unclosed.erase(pair);
            } else {
                ++pair;
            }
        }
        if (!unclosed.empty())
            Sleep(20);
    }
}

double SessionClockSeconds() {
    if (!sessionEngine || !sessionEngine->session)
        return -1;
    ComPtr<IMFClock> clock;
    ComPtr<IMFPresentationClock> presentation;
    MFTIME time = 0;
    if (FAILED(sessionEngine->session->GetClock(&clock)) || FAILED(clock.As(&presentation)) ||
        FAILED(presentation->GetTime(&time)))
        return -1;
    return static_cast<double>(time) / kHundredNanosecondsPerSecond;
}
