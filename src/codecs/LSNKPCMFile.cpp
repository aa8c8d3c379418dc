#include "codecs/LSNKPCMFile.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "audio/LVector.h"
#include "codecs/ByteOrder.h"
#include "codecs/WaveHeader.h"
#include "runtime/DebugLog.h"

namespace {

// The file system's page: writes that end inside one make it fill the rest of that page first.
constexpr int64_t kPageBytes = 4096;

// Whole 16-bit stores in the processor's order, which the compiler turns into vector code; byte
// stores it does not.
[[gnu::always_inline]] inline void To16Lanes(const int32_t* pIn, uint8_t* pOut, size_t nSamples) {
    for (size_t i = 0; i < nSamples; ++i) {
        const int16_t v = LSampleTo16(pIn[i]);
        std::memcpy(pOut + 2 * i, &v, sizeof v);
    }
}

void To16Narrow(const int32_t* pIn, uint8_t* pOut, size_t nSamples) {
    To16Lanes(pIn, pOut, nSamples);
}

}  // namespace

#if LVECTOR_WIDE_AVAILABLE
LVECTOR_WIDE static void To16Wide(const int32_t* pIn, uint8_t* pOut, size_t nSamples) {
    To16Lanes(pIn, pOut, nSamples);
}
#endif

LSNKPCMFileBase::LSNKPCMFileBase(const std::string& path, int32_t nRate, int32_t iStartFrame,
                                 int nSampleBytes, int nChannels)
    : LSoundSinkBase(nRate, nChannels),
      nBytesPerSample(nSampleBytes),
      nBytesPerFrame(nSampleBytes * Channels()),
      buffer(static_cast<size_t>(kPageBytes + nBytesPerFrame * LSOUND_MAX_READ_FRAMES)) {
    if (!file.Open(path, LAudioFile::ReadWriteAlways) ||
        !WriteWaveHeader(file, Format(), kStreamingSize)) {
        DebugTrace("LSNKPCMFileBase::LSNKPCMFileBase unable to open file: %s", path.c_str());
        SetError(LSINK_ERROR_BAD);
        return;
    }
    // Continue after the frames that are really there, never past the end of the file.
    const int64_t nFramesThere = std::max<int64_t>(file.Size() - kHeaderBytes, 0) / nBytesPerFrame;
    const int64_t iStart = std::clamp<int64_t>(iStartFrame, 0, nFramesThere);
    MoveTo(static_cast<int32_t>(iStart));
}

LSNKPCMFileBase::~LSNKPCMFileBase() {
    Finish();
}

bool LSNKPCMFileBase::Finish() {
    if (!bFinished && file.IsOpen()) {
        bFinished = true;
        WritePending(nPending);
        const int64_t nDataBytes = int64_t{Position()} * nBytesPerFrame;
        if (!WriteWaveHeader(file, Format(),
                             static_cast<uint32_t>(std::min(nDataBytes, kMaxDataBytes)))) {
            DebugTrace("LSNKPCMFileBase::Finish unable to write header: %s", file.Path().c_str());
            SetError(LSINK_ERROR_BAD);
        }
    }
    return Error() == 0;
}

LWaveFormat LSNKPCMFileBase::Format() const {
    LWaveFormat format;
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = static_cast<uint16_t>(Channels());
    format.nSamplesPerSec = static_cast<uint32_t>(SampleRate());
    format.nBlockAlign = static_cast<uint16_t>(nBytesPerFrame);
    format.nAvgBytesPerSec = format.nSamplesPerSec * format.nBlockAlign;
    format.wBitsPerSample = static_cast<uint16_t>(nBytesPerSample * 8);
    return format;
}

int64_t LSNKPCMFileBase::DataOffset(int64_t iFrame) const {
    return kHeaderBytes + iFrame * nBytesPerFrame;
}

void LSNKPCMFileBase::MoveTo(int32_t iFrame) {
    SetPosition(iFrame);
    nPendingOffset = DataOffset(iFrame);
    file.Truncate(nPendingOffset);
    file.Seek(nPendingOffset);
}

// Writes the first nBytes of the pending bytes and keeps the rest at the front of the buffer.
bool LSNKPCMFileBase::WritePending(size_t nBytes) {
    if (nBytes > 0 && !file.Write(buffer.data(), nBytes)) {
        // The header counts only the frames that reached the file.
        DebugTrace("LSNKPCMFileBase::Write unable to write file: %s", file.Path().c_str());
        SetError(LSINK_ERROR_BAD);
        SetPosition(static_cast<int32_t>((nPendingOffset - kHeaderBytes) / nBytesPerFrame));
        nPending = 0;
        return false;
    }
    std::memmove(buffer.data(), buffer.data() + nBytes, nPending - nBytes);
    nPending -= nBytes;
    nPendingOffset += static_cast<int64_t>(nBytes);
    return true;
}

// The pending bytes up to the last page boundary they reach.
size_t LSNKPCMFileBase::WholePages() const {
    const int64_t nEnd = nPendingOffset + static_cast<int64_t>(nPending);
    return static_cast<size_t>(
        std::max<int64_t>(nEnd / kPageBytes * kPageBytes - nPendingOffset, 0));
}

// A full block is part of a copy that writes again at once: only whole pages go to the file, and
// the part of a page at the end waits for the next block, so the file system never fills the
// rest of a page that the next write covers again. A shorter block may be the last for a while
// (a recording that pauses, the end of a copy), and a reader following the file must have it all.
void LSNKPCMFileBase::Write(const int32_t* pSamples, int32_t nFrames) {
    if (Error() != 0) {
        return;
    }
    const auto nChannels = static_cast<size_t>(Channels());
    while (nFrames > 0) {
        const int32_t n = std::min(nFrames, LSOUND_MAX_READ_FRAMES);
        Convert(pSamples, buffer.data() + nPending, static_cast<size_t>(n) * nChannels);
        nPending += static_cast<size_t>(n) * nBytesPerFrame;
        Advance(n);
        const size_t nNow = n == LSOUND_MAX_READ_FRAMES ? WholePages() : nPending;
        if (nNow > 0 && !WritePending(nNow)) {
            return;
        }
        pSamples += static_cast<size_t>(n) * nChannels;
        nFrames -= n;
    }
}

void LSNKPCMFileBase::Seek(int32_t iFrame) {
    if (iFrame > Position()) {
        DebugTrace("LSNKPCMFileBase::Seek Position > sPosition");
        return;
    }
    if (iFrame < 0) {
        DebugTrace("LSNKPCMFileBase::Seek Position < 0");
        iFrame = 0;
    }
    if (WritePending(nPending)) {
        MoveTo(iFrame);
    }
}

void LSNKPCM8File::Convert(const int32_t* pIn, uint8_t* pOut, size_t nSamples) const {
    for (size_t i = 0; i < nSamples; ++i) {
        pOut[i] = static_cast<uint8_t>(((pIn[i] + 2048) >> 12) - 128);
    }
}

void LSNKPCM16File::Convert(const int32_t* pIn, uint8_t* pOut, size_t nSamples) const {
    if constexpr (std::endian::native == std::endian::little) {
        static const auto pTo16 = LBestKernel(To16Narrow, LVECTOR_IF_WIDE(To16Wide));
        pTo16(pIn, pOut, nSamples);
    } else {
        for (size_t i = 0; i < nSamples; ++i) {
            WriteLE16(pOut + 2 * i, static_cast<uint16_t>(LSampleTo16(pIn[i])));
        }
    }
}
