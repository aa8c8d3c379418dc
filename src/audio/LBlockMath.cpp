#include "audio/LBlockMath.h"

#include <algorithm>
#include <cstring>

namespace {
typedef int32_t Lanes4 __attribute__((vector_size(16)));

Lanes4 Load(const int32_t* p) {
    Lanes4 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
}  // namespace

int32_t LBlockPeak(const int32_t* pSamples, int32_t nCount) {
    // Compare masks, which every vector unit has.
    Lanes4 max4 = {}, min4 = {};
    int32_t i = 0;
    for (; i + 4 <= nCount; i += 4) {
        const Lanes4 x = Load(pSamples + i);
        const Lanes4 bAbove = x > max4;
        const Lanes4 bBelow = x < min4;
        max4 = (x & bAbove) | (max4 & ~bAbove);
        min4 = (x & bBelow) | (min4 & ~bBelow);
    }
    int32_t nMax = std::max({max4[0], max4[1], max4[2], max4[3]});
    int32_t nMin = std::min({min4[0], min4[1], min4[2], min4[3]});
    for (; i < nCount; ++i) {
        nMax = std::max(nMax, pSamples[i]);
        nMin = std::min(nMin, pSamples[i]);
    }
    return static_cast<int32_t>(
        std::min<int64_t>(std::max<int64_t>(nMax, -int64_t{nMin}), INT32_MAX));
}

void LBlockShiftRound(int32_t* pSamples, double* pExact, int32_t nCount, int nShift) {
    // The add wraps instead of overflowing; chain samples stay far from the 32-bit limits.
    typedef uint32_t Unsigned4 __attribute__((vector_size(16)));
    typedef double Doubles4 __attribute__((vector_size(32)));
    const auto uHalf = static_cast<uint32_t>((1 << nShift) >> 1);
    int32_t i = 0;
    for (; i + 4 <= nCount; i += 4) {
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
