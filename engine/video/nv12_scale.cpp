#include "engine/video/nv12_scale.h"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <vector>

#include "engine/video/nv12_scale_kernels.h"

namespace {

// Beyond this many pixels a side, or this far in, the plan's positions (2 * size * scaled) could
// leave 64 bits and its sample numbers 32; no decoder makes such frames.
constexpr int kMaxSide = 1 << 20;

// One axis of the conversion: the aperture's samples along it and where the first one lies in the
// frame (its parity tells which chroma sample it shares), and the destination's samples.
struct Axis {
    int size = 0;
    int offset = 0;
    int scaled = 0;
};

// Per destination sample, the consecutive source samples it averages: count of them from first
// on (relative to the aperture, or to the aperture's first chroma sample), with weights adding up
// to kWeightOne in runs of stride.
struct Taps {
    int stride = 0;
    std::vector<int> first, count;
    std::vector<std::int16_t> weights;

    Taps(int scaled, int tapStride)
        : stride(tapStride), first(static_cast<std::size_t>(scaled)), count(static_cast<std::size_t>(scaled)),
          weights(static_cast<std::size_t>(scaled) * static_cast<std::size_t>(tapStride)) {}
    const std::int16_t* WeightsOf(int d) const {
        return weights.data() + static_cast<std::size_t>(d) * stride;
    }
};

struct AxisTaps {
    Taps luma, chroma;
};

std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

// Both shifted areas of a destination sample, in units of 1 / (2 * scaled) source samples: one
// source sample is 2 * scaled units, one destination sample 2 * size, the shift half a source
// sample. The unit keeps every edge an integer, so the weights come out exact before rounding.
struct Areas {
    std::int64_t unit;  // one source sample
    std::int64_t shift; // half a source sample; none where the axis keeps its size
    std::int64_t begin, end;
};

Areas AreasOf(const Axis& axis, int d) {
    const std::int64_t size = axis.size, scaled = axis.scaled;
    return {2 * scaled, scaled < size ? scaled : 0, 2 * d * size, 2 * (d + 1) * size};
}

// How much of [begin, end) source sample i covers.
std::int64_t Overlap(std::int64_t unit, int i, std::int64_t begin, std::int64_t end) {
    return std::max<std::int64_t>(0, std::min(end, unit * (i + 1)) - std::max(begin, unit * i));
}

// The areas reach at most half a source sample beyond the aperture, where the picture is taken as
// mirrored about its edge samples: sample -1 is sample 1 and sample size is sample size - 2. That
// keeps every sample's parity, so a line pattern goes on as it was (repeating the edge sample
// would break it into a stripe at the edge). An axis with a shift is at least 2 samples long.
int Mirrored(const Axis& axis, int i) {
    if (i < 0)
        return -i;
    return i >= axis.size ? 2 * (axis.size - 1) - i : i;
}

// Weights from coverages: each running total rounded, so that they add up to kWeightOne exactly
// and no rounding error piles up along many taps.
void RoundWeights(const std::int64_t* cover, int count, std::int16_t* weights) {
    std::int64_t total = 0;
    for (int t = 0; t < count; ++t)
        total += cover[t];
    std::int64_t running = 0, given = 0;
    for (int t = 0; t < count; ++t) {
        running += cover[t];
        const std::int64_t upTo = (running * kWeightOne + total / 2) / total;
        weights[t] = static_cast<std::int16_t>(upTo - given);
        given = upTo;
    }
}

void SetTaps(Taps& taps, int d, int first, const std::int64_t* cover, int count) {
    taps.first[static_cast<std::size_t>(d)] = first;
    taps.count[static_cast<std::size_t>(d)] = count;
    RoundWeights(cover, count, taps.weights.data() + static_cast<std::size_t>(d) * taps.stride);
}

// Chroma sample of source sample i, counted from the aperture's first chroma sample.
int ChromaOf(const Axis& axis, int i) {
    return ((axis.offset + i) >> 1) - (axis.offset >> 1);
}

// A chroma sample stands for its two luma samples, so it takes their coverage together.
void SetChromaTaps(const Axis& axis, Taps& taps, int d, int first, const std::int64_t* cover, int count,
                   std::vector<std::int64_t>& chromaCover) {
    const int chromaFirst = ChromaOf(axis, first);
    const int chromaCount = ChromaOf(axis, first + count - 1) - chromaFirst + 1;
    std::fill(chromaCover.begin(), chromaCover.begin() + chromaCount, 0);
    for (int t = 0; t < count; ++t)
        chromaCover[static_cast<std::size_t>(ChromaOf(axis, first + t) - chromaFirst)] += cover[t];
    SetTaps(taps, d, chromaFirst, chromaCover.data(), chromaCount);
}

// Destination sample d's taps: the coverage of every source sample its areas touch, those beyond
// the aperture added to the samples they mirror.
void CoverSample(const Axis& axis, const Areas& a, int d, std::vector<std::int64_t>& cover,
                 std::vector<std::int64_t>& chromaCover, AxisTaps& taps) {
    const std::int64_t from = a.begin - a.shift, to = a.end + a.shift;
    const int reachFirst = static_cast<int>(FloorDiv(from, a.unit));
    const int reachLast = static_cast<int>(FloorDiv(to + a.unit - 1, a.unit)) - 1;
    int first = axis.size, last = -1;
    for (int i = reachFirst; i <= reachLast; ++i) {
        first = std::min(first, Mirrored(axis, i));
        last = std::max(last, Mirrored(axis, i));
    }
    std::fill(cover.begin(), cover.begin() + (last - first + 1), 0);
    for (int i = reachFirst; i <= reachLast; ++i) {
        cover[static_cast<std::size_t>(Mirrored(axis, i) - first)] +=
            Overlap(a.unit, i, a.begin - a.shift, a.end - a.shift) +
            Overlap(a.unit, i, a.begin + a.shift, a.end + a.shift);
    }
    SetTaps(taps.luma, d, first, cover.data(), last - first + 1);
    SetChromaTaps(axis, taps.chroma, d, first, cover.data(), last - first + 1, chromaCover);
}

AxisTaps TapsOf(const Axis& axis) {
    const Areas widest = AreasOf(axis, 0);
    // The two areas together span 2 * size + 2 * shift units, which touch at most this many samples.
    const int lumaStride = static_cast<int>((widest.end - widest.begin + 2 * widest.shift) / widest.unit) + 2;
    AxisTaps taps{Taps(axis.scaled, lumaStride), Taps(axis.scaled, lumaStride / 2 + 2)};
    std::vector<std::int64_t> cover(static_cast<std::size_t>(lumaStride)), chromaCover(cover.size());
    for (int d = 0; d < axis.scaled; ++d)
        CoverSample(axis, AreasOf(axis, d), d, cover, chromaCover, taps);
    return taps;
}

int CeilDiv(int a, int b) {
    return (a + b - 1) / b;
}

// The horizontal taps laid out for ScaleColumns.
struct ColumnPlan {
    int groups;
    std::vector<std::int32_t> luma, chroma;
    std::vector<std::int16_t> weights;

