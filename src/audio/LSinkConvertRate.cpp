#include "audio/LSinkConvertRate.h"

#include <algorithm>
#include <cstddef>

namespace {
constexpr int nShortTaps = 15;
constexpr int32_t nHistoryFrames = nShortTaps;
constexpr int32_t nCentreTap = nShortTaps / 2;

// Two partial sums, each halved before they are added; kept in 64 bits so that a full-scale
// peak under the centre tap cannot wrap them.
int64_t ShortDot(const int32_t* c, const int32_t* x, int nStride) {
    int64_t nEven = 0, nOdd = 0;
    for (int k = 0; k < nShortTaps; k += 2) {
        nEven += int64_t{c[k]} * x[k * nStride];
    }
    for (int k = 1; k < nShortTaps; k += 2) {
        nOdd += int64_t{c[k]} * x[k * nStride];
    }
    return (nEven >> 1) + (nOdd >> 1);
}
}  // namespace

LSinkConvertRateBase::LSinkConvertRateBase(LSoundSinkRef pInnerSink, int32_t nIncomingRate)
    : LSNKConvertBase(pInnerSink, nIncomingRate, pInnerSink->Channels()),
      design(LDesignRateConverter(nIncomingRate, pInner->SampleRate(), false, nShortTaps)),
      nChans(Channels()) {
    Restart();
}

LSinkConvertRateBase::~LSinkConvertRateBase() {
    Flush();
}

// Silence before the first frame, so that output frame 0 is centred on input frame 0.
void LSinkConvertRateBase::Restart() {
    pending.assign(static_cast<size_t>(nHistoryFrames) * nChans, 0);
    iBase = nHistoryFrames - nCentreTap;
    iPhase = 0;
}

void LSinkConvertRateBase::Write(const int32_t* pSamples, int32_t nFrames) {
    const size_t nCount = static_cast<size_t>(nFrames) * nChans;
    const size_t nOld = pending.size();
    pending.resize(nOld + nCount);
    for (size_t i = 0; i < nCount; ++i) {
        pending[nOld + i] = pSamples[i] >> 4;
    }
    Convert();
    Advance(nFrames);
}

// Produces every output frame whose taps are all available, then drops what no later output
// frame needs.
void LSinkConvertRateBase::Convert() {
    const int32_t nAvailable = static_cast<int32_t>(pending.size()) / nChans;
    converted.clear();
    while (true) {
        if (iPhase >= design.nL) {
            iBase += iPhase / design.nL;
            iPhase %= design.nL;
        }
        if (iBase + nShortTaps > nAvailable) {
            break;
        }
        const int32_t* pRow = design.Row(iPhase);
        for (int c = 0; c < nChans; ++c) {
            const int64_t nSum = ShortDot(pRow, pending.data() + iBase * nChans + c, nChans);
            converted.push_back(static_cast<int32_t>((nSum + 1024) >> 11));
        }
        iPhase += design.nM;
    }
    const int32_t nDrop = std::min(iBase, nAvailable);
    pending.erase(pending.begin(), pending.begin() + static_cast<size_t>(nDrop) * nChans);
    iBase -= nDrop;
    if (!converted.empty()) {
        WriteInner(converted.data(), static_cast<int32_t>(converted.size()) / nChans);
    }
}

void LSinkConvertRateBase::Flush() {
    pending.resize(pending.size() + static_cast<size_t>(nCentreTap) * nChans, 0);
    Convert();
    Restart();
}

LSoundSinkRef LSinkForRate(const LSoundSinkRef& pTarget, int32_t nIncomingRate) {
    if (pTarget->SampleRate() == nIncomingRate) {
        return pTarget;
    }
    return LMakeRef<LSinkConvertRateBase>(pTarget, nIncomingRate);
}
