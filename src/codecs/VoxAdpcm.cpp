#include "codecs/VoxAdpcm.h"

#include <algorithm>

namespace {

constexpr int32_t kStep[49] = {16,  17,  19,  21,  23,  25,   28,   31,   34,   37,  41,  45,  50,
                               55,  60,  66,  73,  80,  88,   97,   107,  118,  130, 143, 157, 173,
                               190, 209, 230, 253, 279, 307,  337,  371,  408,  449, 494, 544, 598,
                               658, 724, 796, 876, 963, 1060, 1166, 1282, 1411, 1552};
constexpr int kIndexChange[8] = {-1, -1, -1, -1, 2, 4, 6, 8};
// Eight times the largest 12-bit Dialogic sample in chain units: the peak the VOX source
// declares. Real recordings stay far below it; only damaged data could push the predictor on.
constexpr int32_t kPredictorLimit = 0x200000;

int32_t Multiplier(int nibble) {
    const int32_t magnitude = (2 * (nibble & 7) + 1) * 16;
    return nibble & 8 ? -magnitude : magnitude;
}

}  // namespace

int32_t VoxAdpcmDecoder::Decode(int nibble) {
    iStepIndex = std::clamp(iStepIndex, 0, 48);
    iPredictor = iPredictor - (iPredictor >> 6) + kStep[iStepIndex] * Multiplier(nibble);
    iPredictor = std::clamp(iPredictor, -kPredictorLimit, kPredictorLimit);
    iStepIndex += kIndexChange[nibble & 7];
    return iPredictor;
}
