/*
 * Changes playback speed without changing pitch by overlap-adding segments taken from a buffer of
 * 8 x nSeg interleaved samples read from the inner source. Two read heads move together: iOut on
 * the stream being left and iIn on the stream being joined. Each segment copies its first half
 * from iOut and cross-fades its second half into iIn. At each segment end, Refill makes the joined
 * stream the leaving one, starts the next joined stream nStepNow samples from the last start, and
 * moves or rereads the buffer so that both fit. The cross-fade kernel is picked once per process.
 */
#include "audio/LSRCSpeedChange.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "audio/LFixedPoint.h"
#include "audio/LVector.h"

namespace {

typedef int32_t Lanes4 __attribute__((vector_size(16)));
typedef int32_t Lanes8 __attribute__((vector_size(32)));
typedef int32_t Lanes16 __attribute__((vector_size(64)));

// out = leaving x w + joining x (1 - w), a vector of samples at a time.
template <class V>
[[gnu::always_inline]] inline void CrossFadeLanes(const int32_t* pLeave, const int32_t* pJoin,
                                                  const int32_t* pWeight, int32_t* pOut,
                                                  int32_t nCount) {
    constexpr int nLanes = sizeof(V) / sizeof(int32_t);
    int32_t i = 0;
    // Whole vectors are done first, loaded through memcpy so the pointers need no alignment; the
    // scalar loop finishes the rest. For example, 10 samples with four lanes take two vector
    // passes and two scalar ones.
    for (; i + nLanes <= nCount; i += nLanes) {
        V leave, join, weight;
        std::memcpy(&leave, pLeave + i, sizeof(V));
        std::memcpy(&join, pJoin + i, sizeof(V));
        std::memcpy(&weight, pWeight + i, sizeof(V));
        const V joinWeight = LGAIN_ONE - weight;
        V out = {};
        LAddProductLanes(out, leave, weight);
        LAddProductLanes(out, join, joinWeight);
        std::memcpy(pOut + i, &out, sizeof(V));
    }
    for (; i < nCount; ++i) {
        pOut[i] = LProduct(pLeave[i], pWeight[i]) + LProduct(pJoin[i], LGAIN_ONE - pWeight[i]);
    }
}

void CrossFadeNarrow(const int32_t* pLeave, const int32_t* pJoin, const int32_t* pWeight,
                     int32_t* pOut, int32_t nCount) {
    CrossFadeLanes<Lanes4>(pLeave, pJoin, pWeight, pOut, nCount);
}

}  // namespace

#if LVECTOR_WIDE_AVAILABLE
LVECTOR_WIDE static void CrossFadeWide(const int32_t* pLeave, const int32_t* pJoin,
                                       const int32_t* pWeight, int32_t* pOut, int32_t nCount) {
    CrossFadeLanes<Lanes8>(pLeave, pJoin, pWeight, pOut, nCount);
}
#endif

#if LVECTOR_WIDE_AVAILABLE
LVECTOR_WIDEST static void CrossFadeWidest(const int32_t* pLeave, const int32_t* pJoin,
                                           const int32_t* pWeight, int32_t* pOut, int32_t nCount) {
    CrossFadeLanes<Lanes16>(pLeave, pJoin, pWeight, pOut, nCount);
}
#endif

// Level 2 yields the sixteen-lane kernel or nullptr. Levels 0 and 1 go through LSelectKernel with
// the four- and eight-lane kernels.
LCrossFadeFunction LCrossFadeKernel(int nLevel) {
    if (nLevel >= 2) {
        return LHasWidestVectors() ? LVECTOR_IF_WIDEST(CrossFadeWidest) : nullptr;
    }
    return LSelectKernel<LCrossFadeFunction>(nLevel == 1, CrossFadeNarrow,
                                             LVECTOR_IF_WIDE(CrossFadeWide));
}

