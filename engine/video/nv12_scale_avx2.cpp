// AVX2 kernels of the scaled conversion: the SSE2 kernels' arithmetic (exact sums, the scalar
// kernels' roundings) twice as wide. Two neighbouring destination pixels share each vector of
// columns, one per lane, so that their sums come out in the same lanes as their averages.
#include <immintrin.h>

#include <algorithm>

#include "engine/video/nv12_scale_kernels.h"

namespace {

constexpr int kRowStep = 32;
constexpr int kColumnStep = 8;

inline __m256i Load(const void* at) {
    return _mm256_loadu_si256(static_cast<const __m256i*>(at));
}

// Weights of rows r and r + 1 (0 past the last row) in every 32-bit lane, for pmaddwd.
inline __m256i RowPair(const RowSum& sum, int r) {
    const int second = r + 1 < sum.count ? sum.weights[r + 1] : 0;
    return _mm256_set1_epi32(
        static_cast<int>((static_cast<unsigned>(second) << 16) | (sum.weights[r] & 0xFFFF)));
}

inline __m256i RoundSum(__m256i total) {
    constexpr int shift = kWeightBits - kSumBits;
    return _mm256_srai_epi32(_mm256_add_epi32(total, _mm256_set1_epi32(1 << (shift - 1))), shift);
}

// 32 columns from column i. The unpacks work within 128-bit lanes, so the packed sums come out
// as columns 0-7 | 16-23 and 8-15 | 24-31, which the lane permutes put back in order.
inline void SumStep(const RowSum& sum, int i, std::int16_t* out) {
    const __m256i zero = _mm256_setzero_si256();
    __m256i total[4] = {zero, zero, zero, zero};
    for (int r = 0; r < sum.count; r += 2) {
        const __m256i a = Load(sum.rows[r] + i);
        const __m256i b = r + 1 < sum.count ? Load(sum.rows[r + 1] + i) : zero;
        const __m256i weights = RowPair(sum, r);
        const __m256i pairs[2] = {_mm256_unpacklo_epi8(a, b), _mm256_unpackhi_epi8(a, b)};
        for (int h = 0; h < 2; ++h) {
            total[2 * h] = _mm256_add_epi32(total[2 * h],
                                            _mm256_madd_epi16(_mm256_unpacklo_epi8(pairs[h], zero), weights));
            total[2 * h + 1] = _mm256_add_epi32(
                total[2 * h + 1], _mm256_madd_epi16(_mm256_unpackhi_epi8(pairs[h], zero), weights));
        }
    }
    const __m256i low = _mm256_packs_epi32(RoundSum(total[0]), RoundSum(total[1]));
    const __m256i high = _mm256_packs_epi32(RoundSum(total[2]), RoundSum(total[3]));
    auto* to = reinterpret_cast<__m256i*>(out + i);
    _mm256_storeu_si256(to, _mm256_permute2x128_si256(low, high, 0x20));
    _mm256_storeu_si256(to + 1, _mm256_permute2x128_si256(low, high, 0x31));
}

// Steps of kRowStep columns over a row at least that wide; the last columns in one more step that
// ends at the last column, where the columns it does again come out the same.
template <class Step> void EachStep(int width, Step step) {
    for (int i = 0; i + kRowStep <= width; i += kRowStep)
        step(i);
    if (width % kRowStep != 0)
        step(width - kRowStep);
}

// Two to eight rows, each weight below kWeightOne, are summed in 16-bit lanes: with each weight
// split as 32 * high + low (high below 128, low below 32), pmaddubsw forms a pair of rows' high
// and low sums from their interleaved bytes without saturating, the high sums of all rows stay
// at most 255 * 128 and the low ones (taken unsigned) at most 255 * 31 * 8 + 16, and
//     (sum of weight * sample + 16) >> 5 = high + ((low + 16) >> 5),
// the scalar kernel's result.
constexpr int kSplitBits = kWeightBits - kSumBits;
static_assert(kSplitBits == 5, "the split's low parts are the bits the sum's rounding drops");
constexpr int kMostBytePairs = 4;

bool FitsBytePairs(const RowSum& sum) {
    if (sum.count < 2 || sum.count > 2 * kMostBytePairs)
        return false;
    return std::all_of(sum.weights, sum.weights + sum.count, [](std::int16_t w) { return w < kWeightOne; });
}

struct BytePairs {
    __m256i high, low;
};

inline __m256i BytePair(int first, int second) {
    return _mm256_set1_epi16(static_cast<short>((second << 8) | first));
}

// Rows r and r + 1 (weight 0 past the last row).
BytePairs BytePairsOf(const RowSum& sum, int r) {
    const int first = r < sum.count ? sum.weights[r] : 0, second = r + 1 < sum.count ? sum.weights[r + 1] : 0;
    constexpr int lowMask = (1 << kSplitBits) - 1;
    return {BytePair(first >> kSplitBits, second >> kSplitBits), BytePair(first & lowMask, second & lowMask)};
}

// 32 columns from column i, in the lane order of SumStep. The low sums start from the rounding
// constant.
inline void BytePairStep(const RowSum& sum, const BytePairs (&pairs)[kMostBytePairs], int i,
                         std::int16_t* out) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i round = _mm256_set1_epi16(1 << (kSplitBits - 1));
    __m256i high[2] = {zero, zero}, low[2] = {round, round};
    for (int r = 0; r < sum.count; r += 2) {
        const __m256i a = Load(sum.rows[r] + i);
        const __m256i b = r + 1 < sum.count ? Load(sum.rows[r + 1] + i) : zero;
        const __m256i interleaved[2] = {_mm256_unpacklo_epi8(a, b), _mm256_unpackhi_epi8(a, b)};
        for (int h = 0; h < 2; ++h) {
            high[h] = _mm256_add_epi16(high[h], _mm256_maddubs_epi16(interleaved[h], pairs[r / 2].high));
            low[h] = _mm256_add_epi16(low[h], _mm256_maddubs_epi16(interleaved[h], pairs[r / 2].low));
        }
    }
    __m256i sums[2];
    for (int h = 0; h < 2; ++h)
        sums[h] = _mm256_add_epi16(high[h], _mm256_srli_epi16(low[h], kSplitBits));
    auto* to = reinterpret_cast<__m256i*>(out + i);
    _mm256_storeu_si256(to, _mm256_permute2x128_si256(sums[0], sums[1], 0x20));
    _mm256_storeu_si256(to + 1, _mm256_permute2x128_si256(sums[0], sums[1], 0x31));
}

