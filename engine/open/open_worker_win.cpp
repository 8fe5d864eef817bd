/*
 * Runs each open on its own worker thread. A Matroska file is scanned first, then the media source
 * is resolved asynchronously, through a filtered or repaired stream when the scan calls for one,
 * and otherwise from the path. The container's tracks are read afterwards when needed. The result
 * is posted to the job's window or freed. The shared scan generation marks the newest open, every
 * step is skipped once a newer open exists, and the registry of pending resolutions lets a newer
 * open cancel older ones. openCounters follows thread and result lifetimes so shutdown can wait
 * for the workers.
 */
#include "engine/open/open_worker_win.h"

#include <mfapi.h>
#include <mferror.h>

#include <algorithm>
#include <new>

#include "base/critical_section_win.h"
#include "base/wide_win.h"
#include "engine/engine_events_win.h"
#include "engine/engine_state.h"
#include "engine/tracks/mp4_tracks.h"
#include "engine/tracks/track_language.h"
#include "engine/webm/fixed_webm_stream_win.h"
#include "engine/webm/win_file_source_win.h"

using Microsoft::WRL::ComPtr;

// A replaceable starter; by default every job gets its own thread from StartOpenThread.
OpenStarter openStarter = StartOpenThread;
// running covers the time from just before a thread is created until the worker returns. live
// covers the time from the OpenedMedia's creation until FreeOpenedMedia.
OpenCounters openCounters;

