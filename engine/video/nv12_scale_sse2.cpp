// SSE2 kernels of the scaled conversion. Both steps multiply 16-bit samples by 16-bit weights in
// pairs with pmaddwd, which sums exactly in 32 bits, and round as the scalar kernels do, so the
// bytes are the scalar ones.
#include <emmintrin.h>

#include "engine/video/nv12_scale_kernels.h"

namespace {

constexpr int kRowStep = 16;
constexpr int kColumnStep = 8;

inline __m128i Load(const void* at) {
    return _mm_loadu_si128(static_cast<const __m128i*>(at));
}

// Weights of rows r and r + 1 (0 past the last row) in every 32-bit lane, for pmaddwd.
inline __m128i RowPair(const RowSum& sum, int r) {
    const int second = r + 1 < sum.count ? sum.weights[r + 1] : 0;
    return _mm_set1_epi32(
        static_cast<int>((static_cast<unsigned>(second) << 16) | (sum.weights[r] & 0xFFFF)));
}

inline __m128i RoundSum(__m128i total) {
    constexpr int shift = kWeightBits - kSumBits;
    return _mm_srai_epi32(_mm_add_epi32(total, _mm_set1_epi32(1 << (shift - 1))), shift);
}

// 16 columns from column i: the bytes of two rows interleaved and widened give (row r, row r + 1)
// pairs for pmaddwd.
inline void SumStep(const RowSum& sum, int i, std::int16_t* out) {
    const __m128i zero = _mm_setzero_si128();
    __m128i total[4] = {zero, zero, zero, zero};
    for (int r = 0; r < sum.count; r += 2) {
        const __m128i a = Load(sum.rows[r] + i);
        const __m128i b = r + 1 < sum.count ? Load(sum.rows[r + 1] + i) : zero;
        const __m128i weights = RowPair(sum, r);
        const __m128i pairs[2] = {_mm_unpacklo_epi8(a, b), _mm_unpackhi_epi8(a, b)};
        for (int h = 0; h < 2; ++h) {
            total[2 * h] =
                _mm_add_epi32(total[2 * h], _mm_madd_epi16(_mm_unpacklo_epi8(pairs[h], zero), weights));
            total[2 * h + 1] =
                _mm_add_epi32(total[2 * h + 1], _mm_madd_epi16(_mm_unpackhi_epi8(pairs[h], zero), weights));
        }
    }
    auto* to = reinterpret_cast<__m128i*>(out + i);
    _mm_storeu_si128(to, _mm_packs_epi32(RoundSum(total[0]), RoundSum(total[1])));
    _mm_storeu_si128(to + 1, _mm_packs_epi32(RoundSum(total[2]), RoundSum(total[3])));
}

// U0 V0 U1 V1 U2 V2 U3 V3 -> U0 U1 V0 V1 U2 U3 V2 V3 (see ColumnTaps).
inline __m128i ChromaInPairs(const std::int16_t* uv) {
    constexpr int order = _MM_SHUFFLE(3, 1, 2, 0);
    return _mm_shufflehi_epi16(_mm_shufflelo_epi16(Load(uv), order), order);
}

// One destination pixel's products: four partial luma sums, and u01 v01 u23 v23.
struct PixelSums {
    __m128i luma, chroma;
};

inline PixelSums SumsOf(const ColumnTaps& taps, int j, const std::int16_t* luma, const std::int16_t* chroma) {
    const std::int16_t* y = luma + taps.luma[j];
    const std::int16_t* uv = chroma + 2 * taps.chroma[j];
    const std::int16_t* w = taps.weights + ColumnWeightsAt(j, 0, taps.groups);
    PixelSums sums{_mm_madd_epi16(Load(y), Load(w)),
                   _mm_madd_epi16(ChromaInPairs(uv), Load(w + kChromaWeightsAfter))};
    for (int g = 1; g < taps.groups; ++g) {
        w += kPairGroupWeights;
        sums.luma = _mm_add_epi32(sums.luma, _mm_madd_epi16(Load(y + kGroupLuma * g), Load(w)));
        sums.chroma = _mm_add_epi32(sums.chroma, _mm_madd_epi16(ChromaInPairs(uv + 2 * kGroupChroma * g),
                                                                Load(w + kChromaWeightsAfter)));
    }
    return sums;
}

// a0 + a2, b0 + b2, a1 + a3, b1 + b3.
inline __m128i CrossSums(__m128i a, __m128i b) {
    return _mm_add_epi32(_mm_unpacklo_epi32(a, b), _mm_unpackhi_epi32(a, b));
}

struct Averages {
    __m128i y, u, v;
};

// The column sums of four pixels, cut to kAverageBits (all sums are positive).
inline Averages AveragesOf(const PixelSums (&p)[4]) {
    const __m128i yLow = CrossSums(p[0].luma, p[1].luma), yHigh = CrossSums(p[2].luma, p[3].luma);
    const __m128i uvLow = CrossSums(p[0].chroma, p[1].chroma), uvHigh = CrossSums(p[2].chroma, p[3].chroma);
    const __m128i y = _mm_add_epi32(_mm_unpacklo_epi64(yLow, yHigh), _mm_unpackhi_epi64(yLow, yHigh));
    constexpr int shift = kColumnSumBits - kAverageBits;
    return {_mm_srli_epi32(y, shift), _mm_srli_epi32(_mm_unpacklo_epi64(uvLow, uvHigh), shift),
            _mm_srli_epi32(_mm_unpackhi_epi64(uvLow, uvHigh), shift)};
}

struct MatrixConstants {
    __m128i yBu, yGu, zeroGv, yRv, cb, cg, cr;
    explicit MatrixConstants(const Nv12Matrix& m)
        : yBu(Pair(298, m.bu)), yGu(Pair(298, m.gu)), zeroGv(Pair(0, m.gv)), yRv(Pair(298, m.rv)),
          cb(_mm_set1_epi32(m.cb * (1 << kAverageBits))), cg(_mm_set1_epi32(m.cg * (1 << kAverageBits))),
          cr(_mm_set1_epi32(m.cr * (1 << kAverageBits))) {}
    static __m128i Pair(int first, int second) {
        return _mm_set1_epi32(static_cast<int>((static_cast<unsigned>(second) << 16) | (first & 0xFFFF)));
    }
};

struct Channels {
    __m128i b, g, r;
};

// The matrix on four pixels' averages, before the clamp: (Y, U) and (Y, V) pairs for pmaddwd.
inline Channels Convert(const Averages& a, const MatrixConstants& k) {
    constexpr int shift = 8 + kAverageBits;
    const __m128i yu = _mm_or_si128(a.y, _mm_slli_epi32(a.u, 16));
    const __m128i yv = _mm_or_si128(a.y, _mm_slli_epi32(a.v, 16));
    const __m128i g = _mm_add_epi32(_mm_madd_epi16(yu, k.yGu), _mm_madd_epi16(yv, k.zeroGv));
    return {_mm_srai_epi32(_mm_add_epi32(_mm_madd_epi16(yu, k.yBu), k.cb), shift),
            _mm_srai_epi32(_mm_add_epi32(g, k.cg), shift),
            _mm_srai_epi32(_mm_add_epi32(_mm_madd_epi16(yv, k.yRv), k.cr), shift)};
}

// Eight pixels' channels, clamped by the packs, as BGRA.
inline void StoreEight(const Channels& low, const Channels& high, std::uint8_t* out) {
    const __m128i bg = _mm_packus_epi16(_mm_packs_epi32(low.b, high.b), _mm_packs_epi32(low.g, high.g));
    const __m128i ra = _mm_packus_epi16(_mm_packs_epi32(low.r, high.r), _mm_set1_epi16(255));
    const __m128i bgPixels = _mm_unpacklo_epi8(bg, _mm_srli_si128(bg, 8));
    const __m128i raPixels = _mm_unpacklo_epi8(ra, _mm_srli_si128(ra, 8));
    auto* to = reinterpret_cast<__m128i*>(out);
    _mm_storeu_si128(to, _mm_unpacklo_epi16(bgPixels, raPixels));
    _mm_storeu_si128(to + 1, _mm_unpackhi_epi16(bgPixels, raPixels));
}

inline Channels FourPixels(const ColumnTaps& taps, int j, const std::int16_t* luma,
                           const std::int16_t* chroma, const MatrixConstants& k) {
    const PixelSums sums[4] = {SumsOf(taps, j, luma, chroma), SumsOf(taps, j + 1, luma, chroma),
                               SumsOf(taps, j + 2, luma, chroma), SumsOf(taps, j + 3, luma, chroma)};
    return Convert(AveragesOf(sums), k);
}

} // namespace

void SumRowsSse2(const RowSum& sum, int width, std::int16_t* out) {
    if (width < kRowStep) {
        SumRowsScalar(sum, width, out);
        return;
    }
    for (int i = 0; i + kRowStep <= width; i += kRowStep)
        SumStep(sum, i, out);
    // The last columns in one more step that ends at the last column: the columns it does again
    // come out the same.
    if (width % kRowStep != 0)
        SumStep(sum, width - kRowStep, out);
}

void ScaleColumnsSse2(const ColumnTaps& taps, int from, int to, const SummedRow* rows, int count,
                      const Nv12Matrix& m) {
    const MatrixConstants k(m);
    for (int r = 0; r < count; ++r) {
        int j = from;
        for (; j + kColumnStep <= to; j += kColumnStep) {
            StoreEight(FourPixels(taps, j, rows[r].luma, rows[r].chroma, k),
                       FourPixels(taps, j + 4, rows[r].luma, rows[r].chroma, k),
                       rows[r].out + 4 * static_cast<std::size_t>(j));
        }
        ScaleColumnsScalar(taps, j, to, rows + r, 1, m);
    }
}
