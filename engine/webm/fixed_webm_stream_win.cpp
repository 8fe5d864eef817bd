/*
 * Presents a WebM file to Media Foundation as one read-only byte stream: an in-memory head, then
 * the file's bytes from tailStart_ for tailLength_ bytes. Positions are in that presented layout;
 * PlanPresentedRead splits each read between head and file, and one critical section guards the
 * position and the file handle. An asynchronous read queues a work item on the embedded Worker,
 * which runs the same synchronous Read and returns the count through a ReadOp held by the caller's
 * async result. The factories open the file, size the tail, build the head and attach an attribute
 * store before handing the stream out.
 */
#include "engine/webm/fixed_webm_stream_win.h"

#include <algorithm>
#include <new>

#include "base/critical_section_win.h"
#include "base/wide_win.h"
#include "engine/webm/repair_header.h"
#include "engine/webm/track_filter.h"
#include "engine/webm/win_file_source_win.h"

namespace {

constexpr DWORD kCapabilities = MFBYTESTREAM_IS_READABLE | MFBYTESTREAM_IS_SEEKABLE | MFBYTESTREAM_DOES_NOT_USE_NETWORK;

} // namespace

// The reference count starts at 1, owned by the factory that constructs the stream; the handle
// becomes the stream's to close.
FixedWebmStream::FixedWebmStream(HANDLE file, std::vector<std::uint8_t> head, std::uint64_t tailStart,
                                 std::uint64_t tailLength)
    : worker_(this), file_(file), head_(std::move(head)), tailStart_(tailStart), tailLength_(tailLength) {
    InitializeCriticalSection(&lock_);
}

// Close may already have closed the handle and marked it invalid.
FixedWebmStream::~FixedWebmStream() {
    if (file_ != INVALID_HANDLE_VALUE)
        CloseHandle(file_);
    if (attributes_)
        attributes_->Release();
    DeleteCriticalSection(&lock_);
}