namespace {

// After a cancel the platform may still never answer; the worker stops waiting then.
constexpr DWORD kCancelledWaitMs = 5000;
// The wait polls in slices so a superseded open is noticed; 5000 / 100 means fifty slices after
// the open is superseded.
constexpr DWORD kWaitSliceMs = 100;

// Relaxed atomic read of a counter that other threads raise when a newer open begins.
std::int64_t NewestGeneration() {
    return std::atomic_ref<std::int64_t>(engine.scanGeneration).load(std::memory_order_relaxed);
}

bool Superseded(std::int64_t generation) { return NewestGeneration() != generation; }

// Matroska and WebM files begin with the EBML magic, whatever their name.
bool StartsWithEbmlMagic(const std::u16string& path) {
    // Broad sharing flags let the check read a file that another program holds open or is
    // replacing.
    HANDLE file = CreateFileW(Wide(path), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    unsigned char magic[4] = {};
    DWORD got = 0;
    const bool read = ReadFile(file, magic, 4, &got, nullptr) && got == 4;
    CloseHandle(file);
    // A file shorter than four bytes, or one that cannot be opened, counts as not Matroska.
    return read && magic[0] == 0x1A && magic[1] == 0x45 && magic[2] == 0xDF && magic[3] == 0xA3;
}

// The resolutions under way, so that a newer open can cancel the older ones.
struct ActiveResolve {
    std::int64_t generation;
    ComPtr<IMFSourceResolver> resolver;
    // The cookie returned by the Begin call; CancelOtherOpens needs it to cancel this resolution.
    ComPtr<IUnknown> cookie;
};

// Shared by every worker. Its lock also guards the result fields of each ResolveCallback.
struct ResolveRegistry {
    ResolveRegistry() { InitializeCriticalSection(&lock); }
    CRITICAL_SECTION lock;
    std::vector<ActiveResolve> active;
};

ResolveRegistry& Registry() {
    // Never destroyed, so workers still running while the process exits can still use the lock.
    static ResolveRegistry* registry = new ResolveRegistry(); // lives as long as the process
    return *registry;
}

void Register(const ActiveResolve& entry) {
    CriticalSectionLock guard(Registry().lock);
    try {
        // When the push fails, the entry is simply missing from the registry.
        Registry().active.push_back(entry);
    } catch (const std::bad_alloc&) {
        // This one simply cannot be cancelled.
    }
}

// Removes every entry for this resolver, so nothing can cancel a resolution that has already
// finished.
void Unregister(IMFSourceResolver* resolver) {
    CriticalSectionLock guard(Registry().lock);
    auto& active = Registry().active;
    active.erase(std::remove_if(active.begin(), active.end(),
                                [&](const ActiveResolve& e) { return e.resolver.Get() == resolver; }),
                 active.end());
}

// Receives the end of one asynchronous resolution and wakes the worker waiting for it.
class ResolveCallback final : public IMFAsyncCallback {
  public:
    // The event is manual-reset and starts unsignaled. When CreateEventW fails, done_ is null and
    // Ready reports false. fromStream_ chooses which End call Invoke makes.
    ResolveCallback(IMFSourceResolver* resolver, bool fromStream)
        : resolver_(resolver), fromStream_(fromStream), done_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}

    STDMETHODIMP QueryInterface(REFIID riid, void** object) override {
        if (object == nullptr)
            return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_IMFAsyncCallback) {
            *object = static_cast<IMFAsyncCallback*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&refCount_)); }
    STDMETHODIMP_(ULONG) Release() override {
        const LONG count = InterlockedDecrement(&refCount_);
        if (count == 0)
            delete this;
        return static_cast<ULONG>(count);
    }
    STDMETHODIMP GetParameters(DWORD*, DWORD*) override { return E_NOTIMPL; }
    // Runs on a platform thread. It stores the outcome under the registry lock before signalling,
    // so a worker woken by the event always sees a finished result. It returns S_OK even when
    // resolution failed, because the failure travels through hr_.
    STDMETHODIMP Invoke(IMFAsyncResult* result) override {
        MF_OBJECT_TYPE type = MF_OBJECT_INVALID;
        ComPtr<IUnknown> object;
        const HRESULT hr = fromStream_ ? resolver_->EndCreateObjectFromByteStream(result, &type, &object)
                                       : resolver_->EndCreateObjectFromURL(result, &type, &object);
        {
            CriticalSectionLock guard(Registry().lock);
            hr_ = hr;
            object_ = object;
        }
        SetEvent(done_);
        return S_OK;
    }

    bool Ready() const { return done_ != nullptr; }
    HANDLE Done() const { return done_; }
    // Hands out a reference to the resolved object along with the resolution's result.
    HRESULT Take(ComPtr<IUnknown>& object) {
        CriticalSectionLock guard(Registry().lock);
        object = object_;
        return hr_;
    }

  private:
    ~ResolveCallback() {
        if (done_)
            CloseHandle(done_);
    }
    // Starts at one for the reference that ResolveSource releases at its end.
    volatile LONG refCount_ = 1;
    ComPtr<IMFSourceResolver> resolver_;
    bool fromStream_;
    HANDLE done_;
    // Stays E_PENDING until Invoke has run.
    HRESULT hr_ = E_PENDING;
    ComPtr<IUnknown> object_;
};

// Waits for the callback; a superseded open whose resolution was cancelled waits only a while
// longer, since the platform need not answer a cancelled request.
bool WaitForResolve(ResolveCallback& callback, std::int64_t generation) {
    // Counts only the slices after the open was superseded. An open that stays newest waits
    // without limit; one superseded after two seconds gives up five seconds later.
    DWORD waitedSinceSuperseded = 0;
    for (;;) {
        if (WaitForSingleObject(callback.Done(), kWaitSliceMs) == WAIT_OBJECT_0)
            return true;
        if (Superseded(generation) && (waitedSinceSuperseded += kWaitSliceMs) >= kCancelledWaitMs)
            return false;
    }
}

HRESULT BeginResolve(IMFSourceResolver* resolver, const std::u16string& path, IMFByteStream* stream,
                     ResolveCallback* callback, IUnknown** cookie) {
    // Only a media source is requested.
    const DWORD flags = MF_RESOLUTION_MEDIASOURCE;
    if (stream)
        return resolver->BeginCreateObjectFromByteStream(stream, Wide(path), flags, nullptr, cookie, callback, nullptr);
    return resolver->BeginCreateObjectFromURL(Wide(path), flags, nullptr, cookie, callback, nullptr);
}

