#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "audio/LSoundSink.h"
#include "codecs/LAudioFile.h"
#include "codecs/LCodec.h"
#include "codecs/LGSMFrame.h"

// Writes mono GSM 06.10 WAV files (format tag 49, 65-byte blocks of 320 samples, no "fact"
// chunk). The header says kStreamingSize until the sink is finished (or destroyed).
class LGSMWaveSink : public LSoundSinkBase {
public:
    LGSMWaveSink(const std::string& path, int32_t nRate);
    ~LGSMWaveSink() override;

    void Write(const int32_t* pSamples, int32_t nFrames) override;
    // Encoded blocks cannot be rewritten, so the position stays where writing left it.
    void Seek(int32_t) override {}
    // Pads the last block with silence, writes it and the final header; the last call on the
    // sink. The header counts only the blocks that reached the file.
    bool Finish() override;

    static LWaveFormat Format(int32_t nRate);

private:
    void EncodePending();
    void Flush();

    LAudioFile file;
    LGSMFrame frame;
    int32_t aPending[LGSMFrame::kBlockSamples];
    int nPending = 0;
    std::vector<uint8_t> encoded;  // blocks waiting to be written
    uint32_t uDataBytes = 0;
    bool bFinished = false;
};

// The entry of the WAV format handler table for tag 49.
LSoundSinkRef OpenGsmWaveSink(const std::string& path, const LWaveFormat& format);