STDMETHODIMP FixedWebmStream::QueryInterface(REFIID riid, void** object) {
    if (object == nullptr)
        return E_POINTER;
    // IUnknown answers with the IMFByteStream face, so every IUnknown query yields the same
    // pointer.
    if (riid == IID_IUnknown || riid == IID_IMFByteStream) {
        *object = static_cast<IMFByteStream*>(this);
    } else if (riid == IID_IMFAttributes) {
        *object = static_cast<IMFAttributes*>(this);
    } else {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
}

STDMETHODIMP_(ULONG) FixedWebmStream::AddRef() { return static_cast<ULONG>(++refCount_); }

STDMETHODIMP_(ULONG) FixedWebmStream::Release() {
    const LONG count = --refCount_;
    if (count == 0)
        delete this;
    return static_cast<ULONG>(count);
}

STDMETHODIMP FixedWebmStream::GetCapabilities(DWORD* capabilities) {
    if (capabilities == nullptr)
        return E_POINTER;
    *capabilities = kCapabilities;
    return S_OK;
}

// Nothing read here changes after construction, so no lock is taken; a 4096-byte head and a
// 1000000-byte tail give 1004096.
STDMETHODIMP FixedWebmStream::GetLength(QWORD* length) {
    if (length == nullptr)
        return E_POINTER;
    *length = head_.size() + tailLength_;
    return S_OK;
}

STDMETHODIMP FixedWebmStream::GetCurrentPosition(QWORD* position) {
    if (position == nullptr)
        return E_POINTER;
    CriticalSectionLock guard(lock_);
    *position = position_;
    return S_OK;
}

STDMETHODIMP FixedWebmStream::SetCurrentPosition(QWORD position) {
    CriticalSectionLock guard(lock_);
    position_ = position;
    return S_OK;
}

STDMETHODIMP FixedWebmStream::IsEndOfStream(BOOL* endOfStream) {
    if (endOfStream == nullptr)
        return E_POINTER;
    // Also true after a seek past the end, since Seek does not bound the position.
    CriticalSectionLock guard(lock_);
    *endOfStream = position_ >= head_.size() + tailLength_;
    return S_OK;
}

// The file pointer move and the read happen as one step under the lock.
STDMETHODIMP FixedWebmStream::Read(BYTE* buffer, ULONG count, ULONG* read) {
    if (buffer == nullptr || read == nullptr)
        return E_POINTER;
    CriticalSectionLock guard(lock_);
    *read = 0;
    // The plan gives how many bytes come from the head, how many from the file, and the file
    // offset where the file part starts.
    const PresentedRead plan = PlanPresentedRead(head_.size(), tailStart_, tailLength_, position_, count);
    if (plan.headBytes > 0)
        std::copy_n(head_.begin() + static_cast<std::ptrdiff_t>(position_), plan.headBytes, buffer);
    ULONG total = static_cast<ULONG>(plan.headBytes);
    if (plan.tailBytes > 0) {
        // After Close, reads inside the head still succeed but any read reaching the tail fails
        // here.
        if (file_ == INVALID_HANDLE_VALUE)
            return E_HANDLE;
        LARGE_INTEGER at;
        at.QuadPart = static_cast<LONGLONG>(plan.fileOffset);
        DWORD got = 0;
        // On failure the head bytes already copied stay in the buffer, but *read stays 0 and the
        // position does not move.
        if (!SetFilePointerEx(file_, at, nullptr, FILE_BEGIN) ||
            !ReadFile(file_, buffer + plan.headBytes, static_cast<DWORD>(plan.tailBytes), &got, nullptr))
            return HRESULT_FROM_WIN32(GetLastError());
        // At the file's end ReadFile may return fewer bytes than planned; only those count and
        // advance the position.
        total += got;
    }
    *read = total;
    position_ += total;
    return S_OK;
}

STDMETHODIMP FixedWebmStream::BeginRead(BYTE* buffer, ULONG count, IMFAsyncCallback* callback, IUnknown* state) {
    if (buffer == nullptr || callback == nullptr)
        return E_POINTER;
    ReadOp* op = new (std::nothrow) ReadOp(buffer, count);
    if (op == nullptr)
        return E_OUTOFMEMORY;
    IMFAsyncResult* result = nullptr;
    HRESULT hr = MFCreateAsyncResult(op, callback, state, &result);
    // The async result now holds the op, so the reference it was created with is dropped.
    op->Release();
    if (FAILED(hr))
        return hr;
    AddRef(); // balanced by the worker
    // The caller's result rides as the work item's state, so Invoke can find the ReadOp and
    // complete the caller.
    hr = MFPutWorkItem2(MFASYNC_CALLBACK_QUEUE_STANDARD, 0, &worker_, result);
    result->Release();
    // The item was never queued, so the worker will not drop the reference taken above.
    if (FAILED(hr))
        Release();
    return hr;
}

STDMETHODIMP FixedWebmStream::EndRead(IMFAsyncResult* result, ULONG* read) {
    if (result == nullptr || read == nullptr)
        return E_POINTER;
    *read = 0;
    IUnknown* object = nullptr;
    if (SUCCEEDED(result->GetObject(&object)) && object) {
        *read = static_cast<ReadOp*>(object)->bytesRead;
        object->Release();
    }
    // The status the worker set from Read before invoking the callback.
    return result->GetStatus();
}

STDMETHODIMP FixedWebmStream::Seek(MFBYTESTREAM_SEEK_ORIGIN origin, LONGLONG offset, DWORD, QWORD* position) {
    CriticalSectionLock guard(lock_);
    LONGLONG target = offset;
    if (origin == msoCurrent)
        target += static_cast<LONGLONG>(position_);
    // From position 100, msoCurrent with -150 gives -50, stored as 0; a target past the end is
    // kept.
    position_ = target < 0 ? 0 : static_cast<QWORD>(target);
    if (position)
        *position = position_;
    return S_OK;
}

STDMETHODIMP FixedWebmStream::Close() {
    // Under the lock, so a Read in progress is done with the handle before it is closed.
    CriticalSectionLock guard(lock_);
    if (file_ != INVALID_HANDLE_VALUE) {
        CloseHandle(file_);
        file_ = INVALID_HANDLE_VALUE;
    }
    return S_OK;
}

STDMETHODIMP FixedWebmStream::Worker::QueryInterface(REFIID riid, void** object) {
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

STDMETHODIMP FixedWebmStream::Worker::Invoke(IMFAsyncResult* workItem) {
    IMFAsyncResult* caller = nullptr;
    IUnknown* state = workItem ? workItem->GetStateNoAddRef() : nullptr;
    // With no caller result nothing can be completed, but the owner reference BeginRead took is
    // still released.
    if (state == nullptr || FAILED(state->QueryInterface(IID_IMFAsyncResult, reinterpret_cast<void**>(&caller)))) {
        owner_->Release();
        return S_OK;
    }
    IUnknown* object = nullptr;
    HRESULT status = E_FAIL;
    if (SUCCEEDED(caller->GetObject(&object)) && object) {
        auto* op = static_cast<ReadOp*>(object);
        // Runs on a work queue thread through the same locked Read, so asynchronous reads use and
        // advance the shared position_.
        status = owner_->Read(op->buffer, op->count, &op->bytesRead);
    }
    // Set before the callback so that EndRead, called from it, returns this status.
    caller->SetStatus(status);
    MFInvokeCallback(caller);
    if (object)
        object->Release();
    owner_->Release();
    caller->Release();
    return S_OK;
}

STDMETHODIMP FixedWebmStream::ReadOp::QueryInterface(REFIID riid, void** object) {
    if (object == nullptr)
        return E_POINTER;
    if (riid == IID_IUnknown) {
        *object = static_cast<IUnknown*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) FixedWebmStream::ReadOp::Release() {
    const LONG count = --refCount_;
    if (count == 0)
        delete this;
    return static_cast<ULONG>(count);
}

namespace {

// The tail ends where the head says, or, for a file that is still growing and had nothing
// stale at its end, wherever the file ends now.
std::uint64_t TailLength(const RepairHead& head, std::uint64_t scannedSize, std::uint64_t sizeNow) {
    // With tailStart 1000, tailEnd 5000 and a scanned size 6000, a file now 4000 bytes long gives
    // a tail of 3000; with tailEnd 6000 and the file grown to 8000, the tail is 7000.
    const std::uint64_t end = head.tailEnd >= scannedSize ? sizeNow : std::min(head.tailEnd, sizeNow);
    return end > head.tailStart ? end - head.tailStart : 0;
}

} // namespace

HRESULT CreateFixedWebmStream(const std::u16string& path, ScanRecord& record, IMFByteStream** stream) {
    if (stream == nullptr)
        return E_POINTER;
    *stream = nullptr;
    if (!record.head)
        return E_FAIL; // the open worker could not build it
    HANDLE file = OpenForScan(Wide(path));
    if (file == INVALID_HANDLE_VALUE)
        return HRESULT_FROM_WIN32(GetLastError());
    // The tail is sized from the file as it is now, not as scanned.
    const std::uint64_t tailLength = TailLength(*record.head, record.scan.fileSize, WinFileSource(file).Size());
    auto* created = new (std::nothrow)
        FixedWebmStream(file, std::move(record.head->bytes), record.head->tailStart, tailLength);
    // The head's bytes were moved out, so the record loses its head whether or not the stream is
    // made.
    record.head.reset();
    if (created == nullptr) {
        CloseHandle(file);
        return E_OUTOFMEMORY;
    }
    // Release deletes the stream, whose destructor closes the file.
    if (FAILED(MFCreateAttributes(&created->attributes_, 4))) {
        created->Release();
        return E_FAIL;
    }
    created->attributes_->SetString(MF_BYTESTREAM_ORIGIN_NAME, Wide(RepairOriginName(path)));
    created->attributes_->SetString(MF_BYTESTREAM_CONTENT_TYPE, L"video/webm");
    *stream = created;
    return S_OK;
}

namespace {

// The bytes before the first cluster, read from the file; empty when they cannot be read or
// would pass the cap of a head.
std::vector<std::uint8_t> ReadFileHead(HANDLE file, std::uint64_t length) {
    std::vector<std::uint8_t> head;
    // An empty head makes CreateFilteredWebmStream fail.
    if (length == 0 || length > kMaxRepairHeadBytes)
        return head;
    try {
        head.resize(static_cast<std::size_t>(length));
    } catch (const std::bad_alloc&) {
        return {};
    }
    if (!WinFileSource(file).ReadAt(0, head.data(), head.size()))
        head.clear();
    return head;
}

} // namespace

HRESULT FinishFilteredStream(FixedWebmStream* created, const std::u16string& origin, const wchar_t* contentType,
                             IMFByteStream** stream);

HRESULT CreateFilteredWebmStream(const std::u16string& path, const ScanRecord& record, const TrackHiding& hiding,
                                 IMFByteStream** stream) {
    if (stream == nullptr)
        return E_POINTER;
    *stream = nullptr;
    HANDLE file = OpenForScan(Wide(path));
    if (file == INVALID_HANDLE_VALUE)
        return HRESULT_FROM_WIN32(GetLastError());
    const std::uint64_t sizeNow = WinFileSource(file).Size();
    std::vector<std::uint8_t> head;
    std::uint64_t tailStart = 0, tailLength = 0;
    try {
        if (record.head) {
            // Copied, not moved: the record is const and keeps its head for a later choice of
            // track.
            head = record.head->bytes;
            tailStart = record.head->tailStart;
            tailLength = TailLength(*record.head, record.scan.fileSize, sizeNow);
        } else {
            // Without a built head, the file's own bytes before the first cluster become the head
            // and the rest of the file, as long as it is now, the tail.
            head = ReadFileHead(file, record.scan.firstClusterOffset);
            tailStart = record.scan.firstClusterOffset;
            tailLength = sizeNow > tailStart ? sizeNow - tailStart : 0;
        }
    } catch (const std::bad_alloc&) {
        head.clear();
    }
    // HideTracks edits the copied head in place; a result of 0 fails the stream too.
    if (head.empty() || HideTracks(head, hiding) == 0) {
        CloseHandle(file);
        return E_FAIL;
    }
    auto* created = new (std::nothrow) FixedWebmStream(file, std::move(head), tailStart, tailLength);
    if (created == nullptr) {
        CloseHandle(file);
        return E_OUTOFMEMORY;
    }
    // A repaired head is presented as WebM under the repair origin name; the file's own head keeps
    // its path and is given as Matroska.
    return FinishFilteredStream(created, record.head ? RepairOriginName(path) : path,
                        record.head ? L"video/webm" : L"video/x-matroska", stream);
}

// Takes ownership of created: on failure it is released, closing its file; on success its one
// reference passes to *stream.
HRESULT FinishFilteredStream(FixedWebmStream* created, const std::u16string& origin, const wchar_t* contentType,
                     IMFByteStream** stream) {
    if (FAILED(MFCreateAttributes(&created->attributes_, 4))) {
        created->Release();
        return E_FAIL;
    }
    created->attributes_->SetString(MF_BYTESTREAM_ORIGIN_NAME, Wide(origin));
    created->attributes_->SetString(MF_BYTESTREAM_CONTENT_TYPE, contentType);
    *stream = created;
    return S_OK;
}
