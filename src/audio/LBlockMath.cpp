/*
 * Computes a block's peak magnitude and a rounding right shift over int32 samples with GCC vector
 * extensions. The peak has one template body, built for 4 lanes and, where LVECTOR_WIDE_AVAILABLE,
 * for 8 lanes. LBlockPeakKernel hands out either form, and LBlockPeak picks one through
 * LBestKernel on its first call and keeps it. The shift works in 4-lane steps, finishes the tail
 * one sample at a time and writes each rounded value both back in place and as a double.
 */
#include "audio/LBlockMath.h"

#include <algorithm>
#include <cstring>

#include "audio/LVector.h"

namespace {
// 16 and 32 bytes: four and eight int32 lanes.
typedef int32_t Lanes4 __attribute__((vector_size(16)));
typedef int32_t Lanes8 __attribute__((vector_size(32)));

// memcpy allows unaligned sample pointers.
Lanes4 Load(const int32_t* p) {
    Lanes4 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// Two pairs of accumulators keep the comparisons of successive vectors independent.
template <class V>
[[gnu::always_inline]] inline int32_t BlockPeakLanes(const int32_t* pSamples, int32_t nCount) {
    constexpr int nLanes = sizeof(V) / sizeof(int32_t);
    // Starting at zero keeps the maximum at least 0 and the minimum at most 0, so an empty block
    // gives 0.
    V maxA = {}, minA = {}, maxB = {}, minB = {};
    int32_t i = 0;
    // Each step takes two vectors, 8 samples for Lanes4 and 16 for Lanes8; the remainder goes
    // through the scalar loop below.
    for (; i + 2 * nLanes <= nCount; i += 2 * nLanes) {
        V a, b;
        std::memcpy(&a, pSamples + i, sizeof(V));
        std::memcpy(&b, pSamples + i + nLanes, sizeof(V));
        maxA = a > maxA ? a : maxA;
        minA = a < minA ? a : minA;
        maxB = b > maxB ? b : maxB;
        minB = b < minB ? b : minB;
    }
    maxA = maxB > maxA ? maxB : maxA;
    minA = minB < minA ? minB : minA;
    int32_t nMax = 0, nMin = 0;
    for (int j = 0; j < nLanes; ++j) {
        nMax = std::max(nMax, maxA[j]);
        nMin = std::min(nMin, minA[j]);
    }
    for (; i < nCount; ++i) {
        nMax = std::max(nMax, pSamples[i]);
        nMin = std::min(nMin, pSamples[i]);
    }
    // Negating in 64 bits keeps INT32_MIN from overflowing: {3, -7} gives 7, and INT32_MIN gives
    // 2^31, clamped to INT32_MAX.
    return static_cast<int32_t>(
        std::min<int64_t>(std::max<int64_t>(nMax, -int64_t{nMin}), INT32_MAX));
}

int32_t BlockPeakNarrow(const int32_t* pSamples, int32_t nCount) {
    return BlockPeakLanes<Lanes4>(pSamples, nCount);
}

}  // namespace

#if LVECTOR_WIDE_AVAILABLE
LVECTOR_WIDE static int32_t BlockPeakWide(const int32_t* pSamples, int32_t nCount) {
    return BlockPeakLanes<Lanes8>(pSamples, nCount);
}
#endif

LBlockPeakFunction LBlockPeakKernel(bool bWide) {
    return LSelectKernel<LBlockPeakFunction>(bWide, BlockPeakNarrow,
                                             LVECTOR_IF_WIDE(BlockPeakWide));
}

int32_t LBlockPeak(const int32_t* pSamples, int32_t nCount) {
    // Chosen once, on the first call; later calls reuse the same function.
    static const LBlockPeakFunction pPeak =
        LBestKernel(LBlockPeakKernel(false), LBlockPeakKernel(true));
    return pPeak(pSamples, nCount);
}

void LBlockShiftRound(int32_t* pSamples, double* pExact, int32_t nCount, int nShift) {
    // The add wraps instead of overflowing; chain samples stay far from the 32-bit limits.
    typedef uint32_t Unsigned4 __attribute__((vector_size(16)));
    typedef double Doubles4 __attribute__((vector_size(32)));
    // Half of 2^nShift, or 0 for nShift 0. With nShift 2 it is 2, so 5 becomes 7 >> 2 = 1, 6
    // becomes 2 and -5 becomes -3 >> 2 = -1.
    const auto uHalf = static_cast<uint32_t>((1 << nShift) >> 1);
    int32_t i = 0;
    for (; i + 4 <= nCount; i += 4) {
        // The sum is cast back to signed before the shift, so the shift is arithmetic and negative
        // samples round the same way as positive ones.
        const Lanes4 rounded =
            reinterpret_cast<Lanes4>(reinterpret_cast<Unsigned4>(Load(pSamples + i)) + uHalf) >>
            nShift;
        const Doubles4 exact = __builtin_convertvector(rounded, Doubles4);
        std::memcpy(pSamples + i, &rounded, sizeof rounded);
        std::memcpy(pExact + i, &exact, sizeof exact);
    }
    for (; i < nCount; ++i) {
        const auto nRounded =
            static_cast<int32_t>(static_cast<uint32_t>(pSamples[i]) + uHalf) >> nShift;
        pSamples[i] = nRounded;
        pExact[i] = nRounded;
    }
}
