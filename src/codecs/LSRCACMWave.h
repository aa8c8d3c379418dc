#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "audio/LSoundSource.h"
#include "codecs/LAudioFile.h"
#include "codecs/LCodec.h"

// A compressed (or wider than 16-bit) WAV file decoded through the codec service. Seeking is
// exact: decoding restarts at the block that holds the target and drops the frames before it.
class LSRCACMWave : public LSoundSourceBase {
public:
    // The file is positioned at the first data byte. Error 5 when no codec takes the format,
    // 4 when the file is not open.
    LSRCACMWave(std::unique_ptr<LAudioFile> pFile, int64_t nDataStart, uint32_t uDataSize,
                const LWaveFormat& format);

    void Read(int32_t* pSamples, int32_t nFrames) override;
    int32_t GetPosition() override { return iPosition; }
    int32_t GetEndSample() override;
    void Seek(int32_t iFrame) override;
    bool IsStreaming() override;

private:
    size_t SourceBytes(size_t nFrames, size_t nFramesPerBlock) const;
    // Delivers up to nFrames decoded frames; fewer only at the end of the data.
    int64_t Pull(int32_t* pOut, int64_t nFrames);
    bool DecodeMore();
    size_t TopUp();
    void SetExactEnd(int64_t iFrame, int64_t nDataBytes);
    void ForgetOutgrownEnd(int64_t iFrame);
    std::pair<int64_t, int64_t> StartFor(int64_t iFrame) const;
    void MoveDecoderTo(int64_t iFrame);
    void RestartAtEnd(int64_t nDataBytes);
    void Restart(int64_t nByteOffset);
    void SkipFrames(int64_t nFrames);
    int64_t DataBytesNow();
    int64_t BytesInFile();
    int64_t KeptBytes();
    int64_t FramesByRate(int64_t nBytes) const;
    int64_t FramesInData(int64_t nBytes) const;

    std::unique_ptr<LAudioFile> pFile;
    std::unique_ptr<LCodecDecoder> pDecoder;
    int64_t nDataStart;
    int64_t nDataLength;     // bytes; -1 while streaming
    int64_t nBytesSeen = 0;  // data bytes the file held when last looked at
    int64_t nConsumed = 0;   // data bytes read from the file
    std::vector<uint8_t> source;
    size_t nSourceFill = 0;
    std::vector<int16_t> decoded;
    size_t nDecodedFill = 0;  // frames
    size_t iDecodedRead = 0;  // frames
    int64_t nNextFrame = 0;   // frame that the next Pull delivers
    uint32_t nBytesPerSec;
    uint32_t nBlockAlign;
    int32_t iPosition = 0;
    int64_t nExactEnd = -1;
    int64_t nExactEndBytes = 0;  // the data bytes the file held when the exact end was found
};
