#pragma once
// Kernels of the scaled NV12 conversion (internal to the conversion module). A destination row is
// made in two steps:
//   1. SumRows: the source rows it averages, luma and (interleaved) chroma alike, weighted into one
//      row of 16-bit averages with kSumBits fraction bits, full source width;
//   2. ScaleColumns: per destination pixel, the columns of those rows weighted into luma, U and V
//      averages, converted to BGRA.
// Every product and sum is exact in 32 bits and every rounding is spelled out here, so the vector
// kernels give exactly the scalar ones' bytes.
#include <cstddef>
#include <cstdint>

#include "engine/video/nv12_kernels.h"

// Weights of one destination pixel along one axis add up to kWeightOne. 12 bits leave room for
// the AVX2 row sums to take each weight as 32 * high + low in two pmaddubsw (see SumRowsAvx2).
inline constexpr int kWeightBits = 12;
inline constexpr int kWeightOne = 1 << kWeightBits;

// A summed row keeps 7 fraction bits: 255 << 7 is the most a signed 16-bit pmaddwd operand holds.
inline constexpr int kSumBits = 7;

// The averages reach the matrix with 6 fraction bits, where 298 * Y + 516 * U stays far inside
// 32 bits; the matrix offsets (with their rounding constant) scale along.
inline constexpr int kAverageBits = 6;
inline constexpr int kColumnSumBits = kSumBits + kWeightBits; // of a ScaleColumns sum

// Source rows weighted into one row: out[i] = (sum of weights[r] * rows[r][i] + 64) >> 7.
struct RowSum {
    const std::uint8_t* const* rows = nullptr;
    const std::int16_t* weights = nullptr;
    int count = 0;
};

void SumRowsScalar(const RowSum& sum, int width, std::int16_t* out);
void SumRowsSse2(const RowSum& sum, int width, std::int16_t* out);
void SumRowsAvx2(const RowSum& sum, int width, std::int16_t* out);

// The columns each destination pixel averages, in groups that fill a vector: 8 luma weights for
// the summed luma columns from luma[j] + 8 * group on, and 4 chroma weights for the chroma pairs
// from chroma[j] + 4 * group on, each given twice: the vector kernels reorder the four pairs
// U0 V0 U1 V1 U2 V2 U3 V3 into U0 U1 V0 V1 U2 U3 V2 V3, so that each pmaddwd pair holds two U or
// two V, and take the weights as w0 w1 w0 w1 w2 w3 w2 w3. Weights past a pixel's last column are
// 0; the summed rows are long enough that every group reads inside them. Pixels 2k and 2k + 1
// keep their groups side by side, as the AVX2 kernel loads them: per group, the luma weights of
// 2k, of 2k + 1, then the chroma weights of 2k, of 2k + 1.
inline constexpr int kGroupLuma = 8;
inline constexpr int kGroupChroma = 4;
inline constexpr int kPairGroupWeights = 4 * 8;

// Where pixel j's luma weights of group g begin; its chroma weights follow 16 on.
inline std::size_t ColumnWeightsAt(int j, int g, int groups) {
    return (static_cast<std::size_t>(j >> 1) * static_cast<std::size_t>(groups) +
            static_cast<std::size_t>(g)) *
               kPairGroupWeights +
           static_cast<std::size_t>(kGroupLuma * (j & 1));
}
inline constexpr int kChromaWeightsAfter = 2 * kGroupLuma;

struct ColumnTaps {
    const std::int32_t* luma = nullptr;    // first summed-luma column, per destination pixel
    const std::int32_t* chroma = nullptr;  // first chroma pair of the summed chroma, per pixel
    const std::int16_t* weights = nullptr; // groups * kPairGroupWeights per two destination pixels
    int groups = 1;
};

// The weight of chroma pair t (0 ... 3) among a group's 8 chroma weights.
inline int ChromaWeight(const std::int16_t* chromaWeights, int t) {
    return chromaWeights[(t & 1) + 4 * (t >> 1)];
}

// A destination row's summed luma and interleaved chroma, and its first pixel.
struct SummedRow {
    const std::int16_t* luma = nullptr;
    const std::int16_t* chroma = nullptr;
    std::uint8_t* out = nullptr;
};

// Destination pixels [from, to) of count (1 or 2) rows, which share their taps: the AVX2 kernel
// loads each pixel's weights and finds its columns once for both.
void ScaleColumnsScalar(const ColumnTaps& taps, int from, int to, const SummedRow* rows, int count,
                        const Nv12Matrix& m);
void ScaleColumnsSse2(const ColumnTaps& taps, int from, int to, const SummedRow* rows, int count,
                      const Nv12Matrix& m);
void ScaleColumnsAvx2(const ColumnTaps& taps, int from, int to, const SummedRow* rows, int count,
                      const Nv12Matrix& m);

// One pixel from its column sums (kColumnSumBits fraction bits): the averages cut to kAverageBits
// (at most a 64th of a level low), then the matrix.
inline std::uint8_t ClampScaled(int v) {
    return static_cast<std::uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
}

inline int ToAverage(int columnSum) {
    return columnSum >> (kColumnSumBits - kAverageBits);
}

inline void StoreScaledPixel(int ySum, int uSum, int vSum, const Nv12Matrix& m, std::uint8_t* out) {
    constexpr int shift = 8 + kAverageBits;
    const int y = 298 * ToAverage(ySum), u = ToAverage(uSum), v = ToAverage(vSum);
    out[0] = ClampScaled((y + m.bu * u + m.cb * (1 << kAverageBits)) >> shift);
    out[1] = ClampScaled((y + m.gu * u + m.gv * v + m.cg * (1 << kAverageBits)) >> shift);
    out[2] = ClampScaled((y + m.rv * v + m.cr * (1 << kAverageBits)) >> shift);
    out[3] = 255;
}
