/*
 * Writes mono GSM WAV files. The constructor creates the file and writes a header with
 * kStreamingSize. Write gathers samples into a 320-sample buffer, encodes each full buffer to 65
 * bytes and writes them out. Finish runs once: it pads and encodes any partial block, then
 * rewrites the header with the data bytes that reached the file.
 */
#include "codecs/LGSMWaveSink.h"

#include <algorithm>

#include "codecs/WaveHeader.h"
#include "runtime/DebugLog.h"

namespace {

constexpr int kBlockSamples = LGSMFrame::kBlockSamples;
constexpr int kBlockBytes = LGSMFrame::kBlockBytes;

}  // namespace

LWaveFormat LGSMWaveSink::Format(int32_t nRate) {
    LWaveFormat format;
    format.wFormatTag = WAVE_FORMAT_GSM610;
    format.nChannels = 1;
    format.nSamplesPerSec = static_cast<uint32_t>(nRate);
    // At 8000 Hz this gives 8000 × 65 / 320 = 1625 bytes per second; the product is taken in 64
    // bits so it cannot overflow.
    format.nAvgBytesPerSec = static_cast<uint32_t>(int64_t{nRate} * kBlockBytes / kBlockSamples);
    format.nBlockAlign = kBlockBytes;
    format.wBitsPerSample = 0;
    // The extra bytes hold the 320 samples per block, little-endian.
    format.extra = {kBlockSamples & 0xff, kBlockSamples >> 8};
    return format;
}

LGSMWaveSink::LGSMWaveSink(const std::string& path, int32_t nRate) : LSoundSinkBase(nRate, 1) {
    if (!file.Open(path, LAudioFile::CreateAlways) ||
        !WriteWaveHeader(file, Format(SampleRate()), kStreamingSize)) {
        DebugTrace("LGSMWaveSink::LGSMWaveSink Unable to Create File: %s", path.c_str());
        SetError(LSINK_ERROR_BAD);
    }
}

LGSMWaveSink::~LGSMWaveSink() {
    Finish();
}

bool LGSMWaveSink::Finish() {
    if (!bFinished && file.IsOpen()) {
        bFinished = true;
        if (Error() == 0 && nPending > 0) {
            // Zeros pad the last block to 320 samples, so the file holds only whole blocks and the
            // last one ends in silence.
            std::fill(aPending + nPending, aPending + kBlockSamples, 0);
            EncodePending();
            Flush();
        }
        // Even after a failed write the header gets the sizes of what did reach the file.
        if (!WriteWaveHeader(file, Format(SampleRate()), uDataBytes)) {
            DebugTrace("LGSMWaveSink::Finish Unable to Write Header: %s", file.Path().c_str());
            SetError(LSINK_ERROR_BAD);
        }
    }
    return Error() == 0;
}

void LGSMWaveSink::Write(const int32_t* pSamples, int32_t nFrames) {
    Advance(nFrames);
    if (Error() != 0) {
        return;
    }
    while (nFrames > 0) {
        // With 300 samples pending and 50 given, 20 complete a block, which is encoded, and the
        // other 30 start the next block.
        const int nTake = std::min(kBlockSamples - nPending, nFrames);
        std::copy_n(pSamples, nTake, aPending + nPending);
        nPending += nTake;
        pSamples += nTake;
        nFrames -= nTake;
        if (nPending == kBlockSamples) {
            EncodePending();
        }
    }
    Flush();
}

void LGSMWaveSink::EncodePending() {
    const size_t nAt = encoded.size();
    encoded.resize(nAt + kBlockBytes);
    frame.EncodeBlock(aPending, encoded.data() + nAt);
    nPending = 0;
}

void LGSMWaveSink::Flush() {
    if (encoded.empty()) {
        return;
    }
    if (file.Write(encoded.data(), encoded.size())) {
        // Only bytes that reached the file are counted, so the header that Finish writes matches
        // the file.
        uDataBytes += static_cast<uint32_t>(encoded.size());
    } else {
        DebugTrace("LGSMWaveSink::Write Unable to Write File");
        SetError(LSINK_ERROR_BAD);
    }
    encoded.clear();
}

LSoundSinkRef OpenGsmWaveSink(const std::string& path, const LWaveFormat& format) {
    return LMakeRef<LGSMWaveSink>(path, static_cast<int32_t>(format.nSamplesPerSec));
}
