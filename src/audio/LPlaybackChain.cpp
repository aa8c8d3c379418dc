/*
 * Assembles the playback chain on an opened file, mixing and high-pass filtering it, and
 * separately adds speed-change stages outside the normal speed band.
 */
#include "audio/LPlaybackChain.h"

#include "audio/LSRCHighPass.h"
#include "audio/LSRCSpeedChange.h"

LSoundSourceRef LOpenPlaybackChain(LSoundSourceRef pFile, const LChannelSettings& channels,
                                   int nHighPassHz) {
    if (!pFile) {
        return LMakeEmptySource();
    }
    LSoundSourceRef pChain = std::move(pFile);
    const int nChannels = pChain->Channels();
    // Mono files skip the mix and stay single-channel.
    if (nChannels >= 2) {
        std::vector<int8_t> left, right;
        LPanLevels(nChannels, channels, left, right);
        LSRCChannelMixFactory(left, right).Apply(pChain);
    }
    // 30 Hz and below adds no filter.
    if (nHighPassHz > 30) {
        LSRCHighPassFactory(nHighPassHz).Apply(pChain);
    }
    return pChain;
}

bool LIsNormalSpeed(int nSpeedPercent) {
    return nSpeedPercent >= 93 && nSpeedPercent <= 110;
}

void LAddPlaybackSpeed(LSoundSourceRef& pChain, int nSpeedPercent) {
    if (LIsNormalSpeed(nSpeedPercent)) {
        return;
    }
    LSRCHighPassFactory(800).Apply(pChain);
    // Percent becomes a ratio: 150 gives 1.5, 50 gives 0.5.
    LSRCSpeedChangeFactory(nSpeedPercent / 100.0, 1.0, 0).Apply(pChain);
}
