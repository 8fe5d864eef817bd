// The scaled NV12 -> BGRA conversion of 4K and 1080p frames to a 1000 x 562 picture (a 1000-pixel
// wide video area) with each kernel through a scaler kept from frame to frame, as the sink keeps
// it, and once through the one-call function that works the plan out every time; and libyuv's
// NV12ToARGBMatrix with the BT.709 constants followed by ARGBScale with its box filter on the same
// frames as the anchor (goal: the kernel the player picks takes at most 0.8 times libyuv's time at
// both sizes).
#include <benchmark/benchmark.h>
#include <libyuv/convert_argb.h>
#include <libyuv/scale_argb.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "engine/video/nv12_scale.h"
#include "tests/bench/random_nv12_frame.h"

namespace {

constexpr int kPictureWidth = 1000;
constexpr int kPictureHeight = 562;

struct ScaleFrame : RandomNv12Frame {
    std::vector<std::uint8_t> picture;

    ScaleFrame(int width, int height)
        : RandomNv12Frame(width, height), picture(static_cast<std::size_t>(kPictureWidth) * kPictureHeight * 4) {}
};

// The scaled conversion runs AVX2 where the CPU has it, else SSE2.
ConvertKernel PickedKernel() {
    return ConvertKernelRuns(ConvertKernel::Avx2) ? ConvertKernel::Avx2 : ConvertKernel::Sse2;
}

std::string KernelLabel(ConvertKernel kernel) {
    return std::string(ConvertKernelName(kernel)) +
           (ConvertKernelRuns(kernel) ? "" : " (not on this CPU: sse2 ran)") +
           (kernel == PickedKernel() ? " picked" : "");
}

void BM_ScaleFrame(benchmark::State& state) {
    const auto kernel = static_cast<ConvertKernel>(state.range(0));
    ScaleFrame frame(static_cast<int>(state.range(1)), static_cast<int>(state.range(2)));
    Nv12Scaler scaler;
    for (auto _ : state) {
        scaler.Convert(kernel, frame.source, kPictureWidth, kPictureHeight, frame.picture.data());
        benchmark::DoNotOptimize(frame.picture.data());
        benchmark::ClobberMemory();
    }
    state.SetLabel(KernelLabel(kernel));
}

void BM_ScaleFrameOneCall(benchmark::State& state) {
    ScaleFrame frame(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    for (auto _ : state) {
        ConvertNv12ToBgraScaled(frame.source, kPictureWidth, kPictureHeight, frame.picture.data());
        benchmark::DoNotOptimize(frame.picture.data());
        benchmark::ClobberMemory();
    }
    state.SetLabel(KernelLabel(PickedKernel()) + ", plan worked out every call");
}

// libyuv converts the whole frame, then shrinks the picture.
void BM_LibyuvScaleFrame(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
    ScaleFrame frame(width, height);
    std::vector<std::uint8_t> whole(static_cast<std::size_t>(width) * height * 4);
    const auto stride = static_cast<int>(frame.source.layout.stride);
    const std::uint8_t* chroma = frame.buffer.data() + frame.source.layout.lumaSize;
    for (auto _ : state) {
        libyuv::NV12ToARGBMatrix(frame.buffer.data(), stride, chroma, stride, whole.data(), width * 4,
                                 &libyuv::kYuvH709Constants, width, height);
        libyuv::ARGBScale(whole.data(), width * 4, width, height, frame.picture.data(), kPictureWidth * 4,
                          kPictureWidth, kPictureHeight, libyuv::kFilterBox);
        benchmark::DoNotOptimize(frame.picture.data());
        benchmark::ClobberMemory();
    }
    state.SetLabel("libyuv NV12ToARGBMatrix BT.709 + ARGBScale box");
}

void ScaleKernelArgs(benchmark::internal::Benchmark* b) {
    b->Args({static_cast<int>(ConvertKernel::Scalar), 1920, 1080});
    for (const int size : {1080, 2160}) {
        for (const auto kernel : {ConvertKernel::Sse2, ConvertKernel::Avx2})
            b->Args({static_cast<int>(kernel), size * 16 / 9, size});
    }
}

BENCHMARK(BM_ScaleFrame)->Unit(benchmark::kMillisecond)->Apply(ScaleKernelArgs);
BENCHMARK(BM_ScaleFrameOneCall)->Unit(benchmark::kMillisecond)->Args({1920, 1080})->Args({3840, 2160});
BENCHMARK(BM_LibyuvScaleFrame)->Unit(benchmark::kMillisecond)->Args({1920, 1080})->Args({3840, 2160});

} // namespace
