#include "audio/LSRCHighPass.h"

#include <algorithm>
#include <cmath>
#include <numbers>

int32_t LHighPassCoefficient(int32_t nFrequency, int32_t nSampleRate) {
    const double k = (1.0 - std::exp(-2.0 * std::numbers::pi * nFrequency / nSampleRate)) * 256.0;
    return static_cast<int32_t>(k);
}

LSRCHighPass::LSRCHighPass(LSoundSourceRef pInnerSource, int32_t nFrequency)
    : LSRCFilterBase(std::move(pInnerSource)),
      nK(LHighPassCoefficient(nFrequency, SampleRate())),
      states(Channels(), 0) {
    DoublePeakIfRoom();
}

namespace {
// The state may wrap on absurd input; wrap as the 32-bit design does instead of being undefined.
inline int32_t WrapAdd(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
inline int32_t WrapSub(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
inline int32_t WrapMul(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}
}  // namespace

void LSRCHighPass::Read(int32_t* pSamples, int32_t nFrames) {
    pInner->Read(pSamples, nFrames);
    const int nChans = Channels();
    const int32_t k = nK;
    for (int c = 0; c < nChans; ++c) {
        int32_t s = states[c];
        int32_t* p = pSamples + c;
        for (int32_t i = 0; i < nFrames; ++i, p += nChans) {
            // s + (x - h) k written as (s + x k) - h k: x k is ready early, so the chain from one
            // state to the next is a shift, a multiply and a subtraction.
            const int32_t x = *p;
            const int32_t h = s >> 8;
            *p = WrapSub(x, h);
            s = WrapSub(WrapAdd(s, WrapMul(x, k)), WrapMul(h, k));
        }
        states[c] = s;
    }
}

void LSRCHighPass::Seek(int32_t iFrame) {
    pInner->Seek(iFrame);
    std::fill(states.begin(), states.end(), 0);
}

LSoundSourceRef LSRCHighPassFactory::CreateFilter(const LSoundSourceRef& pInnerSource) const {
    return LMakeRef<LSRCHighPass>(pInnerSource, nFrequency);
}
