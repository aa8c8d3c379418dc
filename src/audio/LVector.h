#pragma once

// Inner loops come in two builds: one for the baseline vector unit and one for 8-lane integer
// and 4-lane double vectors with fused multiply-add (AVX2, FMA), chosen at run time.
#if defined(__x86_64__)
#define LVECTOR_WIDE_AVAILABLE 1
#define LVECTOR_WIDE __attribute__((target("avx2,fma")))
#define LVECTOR_IF_WIDE(function) (function)
// 16-lane integer vectors (AVX-512) for the loops that gain from them.
#define LVECTOR_WIDEST __attribute__((target("avx512f,avx2,fma")))
#define LVECTOR_IF_WIDEST(function) (function)
#else
#define LVECTOR_WIDE_AVAILABLE 0
#define LVECTOR_WIDE
#define LVECTOR_IF_WIDE(function) nullptr
#define LVECTOR_WIDEST
#define LVECTOR_IF_WIDEST(function) nullptr
#endif

// Whether this processor runs the wide build, and the widest one.
bool LHasWideVectors();
bool LHasWidestVectors();

// The baseline kernel, or (bWide) the wide one where this processor runs it (nullptr where not).
template <class Function>
Function LSelectKernel(bool bWide, Function pNarrow, Function pWide) {
    if (!bWide) {
        return pNarrow;
    }
    return LHasWideVectors() ? pWide : nullptr;
}

// The wide kernel where the processor runs it, else the baseline one.
template <class Function>
Function LBestKernel(Function pNarrow, Function pWide) {
    return pWide != nullptr && LHasWideVectors() ? pWide : pNarrow;
}
