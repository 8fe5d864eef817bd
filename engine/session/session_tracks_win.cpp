// The session engine's audio tracks: listed from the presentation when a media opens, and
// switched while it plays by rebuilding the topology on the same source.
#include <mfapi.h>
#include <mferror.h>

#include <atomic>

#include "base/wide_win.h"
#include "engine/audio_track_list.h"
#include "engine/engine_events_win.h"
#include "engine/engine_state.h"
#include "engine/open/open_worker_win.h"
#include "engine/session/session_engine_win.h"
#include "i18n/i18n_win.h"

using Microsoft::WRL::ComPtr;

namespace {

// How long a switch waits for the new topology before the interface tick takes over.
constexpr ULONGLONG kSwitchReadyWaitMs = 1000;

// A string attribute of a stream, as the source stored it; empty when absent or longer than any
// track text the player keeps.
std::wstring ReadStringAttribute(IMFAttributes* attributes, REFGUID key) {
    UINT32 length = 0;
    if (FAILED(attributes->GetStringLength(key, &length)) || length == 0 || length > kMaxTrackTextBytes)
        return {};
    std::wstring value(length + 1, L'\0');
    if (FAILED(attributes->GetString(key, value.data(), length + 1, nullptr)))
        return {};
    value.resize(length);
    return value;
}

// The leading printable ASCII of an attribute (a language tag), at most limit characters.
std::string ReadAsciiAttribute(IMFAttributes* attributes, REFGUID key, std::size_t limit) {
    std::string ascii;
    for (wchar_t c : ReadStringAttribute(attributes, key)) {
        if (c <= 0x20 || c >= 0x7F || ascii.size() >= limit)
            break;
        ascii.push_back(static_cast<char>(c));
    }
    return ascii;
}

std::u16string ReadName(IMFAttributes* attributes) {
    const std::wstring value = ReadStringAttribute(attributes, MF_SD_STREAM_NAME);
    return CleanName(std::u16string_view(reinterpret_cast<const char16_t*>(value.data()), value.size()));
}

struct CodecName {
    const GUID* subtype;
    const char* name;
};

std::string NameCodec(IMFMediaType* type) {
    static const CodecName kNames[] = {
        {&MFAudioFormat_AAC, "AAC"},     {&MFAudioFormat_MP3, "MP3"},   {&MFAudioFormat_MPEG, "MPEG"},
        {&MFAudioFormat_Dolby_AC3, "AC-3"}, {&MFAudioFormat_PCM, "PCM"}, {&MFAudioFormat_Float, "PCM"},
        {&MFAudioFormat_WMAudioV8, "WMA"}, {&MFAudioFormat_WMAudioV9, "WMA"}, {&MFAudioFormat_FLAC, "FLAC"},
        {&MFAudioFormat_Opus, "Opus"},   {&MFAudioFormat_ALAC, "ALAC"},
    };
    GUID subtype = GUID_NULL;
    if (!type || FAILED(type->GetGUID(MF_MT_SUBTYPE, &subtype)))
        return {};
    for (const CodecName& entry : kNames) {
        if (*entry.subtype == subtype)
            return entry.name;
    }
    return {};
}

bool DescribeAudioStream(IMFPresentationDescriptor* pd, DWORD index, AudioTrack& track) {
    BOOL selected = FALSE;
    ComPtr<IMFStreamDescriptor> sd;
    ComPtr<IMFMediaTypeHandler> handler;
    GUID major = GUID_NULL;
    if (FAILED(pd->GetStreamDescriptorByIndex(index, &selected, &sd)) || !sd ||
        FAILED(sd->GetMediaTypeHandler(&handler)) || FAILED(handler->GetMajorType(&major)) ||
        major != MFMediaType_Audio)
        return false;
    track.streamIndex = index;
    DWORD identifier = 0;
    if (SUCCEEDED(sd->GetStreamIdentifier(&identifier)))
        track.info.number = identifier;
    track.info.kind = TrackKind::Audio;
    track.info.isDefault = false;
    track.info.language = CleanLanguage(ReadAsciiAttribute(sd.Get(), MF_SD_LANGUAGE, kMaxLanguageChars));
    track.info.name = ReadName(sd.Get());
    ComPtr<IMFMediaType> current;
    if (SUCCEEDED(handler->GetCurrentMediaType(&current))) {
        current->GetUINT32(MF_MT_AUDIO_NUM_CHANNELS, &track.info.channels);
        current->GetUINT32(MF_MT_AUDIO_SAMPLES_PER_SECOND, &track.info.sampleRate);
        track.info.codec = NameCodec(current.Get());
    }
    return true;
}

// The new topology is ready, so that a switch starts at once instead of at the next interface
// tick; an error ends the wait.
EventVerdict TopologyReady(IMFMediaEvent* event, MediaEventType type) {
    UINT32 status = 0;
    if (type == MEError)
        return EventVerdict::Failed;
    if (type == MESessionTopologyStatus && SUCCEEDED(event->GetUINT32(MF_EVENT_TOPOLOGY_STATUS, &status)) &&
        status == MF_TOPOSTATUS_READY)
        return EventVerdict::Arrived;
    return EventVerdict::KeepWaiting;
}

} // namespace

