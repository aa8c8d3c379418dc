#include "cli/LSRCRenderWindow.h"

#include <algorithm>
#include <cstdlib>

namespace {

constexpr int64_t kMaxInputPerOutput = kRenderMaxSpeedPercent / 100;

}  // namespace

LSRCRenderWindow::LSRCRenderWindow(LSoundSourceRef pChain, int32_t nLengthFrames)
    : LSRCFilterBase(std::move(pChain)), nLength(nLengthFrames) {}

LSRCRenderWindow::LSRCRenderWindow(LSoundSourceRef pChain, LSRCSpeedChange* pSpeedSource)
    : LSRCFilterBase(std::move(pChain)), pSpeed(pSpeedSource) {}

void LSRCRenderWindow::Read(int32_t* pSamples, int32_t nFrames) {
    const int nChannels = Channels();
    const int32_t nSegment = pSpeed == nullptr ? 0 : pSpeed->SegmentSamples() / nChannels;
    if (pSpeed == nullptr || nLength >= 0 || FarFromEnd(nFrames, nSegment)) {
        pInner->Read(pSamples, nFrames);
        nOut += nFrames;
        return;
    }
    while (nFrames > 0) {
        const int32_t nPart = std::min(nFrames, nSegment - nOut % nSegment);
        ReadSegmentPart(pSamples, nPart);
        pSamples += int64_t{nPart} * nChannels;
        nFrames -= nPart;
    }
}

void LSRCRenderWindow::ReadSegmentPart(int32_t* pSamples, int32_t nFrames) {
    pInner->Read(pSamples, nFrames);
    if (nLength < 0) {
        const int32_t nBefore = FramesBeforeEnd(pInner->GetPosition() - nFrames, nFrames);
        if (nBefore < nFrames) {
            nLength = nOut + nBefore;
        }
    }
    nOut += nFrames;
}

// Whether nFrames output frames cannot bring the speed source to its end, so that they can be
// read in one piece: at the fastest speed its position moves kMaxInputPerOutput input frames per
// output frame, plus a jump of as many segments at each segment's start.
bool LSRCRenderWindow::FarFromEnd(int32_t nFrames, int32_t nSegment) {
    const int64_t iPosition = pInner->GetPosition();
    const int64_t nLeft =
        pSpeed->Step() < 0 ? iPosition : int64_t{pInner->GetEndSample()} - iPosition;
    return nLeft > kMaxInputPerOutput * (int64_t{nFrames} + 2 * int64_t{nSegment});
}

// How many of the frames just read, whose position began at iFirst, came before the end.
// Forwards the end is the recording's; backwards it is frame 0, which the position, rising
// within a segment, can only pass at a segment's start.
int32_t LSRCRenderWindow::FramesBeforeEnd(int32_t iFirst, int32_t nFrames) {
    if (pSpeed->Step() < 0) {
        return iFirst > 0 ? nFrames : 0;
    }
    return static_cast<int32_t>(
        std::clamp<int64_t>(int64_t{pInner->GetEndSample()} - iFirst, 0, nFrames));
}

int32_t LSRCRenderWindow::GetEndSample() {
    if (nLength >= 0) {
        return nLength;
    }
    // An estimate for the progress at the present speed; always ahead of the position until
    // the end is seen.
    const int64_t nInputLeft = std::llabs(int64_t{pInner->GetEndSample()} - pInner->GetPosition());
    const int64_t nLeft =
        nInputLeft * pSpeed->SegmentSamples() / std::max(std::abs(pSpeed->Step()), 1);
    return static_cast<int32_t>(std::min<int64_t>(nOut + std::max<int64_t>(nLeft, 1), INT32_MAX));
}
