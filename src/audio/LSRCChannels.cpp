/*
 * Changes a source's channel count by copying input channels cyclically, reading the inner source
 * in blocks of at most LSOUND_MAX_READ_FRAMES through a buffer sized for one such block.
 */
#include "audio/LSRCChannels.h"

#include <algorithm>

LSRCChannels::LSRCChannels(LSoundSourceRef pInnerSource, int nTargetChannels)
    : LSRCFilterBase(std::move(pInnerSource)),
      nInChannels(Channels()),
      buffer(static_cast<size_t>(LSOUND_MAX_READ_FRAMES) * nInChannels) {
    SetChannels(nTargetChannels);
}

void LSRCChannels::Read(int32_t* pSamples, int32_t nFrames) {
    const int nOut = Channels();
    while (nFrames > 0) {
        const int32_t nChunk = std::min(nFrames, LSOUND_MAX_READ_FRAMES);
        pInner->Read(buffer.data(), nChunk);
        const int32_t* pIn = buffer.data();
        for (int32_t i = 0; i < nChunk; ++i, pIn += nInChannels, pSamples += nOut) {
            for (int c = 0; c < nOut; ++c) {
                // With two inputs and three outputs, output 2 repeats input 0.
                pSamples[c] = pIn[c % nInChannels];
            }
        }
        nFrames -= nChunk;
    }
}

LSoundSourceRef LSRCChannelsFactory::CreateFilter(const LSoundSourceRef& pInnerSource) const {
    const int nInner = pInnerSource->Channels();
    // Errored or channel-less input, a target outside 1..255, or an unchanged count leave the
    // source unwrapped.
    if (pInnerSource->Error() != LSOUND_OK || nInner == 0 || nChannels <= 0 || nChannels > 255 ||
        nInner == nChannels) {
        return pInnerSource;
    }
    return LMakeRef<LSRCChannels>(pInnerSource, nChannels);
}
