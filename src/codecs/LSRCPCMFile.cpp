#include "codecs/LSRCPCMFile.h"

#include <algorithm>

#include "codecs/ByteOrder.h"
#include "codecs/WaveHeader.h"
#include "runtime/DebugLog.h"

uint32_t RereadDataSize(LAudioFile& file, int64_t nDataStart) {
    const int64_t nKeep = file.Tell();
    uint8_t a[4];
    const bool bRead = file.Seek(nDataStart - 4) && file.Read(a, 4) == 4;
    file.Seek(nKeep);
    return bRead ? ReadLE32(a) : kStreamingSize;
}

LSRCPCMFileBase::LSRCPCMFileBase(std::unique_ptr<LAudioFile> pDataFile, int64_t nStart,
                                 uint32_t uDataSize, int32_t nRate, int nChannels,
                                 int nBytesPerSample)
    : LSoundSourceBase(nRate, nChannels, LSOUND_PEAK_16BIT),
      pFile(std::move(pDataFile)),
      nDataStart(nStart),
      nFileOffset(nStart),
      nBytesPerFrame(nBytesPerSample * Channels()),
      buffer(static_cast<size_t>(nBytesPerFrame) * LSOUND_MAX_READ_FRAMES) {
    nLength = uDataSize == kStreamingSize ? -1 : int64_t{uDataSize} / nBytesPerFrame;
}

void LSRCPCMFileBase::MoveFileTo(int64_t nOffset) {
    if (nOffset != nFileOffset) {
        pFile->Seek(nOffset);
        nFileOffset = nOffset;
    }
}

void LSRCPCMFileBase::Read(int32_t* pSamples, int32_t nFrames) {
    const int nChannels = Channels();
    const int64_t iOld = iPosition;
    iPosition = ClampFrames(iOld + nFrames);
    std::fill_n(pSamples, static_cast<size_t>(nFrames) * nChannels, 0);
    if (iPosition <= 0) {
        return;
    }
    const int64_t nSkip = iOld < 0 ? -iOld : 0;
    const int64_t iFirst = iOld + nSkip;
    int64_t nWanted = nFrames - nSkip;
    if (nLength >= 0) {
        nWanted = std::clamp<int64_t>(nLength - iFirst, 0, nWanted);
    }
    if (nWanted == 0) {
        return;
    }
    MoveFileTo(nDataStart + iFirst * nBytesPerFrame);
    const size_t nBytes = pFile->Read(buffer.data(), static_cast<size_t>(nWanted) * nBytesPerFrame);
    const size_t nGot = nBytes / static_cast<size_t>(nBytesPerFrame);
    // A partial frame at the end of a growing file is read again with the rest of it.
    nFileOffset += static_cast<int64_t>(nBytes);
    Convert(buffer.data(), pSamples + nSkip * nChannels, nGot * nChannels);
}

int64_t LSRCPCMFileBase::FramesInFile() {
    return std::max<int64_t>(pFile->Size() - nDataStart, 0) / nBytesPerFrame;
}

// A header that promises more than the file holds (a copy cut short, or a crafted file) ends
// where the samples end: converted, the promise would otherwise be written out as gigabytes of
// silence. The file is measured only until it has been seen to keep the promise, as the end is
// asked for at every segment of variable speed.
int64_t LSRCPCMFileBase::KeptLength() {
    if (nFramesSeen < nLength) {
        nFramesSeen = FramesInFile();
    }
    return std::min(nLength, nFramesSeen);
}

int64_t LSRCPCMFileBase::LengthNow() {
    if (nLength >= 0) {
        return KeptLength();
    }
    const uint32_t uDataSize = RereadDataSize(*pFile, nDataStart);
    nFileOffset = pFile->Tell();
    if (uDataSize != kStreamingSize) {
        DebugTrace("LSRCPCMFileBase::GetEndSample() No-longer-streaming detected");
        nLength = uDataSize / nBytesPerFrame;
        return KeptLength();
    }
    return FramesInFile();
}

int32_t LSRCPCMFileBase::GetEndSample() {
    return ClampFrames(LengthNow());
}

// Reads find their place in the file from the position, so a seek only moves the position.
void LSRCPCMFileBase::Seek(int32_t iFrame) {
    iPosition = iFrame;
}

void LSRCPCM8File::Convert(const uint8_t* pIn, int32_t* pOut, size_t nSamples) const {
    for (size_t i = 0; i < nSamples; ++i) {
        pOut[i] = (pIn[i] - 128) * 4096;
    }
}

void LSRCPCM16File::Convert(const uint8_t* pIn, int32_t* pOut, size_t nSamples) const {
    for (size_t i = 0; i < nSamples; ++i) {
        pOut[i] = LSampleFrom16(static_cast<int16_t>(ReadLE16(pIn + 2 * i)));
    }
}