LSRCSpeedChange::LSRCSpeedChange(LSoundSourceRef pInnerSource, int32_t nRampMs, double dTargetSpeed,
                                 double dInitialSpeed)
    : LSRCFilterBase(std::move(pInnerSource)),
      nChans(std::max(pInner->Channels(), 1)),
      nSeg(std::clamp(SampleRate() / 90, 20, 2730) * nChans),
      nReadLen(2 * nSeg),
      nCap(4 * nReadLen),
      buffer(nCap),
      window(nSeg),
      nStepNow(static_cast<int32_t>(nSeg * dInitialSpeed)),
      nTarget(static_cast<int32_t>(nSeg * dTargetSpeed)) {
    const int32_t nRate = SampleRate();
    // Milliseconds are turned into samples in two parts, split at whole seconds, to keep the
    // product in range: 1500 ms at 44100 Hz stereo gives (44100 + 22050) x 2 = 132300.
    nRampLeft = (nRampMs / 1000 * nRate + (nRampMs % 1000) * nRate / 1000) * nChans;
    const int32_t nHalf = nSeg >> 1;
    const int32_t nFall = nSeg - nHalf;
    // The window weight applies to the leaving stream: 1.0 over the first half, then a raised
    // cosine falling from 1.0 toward 0.
    std::fill_n(window.begin(), nHalf, LGAIN_ONE);
    for (int32_t i = 0; i < nFall; ++i) {
        const double dWeight = 0.5 * std::cos(std::numbers::pi * i / nFall) + 0.5;
        window[nHalf + i] = static_cast<int32_t>(std::lround(dWeight * LGAIN_ONE));
    }
    Reset();
}

void LSRCSpeedChange::FillTo(int32_t iEnd) {
    const int32_t nMaxChunk = LSOUND_MAX_READ_FRAMES * nChans;
    while (iFilled < iEnd) {
        const int32_t nChunk = std::min(iEnd - iFilled, nMaxChunk);
        pInner->Read(buffer.data() + iFilled, nChunk / nChans);
        iFilled += nChunk;
    }
}

// Moves the inner source so that its read position matches buffer index iIndex.
void LSRCSpeedChange::SeekInnerToIndex(int32_t iIndex) {
    // iFilled is the buffer index the inner source reads next, so the difference in samples
    // becomes a relative seek in frames.
    pInner->Seek(pInner->GetPosition() + (iIndex - iFilled) / nChans);
}

void LSRCSpeedChange::Reset() {
    iX = 0;
    // Backwards, the inner source is moved back so that the starting position lands at index iOut
    // + nSeg, and the first segments play audio from before it.
    if (nStepNow < 0) {
        // Played backwards the buffer ends near the start point.
        iOut = nCap - nReadLen;
        pInner->Seek(pInner->GetPosition() - (iOut + nSeg) / nChans);
    } else {
        iOut = 0;
    }
    iIn = iSegStart = iOut;
    iFilled = 0;
    FillTo(nCap);
    bContiguous = true;
}

// The jump does not fit the buffer: read the new stretch where it does not overlap the segment
// still to be read at iOut.
void LSRCSpeedChange::FarJump() {
    SeekInnerToIndex(iSegStart);
    // The new stretch goes one segment past iOut when there is room, otherwise at 0, which is at
    // or below iOut; either way the range from iOut to iOut + nSeg stays intact.
    iSegStart = iOut < nReadLen ? iOut + nSeg : 0;
    iFilled = iSegStart;
    FillTo(iSegStart + nReadLen);
    bContiguous = false;
}

// Makes the buffer one continuous stretch again, starting at iLow.
void LSRCSpeedChange::Recentre(int32_t iLow) {
    SeekInnerToIndex(iLow);
    iOut -= iLow;
    iSegStart -= iLow;
    iFilled = 0;
    FillTo(nCap);
    bContiguous = true;
}

// Backwards play needs earlier audio: move the buffer up and read what comes before it.
void LSRCSpeedChange::PrependEarlier(int32_t iHigh) {
    const int32_t d = nCap - iHigh;
    iOut += d;
    iSegStart += d;
    std::memmove(buffer.data() + d, buffer.data(), sizeof(int32_t) * (nCap - d));
    // This is called before iFilled is cleared, so index -d still means d samples before the old
    // start; the freed front is filled from there.
    SeekInnerToIndex(-d);
    iFilled = 0;
    FillTo(d);
}

// Forward play ran past the buffer: move what is still needed down and read on.
void LSRCSpeedChange::ShiftDown(int32_t iLow) {
    iOut -= iLow;
    iSegStart -= iLow;
    std::memmove(buffer.data(), buffer.data() + iLow, sizeof(int32_t) * (nCap - iLow));
    // After PrependEarlier, the inner source stands at index d rather than at the buffer end, so
    // it must be moved there first.
    if (iFilled != nCap) {
        SeekInnerToIndex(nCap);
    }
    iFilled = nCap - iLow;
    FillTo(nCap);
}

