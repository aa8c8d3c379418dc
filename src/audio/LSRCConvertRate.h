#pragma once

#include <vector>

#include "audio/LSoundSource.h"

// A polyphase low-pass design for converting nInRate to nOutRate: output frame j lies at input
// frame j x M / L, and row j of the coefficients (scale 65536) interpolates phase j of L.
struct LRateDesign {
    int32_t nL = 1;
    int32_t nM = 1;
    double dCutoff = 0;  // fraction of the input Nyquist rate
    double dKaiser = 0;
    int nTaps = 0;
    std::vector<int32_t> coefficients;  // nL rows of nTaps

    const int32_t* Row(int32_t iPhase) const { return coefficients.data() + iPhase * nTaps; }
};

// bWide lowers the cut-off further (first stage of a two-stage conversion).
LRateDesign LDesignRateConverter(int32_t nInRate, int32_t nOutRate, bool bWide, int nTaps);

// What the inner loop of the converter needs for one stretch of output.
struct LRateRun {
    const double* pCoefficients;
    const double* const* ppPlanes;
    int nChans;
    int32_t nL;
    int32_t nM;
    int32_t nOutShift;
    int64_t nRounding;
};
using LRateRunFunction = int32_t (*)(const LRateRun& run, int32_t& iBase, int32_t& iPhase,
                                     int32_t* pOut, int32_t nFrames);

// The inner loop for 2-lane vectors, or (bWide) for 4-lane vectors where the processor has
// them (nullptr where not). Both give the same output.
LRateRunFunction LRateKernel(bool bWide);

// Sample-rate converter with 63 taps. Each block of input is normalised to 15 bits so that all
// products fit in 32 bits.
class LSRCConvertRate : public LSRCFilterBase {
public:
    LSRCConvertRate(LSoundSourceRef pInnerSource, int32_t nTargetRate, bool bWide);

    void Read(int32_t* pSamples, int32_t nFrames) override;
    int32_t GetPosition() override;
    int32_t GetEndSample() override;
    void Seek(int32_t iFrame) override;

    const LRateDesign& Design() const { return design; }
    int32_t Latency() const;

private:
    void Refill();
    int FindShift() const;
    void ReadInto(int32_t iFrame, int32_t nFrames);
    int32_t InputToOutput(int32_t nInput) const;

    LRateDesign design;
    std::vector<double> coefficients;             // rows padded to 64 taps with a zero
    std::vector<std::vector<int32_t>> planes;     // per channel: 63 frames of history + 8192
    std::vector<std::vector<double>> normalised;  // the planes after the normalising shift
    std::vector<const double*> planePointers;
    std::vector<int32_t> readBuffer;
    int32_t iBase;
    int32_t iPhase = 0;
    int nShift = 0;  // normalising shift of the current buffer
};

class LSRCConvertRateFactory : public LSRCFilterFactory {
public:
    explicit LSRCConvertRateFactory(int32_t nTargetRate) : nRate(nTargetRate) {}

protected:
    // Below a quarter of the inner rate, converts to twice the target first (wide cut-off).
    LSoundSourceRef CreateFilter(const LSoundSourceRef& pInnerSource) const override;

private:
    int32_t nRate;
};

// The frames that the converter LSRCConvertRateFactory puts between the two rates makes of
// nFrames input frames, counted in 64 bits: its end, where that fits 32 bits.
int64_t LConvertedFrames(int64_t nFrames, int32_t nInRate, int32_t nOutRate);
