#pragma once

#include <cstdint>

// Gains are 8.24 fixed point: 0x1000000 is 1.0.
inline constexpr int32_t LGAIN_ONE = 0x1000000;

// s x w for an 8.24 factor w without a 64-bit product: three partial products of 12-bit halves.
// The arithmetic wraps like the 32-bit registers it was designed for instead of being undefined.
inline int32_t LProduct(int32_t s, int32_t w) {
    const int32_t sHigh = s >> 12;
    const int32_t wHigh = w >> 12;
    const int32_t sLow = s & 0xfff;
    const int32_t wLow = w & 0xfff;
    const uint32_t uHigh = static_cast<uint32_t>(sHigh) * static_cast<uint32_t>(wHigh);
    const int32_t nMid1 =
        static_cast<int32_t>(static_cast<uint32_t>(sLow) * static_cast<uint32_t>(wHigh)) >> 12;
    const int32_t nMid2 =
        static_cast<int32_t>(static_cast<uint32_t>(sHigh) * static_cast<uint32_t>(wLow)) >> 12;
    return static_cast<int32_t>(uHigh + static_cast<uint32_t>(nMid1) +
                                static_cast<uint32_t>(nMid2));
}

// The same product lane by lane on vectors of 32-bit integers (GCC and Clang vector types),
// added to sum. References keep wide vectors out of the calling convention.
template <class V>
[[gnu::always_inline]] inline void LAddProductLanes(V& sum, const V& s, const V& w) {
    const V sHigh = s >> 12;
    const V wHigh = w >> 12;
    sum += sHigh * wHigh + (((s & 0xfff) * wHigh) >> 12) + ((sHigh * (w & 0xfff)) >> 12);
}
