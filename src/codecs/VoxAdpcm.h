#pragma once

#include <cstdint>

// The Dialogic ADPCM decoder as the VOX source uses it: 4-bit codes, a predictor that leaks
// 1/64 of its value per sample, and steps that come out in chain units directly.
class VoxAdpcmDecoder {
public:
    // Decodes one 4-bit code (0..15) into a chain sample.
    int32_t Decode(int nibble);

private:
    int32_t iPredictor = 0;
    int iStepIndex = 0;
};
