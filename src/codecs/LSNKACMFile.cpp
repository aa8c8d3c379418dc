/*
 * Encodes 32-bit samples into a WAV file through a codec encoder. The constructor opens the
 * encoder and the file and writes a header with kStreamingSize as the sizes. Write narrows samples
 * to 16 bits into pcm, and each time pcm fills, Encode passes it to the encoder and appends the
 * compressed bytes. Finish runs a last Encode with the end flag and rewrites the header with the
 * counted bytes. Any failure sets the sink error, after which Write drops its input.
 */
#include "codecs/LSNKACMFile.h"

#include <algorithm>

#include "codecs/WaveHeader.h"
#include "runtime/DebugLog.h"

LSNKACMFile::LSNKACMFile(const std::string& path, const LWaveFormat& target)
    : LSoundSinkBase(static_cast<int32_t>(target.nSamplesPerSec),
                     std::max<int>(target.nChannels, 1)),
      format(target),
      pcm(static_cast<size_t>(LSOUND_MAX_READ_FRAMES) * Channels()) {
    // The stored channel count becomes Channels(), which is at least 1, so the header and the
    // encoder match the layout of pcm.
    format.nChannels = static_cast<uint16_t>(Channels());
    pEncoder = LCodecOpenEncoder(format);
    if (!pEncoder) {
        DebugTrace("LSNKACMFile::LSNKACMFile acmStreamOpen ERROR");
        SetError(LSINK_ERROR_BAD);
        return;
    }
    if (!file.Open(path, LAudioFile::CreateAlways) ||
        !WriteWaveHeader(file, format, kStreamingSize)) {
        DebugTrace("LSNKACMFile::LSNKACMFile unable to open file: %s", path.c_str());
        SetError(LSINK_ERROR_BAD);
    }
}

LSNKACMFile::~LSNKACMFile() {
    Finish();
}

// After a failed write the header still gets the bytes that reached the file, so that a reader
// does not take the file for one still being written.
bool LSNKACMFile::Finish() {
    if (!bFinished && file.IsOpen()) {
        bFinished = true;
        if (Error() == 0) {
            Encode(true);
        }
        // Capped one below kStreamingSize so that a finished header never carries the streaming
        // marker.
        const auto uDataBytes =
            static_cast<uint32_t>(std::min<int64_t>(nDataBytes, kStreamingSize - 1));
        if (!WriteWaveHeader(file, format, uDataBytes)) {
            DebugTrace("LSNKACMFile::Finish unable to write header: %s", file.Path().c_str());
            SetError(LSINK_ERROR_BAD);
        }
    }
    return Error() == 0;
}

void LSNKACMFile::Encode(bool bEnd) {
    const auto nChannels = static_cast<size_t>(Channels());
    compressed.clear();
    // The encoder may take fewer frames than it is given; the rest are moved to the front of pcm
    // and wait for the next call.
    const size_t nUsed = pEncoder->Encode(pcm.data(), nPcmFrames, bEnd, compressed);
    if (!file.Write(compressed.data(), compressed.size())) {
        DebugTrace("LSNKACMFile::Write unable to write file: %s", file.Path().c_str());
        SetError(LSINK_ERROR_BAD);
        return;
    }
    nDataBytes += static_cast<int64_t>(compressed.size());
    std::copy(pcm.begin() + static_cast<ptrdiff_t>(nUsed * nChannels),
              pcm.begin() + static_cast<ptrdiff_t>(nPcmFrames * nChannels), pcm.begin());
    nPcmFrames -= nUsed;
}

void LSNKACMFile::Write(const int32_t* pSamples, int32_t nFrames) {
    if (Error() != 0) {
        return;
    }
    const auto nChannels = static_cast<size_t>(Channels());
    size_t nCapacity = pcm.size() / nChannels;
    Advance(nFrames);
    while (nFrames > 0) {
        const size_t n = std::min(static_cast<size_t>(nFrames), nCapacity - nPcmFrames);
        for (size_t i = 0; i < n * nChannels; ++i) {
            pcm[nPcmFrames * nChannels + i] = LSampleTo16(pSamples[i]);
        }
        nPcmFrames += n;
        pSamples += n * nChannels;
        nFrames -= static_cast<int32_t>(n);
        if (nPcmFrames == nCapacity) {
            Encode(false);
            if (Error() != 0) {
                return;
            }
        }
        // Still full after Encode means the encoder took no frames, so pcm doubles (capacity N
        // becomes 2N) until it holds one of the encoder's blocks.
        if (nPcmFrames == nCapacity) {  // blocks longer than the buffer
            pcm.resize(pcm.size() * 2);
            nCapacity *= 2;
        }
    }
}
