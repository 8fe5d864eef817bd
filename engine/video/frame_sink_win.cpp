#include "engine/video/frame_sink_win.h"

#include <mfapi.h>

#include <new>

#include "base/critical_section_win.h"
#include "engine/engine_events_win.h"
#include "engine/session/session_engine_win.h"
#include "engine/video/frame_rotation.h"
#include "engine/video/letterbox.h"
#include "engine/video/nv12_convert.h"

namespace {

std::atomic<long> paintedFrames{0};

} // namespace

SEGrab::SEGrab(HWND videoWindow) : videoWindow_(videoWindow) { InitializeCriticalSection(&lock_); }

SEGrab::~SEGrab() { DeleteCriticalSection(&lock_); }

STDMETHODIMP SEGrab::QueryInterface(REFIID riid, void** object) {
    if (object == nullptr)
        return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IMFSampleGrabberSinkCallback || riid == IID_IMFClockStateSink) {
        *object = static_cast<IMFSampleGrabberSinkCallback*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) SEGrab::AddRef() { return static_cast<ULONG>(++refCount_); }

STDMETHODIMP_(ULONG) SEGrab::Release() {
    const LONG count = --refCount_;
    if (count == 0)
        delete this;
    return static_cast<ULONG>(count);
}

void SEGrab::SetAperture(const Aperture& aperture, std::size_t strideHint, int rotation) {
    aperture_ = aperture;
    strideHint_ = strideHint;
    rotation_ = NormalizedRotation(rotation);
    bt709_ = UsesBt709(aperture);
}

STDMETHODIMP SEGrab::OnProcessSample(REFGUID, DWORD, LONGLONG, LONGLONG, const BYTE* buffer, DWORD size) {
    if (buffer == nullptr)
        return S_OK;
    ++deliveredFrames_;
    const auto layout = ChooseNv12Layout(size, strideHint_, aperture_);
    if (!layout)
        return S_OK; // a frame whose layout cannot be known is dropped; the last good one stays
    std::shared_ptr<VideoFrame> frame = ConvertFrame(buffer, *layout);
    if (!frame)
        return S_OK; // no memory for the picture: this frame is skipped, playback goes on
    Publish(std::move(frame));
    ++convertedFrames_;
    if (HWND window = videoWindow_.load())
        PostMessageW(window, WM_APP_VIDEO_FRAME, 0, 0);
    return S_OK;
}

// Converts outside the lock, so that a paint never waits for a conversion: into the spare buffer
// when no painter holds it any more (nobody can take a new hold on it, as only the newest frame
// is handed out), else into a new one.
void SEGrab::SetDisplaySize(int width, int height) {
    const auto packed = width > 0 && height > 0
                            ? (static_cast<std::uint64_t>(width) << 32) | static_cast<std::uint32_t>(height)
                            : 0;
    CriticalSectionLock guard(lock_);
    if (displaySize_ != packed) {
        displaySize_ = packed;
        displayChangedAt_.store(startedConversions_);
    }
}

namespace {

struct FrameSize {
    int width = 0;
    int height = 0;
};

// The size to convert at: the painted size where the picture is shown smaller than its own in
// both directions (shrinking while converting costs less and keeps fine lines from breaking up),
// else its own size, which the painter then stretches.
FrameSize ConversionSize(FrameSize upright, std::uint64_t display) {
    const FrameSize shown{static_cast<int>(display >> 32), static_cast<int>(display & 0xFFFFFFFFu)};
    if (shown.width <= 0 || shown.height <= 0 || shown.width > upright.width || shown.height > upright.height ||
        (shown.width == upright.width && shown.height == upright.height))
        return upright;
    return shown;
}

} // namespace

