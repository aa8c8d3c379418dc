#pragma once

#include <vector>

#include "audio/LSoundSource.h"

// Coefficient k of the one-pole high-pass with its corner at nFrequency Hz, scaled by 256.
int32_t LHighPassCoefficient(int32_t nFrequency, int32_t nSampleRate);

// One-pole high-pass: each channel's state is a low-pass of its input, scaled by 256, which is
// subtracted from the input.
class LSRCHighPass : public LSRCFilterBase {
public:
    LSRCHighPass(LSoundSourceRef pInnerSource, int32_t nFrequency);

    void Read(int32_t* pSamples, int32_t nFrames) override;
    void Seek(int32_t iFrame) override;

    int32_t Coefficient() const { return nK; }

private:
    int32_t nK;
    std::vector<int32_t> states;
};

class LSRCHighPassFactory : public LSRCFilterFactory {
public:
    explicit LSRCHighPassFactory(int32_t nFrequencyHz) : nFrequency(nFrequencyHz) {}

protected:
    LSoundSourceRef CreateFilter(const LSoundSourceRef& pInnerSource) const override;

private:
    int32_t nFrequency;
};
