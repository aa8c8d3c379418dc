#pragma once

#include <cstdint>
#include <memory>

#include "audio/LSoundSource.h"
#include "codecs/LAudioFile.h"
#include "codecs/LCodec.h"
#include "codecs/LGSMFrame.h"

// GSM 06.10 WAV data (format tag 49): mono, 65-byte blocks of 320 samples. Seeking restarts the
// decoder from a reset state at the block that holds the target, so every position decodes the
// same whatever was played before.
class LGSMWaveSource : public LSoundSourceBase {
public:
    // The file is positioned at the data; a data size of kStreamingSize takes the rest of the file.
    LGSMWaveSource(std::unique_ptr<LAudioFile> pFile, int64_t nDataStart, uint32_t uDataSize,
                   int32_t nRate);

    void Read(int32_t* pSamples, int32_t nFrames) override;
    int32_t GetPosition() override { return iPosition; }
    int32_t GetEndSample() override { return nLength; }
    void Seek(int32_t iFrame) override;

private:
    void Deliver(int32_t* pSamples, int32_t nFrames);
    // Decodes the block at the file position; a block cut short by the end of the file is silence.
    void DecodeNextBlock(int32_t* pSamples);

    std::unique_ptr<LAudioFile> pFile;
    int64_t nDataStart;
    int32_t iPosition = 0;
    int32_t nLength;
    LGSMFrame frame;
    int32_t aBlock[LGSMFrame::kBlockSamples];
    int iBlockIndex = LGSMFrame::kBlockSamples;  // next sample of aBlock; 320 = empty
};

// The entry of the WAV format handler table for tag 49.
LSoundSourceRef OpenGsmWaveSource(std::unique_ptr<LAudioFile> pFile, int64_t nDataStart,
                                  uint32_t uDataSize, const LWaveFormat& format);
