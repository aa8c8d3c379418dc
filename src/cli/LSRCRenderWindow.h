#pragma once

#include "audio/LSoundSource.h"

// The stretch of a playback chain that a render writes, counted in output frames: a given
// length, or up to where the chain reaches its end. A speed-changing chain reports input
// positions, so its end is found by watching the input position pass the input end (forwards)
// or 0 (backwards), and the output frames past that point are cut at the given speed.
class LSRCRenderWindow : public LSRCFilterBase {
public:
    // nLengthFrames < 0: to the chain's end. dSpeed: how many input frames one output frame
    // moves at the end (its magnitude).
    LSRCRenderWindow(LSoundSourceRef pChain, int32_t nLengthFrames, double dSpeed);

    void Read(int32_t* pSamples, int32_t nFrames) override;
    int32_t GetPosition() override { return nOut; }
    int32_t GetEndSample() override;
    void Seek(int32_t) override {}

private:
    int32_t nLength;
    double dSpeed;
    int32_t nOut = 0;
    int32_t nEndAt = -1;
};
