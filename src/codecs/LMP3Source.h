#pragma once

#include <cstdint>
#include <vector>

#include "audio/LSoundSource.h"
#include "codecs/LMP3FileReader.h"
#include "codecs/Mp3FrameStream.h"

// A sound source over an MPEG audio layer III file (MPEG-1, MPEG-2 and MPEG-2.5). The first
// accepted header fixes the format; a Xing or VBRI header gives the exact frame count, otherwise
// the length is estimated from the average bit rate of the first headers and refined while
// decoding. A frame that cannot be decoded ends the stream at the last good one.
class LMP3Source : public LSoundSourceBase {
public:
    explicit LMP3Source(const char* szPath);

    void Read(int32_t* pSamples, int32_t nFrames) override;
    int32_t GetPosition() override { return m_iPosition; }
    int32_t GetEndSample() override { return m_nLength; }
    void Seek(int32_t iFrame) override;

private:
    bool DecodeInitialHeader();
    void SkipId3v2Tag();
    // Looks at the first frame for a Xing or VBRI header; true when it gave a frame count.
    bool ReadVbrHeader(const MP3Header& header);
    bool DecodeFrame(int32_t* pnOut);
    void RefineLength(int32_t nWanted);
    void EndStream(int32_t nWanted);

    LMP3FileReader m_reader;
    Mp3FrameStream m_stream;
    int m_nSamplesPerFrame = 1152;
    int64_t m_nVbrFrames = 0;
    double m_dBytesPerFrame = 1.0;
    int64_t m_nDataStart = 0;  // file offset of the first audio frame
    int32_t m_iPosition = 0;
    int32_t m_nLength = 0;
    std::vector<int32_t> m_anFrame;  // the current decoded frame
    int m_iFrameSample = 0;          // next frame index within it; m_nSamplesPerFrame when used up
};
