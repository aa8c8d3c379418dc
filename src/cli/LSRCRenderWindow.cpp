#include "cli/LSRCRenderWindow.h"

#include <algorithm>
#include <cmath>

LSRCRenderWindow::LSRCRenderWindow(LSoundSourceRef pChain, int32_t nLengthFrames,
                                   double dSpeedAtEnd)
    : LSRCFilterBase(std::move(pChain)), nLength(nLengthFrames), dSpeed(std::fabs(dSpeedAtEnd)) {}

void LSRCRenderWindow::Read(int32_t* pSamples, int32_t nFrames) {
    pInner->Read(pSamples, nFrames);
    nOut += nFrames;
    if (nLength < 0 && nEndAt < 0) {
        // Backwards the chain ends at twice its position, so the same difference tells how far
        // past 0 it went.
        const int64_t nPast = int64_t{pInner->GetPosition()} - pInner->GetEndSample();
        if (nPast >= 0) {
            const auto nOutPast = static_cast<int64_t>(static_cast<double>(nPast) / dSpeed);
            nEndAt = nOut - static_cast<int32_t>(std::min<int64_t>(nOutPast, nFrames));
        }
    }
}

int32_t LSRCRenderWindow::GetEndSample() {
    if (nLength >= 0) {
        return nLength;
    }
    if (nEndAt >= 0) {
        return nEndAt;
    }
    // An estimate for the progress; always ahead of the position until the end is seen.
    const int64_t nLeft = std::llabs(int64_t{pInner->GetEndSample()} - pInner->GetPosition());
    const auto nOutLeft = static_cast<int64_t>(static_cast<double>(nLeft) / dSpeed);
    return static_cast<int32_t>(
        std::min<int64_t>(nOut + std::max<int64_t>(nOutLeft, 1), INT32_MAX));
}
