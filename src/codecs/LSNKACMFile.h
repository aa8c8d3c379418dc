#pragma once

#include <memory>
#include <string>
#include <vector>

#include "audio/LSoundSink.h"
#include "audio/LSoundSource.h"
#include "codecs/LAudioFile.h"
#include "codecs/LCodec.h"

// Writes a WAV file in any format the codec service can encode. The format block is written as
// given; the sizes say kStreamingSize until the sink is finished (or destroyed).
class LSNKACMFile : public LSoundSinkBase {
public:
    LSNKACMFile(const std::string& path, const LWaveFormat& format);
    ~LSNKACMFile() override;

    // A sink in error accepts and discards.
    void Write(const int32_t* pSamples, int32_t nFrames) override;
    void Seek(int32_t) override {}
    // Encodes and writes the input held back for want of a whole block, then writes the final
    // header; the last call on the sink. The header counts only the bytes that reached the file.
    bool Finish() override;

private:
    void Encode(bool bEnd);

    LAudioFile file;
    LWaveFormat format;
    std::unique_ptr<LCodecEncoder> pEncoder;
    std::vector<int16_t> pcm;
    size_t nPcmFrames = 0;
    std::vector<uint8_t> compressed;
    int64_t nDataBytes = 0;
    bool bFinished = false;
};
