#pragma once

#include <vector>

#include "audio/LSoundSource.h"

// Parallel mono tracks of one dictation played as one source: track k becomes channel k. The
// first track decides position and end; shorter tracks read as silence past their end and
// longer ones are cut. Every track must already have the common rate and one channel.
class LSRCTrackInterleave : public LSoundSourceBase {
public:
    LSRCTrackInterleave(std::vector<LSoundSourceRef> tracks, int32_t nSampleRate);

    void Read(int32_t* pSamples, int32_t nFrames) override;
    int32_t GetPosition() override { return tracks.front()->GetPosition(); }
    int32_t GetEndSample() override { return tracks.front()->GetEndSample(); }
    void Seek(int32_t iFrame) override;

private:
    std::vector<LSoundSourceRef> tracks;
    std::vector<int32_t> buffer;
};
