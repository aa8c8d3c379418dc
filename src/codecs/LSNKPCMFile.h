#pragma once

#include <memory>
#include <string>
#include <vector>

#include "audio/LSoundSink.h"
#include "audio/LSoundSource.h"
#include "codecs/LAudioFile.h"
#include "codecs/LCodec.h"
#include "codecs/WaveHeader.h"

// Writes 8- or 16-bit PCM WAV files. The header says kStreamingSize until the sink is finished
// (or destroyed), so that readers can follow the file while it grows. A write of a full block
// leaves the part of a page at its end for the next write (a copy writes again at once); any
// shorter write reaches the file whole. A sink opened at a start frame continues an existing
// recording from there.
class LSNKPCMFileBase : public LSoundSinkBase {
    static constexpr int64_t kHeaderBytes = 46;

public:
    // The most data bytes the header can count: its RIFF size, the file less 8 bytes, must stay
    // below kStreamingSize.
    static constexpr int64_t kMaxDataBytes = int64_t{kStreamingSize} - 1 - (kHeaderBytes - 8);

    LSNKPCMFileBase(const std::string& path, int32_t nRate, int32_t iStartFrame,
                    int nBytesPerSample, int nChannels);
    ~LSNKPCMFileBase() override;

    void Write(const int32_t* pSamples, int32_t nFrames) override;
    // Only backwards: the file is cut at the new position.
    void Seek(int32_t iFrame) override;
    // Writes the held-back end of the last page and the final header; the last call on the sink.
    // The header counts only the frames that reached the file.
    bool Finish() override;

protected:
    virtual void Convert(const int32_t* pIn, uint8_t* pOut, size_t nSamples) const = 0;

private:
    LWaveFormat Format() const;
    int64_t DataOffset(int64_t iFrame) const;
    void MoveTo(int32_t iFrame);
    bool WritePending(size_t nBytes);
    size_t WholePages() const;

    LAudioFile file;
    int nBytesPerSample;
    int nBytesPerFrame;
    std::vector<uint8_t> buffer;  // converted samples not yet written, then the next block
    size_t nPending = 0;
    int64_t nPendingOffset = 0;  // where the pending bytes go in the file
    bool bFinished = false;
};

class LSNKPCM8File : public LSNKPCMFileBase {
public:
    LSNKPCM8File(const std::string& path, int32_t nRate, int32_t iStartFrame, int nChannels)
        : LSNKPCMFileBase(path, nRate, iStartFrame, 1, nChannels) {}

protected:
    void Convert(const int32_t* pIn, uint8_t* pOut, size_t nSamples) const override;
};

class LSNKPCM16File : public LSNKPCMFileBase {
public:
    LSNKPCM16File(const std::string& path, int32_t nRate, int32_t iStartFrame, int nChannels)
        : LSNKPCMFileBase(path, nRate, iStartFrame, 2, nChannels) {}

protected:
    void Convert(const int32_t* pIn, uint8_t* pOut, size_t nSamples) const override;
};
