#pragma once

#include <vector>

#include "audio/LSoundSource.h"

// The cross-fade loop: out = leaving x w + joining x (1 - w) with the 8.24 product, for the
// baseline vector unit (level 0), the wide one (1) or the widest (2) where the processor has it
// (nullptr where not). All give the same output.
using LCrossFadeFunction = void (*)(const int32_t* pLeave, const int32_t* pJoin,
                                    const int32_t* pWeight, int32_t* pOut, int32_t nCount);
LCrossFadeFunction LCrossFadeKernel(int nLevel);

// Plays its inner source faster, slower or backwards without changing the pitch: the output is
// cut into segments of about 11 ms, successive segments are taken from the input step samples
// apart (step = segment length x speed), and each segment cross-fades with a raised cosine into
// the next. The step may ramp linearly to a target (spooling that accelerates).
class LSRCSpeedChange : public LSRCFilterBase {
public:
    LSRCSpeedChange(LSoundSourceRef pInnerSource, int32_t nRampMs, double dTargetSpeed,
                    double dInitialSpeed);

    void Read(int32_t* pSamples, int32_t nFrames) override;
    // The input frame now being joined.
    int32_t GetPosition() override;
    // Played backwards, the end comes when the position reaches 0.
    int32_t GetEndSample() override;
    void Seek(int32_t iFrame) override;

    // Segment length and current spacing in interleaved samples.
    int32_t SegmentSamples() const { return nSeg; }
    int32_t Step() const { return nStepNow; }

private:
    void Reset();
    void Refill();
    void FillTo(int32_t iEnd);
    void SeekInnerToIndex(int32_t iIndex);
    void FarJump();
    void Recentre(int32_t iLow);
    void PrependEarlier(int32_t iHigh);
    void ShiftDown(int32_t iLow);
    void AdvanceRamp();
    void CrossFade(int32_t* pOut, int32_t nCount);

    int nChans;
    int32_t nSeg;
    int32_t nReadLen;
    int32_t nCap;
    std::vector<int32_t> buffer;
    std::vector<int32_t> window;
    int32_t iX = 0;         // position inside the current output segment
    int32_t iOut = 0;       // next sample of the stream being left
    int32_t iIn = 0;        // next sample of the stream being joined
    int32_t iSegStart = 0;  // where the stream being joined started
    int32_t nStepNow;
    int32_t nTarget;
    int32_t nRampLeft;
    int32_t iFilled = 0;  // buffer index matching the inner source's read position
    bool bContiguous = true;
};

class LSRCSpeedChangeFactory : public LSRCFilterFactory {
public:
    LSRCSpeedChangeFactory(double dInitialSpeed, double dTargetSpeed, int32_t nRampMs)
        : dInitial(dInitialSpeed), dTarget(dTargetSpeed), nRamp(nRampMs) {}

protected:
    LSoundSourceRef CreateFilter(const LSoundSourceRef& pInnerSource) const override;

private:
    double dInitial;
    double dTarget;
    int32_t nRamp;
};