// Two pixels' summed columns: the first's in the low lane, the second's in the high one. A lane
// broadcast straight from memory and a blend keep this off the shuffle port that the sums and
// packs below are busy on (vinserti128 would take it).
inline __m256i BothPixels(const std::int16_t* first, const std::int16_t* second) {
    const __m256i low = _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(first)));
    const __m256i high =
        _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(second)));
    return _mm256_blend_epi32(low, high, 0xF0);
}

// U0 V0 U1 V1 U2 V2 U3 V3 -> U0 U1 V0 V1 U2 U3 V2 V3 in both lanes (see ColumnTaps).
inline __m256i ChromaInPairs(__m256i uv) {
    const __m256i order = _mm256_setr_epi8(0, 1, 4, 5, 2, 3, 6, 7, 8, 9, 12, 13, 10, 11, 14, 15, //
                                           0, 1, 4, 5, 2, 3, 6, 7, 8, 9, 12, 13, 10, 11, 14, 15);
    return _mm256_shuffle_epi8(uv, order);
}

// Pixels j and j + 1 (j even), per lane: four partial luma sums; u01 v01 u23 v23.
struct PairSums {
    __m256i luma, chroma;
};

// Both pixels' sums in each of kRows rows, whose columns lie alike: the weights are loaded and the
// columns found once for all of them. Their weights lie as the vectors do. kGroups is the pixels'
// group count where it is known when compiling (the one group of factors up to about 5), else 0.
template <int kGroups, int kRows>
inline void SumsOf(const ColumnTaps& taps, int j, const SummedRow* rows, PairSums (&sums)[kRows]) {
    const int groups = kGroups > 0 ? kGroups : taps.groups;
    const std::ptrdiff_t first = taps.luma[j], second = taps.luma[j + 1];
    const std::ptrdiff_t firstUv = 2 * static_cast<std::ptrdiff_t>(taps.chroma[j]);
    const std::ptrdiff_t secondUv = 2 * static_cast<std::ptrdiff_t>(taps.chroma[j + 1]);
    const std::int16_t* w = taps.weights + ColumnWeightsAt(j, 0, groups);
    for (int r = 0; r < kRows; ++r)
        sums[r] = {_mm256_setzero_si256(), _mm256_setzero_si256()};
    for (int g = 0; g < groups; ++g, w += kPairGroupWeights) {
        const __m256i lumaWeights = Load(w), chromaWeights = Load(w + kChromaWeightsAfter);
        const int at = kGroupLuma * g;
        for (int r = 0; r < kRows; ++r) {
            const __m256i luma = BothPixels(rows[r].luma + first + at, rows[r].luma + second + at);
            const __m256i uv =
                ChromaInPairs(BothPixels(rows[r].chroma + firstUv + at, rows[r].chroma + secondUv + at));
            sums[r].luma = _mm256_add_epi32(sums[r].luma, _mm256_madd_epi16(luma, lumaWeights));
            sums[r].chroma = _mm256_add_epi32(sums[r].chroma, _mm256_madd_epi16(uv, chromaWeights));
        }
    }
}

