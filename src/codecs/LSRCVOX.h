#pragma once

#include <cstdint>
#include <memory>

#include "audio/LSoundSource.h"
#include "codecs/LAudioFile.h"
#include "codecs/VoxAdpcm.h"

// Dialogic ADPCM files (".vox"): mono, two samples per byte, high nibble first. A read that
// ends after a high nibble keeps the low one for the next read.
class LSRCVOX : public LSoundSourceBase {
public:
    LSRCVOX(std::unique_ptr<LAudioFile> pFile, int32_t nRate);

    void Read(int32_t* pSamples, int32_t nFrames) override;
    int32_t GetPosition() override { return iPosition; }
    int32_t GetEndSample() override;
    // Moves the file to the byte that holds the sample; the decoder carries on from its state
    // as it is, as ADPCM has no point to restart from.
    void Seek(int32_t iFrame) override;

private:
    void Decode(int32_t* pSamples, int32_t nFrames);

    std::unique_ptr<LAudioFile> pFile;
    int32_t iPosition = 0;
    VoxAdpcmDecoder decoder;
    uint8_t uPendingNibble = 0;
    bool bPending = false;
    uint8_t aBytes[LSOUND_MAX_READ_FRAMES / 2 + 1];
};
