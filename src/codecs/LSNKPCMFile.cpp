#include "codecs/LSNKPCMFile.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "audio/LVector.h"
#include "codecs/ByteOrder.h"
#include "codecs/WaveHeader.h"
#include "runtime/DebugLog.h"

namespace {

constexpr int64_t kHeaderBytes = 46;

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
      buffer(static_cast<size_t>(nBytesPerFrame) * LSOUND_MAX_READ_FRAMES) {
    if (!file.Open(path, LAudioFile::ReadWriteAlways) ||
        !WriteWaveHeader(file, Format(), kStreamingSize)) {
        DebugTrace("LSNKPCMFileBase::LSNKPCMFileBase unable to open file: %s", path.c_str());
        SetError(LSINK_ERROR_BAD);
        return;
    }
    // Continue after the frames that are really there, never past the end of the file.
    const int64_t nFramesThere = std::max<int64_t>(file.Size() - kHeaderBytes, 0) / nBytesPerFrame;
    const int64_t iStart = std::clamp<int64_t>(iStartFrame, 0, nFramesThere);
    SetPosition(static_cast<int32_t>(iStart));
    file.Truncate(DataOffset(iStart));
    file.Seek(DataOffset(iStart));
}

LSNKPCMFileBase::~LSNKPCMFileBase() {
    if (file.IsOpen()) {
        const int64_t nDataBytes = int64_t{Position()} * nBytesPerFrame;
        WriteWaveHeader(file, Format(),
                        static_cast<uint32_t>(std::min<int64_t>(nDataBytes, kStreamingSize - 1)));
    }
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

void LSNKPCMFileBase::Write(const int32_t* pSamples, int32_t nFrames) {
    if (Error() != 0) {
        return;
    }
    const auto nChannels = static_cast<size_t>(Channels());
    while (nFrames > 0) {
        const int32_t n = std::min(nFrames, LSOUND_MAX_READ_FRAMES);
        Convert(pSamples, buffer.data(), static_cast<size_t>(n) * nChannels);
        if (!file.Write(buffer.data(), static_cast<size_t>(n) * nBytesPerFrame)) {
            // The header counts only the frames before the lost block.
            DebugTrace("LSNKPCMFileBase::Write unable to write file: %s", file.Path().c_str());
            SetError(LSINK_ERROR_BAD);
            return;
        }
        Advance(n);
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
    SetPosition(iFrame);
    file.Truncate(DataOffset(iFrame));
    file.Seek(DataOffset(iFrame));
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
