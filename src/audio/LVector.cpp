#include "audio/LVector.h"

bool LHasWideVectors() {
#if LVECTOR_WIDE_AVAILABLE
    static const bool bWide = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    return bWide;
#else
    return false;
#endif
}
