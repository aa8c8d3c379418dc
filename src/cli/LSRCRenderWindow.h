#pragma once

#include "audio/LSRCSpeedChange.h"
#include "audio/LSoundSource.h"

// The fastest speed a render takes, in percent either way: the spooling speeds a typist may set
// go beyond the play speeds.
inline constexpr long kRenderMaxSpeedPercent = 2000;

// The stretch of a playback chain that a render writes, counted in output frames: a given
// length, or up to the first frame at which the chain's speed source reaches its end, as the
// transport stops there. That source's position jumps at each segment and then moves one input
// frame per output frame, so near the end the window reads segment by segment to find that
// frame.
class LSRCRenderWindow : public LSRCFilterBase {
public:
    // A given number of frames.
    LSRCRenderWindow(LSoundSourceRef pChain, int32_t nLengthFrames);
    // Up to the end of pSpeed, the top of pChain.
    LSRCRenderWindow(LSoundSourceRef pChain, LSRCSpeedChange* pSpeed);

    void Read(int32_t* pSamples, int32_t nFrames) override;
    int32_t GetPosition() override { return nOut; }
    int32_t GetEndSample() override;
    void Seek(int32_t) override {}

private:
    bool FarFromEnd(int32_t nFrames, int32_t nSegment);
    void ReadSegmentPart(int32_t* pSamples, int32_t nFrames);
    int32_t FramesBeforeEnd(int32_t iFirst, int32_t nFrames);

    LSRCSpeedChange* pSpeed = nullptr;
    int32_t nLength = -1;
    int32_t nOut = 0;
};
