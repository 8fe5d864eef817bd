#include "engine/mfplay_win.h"

#include <propvarutil.h>

#include <new>

#include <mfapi.h>

#include "base/wide_win.h"
#include "diag/state_notice.h"
#include "diag/ui_text_win.h"
#include "engine/audio_track_list.h"
#include "engine/engine_backend_win.h"
#include "engine/engine_events_win.h"
#include "engine/engine_state.h"
#include "engine/open/open_worker_win.h"
#include "engine/session/end_rules.h"
#include "engine/webm/fixed_webm_stream_win.h"
#include "i18n/i18n_win.h"

IMFPMediaPlayer* mfplayPlayer = nullptr;
PlayerCB* mfplayCallback = nullptr;

namespace {

constexpr size_t kCodecMessageMaxUnits = 256;

bool ItemIsCurrent(IMFPMediaItem* item) {
    DWORD_PTR data = 0;
    return item && SUCCEEDED(item->GetUserData(&data)) && static_cast<std::int64_t>(data) == engine.openGeneration;
}

void ReadItemDuration(IMFPMediaItem* item) {
    PROPVARIANT value;
    PropVariantInit(&value);
    if (SUCCEEDED(item->GetDuration(MFP_POSITIONTYPE_100NS, &value))) {
        double seconds = -1;
        if (value.vt == VT_UI8)
            seconds = static_cast<double>(value.uhVal.QuadPart) / 1e7;
        else if (value.vt == VT_I8)
            seconds = static_cast<double>(value.hVal.QuadPart) / 1e7;
        if (seconds > 0)
            engine.durationSec = seconds;
    }
    PropVariantClear(&value);
}

void ShowCodecMessage(HRESULT hr) {
    std::wstring text = I18nFormat(L"이 파일을 재생할 수 없습니다(오류 0x%08X).\n이 형식의 OS 코덱이 없거나(Windows N = 미디어 "
                                   L"기능 팩, HEVC = HEVC 비디오 확장) 파일이 손상되었을 수 있습니다.",
                                   static_cast<unsigned>(hr));
    if (text.size() > kCodecMessageMaxUnits)
        text.resize(kCodecMessageMaxUnits);
    engine.statusText = U16(text.c_str(), text.size());
    if (engineEvents.video)
        InvalidateRect(engineEvents.video, nullptr, FALSE);
    EngineRepaintAll();
}

std::string StreamLanguage(IMFPMediaItem* item, DWORD index) {
    PROPVARIANT value;
    PropVariantInit(&value);
    std::string language;
    if (SUCCEEDED(item->GetStreamAttribute(index, MF_SD_LANGUAGE, &value)) && value.vt == VT_LPWSTR && value.pwszVal) {
        for (const wchar_t* c = value.pwszVal; *c > 0x20 && *c < 0x7F && language.size() < kMaxLanguageChars; ++c)
            language.push_back(static_cast<char>(*c));
    }
    PropVariantClear(&value);
    return CleanLanguage(language);
}

bool IsAudioStream(IMFPMediaItem* item, DWORD index) {
    PROPVARIANT value;
    PropVariantInit(&value);
    const bool audio = SUCCEEDED(item->GetStreamAttribute(index, MF_MT_MAJOR_TYPE, &value)) && value.vt == VT_CLSID &&
                       value.puuid && *value.puuid == MFMediaType_Audio;
    PropVariantClear(&value);
    return audio;
}

// The item's audio tracks; the one in the interface language is selected before the item is
// set, since the player takes a selection only then.
void ChooseItemAudio(IMFPMediaItem* item) {
    engine.audioTracks.clear();
    engine.audioTrackIndex = -1;
    DWORD count = 0;
    item->GetNumberOfStreams(&count);
    for (DWORD i = 0; i < count && engine.audioTracks.size() < kMaxTracks; ++i) {
        if (!IsAudioStream(item, i))
            continue;
        AudioTrack track;
        track.streamIndex = i;
        track.info.kind = TrackKind::Audio;
        track.info.isDefault = false;
        track.info.language = StreamLanguage(item, i);
        engine.audioTracks.push_back(std::move(track));
    }
    engine.audioTrackIndex = ChooseInitialTrack(engine.audioTracks, I18nLangCode());
    if (engine.audioTracks.size() < 2)
        return;
    for (int t = 0; t < static_cast<int>(engine.audioTracks.size()); ++t)
        item->SetStreamSelection(engine.audioTracks[t].streamIndex, t == engine.audioTrackIndex);
}

void OnItemCreated(IMFPMediaItem* item) {
    if (!mfplayPlayer || !ItemIsCurrent(item))
        return;
    BOOL hasVideo = FALSE, selected = FALSE;
    engine.hasVideo = SUCCEEDED(item->HasVideo(&hasVideo, &selected)) && hasVideo && selected;
    ChooseItemAudio(item);
    ReadItemDuration(item);
    mfplayPlayer->SetMediaItem(item);
}

void OnItemSet(IMFPMediaItem* item) {
    if (!ItemIsCurrent(item))
        return;
    engine.statusText.clear();
    ReadItemDuration(item);
    if (!mfplayPlayer)
        return;
    if (!engine.paused)
        mfplayPlayer->Play();
    MfplayEngineBackend().ApplyVolume();
    MfplayEngineBackend().ApplyRate();
    EngineLayoutChildren();
    EngineMediaReady();
    EngineRepaintAll();
}

IMFPMediaItem* EventItem(MFP_EVENT_HEADER* header) {
    if (header->eEventType == MFP_EVENT_TYPE_MEDIAITEM_CREATED)
        return reinterpret_cast<MFP_MEDIAITEM_CREATED_EVENT*>(header)->pMediaItem;
    if (header->eEventType == MFP_EVENT_TYPE_MEDIAITEM_SET)
        return reinterpret_cast<MFP_MEDIAITEM_SET_EVENT*>(header)->pMediaItem;
    return nullptr;
}

} // namespace

