// SEGrab through its COM interfaces, fed directly the way the sample grabber feeds it.
#include <gtest/gtest.h>

#include <windows.h>
#include <mfapi.h>

#include <vector>

#include "engine/engine_events_win.h"
#include "engine/video/frame_sink_win.h"

namespace {

// A message-only window that counts the frame notices it receives.
class NoticeCounter {
  public:
    NoticeCounter() {
        WNDCLASSW wc{};
        wc.lpfnWndProc = Procedure;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"JkFrameNoticeCounter";
        RegisterClassW(&wc);
        window = CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance,
                                 nullptr);
        count = 0;
    }
    ~NoticeCounter() { DestroyWindow(window); }
    int Drain() {
        MSG msg;
        while (PeekMessageW(&msg, window, 0, 0, PM_REMOVE))
            DispatchMessageW(&msg);
        return count;
    }
    HWND window = nullptr;
    static inline int count = 0;

  private:
    static LRESULT CALLBACK Procedure(HWND w, UINT m, WPARAM wp, LPARAM lp) {
        if (m == WM_APP_VIDEO_FRAME)
            ++count;
        return DefWindowProcW(w, m, wp, lp);
    }
};

// A 32 x 16 NV12 frame (stride 32, 16 lines) of one grey: luma as given, neutral chroma.
std::vector<BYTE> GreyFrame(BYTE luma) {
    std::vector<BYTE> frame(32 * 16 * 3 / 2, luma);
    std::fill(frame.begin() + 32 * 16, frame.end(), 128);
    return frame;
}

std::vector<BYTE> WhiteFrame() {
    return GreyFrame(235);
}

IMFMediaType* VideoType(UINT32 width, UINT32 height) {
    IMFMediaType* type = nullptr;
    MFCreateMediaType(&type);
    type->SetGUID(MF_MT_MAJOR_TYPE, MFMediaType_Video);
    MFSetAttributeSize(type, MF_MT_FRAME_SIZE, width, height);
    return type;
}

// A sink configured for a 32 x 16 stream, notifying the given window.
SEGrab* ConfiguredSink(HWND window) {
    SEGrab* sink = new SEGrab(window);
    IMFMediaType* type = VideoType(32, 16);
    ConfigureFrameSink(sink, type);
    type->Release();
    return sink;
}

TEST(FrameSink, AnswersOnlyItsInterfaces) {
    SEGrab* sink = new SEGrab(nullptr);
    void* object = nullptr;
    for (const IID& iid : {IID_IUnknown, IID_IMFSampleGrabberSinkCallback, IID_IMFClockStateSink}) {
        ASSERT_EQ(sink->QueryInterface(iid, &object), S_OK);
        EXPECT_EQ(object, static_cast<IMFSampleGrabberSinkCallback*>(sink));
        static_cast<IUnknown*>(object)->Release();
    }
    object = reinterpret_cast<void*>(1);
    EXPECT_EQ(sink->QueryInterface(IID_IMFMediaSink, &object), E_NOINTERFACE);
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(sink->QueryInterface(IID_IUnknown, nullptr), E_POINTER);
    EXPECT_EQ(sink->AddRef(), 2u);
    EXPECT_EQ(sink->Release(), 1u);
    EXPECT_EQ(sink->Release(), 0u);
}

TEST(FrameSink, ConvertsKeepsTheNewestFrameAndNotifies) {
    NoticeCounter notices;
    SEGrab* sink = ConfiguredSink(notices.window);
    EXPECT_EQ(sink->NewestFrame(), nullptr) << "no frame yet";

    const auto frame = WhiteFrame();
    EXPECT_EQ(
        sink->OnProcessSample(MFMediaType_Video, 0, 0, 0, frame.data(), static_cast<DWORD>(frame.size())),
        S_OK);
    auto shown = sink->NewestFrame();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->width, 32);
    EXPECT_EQ(shown->height, 16);
    ASSERT_EQ(shown->pixels.size(), 32u * 16 * 4);
    EXPECT_EQ(shown->pixels[0], 255);
    EXPECT_EQ(shown->pixels[3], 255);
    EXPECT_EQ(notices.Drain(), 1);

    // A newer frame replaces the older one: the painted picture is always the latest.
    const auto black = GreyFrame(16);
    sink->OnProcessSample(MFMediaType_Video, 0, 0, 0, black.data(), static_cast<DWORD>(black.size()));
    const auto newer = sink->NewestFrame();
    ASSERT_NE(newer, nullptr);
    ASSERT_EQ(newer->pixels.size(), 32u * 16 * 4);
    for (size_t i : {size_t{0}, size_t{1}, size_t{2}, newer->pixels.size() - 2})
        EXPECT_EQ(newer->pixels[i], 0) << "byte " << i;
    EXPECT_EQ(newer->pixels[3], 255) << "alpha stays opaque";
    EXPECT_EQ(sink->ConvertedFrames(), 2);
    EXPECT_EQ(notices.Drain(), 2);

    sink->ClearVideoWindow();
    sink->OnProcessSample(MFMediaType_Video, 0, 0, 0, frame.data(), static_cast<DWORD>(frame.size()));
    EXPECT_EQ(notices.Drain(), 2) << "no notices once the window is cleared";
    sink->Release();
}

