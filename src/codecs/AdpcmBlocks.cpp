/*
 * Frames both ADPCM codecs in fixed-size blocks. The decoder base cuts input into whole blocks and
 * hands each one to the subclass's DecodeBlock. The encoder base cuts frames into runs of
 * m_nFramesPerBlock for EncodeBlock. The free functions choose a block size and fill in the format
 * fields that follow from it, so each codec supplies only its block layout and its coding.
 */
#include "codecs/AdpcmBlocks.h"

#include <algorithm>

#include "codecs/ByteOrder.h"

uint16_t SuggestAdpcmBlockAlign(uint32_t nRate, uint16_t nChannels) {
    // Example: 44100 Hz stereo gives 1024 × 2 = 2048 bytes. A size that does not fit 16 bits
    // answers 0, which both codecs' IsValid checks reject.
    const unsigned nPerChannel = nRate <= 11025 ? 256 : (nRate <= 22050 ? 512 : 1024);
    const unsigned n = nPerChannel * nChannels;
    return static_cast<uint16_t>(n > 0xffff ? 0 : n);
}

void CompleteAdpcmFormat(LWaveFormat& format, uint32_t nFramesPerBlock) {
    format.wBitsPerSample = kAdpcmBitsPerSample;
    // Example: 22050 Hz mono IMA with 512-byte blocks holds 1017 frames per block, which gives
    // 22050 × 512 / 1017 = 11100 bytes per second.
    format.nAvgBytesPerSec = static_cast<uint32_t>(static_cast<uint64_t>(format.nSamplesPerSec) *
                                                   format.nBlockAlign / nFramesPerBlock);
    if (format.extra.size() < 2) {
        format.extra.resize(2);
    }
    WriteLE16(format.extra.data(), static_cast<uint16_t>(nFramesPerBlock));
}

long LAdpcmBlockDecoder::Decode(const uint8_t* pIn, size_t nIn, bool bEnd, int16_t* pOut,
                                size_t nFrames, size_t& nUsed) {
    long nDone = 0;
    nUsed = 0;
    for (;;) {
        const size_t nBlock = std::min(nIn - nUsed, m_nBlockAlign);
        // Stops at the end of the input, at a partial block while more input may still come, or
        // when the next block would overflow the room left in pOut; nUsed then tells the caller
        // how much input was consumed.
        if (nBlock == 0 || (nBlock < m_nBlockAlign && !bEnd) || FramesIn(nBlock) > nFrames) {
            return nDone;
        }
        if (FramesIn(nBlock) == 0) {  // a last block too short for its header
            nUsed += nBlock;
            continue;
        }
        const long n = DecodeBlock(pIn + nUsed, nBlock, pOut);
        if (n < 0) {
            // Frames already decoded are returned first. The bad block is not consumed, so the
            // next call reports it with -1.
            return nDone > 0 ? nDone : -1;
        }
        nUsed += nBlock;
        nDone += n;
        pOut += static_cast<size_t>(n) * m_nChannels;
        nFrames -= static_cast<size_t>(n);
    }
}

int64_t LAdpcmBlockDecoder::FramesInBytes(int64_t nBytes) const {
    const auto nBlockAlign = static_cast<int64_t>(m_nBlockAlign);
    // Whole blocks count FramesPerBlock each, and the tail counts what FramesIn gives. Example,
    // IMA mono with 512-byte blocks: 1100 bytes are 2 × 1017 frames plus FramesIn(76) = 145, so
    // 2179 frames.
    return nBytes / nBlockAlign * FramesPerBlock() +
           static_cast<int64_t>(FramesIn(static_cast<size_t>(nBytes % nBlockAlign)));
}

int LAdpcmBlockDecoder::FramesPerBlock() const {
    return static_cast<int>(FramesIn(m_nBlockAlign));
}

size_t LAdpcmBlockEncoder::Encode(const int16_t* pIn, size_t nFrames, bool bEnd,
                                  std::vector<uint8_t>& out) {
    size_t nDone = 0;
    // Only full blocks are encoded until bEnd is set; after that, the remainder goes out as one
    // short last block. The caller must keep the frames past the returned count.
    while (nFrames - nDone >= m_nFramesPerBlock || (bEnd && nDone < nFrames)) {
        const size_t n = std::min(m_nFramesPerBlock, nFrames - nDone);
        EncodeBlock(pIn + nDone * m_nChannels, n, out);
        nDone += n;
    }
    return nDone;
}