STDMETHODIMP PlayerCB::QueryInterface(REFIID riid, void** object) {
    if (object == nullptr)
        return E_POINTER;
    if (riid == IID_IUnknown || riid == __uuidof(IMFPMediaPlayerCallback)) {
        *object = static_cast<IMFPMediaPlayerCallback*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) PlayerCB::AddRef() { return static_cast<ULONG>(InterlockedIncrement(&refCount_)); }

STDMETHODIMP_(ULONG) PlayerCB::Release() {
    const LONG count = InterlockedDecrement(&refCount_);
    if (count == 0)
        delete this;
    return static_cast<ULONG>(count);
}

void STDMETHODCALLTYPE PlayerCB::OnMediaPlayerEvent(MFP_EVENT_HEADER* header) {
    if (header == nullptr)
        return;
    try {
        HandlePlayerEvent(header);
    } catch (...) {
        // Out of memory while formatting a message: the event is lost, the player goes on.
    }
    NotifyStateChanged();
}

void HandlePlayerEvent(MFP_EVENT_HEADER* header) {
    IMFPMediaItem* item = EventItem(header);
    if (FAILED(header->hrEvent)) {
        // A failure that belongs to an older open is no longer the user's concern.
        if (header->eEventType == MFP_EVENT_TYPE_MEDIAITEM_CREATED && item) {
            DWORD_PTR data = 0;
            if (SUCCEEDED(item->GetUserData(&data)) && static_cast<std::int64_t>(data) != engine.openGeneration)
                return;
        }
        ShowCodecMessage(header->hrEvent);
        return;
    }
    switch (header->eEventType) {
    case MFP_EVENT_TYPE_MEDIAITEM_CREATED: OnItemCreated(item); break;
    case MFP_EVENT_TYPE_MEDIAITEM_SET: OnItemSet(item); break;
    case MFP_EVENT_TYPE_PLAYBACK_ENDED:
        // While a newly opened file is examined, the end belongs to the previous media: the
        // list must not step past the item being examined.
        if (!engine.examining)
            EngineEndOfMedia();
        break;
    default: break;
    }
}

void MfplayOpen(const std::u16string& path) {
    if (mfplayPlayer)
        mfplayPlayer->CreateMediaItemFromURL(Wide(path), FALSE, static_cast<DWORD_PTR>(engine.openGeneration), nullptr);
}

namespace {

constexpr double kHundredNanosecondsPerSecond = 10000000.0;

// Seconds of a 100-ns variant, or -1 for any other type.
double VariantSeconds(const PROPVARIANT& value) {
    if (value.vt == VT_UI8)
        return static_cast<double>(value.uhVal.QuadPart) / kHundredNanosecondsPerSecond;
    if (value.vt == VT_I8)
        return static_cast<double>(value.hVal.QuadPart) / kHundredNanosecondsPerSecond;
    return -1;
}

// A scanned file that needs repair plays through the repaired stream; otherwise, or when that
// fails, by its path, with the scan's estimate where the file declares no duration.
void OpenWithPlayer(OpenedMedia& media) {
    bool repairUsed = false;
    IMFByteStream* stream = nullptr;
    if (media.scan && NeedsRepair(media.scan->scan) &&
        SUCCEEDED(CreateFixedWebmStream(media.path, *media.scan, &stream))) {
        repairUsed = SUCCEEDED(mfplayPlayer->CreateMediaItemFromObject(
            stream, FALSE, static_cast<DWORD_PTR>(engine.openGeneration), nullptr));
        stream->Release();
    }
    engine.webm.openedRepaired = repairUsed;
    if (repairUsed)
        return;
    MfplayOpen(media.path);
    const double estimate = media.scan ? ScanDuration(media.scan->scan) : -1;
    if (engine.durationSec <= 0 && estimate > 0)
        engine.durationSec = estimate;
}

class MfplayBackend final : public EngineBackend {
  public:
    bool CanOpen() const override { return mfplayPlayer != nullptr; }
    bool WantsResolvedSource() const override { return false; }
    void Open(OpenedMedia& media) override {
        if (mfplayPlayer)
            OpenWithPlayer(media);
    }
    void Close() override {
        if (mfplayPlayer)
            mfplayPlayer->ClearMediaItem();
    }
    // The player keeps its item until the new one is set, as it always has; an end or error of
    // the old item while the new file is examined is passed over by the event handler.
    void LeaveForNewOpen() override {}
    void PlayPause() override {
        if (!mfplayPlayer)
            return;
        const HRESULT hr = engine.paused ? mfplayPlayer->Play() : mfplayPlayer->Pause();
        if (SUCCEEDED(hr))
            engine.paused = !engine.paused;
    }
    void Stop() override {
        if (!mfplayPlayer)
            return;
        mfplayPlayer->Stop();
        engine.paused = true;
    }
    void SeekTo(double sec) override {
        if (!mfplayPlayer)
            return;
        engine.seekTargetSec = sec;
        PROPVARIANT position;
        PropVariantInit(&position);
        position.vt = VT_I8;
        position.hVal.QuadPart = static_cast<LONGLONG>(sec * kHundredNanosecondsPerSecond);
        const HRESULT hr = mfplayPlayer->SetPosition(MFP_POSITIONTYPE_100NS, &position);
        PropVariantClear(&position);
        if (FAILED(hr))
            EngineSeekRefused();
    }
    void GetTimes(double& pos, double& dur) override;
    void ApplyRate() override {
        if (mfplayPlayer && engine.speed > 0)
            mfplayPlayer->SetRate(engine.speed);
    }
    void ApplyVolume() override {
        if (mfplayPlayer)
            mfplayPlayer->SetVolume(engine.muted ? 0.0f : engine.volume);
    }
    // The player takes a stream selection only for an item that is set anew, which restarts it
    // from the beginning on some platforms: the choice is made when the item opens.
    bool SelectAudioTrack(int) override { return false; }
    bool CanSwitchAudioTrack() const override { return false; }
    bool Tick() override; // the player's events arrive through its callback; a lost end is caught here
    bool PaintPicture(HDC, HWND) override {
        if (mfplayPlayer)
            mfplayPlayer->UpdateVideo();
        return true;
    }
    void ShutDown() override;
};

// The position of the previous tick, to notice an end the player did not report, and the seeks
// asked for by then (a seek back from near the end is no end). What looks like a lost end counts
// only when the end event has not come a second later and the position has not moved on since,
// so that an end is never handled twice and a short stall is no end.
double lastTickPosition = -1;
std::uint64_t lastTickSeeks = 0;
ULONGLONG suspectedAt = 0;
double suspectedPosition = -1;
constexpr ULONGLONG kEndEventGraceMs = 1000;

bool MfplayBackend::Tick() {
    const bool sought = engine.seekCount != lastTickSeeks;
    lastTickSeeks = engine.seekCount;
    const bool watching = mfplayPlayer && !engine.paused && !engine.examining && !sought;
    double pos = -1, dur = engine.durationSec;
    if (watching)
        GetTimes(pos, dur);
    if (!watching || (suspectedAt != 0 && pos > suspectedPosition + 0.1)) {
        suspectedAt = 0;
    } else if (suspectedAt == 0 && (EndWasMissed(lastTickPosition, pos, dur) || EndIsOverdue(pos, dur, false))) {
        suspectedAt = GetTickCount64();
        suspectedPosition = pos;
    }
    lastTickPosition = watching ? pos : -1;
    if (suspectedAt == 0 || GetTickCount64() - suspectedAt < kEndEventGraceMs)
        return false;
    suspectedAt = 0;
    lastTickPosition = -1;
    return EngineEndOfMedia();
}

void MfplayBackend::GetTimes(double& pos, double& dur) {
    if (!mfplayPlayer)
        return;
    PROPVARIANT value;
    PropVariantInit(&value);
    if (SUCCEEDED(mfplayPlayer->GetPosition(MFP_POSITIONTYPE_100NS, &value)))
        pos = VariantSeconds(value);
    PropVariantClear(&value);
    if (dur > 0)
        return;
    if (SUCCEEDED(mfplayPlayer->GetDuration(MFP_POSITIONTYPE_100NS, &value))) {
        const double seconds = VariantSeconds(value);
        if (seconds > 0)
            dur = seconds;
    }
    PropVariantClear(&value);
}

void MfplayBackend::ShutDown() {
    if (mfplayPlayer) {
        // Without Shutdown the player's worker threads outlive it and crash the process when
        // Media Foundation shuts down.
        mfplayPlayer->Shutdown();
        mfplayPlayer->Release();
        mfplayPlayer = nullptr;
    }
    if (mfplayCallback) {
        mfplayCallback->Release();
        mfplayCallback = nullptr;
    }
}

} // namespace

bool CreateMfplayPlayer(HWND main, HWND video) {
    mfplayCallback = new (std::nothrow) PlayerCB();
    if (mfplayCallback == nullptr)
        return false;
    if (FAILED(MFPCreateMediaPlayer(nullptr, FALSE, 0, mfplayCallback, video, &mfplayPlayer)) || !mfplayPlayer) {
        mfplayPlayer = nullptr;
        ShowUiMessageBox(main, U16(I18nText(L"미디어 플레이어를 만들 수 없습니다.")), U16(I18nText(L"Jaskel Player")),
                         MB_ICONWARNING);
    }
    return true;
}

EngineBackend& MfplayEngineBackend() {
    static MfplayBackend backend;
    return backend;
}
