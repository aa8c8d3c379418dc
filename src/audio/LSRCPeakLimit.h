#pragma once

#include <vector>

#include "audio/LBlockMath.h"
#include "audio/LFixedPoint.h"
#include "audio/LSoundSource.h"

// Gain (8.24) that brings a block peaking at nPeak down to nLimit; 1.0 when it is below.
int32_t LPeakLimitGain(int32_t nPeak, int32_t nLimit);

// Look-ahead limiter: looks three blocks of about 28.6 ms ahead and ramps the gain so that no
// sample leaves above the limit and the gain changes smoothly from block to block.
class LSRCPeakLimit : public LSRCFilterBase {
public:
    LSRCPeakLimit(LSoundSourceRef pInnerSource, int32_t nLimit);

    void Read(int32_t* pSamples, int32_t nFrames) override;
    int32_t GetPosition() override;
    int32_t GetEndSample() override;
    void Seek(int32_t iFrame) override;

    int32_t BlockFrames() const { return nBlock; }

private:
    void Restart();
    void NextBlock();
    int32_t ReadBlock(std::vector<int32_t>& block);
    void SetRamp();
    int32_t ApplyGain(int32_t* pOut, int32_t nFrames);

    int32_t nLimit;
    int32_t nBlock;  // frames per block
    std::vector<int32_t> current, next, afterNext;
    int32_t nGainPrev = LGAIN_ONE, nGainCur = LGAIN_ONE, nGainNext = LGAIN_ONE,
            nGainAfter = LGAIN_ONE;
    int32_t nGain = LGAIN_ONE;  // running gain c
    int32_t nStep = 0;
    int32_t iFrame;  // frame index inside the current block
};

class LSRCPeakLimitFactory : public LSRCFilterFactory {
public:
    explicit LSRCPeakLimitFactory(int32_t nLimitValue) : nLimit(nLimitValue) {}

protected:
    LSoundSourceRef CreateFilter(const LSoundSourceRef& pInnerSource) const override;

private:
    int32_t nLimit;
};