// The painter reads a frame without copying it, so the sink must never convert into a frame a
// painter still holds; frames replaced before anyone took them count as dropped.
TEST(FrameSink, AHeldFrameIsNeverOverwrittenAndUnshownOnesCount) {
    NoticeCounter notices;
    SEGrab* sink = ConfiguredSink(notices.window);
    const auto white = WhiteFrame();
    const auto black = GreyFrame(16);
    sink->OnProcessSample(MFMediaType_Video, 0, 0, 0, white.data(), static_cast<DWORD>(white.size()));
    const auto held = sink->NewestFrame();
    for (int i = 0; i < 4; ++i) {
        const auto& next = i % 2 == 0 ? black : white;
        sink->OnProcessSample(MFMediaType_Video, 0, 0, 0, next.data(), static_cast<DWORD>(next.size()));
    }
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(held->pixels[0], 255) << "the held white frame was written over";
    EXPECT_EQ(sink->DeliveredFrames(), 5);
    EXPECT_EQ(sink->ConvertedFrames(), 5);
    EXPECT_EQ(sink->DroppedFrames(), 3) << "four frames came, the painter took none of the last four but the newest";
    EXPECT_EQ(sink->NewestFrame()->pixels[0], 255) << "the newest (white) frame";
    sink->OnProcessSample(MFMediaType_Video, 0, 0, 0, black.data(), static_cast<DWORD>(black.size()));
    EXPECT_EQ(sink->DroppedFrames(), 3) << "the newest had been taken";
    sink->DropFrame();
    EXPECT_EQ(sink->NewestFrame(), nullptr);
    EXPECT_EQ(held->pixels[0], 255) << "dropping the sink's picture leaves a painter's frame alone";
    sink->Release();
}

// A picture painted smaller than its own size is converted at the painted size; the letterbox
// keeps the picture's own proportions whatever size the pixels have.
TEST(FrameSink, ConvertsAtThePaintedSizeOnlyWhenSmaller) {
    NoticeCounter notices;
    SEGrab* sink = ConfiguredSink(notices.window);
    const auto white = WhiteFrame();
    const struct {
        int displayWidth, displayHeight;
        int width, height;
    } cases[] = {
        {16, 8, 16, 8},   // half the size
        {31, 15, 31, 15}, // just smaller
        {64, 32, 32, 16}, // larger: converted at its own size and stretched by the painter
        {20, 40, 32, 16}, // taller than the picture: its own size
        {0, 0, 32, 16},   // nothing painted yet
        {32, 16, 32, 16},
    };
    for (const auto& c : cases) {
        sink->SetDisplaySize(c.displayWidth, c.displayHeight);
        sink->OnProcessSample(MFMediaType_Video, 0, 0, 0, white.data(), static_cast<DWORD>(white.size()));
        const auto frame = sink->NewestFrame();
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(frame->width, c.width) << c.displayWidth << "x" << c.displayHeight;
        EXPECT_EQ(frame->height, c.height) << c.displayWidth << "x" << c.displayHeight;
        EXPECT_EQ(frame->sourceWidth, 32);
        EXPECT_EQ(frame->sourceHeight, 16);
        ASSERT_EQ(frame->pixels.size(), static_cast<size_t>(c.width) * c.height * 4);
        EXPECT_EQ(frame->pixels[frame->pixels.size() - 4], 255) << "a white picture stays white";
        EXPECT_EQ(sink->ConvertedSize(), (static_cast<std::uint64_t>(c.width) << 32) | static_cast<std::uint32_t>(c.height));
    }
    sink->Release();
}

TEST(FrameSink, DropsFramesThatDoNotFit) {
    NoticeCounter notices;
    SEGrab* sink = ConfiguredSink(notices.window);
    const auto frame = WhiteFrame();
    const struct {
        const char* name;
        const BYTE* data;
        DWORD size;
    } dropped[] = {
        {"null buffer", nullptr, 768},
        {"tiny buffer", frame.data(), 5},
        {"buffer shorter than the frame", frame.data(), 500},
    };
    for (const auto& d : dropped)
        EXPECT_EQ(sink->OnProcessSample(MFMediaType_Video, 0, 0, 0, d.data, d.size), S_OK) << d.name;
    EXPECT_EQ(sink->NewestFrame(), nullptr);
    EXPECT_EQ(sink->DeliveredFrames(), 2) << "the null buffer is no frame";
    EXPECT_EQ(notices.Drain(), 0);
    sink->Release();
}

} // namespace
