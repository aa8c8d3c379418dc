// MPEG layer III inside WAV (format tag 0x55): the data chunk is a plain stream of frames,
// decoded with the frame search and decoder of the MP3 file source.

#include <algorithm>
#include <memory>

#include "codecs/LCodec.h"
#include "codecs/Mp3FrameStream.h"

namespace {

// Turns the data chunk into interleaved 16-bit samples, one whole MPEG frame at a time. A frame
// only partly in the input, or too large for the output, is left unconsumed so the caller hands it
// in again.
class Mp3WaveDecoder : public LCodecDecoder {
public:
    explicit Mp3WaveDecoder(int nChannels) : m_nChannels(nChannels) {}

    long Decode(const uint8_t* pIn, size_t nIn, bool bEnd, int16_t* pOut, size_t nFrames,
                size_t& nUsed) override;
    void Reset() override { m_stream.Reset(); }
    int64_t FramesInBytes(int64_t) const override { return -1; }
    int FramesPerBlock() const override { return 0; }

private:
    enum class Step { Decoded, NeedData, NoRoom, Failed };
    Step DecodeOne(Mp3MemoryReader& reader, bool bEnd, size_t nRoom, int16_t* pOut,
                   size_t& nHeaderStart);
    bool FindHeader(Mp3MemoryReader& reader, MP3Header& header);

    int m_nChannels;
    bool m_bStarted = false;
    Mp3FrameStream m_stream;
    // One decoded frame: up to 1152 samples for each of up to two channels, interleaved, held at
    // higher precision until scaled to 16 bits.
    int32_t m_anFrame[1152 * 2];
};

// The first header is read on its own and handed to the stream as its first header; every later
// header goes through the stream's DecodeHeader. m_bStarted tells which of the two applies.
bool Mp3WaveDecoder::FindHeader(Mp3MemoryReader& reader, MP3Header& header) {
    if (m_bStarted) {
        return m_stream.DecodeHeader(reader, header);
    }
    if (!header.ReadHeader(reader)) {
        return false;
    }
    m_stream.SetFirstHeader(header);
    m_bStarted = true;
    return true;
}

Mp3WaveDecoder::Step Mp3WaveDecoder::DecodeOne(Mp3MemoryReader& reader, bool bEnd, size_t nRoom,
                                               int16_t* pOut, size_t& nHeaderStart) {
    MP3Header header;
    if (!FindHeader(reader, header)) {
        // With no header found, the reported start lies up to three bytes back, so a header whose
        // first bytes end this input is read again once more data arrives.
        nHeaderStart = reader.Position() - std::min<size_t>(reader.Position(), 3);
        return reader.Left() == 0 && !bEnd ? Step::NeedData : Step::Failed;
    }
    // Steps back over the 4-byte header and the 2-byte CRC of a protected frame, so a frame that
    // must wait is read again from its header.
    nHeaderStart = reader.Position() - 4 - (header.bProtected ? 2 : 0);
    const auto nSamples = static_cast<size_t>(header.SamplesPerFrame());
    if (reader.Left() < static_cast<size_t>(header.BodyBytes())) {
        return bEnd ? Step::Failed : Step::NeedData;
    }
    if (nRoom < nSamples) {
        return Step::NoRoom;
    }
    if (!m_stream.DecodeBody(reader, header, m_anFrame, m_nChannels)) {
        return Step::Failed;
    }
    for (size_t i = 0; i < nSamples * m_nChannels; ++i) {
        // Divides by 16 rounding to nearest, then clamps: 40 gives (40 + 8) >> 4 = 3, and 600000
        // gives 37500, clamped to 32767.
        pOut[i] = static_cast<int16_t>(std::clamp((m_anFrame[i] + 8) >> 4, -32768, 32767));
    }
    return Step::Decoded;
}

long Mp3WaveDecoder::Decode(const uint8_t* pIn, size_t nIn, bool bEnd, int16_t* pOut,
                            size_t nFrames, size_t& nUsed) {
    size_t nDone = 0;
    nUsed = 0;
    for (;;) {
        Mp3MemoryReader reader(pIn + nUsed, nIn - nUsed);
        size_t nHeaderStart = 0;
        const Step step =
            DecodeOne(reader, bEnd, nFrames - nDone, pOut + nDone * m_nChannels, nHeaderStart);
        if (step != Step::Decoded) {
            if (step == Step::Failed) {
                // A failure consumes the whole input. It answers -1 only when no frame was decoded
                // and more input could still come.
                nUsed = nIn;
                return nDone == 0 && !bEnd ? -1 : static_cast<long>(nDone);
            }
            // Needing data or room leaves the pending frame, header included, unconsumed.
            nUsed += nHeaderStart;
            return static_cast<long>(nDone);
        }
        nUsed += reader.Position();
        // The count advances by the first header's frame size.
        nDone += static_cast<size_t>(m_stream.FirstHeader().SamplesPerFrame());
    }
}

}  // namespace

std::unique_ptr<LCodecDecoder> OpenMp3Decoder(const LWaveFormat& format) {
    // Only mono and stereo, matching the two channels the frame buffer holds.
    if (format.nChannels < 1 || format.nChannels > 2) {
        return nullptr;
    }
    return std::make_unique<Mp3WaveDecoder>(format.nChannels);
}