    explicit ColumnPlan(const AxisTaps& taps)
        : groups(std::max(CeilDiv(taps.luma.stride, kGroupLuma), CeilDiv(taps.chroma.stride, kGroupChroma))),
          luma(taps.luma.first.begin(), taps.luma.first.end()),
          chroma(taps.chroma.first.begin(), taps.chroma.first.end()),
          weights((luma.size() + 1) / 2 * static_cast<std::size_t>(groups) * kPairGroupWeights) {
        for (int j = 0; j < static_cast<int>(luma.size()); ++j) {
            PlaceLuma(taps.luma, j);
            PlaceChroma(taps.chroma, j);
        }
    }
    void PlaceLuma(const Taps& taps, int j) {
        for (int t = 0; t < taps.count[static_cast<std::size_t>(j)]; ++t)
            weights[ColumnWeightsAt(j, t / kGroupLuma, groups) + t % kGroupLuma] = taps.WeightsOf(j)[t];
    }
    // See ColumnTaps: each chroma weight twice, w0 w1 w0 w1 w2 w3 w2 w3.
    void PlaceChroma(const Taps& taps, int j) {
        for (int t = 0; t < taps.count[static_cast<std::size_t>(j)]; ++t) {
            const int k = t % kGroupChroma;
            std::int16_t* at = &weights[ColumnWeightsAt(j, t / kGroupChroma, groups) + kChromaWeightsAfter +
                                        (k & 1) + 4 * (k >> 1)];
            at[0] = at[2] = taps.WeightsOf(j)[t];
        }
    }
    ColumnTaps View() const { return {luma.data(), chroma.data(), weights.data(), groups}; }
};

using SumRowsKernel = void (*)(const RowSum&, int, std::int16_t*);
using ScaleColumnsKernel = void (*)(const ColumnTaps&, int, int, const SummedRow*, int, const Nv12Matrix&);

struct ScaleKernels {
    SumRowsKernel sumRows;
    ScaleColumnsKernel scaleColumns;
};

ScaleKernels KernelsFor(ConvertKernel kernel) {
    const bool wide = kernel == ConvertKernel::Avx2 || kernel == ConvertKernel::Avx512;
    if (wide && ConvertKernelRuns(ConvertKernel::Avx2))
        return {SumRowsAvx2, ScaleColumnsAvx2};
    if (kernel == ConvertKernel::Scalar)
        return {SumRowsScalar, ScaleColumnsScalar};
    return {SumRowsSse2, ScaleColumnsSse2};
}

// The aperture and its last chroma pair lie inside the planes the layout describes.
bool ApertureInsideLayout(const Nv12Source& src) {
    const Aperture& a = src.aperture;
    if (a.x < 0 || a.y < 0 || a.width <= 0 || a.height <= 0)
        return false;
    if (a.x > kMaxSide || a.y > kMaxSide || a.width > kMaxSide || a.height > kMaxSide)
        return false;
    const Nv12Layout& layout = src.layout;
    const std::size_t right =
        (static_cast<std::size_t>(a.x) + static_cast<std::size_t>(a.width) + 1) & ~std::size_t{1};
    const std::size_t bottom = static_cast<std::size_t>(a.y) + static_cast<std::size_t>(a.height);
    return right <= layout.stride && bottom <= layout.height &&
           layout.lumaSize / layout.stride >= layout.height;
}

bool ArgumentsValid(const Nv12Source& src, int dstWidth, int dstHeight, const std::uint8_t* dst) {
    return src.data != nullptr && dst != nullptr && ApertureInsideLayout(src) && dstWidth > 0 &&
           dstHeight > 0 && dstWidth <= src.aperture.width && dstHeight <= src.aperture.height;
}

} // namespace