void ListAudioTracks(IMFPresentationDescriptor* pd, const std::vector<TrackInfo>& container,
                     const TrackInfo* wanted, int wantedOrdinal) {
    engine.audioTracks.clear();
    engine.audioTrackIndex = -1;
    sessionEngine->audioStream = -1;
    DWORD count = 0;
    pd->GetStreamDescriptorCount(&count);
    for (DWORD i = 0; i < count && engine.audioTracks.size() < kMaxTracks; ++i) {
        AudioTrack track;
        if (DescribeAudioStream(pd, i, track))
            engine.audioTracks.push_back(std::move(track));
    }
    CompleteFromContainer(engine.audioTracks, container);
    engine.audioTrackIndex = wanted ? FindTrackAgain(engine.audioTracks, *wanted, wantedOrdinal)
                                    : ChooseInitialTrack(engine.audioTracks, I18nLangCode());
    if (engine.audioTrackIndex >= 0)
        sessionEngine->audioStream = static_cast<int>(engine.audioTracks[engine.audioTrackIndex].streamIndex);
}

void ListKeptTrack(const ScanRecord& record, std::uint64_t keptTrack) {
    engine.audioTracks.clear();
    engine.audioTrackIndex = -1;
    sessionEngine->audioStream = -1; // the only audio stream left
    for (const TrackInfo& info : ScannedAudioTracks(record)) {
        if (info.number == keptTrack)
            engine.audioTrackIndex = static_cast<int>(engine.audioTracks.size());
        engine.audioTracks.push_back(AudioTrack{static_cast<std::uint32_t>(engine.audioTracks.size()), info});
    }
}

bool StartAsSoonAsReady() {
    if (!WaitForSessionEvent(kSwitchReadyWaitMs, TopologyReady))
        return false;
    sessionEngine->ready = true;
    StartWhenReady();
    return true;
}

namespace {

// The media is opened again with the newly chosen track: the current session plays on until the
// new one is ready, and that one starts where this one is, paused or not. Rebuilding the topology
// on the running source would be quicker, but some platforms' sources then deliver nothing.
// A Matroska file with hidden tracks keeps the new track and hides the others.
bool ReopenWithTrack(int index) {
    ++engine.openGeneration;
    std::atomic_ref<std::int64_t>(engine.scanGeneration).store(engine.openGeneration);
    CancelOtherOpens(engine.openGeneration);
    engine.openStartedTick = GetTickCount64();
    OpenJob job{sessionEngine->path, engine.openGeneration, engineEvents.main, true, I18nLangCode()};
    job.trackSwitch = true;
    if (sessionEngine->keptAudioTrack != 0) {
        job.keepAudioTrack = engine.audioTracks[index].info.number;
        job.reuseScan = sessionEngine->scan;
    }
    job.wantedAudio = engine.audioTracks[index].info;
    job.wantedAudioOrdinal = index;
    engine.audioTrackIndex = index;
    openStarter(job);
    return true;
}

} // namespace

bool SessionSelectAudioTrack(int index) {
    if (!sessionEngine || !sessionEngine->session || !sessionEngine->ready || index < 0 ||
        index >= static_cast<int>(engine.audioTracks.size()) || index == engine.audioTrackIndex)
        return false;
    return ReopenWithTrack(index);
}

namespace {

bool SameTrack(const TrackInfo& a, const TrackInfo& b) {
    return a.number == b.number && a.language == b.language && a.name == b.name && a.codec == b.codec;
}

bool KnownUnplayable(const TrackInfo& track) {
    for (const TrackInfo& bad : engine.unplayableAudio) {
        if (SameTrack(bad, track))
            return true;
    }
    return false;
}

} // namespace

void HandleMissingAudio() {
    const int count = static_cast<int>(engine.audioTracks.size());
    const int current = engine.audioTrackIndex;
    if (!sessionEngine || sessionEngine->topoHasAudio || current < 0 || current >= count)
        return;
    const TrackInfo& silent = engine.audioTracks[current].info;
    if (!KnownUnplayable(silent))
        engine.unplayableAudio.push_back(silent);
    for (int step = 1; step < count; ++step) {
        const int next = (current + step) % count;
        if (!KnownUnplayable(engine.audioTracks[next].info)) {
            ReopenWithTrack(next);
            return;
        }
    }
    if (engineEvents.showOsd)
        engineEvents.showOsd(U16(I18nText(L"이 오디오 트랙을 재생할 수 없어 소리 없이 재생합니다")));
}
