#pragma once

#include <cstdint>

// Blowfish's initial subkeys: the fractional hexadecimal digits of pi, P-array first.
extern const uint32_t g_uBlowFishInitialP[18];
extern const uint32_t g_uBlowFishInitialS[4][256];
