#pragma once

#include <vector>

#include "audio/LSoundSource.h"

// Changes the channel count: output channel i takes input channel i mod (input channels), so
// stereo to mono keeps the left channel and mono to stereo duplicates.
class LSRCChannels : public LSRCFilterBase {
public:
    LSRCChannels(LSoundSourceRef pInnerSource, int nTargetChannels);

    void Read(int32_t* pSamples, int32_t nFrames) override;

private:
    int nInChannels;
    std::vector<int32_t> buffer;
};

class LSRCChannelsFactory : public LSRCFilterFactory {
public:
    explicit LSRCChannelsFactory(int nTargetChannels) : nChannels(nTargetChannels) {}

protected:
    LSoundSourceRef CreateFilter(const LSoundSourceRef& pInnerSource) const override;

private:
    int nChannels;
};
