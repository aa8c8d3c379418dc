#pragma once

#include <memory>
#include <vector>

#include "audio/LSoundSource.h"
#include "codecs/LAudioFile.h"

// Uncompressed 8- and 16-bit WAV data. A file whose data size still says kStreamingSize is
// being written: its length follows the file until the writer records the final size.
class LSRCPCMFileBase : public LSoundSourceBase {
public:
    // The file is positioned at the first sample (nDataStart).
    LSRCPCMFileBase(std::unique_ptr<LAudioFile> pFile, int64_t nDataStart, uint32_t uDataSize,
                    int32_t nRate, int nChannels, int nBytesPerSample);

    void Read(int32_t* pSamples, int32_t nFrames) override;
    int32_t GetPosition() override { return iPosition; }
    int32_t GetEndSample() override;
    void Seek(int32_t iFrame) override;
    bool IsStreaming() override { return nLength < 0; }

protected:
    virtual void Convert(const uint8_t* pIn, int32_t* pOut, size_t nSamples) const = 0;

private:
    int64_t LengthNow();
    int64_t KeptLength();
    int64_t FramesInFile();
    void MoveFileTo(int64_t nOffset);

    std::unique_ptr<LAudioFile> pFile;
    int64_t nDataStart;
    int64_t nFileOffset;  // where the file is, so reads seek only when it has moved
    int32_t iPosition = 0;
    int64_t nLength;          // frames; -1 while streaming
    int64_t nFramesSeen = 0;  // in the file when last measured
    int nBytesPerFrame;
    std::vector<uint8_t> buffer;
};

class LSRCPCM8File : public LSRCPCMFileBase {
public:
    LSRCPCM8File(std::unique_ptr<LAudioFile> pFile, int64_t nDataStart, uint32_t uDataSize,
                 int32_t nRate, int nChannels)
        : LSRCPCMFileBase(std::move(pFile), nDataStart, uDataSize, nRate, nChannels, 1) {}

protected:
    void Convert(const uint8_t* pIn, int32_t* pOut, size_t nSamples) const override;
};

class LSRCPCM16File : public LSRCPCMFileBase {
public:
    LSRCPCM16File(std::unique_ptr<LAudioFile> pFile, int64_t nDataStart, uint32_t uDataSize,
                  int32_t nRate, int nChannels)
        : LSRCPCMFileBase(std::move(pFile), nDataStart, uDataSize, nRate, nChannels, 2) {}

protected:
    void Convert(const uint8_t* pIn, int32_t* pOut, size_t nSamples) const override;
};

// Frame counts beyond what a 32-bit position can reach are cut to it.
inline int32_t ClampFrames(int64_t nFrames) {
    return static_cast<int32_t>(nFrames > INT32_MAX ? INT32_MAX : nFrames);
}

// The data size field of a WAV file that is being written, read anew (kStreamingSize while it
// still grows); the file position is kept.
uint32_t RereadDataSize(LAudioFile& file, int64_t nDataStart);