// Resolves the media source of path (or of stream, when given) asynchronously, cancellable by a
// newer open.
HRESULT ResolveSource(const std::u16string& path, IMFByteStream* stream, std::int64_t generation,
                      ComPtr<IMFMediaSource>& source) {
    ComPtr<IMFSourceResolver> resolver;
    HRESULT hr = MFCreateSourceResolver(&resolver);
    if (FAILED(hr))
        return hr;
    ResolveCallback* callback = new (std::nothrow) ResolveCallback(resolver.Get(), stream != nullptr);
    // A callback whose event could not be created is treated the same as a failed allocation.
    if (callback == nullptr || !callback->Ready()) {
        if (callback)
            callback->Release();
        return E_OUTOFMEMORY;
    }
    ComPtr<IUnknown> cookie;
    hr = BeginResolve(resolver.Get(), path, stream, callback, &cookie);
    if (SUCCEEDED(hr)) {
        // The open registers only once Begin has produced a cookie. A newer open may have run its
        // cancel before this entry existed, so everything but the newest is cancelled again here,
        // including this one if it is stale.
        Register({generation, resolver, cookie});
        if (Superseded(generation))
            CancelOtherOpens(NewestGeneration());
        ComPtr<IUnknown> object;
        // A wait given up after cancelling reports MF_E_OPERATION_CANCELLED instead of a result.
        hr = WaitForResolve(*callback, generation) ? callback->Take(object) : MF_E_OPERATION_CANCELLED;
        Unregister(resolver.Get());
        if (SUCCEEDED(hr))
            hr = object.As(&source);
        if (FAILED(hr) && object) {
            ComPtr<IMFMediaSource> unwanted;
            if (SUCCEEDED(object.As(&unwanted)))
                unwanted->Shutdown();
        }
    }
    // Releases the callback's initial reference on every path after its creation.
    callback->Release();
    return hr;
}

// Counts every audio stream whether it is selected or not; a stream whose descriptor or major type
// cannot be read is not counted.
int CountAudioStreams(IMFPresentationDescriptor* pd) {
    DWORD count = 0;
    int audio = 0;
    pd->GetStreamDescriptorCount(&count);
    for (DWORD i = 0; i < count; ++i) {
        BOOL selected = FALSE;
        ComPtr<IMFStreamDescriptor> sd;
        ComPtr<IMFMediaTypeHandler> handler;
        GUID major = GUID_NULL;
        if (SUCCEEDED(pd->GetStreamDescriptorByIndex(i, &selected, &sd)) && sd &&
            SUCCEEDED(sd->GetMediaTypeHandler(&handler)) && SUCCEEDED(handler->GetMajorType(&major)) &&
            major == MFMediaType_Audio)
            ++audio;
    }
    return audio;
}

// Matroska tracks come from the scan; other files are parsed as MP4, and a failed parse gives an
// empty list rather than partial tracks.
std::vector<TrackInfo> ReadContainerTracks(const OpenedMedia& media) {
    if (media.isEbml)
        return media.scan ? media.scan->scan.tracks : std::vector<TrackInfo>{};
    std::vector<TrackInfo> tracks;
    HANDLE file = OpenForScan(Wide(media.path));
    if (file == INVALID_HANDLE_VALUE)
        return tracks;
    WinFileSource source(file);
    if (!ReadMp4Tracks(source, tracks))
        tracks.clear();
    CloseHandle(file);
    return tracks;
}

// No record means no scan, and the open goes on by path. The shared pointer frees the record
// through FreeScanRecord. The scan receives both the live generation counter and this open's
// generation.
void ScanEbml(OpenedMedia& media, std::int64_t generation) {
    ScanRecord* record = NewScanRecord();
    if (record == nullptr)
        return;
    media.scan = std::shared_ptr<ScanRecord>(record, FreeScanRecord);
    ScanAndPrepare(media.path, &engine.scanGeneration, generation, *record);
}

// The audio track a Matroska file with several of them keeps: the one asked for, else the one in
// the interface language, else the default one; 0 when the file has fewer than two.
std::uint64_t TrackToKeep(const OpenJob& job, const ScanRecord& record) {
    const std::vector<TrackInfo> audio = ScannedAudioTracks(record);
    if (audio.size() < 2)
        return 0;
    if (job.keepAudioTrack != 0)
        return job.keepAudioTrack;
    return audio[ChooseAudioTrack(audio, job.interfaceLanguage)].number;
}

