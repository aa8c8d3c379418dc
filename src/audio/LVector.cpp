/*
 * Detects at run time whether the processor runs the wide and widest kernel builds, caching each
 * answer on the first call; on other than x86-64 both answer false.
 */
#include "audio/LVector.h"

bool LHasWideVectors() {
#if LVECTOR_WIDE_AVAILABLE
    static const bool bWide = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    return bWide;
#else
    return false;
#endif
}

bool LHasWidestVectors() {
#if LVECTOR_WIDE_AVAILABLE
    static const bool bWidest = LHasWideVectors() && __builtin_cpu_supports("avx512f");
    return bWidest;
#else
    return false;
#endif
}
