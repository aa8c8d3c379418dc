/*
 * Look-ahead limiter that holds three blocks of the inner source read ahead (current, next,
 * afterNext), each with the gain that would bring its peak down to the limit. Read serves frames
 * from current while the gain ramps toward a target set by SetRamp. At each block end, NextBlock
 * rotates the buffers and reads one more block. The first Read, and each Seek, fills all three
 * blocks through Restart.
 */
#include "audio/LSRCPeakLimit.h"

#include <algorithm>

int32_t LPeakLimitGain(int32_t nPeak, int32_t nLimit) {
    if (nPeak <= nLimit) {
        return LGAIN_ONE;
    }
    // The gain is nLimit / nPeak in 8.24, formed as nLimit x 512 / divisor and then shifted by 9.
    // The divisor floor(nPeak / 64) + 1 always exceeds nPeak / 64, so the gain errs low. Example:
    // peak 65536 and limit 32768 give divisor 1025, quotient 16368 and gain 8380416, just under
    // half of 1 << 24.
    const int64_t nDivisor = (int64_t{nPeak} + 64) >> 6;
    return static_cast<int32_t>((int64_t{nLimit} * 512 / nDivisor) << 9);
}

LSRCPeakLimit::LSRCPeakLimit(LSoundSourceRef pInnerSource, int32_t nLimitValue)
    : LSRCFilterBase(std::move(pInnerSource)),
      nLimit(std::min(nLimitValue, LSOUND_PEAK_LIMIT_MAX)),
      nBlock(std::clamp(SampleRate() / 35, 20, LSOUND_MAX_READ_FRAMES)),
      current(static_cast<size_t>(nBlock) * Channels()),
      next(current.size()),
      afterNext(current.size()),
      iFrame(3 * nBlock) {
    SetPeak(nLimit);
}

int32_t LSRCPeakLimit::ReadBlock(std::vector<int32_t>& block) {
    pInner->Read(block.data(), nBlock);
    return LPeakLimitGain(LBlockPeak(block.data(), static_cast<int32_t>(block.size())), nLimit);
}

void LSRCPeakLimit::Restart() {
    nGainCur = nGainPrev = ReadBlock(current);
    nGainNext = ReadBlock(next);
    nGainAfter = ReadBlock(afterNext);
    nGain = nGainCur;
    SetRamp();
    iFrame = 0;
}

void LSRCPeakLimit::NextBlock() {
    std::swap(current, next);
    std::swap(next, afterNext);
    nGainPrev = nGainCur;
    nGainCur = nGainNext;
    nGainNext = nGainAfter;
    nGainAfter = ReadBlock(afterNext);
    SetRamp();
    iFrame = 0;
}

// Never above what the current or the next block needs, and smooth from block to block.
void LSRCPeakLimit::SetRamp() {
    const int32_t nAverage = (nGainPrev + nGainCur + nGainNext + nGainAfter) >> 2;
    const int32_t nTarget = std::min(nAverage, std::min(nGainCur, nGainNext));
    const int32_t nDelta = nTarget - nGain;
    // The remainder is applied at once, so after nBlock steps the gain lands exactly on the
    // target. Example: a delta of 10 over 3 frames gives a first jump of 1, then steps of 3.
    nStep = nDelta / nBlock;
    nGain += nDelta % nBlock;
}

int32_t LSRCPeakLimit::ApplyGain(int32_t* pOut, int32_t nFrames) {
    const int nChans = Channels();
    const int32_t* pIn = current.data() + static_cast<size_t>(iFrame) * nChans;
    const int32_t nCount = nFrames * nChans;
    if (nGain >= LGAIN_ONE && nStep == 0) {
        std::copy_n(pIn, nCount, pOut);
        return nFrames;
    }
    for (int32_t i = 0; i < nCount; i += nChans) {
        for (int c = 0; c < nChans; ++c) {
            pOut[i + c] = LProduct(pIn[i + c], nGain);
        }
        nGain += nStep;
    }
    return nFrames;
}

void LSRCPeakLimit::Read(int32_t* pSamples, int32_t nFrames) {
    while (nFrames > 0) {
        if (iFrame >= 3 * nBlock) {
            Restart();
        } else if (iFrame >= nBlock) {
            NextBlock();
        }
        const int32_t nChunk = ApplyGain(pSamples, std::min(nFrames, nBlock - iFrame));
        iFrame += nChunk;
        pSamples += static_cast<size_t>(nChunk) * Channels();
        nFrames -= nChunk;
    }
}

int32_t LSRCPeakLimit::GetPosition() {
    // The inner source is three blocks ahead of what has been served. Before the first Read,
    // iFrame is 3 x nBlock, so this gives the inner position itself.
    return pInner->GetPosition() + iFrame - 3 * nBlock;
}

int32_t LSRCPeakLimit::GetEndSample() {
    const int32_t nEnd = pInner->GetEndSample();
    return pInner->IsStreaming() ? nEnd - 3 * nBlock : nEnd;
}

void LSRCPeakLimit::Seek(int32_t iNewFrame) {
    pInner->Seek(iNewFrame);
    Restart();
}

LSoundSourceRef LSRCPeakLimitFactory::CreateFilter(const LSoundSourceRef& pInnerSource) const {
    // No limiter is needed when the inner peak is already within the limit.
    if (nLimit >= pInnerSource->Peak()) {
        return pInnerSource;
    }
    return LMakeRef<LSRCPeakLimit>(pInnerSource, nLimit);
}