void LSRCSpeedChange::AdvanceRamp() {
    if (nRampLeft <= 0) {
        return;
    }
    // Each segment moves the step by nSeg / nRampLeft of the remaining distance, which gives a
    // linear ramp. From 980 to 1960 with 132300 left, the first rise is 7; 64 bits keep the
    // product in range.
    nStepNow += static_cast<int32_t>(int64_t{nTarget - nStepNow} * nSeg / nRampLeft);
    nRampLeft -= nSeg;
    if (nRampLeft <= 0) {
        nStepNow = nTarget;
    }
}

void LSRCSpeedChange::Refill() {
    iOut = iIn;
    // The start is rounded to whole frames; in stereo, 981 becomes 980.
    iSegStart = (iSegStart + nStepNow) / nChans * nChans;
    const int32_t iLow = std::min(iOut, iSegStart);
    // The leaving stream needs one segment. The joined stream needs two, because it is joined now
    // and left during the next segment.
    const int32_t iHigh = std::max(iOut + nSeg, iSegStart + nReadLen);
    if (iHigh - iLow >= nCap || iLow < -nReadLen) {
        FarJump();
    } else if (!bContiguous) {
        // Backwards, the buffer is placed so that it ends at iHigh, leaving room for earlier
        // audio.
        Recentre(nStepNow < 0 ? iHigh - nCap : iLow);
    } else if (iLow < 0) {
        PrependEarlier(iHigh);
    } else if (iHigh > nCap) {
        ShiftDown(iLow);
    }
    iIn = iSegStart;
    AdvanceRamp();
    iX = 0;
}

void LSRCSpeedChange::CrossFade(int32_t* pOut, int32_t nCount) {
    // Sixteen lanes do twice the multiplications per instruction, which bound this loop.
    static const LCrossFadeFunction pFade =
        LCrossFadeKernel(2) != nullptr ? LCrossFadeKernel(2)
                                       : LBestKernel(LCrossFadeKernel(0), LCrossFadeKernel(1));
    pFade(buffer.data() + iOut, buffer.data() + iIn, window.data() + iX, pOut, nCount);
}

void LSRCSpeedChange::Read(int32_t* pSamples, int32_t nFrames) {
    const int32_t nHalf = nSeg >> 1;
    int32_t nLeft = nFrames * nChans;
    while (nLeft > 0) {
        if (iX >= nSeg) {
            Refill();
        }
        // The first half of a segment has weight 1.0 on the stream being left, and when both
        // streams are one (speed 1.0) the cross-fade is that stream too: plain copies.
        const bool bCopy = iX < nHalf || iOut == iIn;
        // With nSeg 980, a segment is a 490-sample copy followed by a 490-sample cross-fade; at
        // speed 1.0 it is a single copy of 980.
        const int32_t nChunk = std::min(nLeft, (bCopy && iX < nHalf ? nHalf : nSeg) - iX);
        if (bCopy) {
            std::memcpy(pSamples, buffer.data() + iOut, sizeof(int32_t) * nChunk);
        } else {
            CrossFade(pSamples, nChunk);
        }
        pSamples += nChunk;
        nLeft -= nChunk;
        iOut += nChunk;
        iIn += nChunk;
        iX += nChunk;
    }
}

int32_t LSRCSpeedChange::GetPosition() {
    return pInner->GetPosition() + (iIn - iFilled) / nChans;
}

int32_t LSRCSpeedChange::GetEndSample() {
    // LSoundPlayer takes end minus position as what remains, so 2 x position makes the remainder
    // equal to the position itself.
    return nStepNow < 0 ? 2 * GetPosition() : pInner->GetEndSample();
}

void LSRCSpeedChange::Seek(int32_t iFrame) {
    pInner->Seek(iFrame);
    Reset();
}

LSoundSourceRef LSRCSpeedChangeFactory::CreateFilter(const LSoundSourceRef& pInnerSource) const {
    // The argument order differs from that of the factory's constructor.
    return LMakeRef<LSRCSpeedChange>(pInnerSource, nRamp, dTarget, dInitial);
}