// True as soon as one text track appears in the scan.
bool HasTextTracks(const ScanRecord& record) {
    for (const TrackInfo& track : record.scan.tracks) {
        if (track.kind == TrackKind::Text)
            return true;
    }
    return false;
}

// The platform is shown one audio track of a file with several, and none of its text tracks:
// the player draws those itself, and Wine's source refuses a whole file over one of them.
bool ResolveFiltered(OpenedMedia& media, const OpenJob& job) {
    // A file with one audio track and no text tracks needs no filtering, so this returns false and
    // ResolveMedia tries the repair or the path.
    const std::uint64_t keep = TrackToKeep(job, *media.scan);
    const bool hideText = HasTextTracks(*media.scan);
    IMFByteStream* raw = nullptr;
    if ((keep == 0 && !hideText) || FAILED(CreateFilteredWebmStream(media.path, *media.scan, {keep, hideText}, &raw)))
        return false;
    ComPtr<IMFByteStream> stream;
    *stream.ReleaseAndGetAddressOf() = raw;
    media.hr = ResolveSource(media.path, stream.Get(), job.generation, media.source);
    if (FAILED(media.hr))
        return false;
    media.keptAudioTrack = keep;
    // The filtered stream counts as repaired when the scan holds a head.
    media.openedRepaired = media.scan->head.has_value();
    return true;
}

// A scanned file that needs repair is opened through the repaired stream; when that cannot be
// used, by its path.
void ResolveMedia(OpenedMedia& media, const OpenJob& job) {
    const std::int64_t generation = job.generation;
    // Marks the attempt as made, even when every route fails.
    media.resolved = true;
    if (media.scan && ResolveFiltered(media, job)) {
        // one audio track left
    } else if (media.scan && NeedsRepair(media.scan->scan)) {
        IMFByteStream* raw = nullptr;
        if (SUCCEEDED(CreateFixedWebmStream(media.path, *media.scan, &raw))) {
            ComPtr<IMFByteStream> stream;
            *stream.ReleaseAndGetAddressOf() = raw;
            media.hr = ResolveSource(media.path, stream.Get(), generation, media.source);
            media.openedRepaired = SUCCEEDED(media.hr);
        }
    }
    // Falls back to the path when neither stream produced a source, unless a newer open exists.
    if (!media.source && !Superseded(generation))
        media.hr = ResolveSource(media.path, nullptr, generation, media.source);
    // The presentation descriptor is what RunOpen tests before reading tracks.
    if (SUCCEEDED(media.hr) && media.source)
        media.hr = media.source->CreatePresentationDescriptor(&media.presentation);
}

// A successful post hands ownership of the media to the window through LPARAM. A missing or
// closing window, a newer open or a failed post frees it here instead.
void HandOver(const OpenJob& job, OpenedMedia* media) {
    if (job.window != nullptr && !EngineWindowClosing() && !Superseded(job.generation) &&
        PostMessageW(job.window, WM_APP_OPEN_RESULT, static_cast<WPARAM>(job.generation),
                     reinterpret_cast<LPARAM>(media))) {
        ++openCounters.posted;
        return;
    }
    scanCounters.lastDiscardedClusters = media->scan ? static_cast<long>(media->scan->scan.clusters.size()) : 0;
    FreeOpenedMedia(media);
    // Counted once freed, so that whoever sees the count also sees the result gone.
    ++openCounters.discarded;
}

DWORD WINAPI OpenThread(LPVOID parameter) {
    // Takes ownership of the copy made by StartOpenThread.
    std::unique_ptr<OpenJob> job(static_cast<OpenJob*>(parameter));
    // COM is uninitialized only if this call succeeded.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    std::unique_ptr<OpenedMedia> media = RunOpen(*job);
    if (media)
        HandOver(*job, media.release());
    if (SUCCEEDED(com))
        CoUninitialize();
    // Decremented last, so once WaitForOpenWorkers sees zero, no worker touches a result any more.
    --openCounters.running;
    return 0;
}

