#pragma once
// The session engine's video sink: the sample grabber hands every decoded NV12 frame to SEGrab,
// which keeps the newest one converted to BGRA and tells the video window to repaint. Frames are
// shared, never copied: the painter holds the one it paints, and the sink converts into another
// buffer, so a frame being painted is never written to.
#include <windows.h>
#include <mfidl.h>

#include <atomic>
#include <memory>
#include <cstdint>
#include <vector>

#include "engine/video/nv12_frame.h"
#include "engine/video/nv12_scale.h"

struct VideoFrame {
    int width = 0;  // of the pixels: the size it is shown at when it was converted for the window
    int height = 0;
    std::vector<std::uint8_t> pixels; // BGRA, rows top-down, width * 4 bytes each
    int sourceWidth = 0;  // the picture's own size (its aperture, turned upright): the letterbox's
    int sourceHeight = 0; // proportions, whatever size the pixels were converted at
};

class SEGrab final : public IMFSampleGrabberSinkCallback {
  public:
    explicit SEGrab(HWND videoWindow);

    // IUnknown
    STDMETHODIMP QueryInterface(REFIID riid, void** object) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;
    // IMFClockStateSink
    STDMETHODIMP OnClockStart(MFTIME, LONGLONG) override { return S_OK; }
    STDMETHODIMP OnClockStop(MFTIME) override { return S_OK; }
    STDMETHODIMP OnClockPause(MFTIME) override { return S_OK; }
    STDMETHODIMP OnClockRestart(MFTIME) override { return S_OK; }
    STDMETHODIMP OnClockSetRate(MFTIME, float) override { return S_OK; }
    // IMFSampleGrabberSinkCallback
    STDMETHODIMP OnSetPresentationClock(IMFPresentationClock*) override { return S_OK; }
    STDMETHODIMP OnProcessSample(REFGUID majorType, DWORD flags, LONGLONG sampleTime, LONGLONG sampleDuration,
                                 const BYTE* buffer, DWORD size) override;
    STDMETHODIMP OnShutdown() override { return S_OK; }

    // rotation: the clockwise turn (0, 90, 180, 270) that shows the stored picture upright.
    void SetAperture(const Aperture& aperture, std::size_t strideHint = 0, int rotation = 0);
    void ClearVideoWindow() { videoWindow_.store(nullptr); }
    // The size the picture is painted at: frames are converted at that size when it is smaller
    // than the picture's own (0 x 0: at their own size).
    void SetDisplaySize(int width, int height);

    // The newest frame for painting, shared with the sink (null before the first one); it counts
    // as shown from then on.
    std::shared_ptr<const VideoFrame> NewestFrame();
    // Frees the picture (a closed session's sink keeps nothing large).
    void DropFrame();

    long DeliveredFrames() const { return deliveredFrames_.load(); } // handed over by the decoder
    long ConvertedFrames() const { return convertedFrames_.load(); }
    long DroppedFrames() const { return droppedFrames_.load(); } // replaced before it was shown
    // The size the last frame was converted at, packed as width << 32 | height (diagnostics).
    std::uint64_t ConvertedSize() const { return convertedSize_.load(); }
    // How soon a new painted size is used: the count of conversions begun when the painter last
    // named a new size, and the number of the first conversion begun knowing it (diagnostics). A
    // conversion already under way when the size changes finishes at the size it began with, so
    // the two are counted in the order conversions begin, under one lock with the size itself.
    long DisplayChangedAtFrame() const { return displayChangedAt_.load(); }
    long DisplayUsedFromFrame() const { return displayUsedFrom_.load(); }

  private:
    ~SEGrab();
    std::shared_ptr<VideoFrame> ConvertFrame(const BYTE* buffer, const Nv12Layout& layout);
    void Publish(std::shared_ptr<VideoFrame> frame);

    std::atomic<LONG> refCount_{1};
    CRITICAL_SECTION lock_;
    std::shared_ptr<VideoFrame> newest_; // under lock_
    bool newestShown_ = false;           // under lock_
    // The buffer the next frame is converted into: the one the newest replaced, reused once
    // nobody paints from it any more. Only the sample thread touches it.
    std::shared_ptr<VideoFrame> spare_;
    Aperture aperture_;
    bool bt709_ = true;
    std::size_t strideHint_ = 0; // from the negotiated type; 0 when it names none
    int rotation_ = 0;
    std::vector<std::uint8_t> unrotated_; // a turned picture's conversion; sample thread only
    Nv12Scaler scaler_;                   // sample thread only
    std::uint64_t displaySize_ = 0; // width << 32 | height, from the painter; under lock_
    long startedConversions_ = 0;   // under lock_
    std::atomic<HWND> videoWindow_;
    std::atomic<long> deliveredFrames_{0};
    std::atomic<long> convertedFrames_{0};
    std::atomic<long> droppedFrames_{0};
    std::atomic<std::uint64_t> convertedSize_{0};
    std::atomic<long> displayChangedAt_{0};
    std::atomic<long> displayUsedFrom_{0};
    std::uint64_t displayInUse_ = 0; // sample thread only
};

// Sets the sink's aperture, colour matrix and rotation from the video stream's media type (or
// none); the container's rotation stands in where the type names none.
void ConfigureFrameSink(SEGrab* sink, IMFMediaType* mediaType, int containerRotation = 0);

// Paints the newest frame letterboxed on black, double-buffered.
void PaintVideoFrame(HDC dc, HWND window);

// Frames painted by PaintVideoFrame since the start (diagnostics).
long PaintedVideoFrames();
