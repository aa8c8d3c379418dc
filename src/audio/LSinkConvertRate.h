#pragma once

#include <vector>

#include "audio/LSRCConvertRate.h"
#include "audio/LSoundSink.h"

// Converts the rate of what is written to it with a short 15-tap design, on 16-bit values, and
// passes each converted block on to the inner sink.
class LSinkConvertRateBase : public LSNKConvertBase {
public:
    LSinkConvertRateBase(LSoundSinkRef pInnerSink, int32_t nIncomingRate);
    // What is still pending reaches the inner sink before it is let go.
    ~LSinkConvertRateBase() override;

    void Write(const int32_t* pSamples, int32_t nFrames) override;

    const LRateDesign& Design() const { return design; }

protected:
    // Pads the pending input with silence and converts all of it.
    void Flush() override;

private:
    void Restart();
    void Convert();

    LRateDesign design;
    int nChans;
    std::vector<int32_t> pending;  // 16-bit input frames, interleaved, from the history on
    std::vector<int32_t> converted;
    int32_t iBase = 0;
    int32_t iPhase = 0;
};

// The sink to write nIncomingRate audio into pTarget: pTarget itself when the rates match.
LSoundSinkRef LSinkForRate(const LSoundSinkRef& pTarget, int32_t nIncomingRate);