// Per lane a0 + a2, b0 + b2, a1 + a3, b1 + b3.
inline __m256i CrossSums(__m256i a, __m256i b) {
    return _mm256_add_epi32(_mm256_unpacklo_epi32(a, b), _mm256_unpackhi_epi32(a, b));
}

// Four pixels' sums crossed: pixels j, j + 2 of each lane's pair.
struct CrossedSums {
    __m256i luma, chroma;
};

template <int kGroups, int kRows>
inline void FourPixels(const ColumnTaps& taps, int j, const SummedRow* rows, CrossedSums (&crossed)[kRows]) {
    PairSums low[kRows], high[kRows];
    SumsOf<kGroups, kRows>(taps, j, rows, low);
    SumsOf<kGroups, kRows>(taps, j + 2, rows, high);
    for (int r = 0; r < kRows; ++r)
        crossed[r] = {CrossSums(low[r].luma, high[r].luma), CrossSums(low[r].chroma, high[r].chroma)};
}

// Eight pixels' averages (kAverageBits), pixels 0, 2, 4, 6 in the low lane and 1, 3, 5, 7 in the
// high one; U and V in the high 16 bits of each lane beside Y, as pmaddwd takes them.
struct Averages {
    __m256i yu, yv;
};

inline Averages AveragesOf(const CrossedSums& low, const CrossedSums& high) {
    const __m256i y = _mm256_add_epi32(_mm256_unpacklo_epi64(low.luma, high.luma),
                                       _mm256_unpackhi_epi64(low.luma, high.luma));
    constexpr int shift = kColumnSumBits - kAverageBits;
    // Shifting U and V left by 16 - shift leaves their averages in the high halves.
    const __m256i y6 = _mm256_srli_epi32(y, shift);
    const __m256i u = _mm256_slli_epi32(_mm256_unpacklo_epi64(low.chroma, high.chroma), 16 - shift);
    const __m256i v = _mm256_slli_epi32(_mm256_unpackhi_epi64(low.chroma, high.chroma), 16 - shift);
    return {_mm256_blend_epi16(y6, u, 0xAA), _mm256_blend_epi16(y6, v, 0xAA)};
}

