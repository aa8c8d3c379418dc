// The layer III frame search and decoder on arbitrary bytes: as a stream of frames (the file
// source's path) and through the MPEG-in-WAV codec in two pieces.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "codecs/LCodec.h"
#include "codecs/Mp3FrameStream.h"

namespace {

// Returns at the first failure: the header is read and handed to the stream, the first frame's
// body is decoded, and then frames are decoded one by one until DecodeFrame fails.
void DecodeStream(const uint8_t* pData, size_t nSize) {
    auto pStream = std::make_unique<Mp3FrameStream>();
    Mp3FrameStream& stream = *pStream;
    // Room for 1152 samples in each of two channels, the size of one layer III frame.
    std::vector<int32_t> frame(1152 * 2);
    Mp3MemoryReader reader(pData, nSize);
    MP3Header first;
    if (!first.ReadHeader(reader)) {
        return;
    }
    stream.SetFirstHeader(first);
    // The input's last byte picks the output channels, odd for one and even for two; nSize is
    // never zero here because the entry point returns on empty input.
    const int nChannels = pData[nSize - 1] & 1 ? 1 : 2;
    if (!stream.DecodeBody(reader, first, frame.data(), nChannels)) {
        return;
    }
    while (stream.DecodeFrame(reader, frame.data(), nChannels)) {
    }
}

void DecodeWave(const uint8_t* pData, size_t nSize) {
    LWaveFormat format;
    format.wFormatTag = WAVE_FORMAT_MPEGLAYER3;
    format.nChannels = static_cast<uint16_t>(1 + (nSize & 1));
    format.nSamplesPerSec = 44100;
    std::unique_ptr<LCodecDecoder> pDecoder = LCodecOpenDecoder(format);
    std::vector<int16_t> out(8192 * 2);
    // The first half goes in as not-final. The second call resumes at whatever the first call
    // consumed and marks the end. For example, with 10 bytes the first call is offered 5; if it
    // uses 3, the second call gets bytes 3 to 9.
    const size_t nHalf = nSize / 2;
    size_t nUsed = 0;
    pDecoder->Decode(pData, nHalf, false, out.data(), 8192, nUsed);
    const size_t iRest = nUsed;
    pDecoder->Decode(pData + iRest, nSize - iRest, true, out.data(), 8192, nUsed);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
    // Empty input is turned away here because DecodeStream reads the last byte.
    if (nSize == 0) {
        return 0;
    }
    DecodeStream(pData, nSize);
    DecodeWave(pData, nSize);
    return 0;
}