// Phones store portrait video on its side with a turn in the track header; platforms that do not
// report it (Wine's source among them) would show it sideways.
int VideoRotation(const std::vector<TrackInfo>& tracks) {
    for (const TrackInfo& track : tracks) {
        if (track.kind == TrackKind::Video)
            return track.rotation;
    }
    return 0;
}

} // namespace

// Keeps the audio tracks in scan order, since ChooseAudioTrack's index is taken against this list.
std::vector<TrackInfo> ScannedAudioTracks(const ScanRecord& record) {
    std::vector<TrackInfo> audio;
    for (const TrackInfo& track : record.scan.tracks) {
        if (track.kind == TrackKind::Audio)
            audio.push_back(track);
    }
    return audio;
}

// Each costly step runs only while this open is still the newest. A caught exception gives
// nullptr, and OpenThread then posts nothing.
std::unique_ptr<OpenedMedia> RunOpen(const OpenJob& job) {
    try {
        auto media = std::make_unique<OpenedMedia>();
        ++openCounters.live;
        media->generation = job.generation;
        media->path = job.path;
        media->trackSwitch = job.trackSwitch;
        media->wantedAudio = job.wantedAudio;
        media->wantedAudioOrdinal = job.wantedAudioOrdinal;
        media->scan = job.reuseScan;
        // A reused scan already proves the file is Matroska, so the header is not read again.
        media->isEbml = media->scan || StartsWithEbmlMagic(job.path);
        if (media->isEbml && !media->scan && !Superseded(job.generation))
            ScanEbml(*media, job.generation);
        if (job.resolveSource && !Superseded(job.generation))
            ResolveMedia(*media, job);
        // Container tracks are read only when the source exposes more than one audio stream.
        if (media->presentation && CountAudioStreams(media->presentation.Get()) > 1 && !Superseded(job.generation))
            media->containerTracks = ReadContainerTracks(*media);
        // Rotation is read only for non-Matroska files, reusing tracks already read where
        // possible.
        if (media->presentation && !media->isEbml && !Superseded(job.generation))
            media->videoRotation = VideoRotation(media->containerTracks.empty() ? ReadContainerTracks(*media)
                                                                               : media->containerTracks);
        return media;
    } catch (...) {
        return nullptr; // out of memory: the open never answers and is given up in time
    }
}

void StartOpenThread(const OpenJob& job) {
    OpenJob* copy = new (std::nothrow) OpenJob(job);
    if (copy == nullptr)
        return;
    // Counted before the thread exists, so a waiter cannot see zero while this job is starting;
    // undone if creation fails.
    ++openCounters.running;
    HANDLE thread = CreateThread(nullptr, 0, OpenThread, copy, 0, nullptr);
    if (thread == nullptr) {
        --openCounters.running;
        delete copy;
        return;
    }
    ++openCounters.started;
    // The handle is not needed; the thread runs on its own and frees its job.
    CloseHandle(thread);
}

bool WaitForOpenWorkers(DWORD timeoutMs) {
    const ULONGLONG start = GetTickCount64();
    // Polls every 10 ms. A timeout of 0 with workers running returns false at once.
    while (openCounters.running.load() > 0) {
        if (GetTickCount64() - start >= timeoutMs)
            return false;
        Sleep(10);
    }
    return true;
}

// Entries without a cookie cannot be cancelled and are passed over.
void CancelOtherOpens(std::int64_t keepGeneration) {
    CriticalSectionLock guard(Registry().lock);
    for (const ActiveResolve& entry : Registry().active) {
        if (entry.generation != keepGeneration && entry.cookie)
            entry.resolver->CancelObjectCreation(entry.cookie.Get());
    }
}

void FreeOpenedMedia(OpenedMedia* media) {
    if (media == nullptr)
        return;
    // The source is shut down before the media is deleted, so no source is left running without an
    // owner.
    if (media->source)
        media->source->Shutdown();
    delete media;
    --openCounters.live;
}