struct MatrixConstants {
    __m256i yBu, yGu, zeroGv, yRv, cb, cg, cr;
    explicit MatrixConstants(const Nv12Matrix& m)
        : yBu(Pair(298, m.bu)), yGu(Pair(298, m.gu)), zeroGv(Pair(0, m.gv)), yRv(Pair(298, m.rv)),
          cb(_mm256_set1_epi32(m.cb * (1 << kAverageBits))),
          cg(_mm256_set1_epi32(m.cg * (1 << kAverageBits))),
          cr(_mm256_set1_epi32(m.cr * (1 << kAverageBits))) {}
    static __m256i Pair(int first, int second) {
        return _mm256_set1_epi32(static_cast<int>((static_cast<unsigned>(second) << 16) | (first & 0xFFFF)));
    }
};

// The matrix on eight pixels' averages, clamped by the packs into b g r a of pixels 0, 2, 4, 6 |
// 1, 3, 5, 7 four bytes each, which the shuffle turns into pixels and the permute puts in order.
inline void StoreEight(const Averages& a, const MatrixConstants& k, std::uint8_t* out) {
    constexpr int shift = 8 + kAverageBits;
    const __m256i g = _mm256_add_epi32(_mm256_madd_epi16(a.yu, k.yGu), _mm256_madd_epi16(a.yv, k.zeroGv));
    const __m256i b = _mm256_srai_epi32(_mm256_add_epi32(_mm256_madd_epi16(a.yu, k.yBu), k.cb), shift);
    const __m256i r = _mm256_srai_epi32(_mm256_add_epi32(_mm256_madd_epi16(a.yv, k.yRv), k.cr), shift);
    const __m256i channels =
        _mm256_packus_epi16(_mm256_packs_epi32(b, _mm256_srai_epi32(_mm256_add_epi32(g, k.cg), shift)),
                            _mm256_packs_epi32(r, _mm256_set1_epi32(255)));
    const __m256i toPixels = _mm256_setr_epi8(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15, //
                                              0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15);
    const __m256i inOrder = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out),
                        _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(channels, toPixels), inOrder));
}

template <int kGroups, int kRows>
int EightAtATime(const ColumnTaps& taps, int from, int to, const SummedRow* rows, const MatrixConstants& k) {
    int j = from;
    for (; j + kColumnStep <= to; j += kColumnStep) {
        CrossedSums low[kRows], high[kRows];
        FourPixels<kGroups, kRows>(taps, j, rows, low);
        FourPixels<kGroups, kRows>(taps, j + 4, rows, high);
        for (int r = 0; r < kRows; ++r)
            StoreEight(AveragesOf(low[r], high[r]), k, rows[r].out + 4 * static_cast<std::size_t>(j));
    }
    return j;
}

template <int kRows>
int EightAtATime(const ColumnTaps& taps, int from, int to, const SummedRow* rows, const MatrixConstants& k) {
    return taps.groups == 1 ? EightAtATime<1, kRows>(taps, from, to, rows, k)
                            : EightAtATime<0, kRows>(taps, from, to, rows, k);
}

} // namespace

void SumRowsAvx2(const RowSum& sum, int width, std::int16_t* out) {
    if (width < kRowStep) {
        SumRowsSse2(sum, width, out);
        return;
    }
    if (FitsBytePairs(sum)) {
        BytePairs pairs[kMostBytePairs];
        for (int p = 0; p < kMostBytePairs; ++p)
            pairs[p] = BytePairsOf(sum, 2 * p);
        EachStep(width, [&](int i) { BytePairStep(sum, pairs, i, out); });
    } else {
        EachStep(width, [&](int i) { SumStep(sum, i, out); });
    }
}

void ScaleColumnsAvx2(const ColumnTaps& taps, int from, int to, const SummedRow* rows, int count,
                      const Nv12Matrix& m) {
    // The steps take pixels two by two from an even one, as their weights lie.
    const int even = std::min(from + (from & 1), to);
    ScaleColumnsScalar(taps, from, even, rows, count, m);
    const MatrixConstants k(m);
    const int j =
        count == 2 ? EightAtATime<2>(taps, even, to, rows, k) : EightAtATime<1>(taps, even, to, rows, k);
    ScaleColumnsScalar(taps, j, to, rows, count, m);
}