void SumRowsScalar(const RowSum& sum, int width, std::int16_t* out) {
    constexpr int shift = kWeightBits - kSumBits;
    for (int i = 0; i < width; ++i) {
        int total = 0;
        for (int r = 0; r < sum.count; ++r)
            total += sum.weights[r] * sum.rows[r][i];
        out[i] = static_cast<std::int16_t>((total + (1 << (shift - 1))) >> shift);
    }
}

void ScaleColumnsScalar(const ColumnTaps& taps, int from, int to, const SummedRow* rows, int count,
                        const Nv12Matrix& m) {
    for (int r = 0; r < count; ++r) {
        for (int j = from; j < to; ++j) {
            const std::int16_t* y = rows[r].luma + taps.luma[j];
            const std::int16_t* uv = rows[r].chroma + 2 * taps.chroma[j];
            int ySum = 0, uSum = 0, vSum = 0;
            for (int g = 0; g < taps.groups; ++g) {
                const std::int16_t* w = taps.weights + ColumnWeightsAt(j, g, taps.groups);
                for (int t = 0; t < kGroupLuma; ++t)
                    ySum += w[t] * y[kGroupLuma * g + t];
                for (int t = 0; t < kGroupChroma; ++t) {
                    const int pair = 2 * (kGroupChroma * g + t);
                    uSum += ChromaWeight(w + kChromaWeightsAfter, t) * uv[pair];
                    vSum += ChromaWeight(w + kChromaWeightsAfter, t) * uv[pair + 1];
                }
            }
            StoreScaledPixel(ySum, uSum, vSum, m, rows[r].out + 4 * static_cast<std::size_t>(j));
        }
    }
}

// The taps of both axes for one aperture and destination size, and the rows they are summed into:
// two destination rows at a time, which share the columns' work.
struct Nv12Scaler::Plan {
    Aperture aperture;
    int width, height;
    AxisTaps rowTaps;
    ColumnPlan columns;
    int chromaPairs;
    // Past their ends the sums stay 0 for the column groups that reach beyond the last column.
    std::vector<std::int16_t> lumaSums[2], chromaSums[2];
    std::vector<const std::uint8_t*> rows;

