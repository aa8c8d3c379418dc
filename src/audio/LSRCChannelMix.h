#pragma once

#include <array>
#include <vector>

#include "audio/LSoundSource.h"

// Mixes n channels down to stereo, each channel with its own left and right gain.
class LSRCChannelMix : public LSRCFilterBase {
public:
    // Level k of each list (decibel bytes) becomes the gain of channel k; channels beyond a list
    // get no gain (silence on that side).
    LSRCChannelMix(LSoundSourceRef pInnerSource, const std::vector<int8_t>& leftLevels,
                   const std::vector<int8_t>& rightLevels);

    void Read(int32_t* pSamples, int32_t nFrames) override;

private:
    static void SetGains(std::array<int32_t, 256>& gains, const std::vector<int8_t>& levels);

    int nInChannels;
    std::array<int32_t, 256> leftGains{};
    std::array<int32_t, 256> rightGains{};
    std::vector<int32_t> buffer;
};

class LSRCChannelMixFactory : public LSRCFilterFactory {
public:
    LSRCChannelMixFactory(std::vector<int8_t> leftLevels, std::vector<int8_t> rightLevels)
        : left(std::move(leftLevels)), right(std::move(rightLevels)) {}

protected:
    LSoundSourceRef CreateFilter(const LSoundSourceRef& pInnerSource) const override;

private:
    std::vector<int8_t> left;
    std::vector<int8_t> right;
};

// What the typist set for one channel of a multichannel dictation.
struct LChannelSetting {
    bool bOn = true;
    int8_t nDB = 0;
};
// Settings exist for the first 16 channels; later channels always play at 0 dB.
using LChannelSettings = std::array<LChannelSetting, 16>;

// Spreads n channels from far left to far right: the far side of the outermost channels is
// 18 dB down, a centre channel plays equally on both sides.
void LPanLevels(int nChannels, const LChannelSettings& settings, std::vector<int8_t>& left,
                std::vector<int8_t>& right);