// Converts outside the lock, so that a paint never waits for a conversion: into the spare buffer
// when no painter holds it any more (nobody can take a new hold on it, as only the newest frame
// is handed out), else into a new one.
std::shared_ptr<VideoFrame> SEGrab::ConvertFrame(const BYTE* buffer, const Nv12Layout& layout) {
    const FrameSize upright{RotatedWidth(aperture_.width, aperture_.height, rotation_),
                            RotatedHeight(aperture_.width, aperture_.height, rotation_)};
    std::uint64_t display = 0;
    long conversion = 0;
    {
        CriticalSectionLock guard(lock_);
        display = displaySize_;
        conversion = ++startedConversions_;
    }
    if (display != displayInUse_) {
        displayInUse_ = display;
        displayUsedFrom_.store(conversion);
    }
    const FrameSize size = ConversionSize(upright, display);
    // Converted in the stored orientation, then turned.
    const FrameSize stored = rotation_ % 180 == 0 ? size : FrameSize{size.height, size.width};
    std::shared_ptr<VideoFrame> frame = std::move(spare_);
    const std::size_t bytes = static_cast<size_t>(size.width) * size.height * 4;
    try {
        if (!frame || frame.use_count() != 1)
            frame = std::make_shared<VideoFrame>();
        frame->pixels.resize(bytes);
        if (rotation_ != 0)
            unrotated_.resize(bytes);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    frame->width = size.width;
    frame->height = size.height;
    frame->sourceWidth = upright.width;
    frame->sourceHeight = upright.height;
    const Nv12Source source{buffer, layout, aperture_, bt709_};
    std::uint8_t* target = rotation_ == 0 ? frame->pixels.data() : unrotated_.data();
    if (stored.width == aperture_.width && stored.height == aperture_.height)
        ConvertNv12ToBgra(source, target);
    else if (!scaler_.Convert(source, stored.width, stored.height, target))
        return nullptr;
    if (rotation_ != 0)
        RotateBgra(unrotated_.data(), stored.width, stored.height, rotation_, frame->pixels.data());
    convertedSize_.store((static_cast<std::uint64_t>(size.width) << 32) | static_cast<std::uint32_t>(size.height));
    return frame;
}

void SEGrab::Publish(std::shared_ptr<VideoFrame> frame) {
    {
        CriticalSectionLock guard(lock_);
        if (newest_ && !newestShown_)
            ++droppedFrames_;
        newest_.swap(frame);
        newestShown_ = false;
    }
    spare_ = std::move(frame); // the replaced frame; a painter may still hold it
}

void SEGrab::DropFrame() {
    CriticalSectionLock guard(lock_);
    newest_.reset();
    newestShown_ = false;
}

std::shared_ptr<const VideoFrame> SEGrab::NewestFrame() {
    CriticalSectionLock guard(lock_);
    newestShown_ = newestShown_ || newest_ != nullptr;
    return newest_;
}

void ConfigureFrameSink(SEGrab* sink, IMFMediaType* mediaType, int containerRotation) {
    std::optional<CodedSize> coded;
    std::optional<Aperture> area;
    std::size_t strideHint = 0;
    int rotation = containerRotation;
    if (mediaType) {
        UINT32 reported = 0; // counter-clockwise as stored: the same turn clockwise shows it upright
        if (SUCCEEDED(mediaType->GetUINT32(MF_MT_VIDEO_ROTATION, &reported)) && NormalizedRotation(reported) != 0)
            rotation = static_cast<int>(reported);
        UINT32 stride = 0; // a signed value stored unsigned; negative (bottom-up) gives no hint
        if (SUCCEEDED(mediaType->GetUINT32(MF_MT_DEFAULT_STRIDE, &stride)) && static_cast<INT32>(stride) > 0)
            strideHint = stride;
        UINT32 width = 0, height = 0;
        if (SUCCEEDED(MFGetAttributeSize(mediaType, MF_MT_FRAME_SIZE, &width, &height)))
            coded = CodedSize{width, height};
        MFVideoArea blob{};
        UINT32 got = 0;
        if (SUCCEEDED(mediaType->GetBlob(MF_MT_MINIMUM_DISPLAY_APERTURE, reinterpret_cast<UINT8*>(&blob), sizeof blob,
                                         &got)) &&
            got == sizeof blob)
            area = Aperture{blob.OffsetX.value, blob.OffsetY.value, static_cast<int>(blob.Area.cx),
                            static_cast<int>(blob.Area.cy)};
    }
    sink->SetAperture(ApertureFromMediaType(coded, area), strideHint, rotation);
}

namespace {

// At the painted size the frame is copied as it is; otherwise (a frame converted before the
// window changed, or a picture shown larger than its own size) it is stretched with the
// averaging mode, which neither drops nor repeats whole pixels.
void CopyFrame(HDC memory, const LetterboxRect& box, const VideoFrame& frame) {
    BITMAPINFOHEADER header{};
    header.biSize = sizeof header;
    header.biWidth = frame.width;
    header.biHeight = -frame.height; // rows top-down
    header.biPlanes = 1;
    header.biBitCount = 32;
    header.biCompression = BI_RGB;
    const auto* info = reinterpret_cast<const BITMAPINFO*>(&header);
    if (frame.width == box.width && frame.height == box.height) {
        SetDIBitsToDevice(memory, box.x, box.y, frame.width, frame.height, 0, 0, 0, frame.height, frame.pixels.data(),
                          info, DIB_RGB_COLORS);
        return;
    }
    SetStretchBltMode(memory, HALFTONE);
    SetBrushOrgEx(memory, 0, 0, nullptr);
    StretchDIBits(memory, box.x, box.y, box.width, box.height, 0, 0, frame.width, frame.height, frame.pixels.data(),
                  info, DIB_RGB_COLORS, SRCCOPY);
}

// Where the frame went; empty when there was none to draw.
LetterboxRect DrawFrame(HDC dc, int width, int height) {
    SEGrab* sink = sessionEngine ? sessionEngine->frameSink.Get() : nullptr;
    const std::shared_ptr<const VideoFrame> frame = sink ? sink->NewestFrame() : nullptr;
    if (!frame || frame->width <= 0 || frame->height <= 0)
        return {};
    const LetterboxRect box = ComputeLetterbox(width, height, frame->sourceWidth, frame->sourceHeight);
    sink->SetDisplaySize(box.width, box.height);
    CopyFrame(dc, box, *frame);
    ++paintedFrames;
    return box;
}

void FillBars(HDC dc, int width, int height, const LetterboxRect& box) {
    const auto black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    for (const LetterboxRect& bar : BarsAround(width, height, box)) {
        const RECT r{bar.x, bar.y, bar.x + bar.width, bar.y + bar.height};
        FillRect(dc, &r, black);
    }
}

void PaintOverlay(HDC dc, const LetterboxRect& box) {
    if (box.width > 0 && box.height > 0 && engineEvents.paintOverlay)
        engineEvents.paintOverlay(dc, RECT{box.x, box.y, box.x + box.width, box.y + box.height});
}

// With something drawn over the picture, the frame and the overlay are put together off screen
// and shown at once, so that the overlay never flashes.
void PaintThroughBackBuffer(HDC dc, int width, int height) {
    HDC memory = CreateCompatibleDC(dc);
    HBITMAP bitmap = CreateCompatibleBitmap(dc, width, height);
    HGDIOBJ old = SelectObject(memory, bitmap);
    const RECT whole{0, 0, width, height};
    FillRect(memory, &whole, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    PaintOverlay(memory, DrawFrame(memory, width, height));
    BitBlt(dc, 0, 0, width, height, memory, 0, 0, SRCCOPY);
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
}

} // namespace

// Without an overlay the frame goes straight into the window and only the bars around it are
// painted black: the picture is never blanked between frames, so nothing flickers.
void PaintVideoFrame(HDC dc, HWND window) {
    RECT client{};
    GetClientRect(window, &client);
    const int width = client.right, height = client.bottom;
    if (width <= 0 || height <= 0)
        return;
    if (engineEvents.overlayWanted && engineEvents.overlayWanted()) {
        PaintThroughBackBuffer(dc, width, height);
        return;
    }
    const LetterboxRect box = DrawFrame(dc, width, height);
    FillBars(dc, width, height, box);
    PaintOverlay(dc, box); // draws nothing, but keeps the overlay's idea of what is shown current
}

long PaintedVideoFrames() { return paintedFrames.load(); }
