#pragma once
// NV12 -> 32-bit BGRA (as ConvertNv12ToBgra writes it) of the frame's display aperture, drawn
// directly at a smaller size: a window smaller than the video then costs a fraction of converting
// the whole frame and shrinking the picture afterwards.
//
// Each destination pixel is the mean of two area averages over the source: its own area shifted
// half a source pixel left (up) and half a source pixel right (down), with fractional coverage at
// the edges, and the picture taken as mirrored about the aperture's edge pixels where the areas
// reach beyond them. A plain area average one destination pixel wide leaves a one-pixel line
// pattern striped at factors such as 1.5 or 3, because neighbouring areas hold one light line more
// or one fewer; in the two shifted areas together every light line is matched by the dark line
// beside it, so such patterns come out flat at any factor. The price is a softer picture near 1:1,
// where the filter spans two source pixels for one. A direction that keeps its size is not
// filtered at all.
//
// Luma and chroma are averaged first (chroma as the plain conversion spreads it over its two
// columns and rows) and the averages converted with the frame's limited-range BT.601 or BT.709
// matrix, so a flat colour comes out as exactly the plain conversion's pixel.
#include <cstdint>
#include <memory>

#include "engine/video/nv12_convert.h"

// dst receives dstWidth * dstHeight * 4 bytes. The destination must be no larger than the aperture
// in either direction (a larger picture is drawn from the plain conversion); at the aperture's own
// size the result is ConvertNv12ToBgra's. Returns false, writing nothing, when a size is not
// positive, the destination is larger than the aperture, a pointer is null, or the aperture lies
// outside the layout or more than 2^20 pixels in, wide or tall.
bool ConvertNv12ToBgraScaled(const Nv12Source& src, int dstWidth, int dstHeight, std::uint8_t* dst);

// The same with a chosen kernel (tests and benchmarks). The scaled conversion has scalar, SSE2 and
// AVX2 kernels: AVX-512 asks for the AVX2 one, and a kernel the CPU lacks falls back as in
// ConvertNv12ToBgraWith.
bool ConvertNv12ToBgraScaledWith(ConvertKernel kernel, const Nv12Source& src, int dstWidth, int dstHeight,
                                 std::uint8_t* dst);

// Converts frame after frame as the functions above do, keeping the filter's plan, worked out
// from the aperture and the destination size, while those stay the same, as they do from one
// frame of a video to the next: working it out again costs about a tenth of converting a 1080p
// frame to 1000 x 562. One scaler serves one thread at a time.
class Nv12Scaler {
  public:
    Nv12Scaler();
    ~Nv12Scaler();
    Nv12Scaler(Nv12Scaler&&) noexcept;
    Nv12Scaler& operator=(Nv12Scaler&&) noexcept;

    bool Convert(const Nv12Source& src, int dstWidth, int dstHeight, std::uint8_t* dst);
    bool Convert(ConvertKernel kernel, const Nv12Source& src, int dstWidth, int dstHeight, std::uint8_t* dst);

  private:
    struct Plan;
    std::unique_ptr<Plan> plan_;
};