    Plan(const Aperture& a, int dstWidth, int dstHeight)
        : aperture(a), width(dstWidth), height(dstHeight), rowTaps(TapsOf({a.height, a.y, dstHeight})),
          columns(TapsOf({a.width, a.x, dstWidth})), chromaPairs(((a.x + a.width - 1) >> 1) - (a.x >> 1) + 1),
          rows(static_cast<std::size_t>(std::max(rowTaps.luma.stride, rowTaps.chroma.stride))) {
        for (int r = 0; r < 2; ++r) {
            lumaSums[r].resize(static_cast<std::size_t>(a.width + kGroupLuma * columns.groups));
            chromaSums[r].resize(static_cast<std::size_t>(2 * (chromaPairs + kGroupChroma * columns.groups)));
        }
    }

    bool MadeFor(const Aperture& a, int dstWidth, int dstHeight) const {
        return a.x == aperture.x && a.y == aperture.y && a.width == aperture.width &&
               a.height == aperture.height && dstWidth == width && dstHeight == height;
    }

    void Convert(const ScaleKernels& kernels, const Nv12Source& src, std::uint8_t* dst) {
        for (int d = 0; d < height; d += 2)
            Rows(kernels, src, d, dst);
    }

    // Destination rows d and, when there is one, d + 1.
    void Rows(const ScaleKernels& kernels, const Nv12Source& src, int d, std::uint8_t* dst) {
        const Aperture& a = src.aperture;
        const std::size_t stride = src.layout.stride;
        const std::uint8_t* luma =
            src.data + stride * static_cast<std::size_t>(a.y) + static_cast<std::size_t>(a.x);
        const std::uint8_t* chroma = src.data + src.layout.lumaSize +
                                     stride * static_cast<std::size_t>(a.y >> 1) +
                                     2 * static_cast<std::size_t>(a.x >> 1);
        const int count = std::min(2, height - d);
        SummedRow summed[2];
        for (int r = 0; r < count; ++r) {
            kernels.sumRows(RowsOf(rowTaps.luma, d + r, luma, stride), a.width, lumaSums[r].data());
            kernels.sumRows(RowsOf(rowTaps.chroma, d + r, chroma, stride), 2 * chromaPairs,
                            chromaSums[r].data());
            summed[r] = {lumaSums[r].data(), chromaSums[r].data(),
                         dst + static_cast<std::size_t>(d + r) * static_cast<std::size_t>(width) * 4};
        }
        kernels.scaleColumns(columns.View(), 0, width, summed, count, src.bt709 ? kBt709 : kBt601);
    }

    RowSum RowsOf(const Taps& taps, int d, const std::uint8_t* firstRow, std::size_t stride) {
        const int first = taps.first[static_cast<std::size_t>(d)],
                  count = taps.count[static_cast<std::size_t>(d)];
        for (int r = 0; r < count; ++r)
            rows[static_cast<std::size_t>(r)] = firstRow + stride * static_cast<std::size_t>(first + r);
        return {rows.data(), taps.WeightsOf(d), count};
    }
};

Nv12Scaler::Nv12Scaler() = default;
Nv12Scaler::~Nv12Scaler() = default;
Nv12Scaler::Nv12Scaler(Nv12Scaler&&) noexcept = default;
Nv12Scaler& Nv12Scaler::operator=(Nv12Scaler&&) noexcept = default;

bool Nv12Scaler::Convert(ConvertKernel kernel, const Nv12Source& src, int dstWidth, int dstHeight,
                         std::uint8_t* dst) {
    if (!ArgumentsValid(src, dstWidth, dstHeight, dst))
        return false;
    if (dstWidth == src.aperture.width && dstHeight == src.aperture.height) {
        ConvertNv12ToBgraWith(kernel, src, dst);
        return true;
    }
    if (!plan_ || !plan_->MadeFor(src.aperture, dstWidth, dstHeight))
        plan_ = std::make_unique<Plan>(src.aperture, dstWidth, dstHeight);
    const ScaleKernels kernels = KernelsFor(kernel);
    plan_->Convert(kernels, src, dst);
    return true;
}

bool Nv12Scaler::Convert(const Nv12Source& src, int dstWidth, int dstHeight, std::uint8_t* dst) {
    static const ConvertKernel best = BestConvertKernel();
    return Convert(best, src, dstWidth, dstHeight, dst);
}

bool ConvertNv12ToBgraScaledWith(ConvertKernel kernel, const Nv12Source& src, int dstWidth, int dstHeight,
                                 std::uint8_t* dst) {
    return Nv12Scaler().Convert(kernel, src, dstWidth, dstHeight, dst);
}

bool ConvertNv12ToBgraScaled(const Nv12Source& src, int dstWidth, int dstHeight, std::uint8_t* dst) {
    return Nv12Scaler().Convert(src, dstWidth, dstHeight, dst);
}
