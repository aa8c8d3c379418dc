/*
 * Reads GSM 06.10 WAV data as a mono source. Read clips each request to the span that holds audio
 * and hands it to Deliver, which decodes blocks in file order through one LGSMFrame. A block goes
 * straight into the output when it fits whole, and otherwise into aBlock for partial copies. Seek
 * resets the decoder and reloads aBlock, so the file position, aBlock and iBlockIndex stay in
 * step.
 */
#include "codecs/LGSMWaveSource.h"

#include <algorithm>

#include "codecs/LSRCPCMFile.h"
#include "codecs/WaveHeader.h"

namespace {

constexpr int kBlockSamples = LGSMFrame::kBlockSamples;
constexpr int kBlockBytes = LGSMFrame::kBlockBytes;

int64_t DataBytes(LAudioFile& file, int64_t nDataStart, uint32_t uDataSize) {
    if (uDataSize != kStreamingSize) {
        return uDataSize;
    }
    return std::max<int64_t>(file.Size() - nDataStart, 0);
}

}  // namespace

LGSMWaveSource::LGSMWaveSource(std::unique_ptr<LAudioFile> pDataFile, int64_t nStart,
                               uint32_t uDataSize, int32_t nRate)
    : LSoundSourceBase(nRate, 1, LSOUND_PEAK_GSM), pFile(std::move(pDataFile)), nDataStart(nStart) {
    // A cut-off last block is never decoded: only whole blocks count.
    nLength = ClampFrames(DataBytes(*pFile, nDataStart, uDataSize) / kBlockBytes * kBlockSamples);
}

void LGSMWaveSource::Read(int32_t* pSamples, int32_t nFrames) {
    const int64_t iOld = iPosition;
    iPosition = ClampFrames(iOld + nFrames);
    std::fill_n(pSamples, std::max(nFrames, 0), 0);
    if (iPosition <= 0) {
        return;
    }
    // Frames before position 0 stay silent. Example: iOld -100, nFrames 500, nLength 4800 gives
    // nSkip 100 and nWanted 400; iOld 4700 gives nWanted 100, and the last 400 frames stay zero.
    const int64_t nSkip = iOld < 0 ? -iOld : 0;
    const int64_t nWanted = std::clamp<int64_t>(nLength - (iOld + nSkip), 0, nFrames - nSkip);
    Deliver(pSamples + nSkip, static_cast<int32_t>(nWanted));
}

void LGSMWaveSource::Deliver(int32_t* pSamples, int32_t nFrames) {
    while (nFrames > 0) {
        // The direct path runs only when aBlock is empty, which is a block boundary, so both paths
        // decode blocks in file order.
        if (iBlockIndex == kBlockSamples && nFrames >= kBlockSamples) {
            DecodeNextBlock(pSamples);
            pSamples += kBlockSamples;
            nFrames -= kBlockSamples;
            continue;
        }
        if (iBlockIndex == kBlockSamples) {
            DecodeNextBlock(aBlock);
            iBlockIndex = 0;
        }
        const int nTake = std::min(kBlockSamples - iBlockIndex, nFrames);
        std::copy_n(aBlock + iBlockIndex, nTake, pSamples);
        iBlockIndex += nTake;
        pSamples += nTake;
        nFrames -= nTake;
    }
}

void LGSMWaveSource::DecodeNextBlock(int32_t* pSamples) {
    uint8_t aBytes[kBlockBytes];
    if (pFile->Read(aBytes, kBlockBytes) < kBlockBytes) {
        std::fill_n(pSamples, kBlockSamples, 0);
        return;
    }
    frame.DecodeBlock(aBytes, pSamples);
}

void LGSMWaveSource::Seek(int32_t iFrame) {
    frame.Reset();
    iPosition = iFrame;
    iBlockIndex = kBlockSamples;
    // Example: iFrame 1000 seeks to block 3 at byte 195 past the data start and leaves iBlockIndex
    // at 40.
    if (iFrame > 0 && iFrame <= nLength) {
        pFile->Seek(nDataStart + int64_t{iFrame / kBlockSamples} * kBlockBytes);
        DecodeNextBlock(aBlock);
        iBlockIndex = iFrame % kBlockSamples;
        return;
    }
    // Targets at or before 0 start at the first block, and targets past the end sit after the last
    // whole block with aBlock empty.
    const int64_t nBlocks = iFrame <= 0 ? 0 : nLength / kBlockSamples;
    pFile->Seek(nDataStart + nBlocks * kBlockBytes);
}

LSoundSourceRef OpenGsmWaveSource(std::unique_ptr<LAudioFile> pFile, int64_t nDataStart,
                                  uint32_t uDataSize, const LWaveFormat& format) {
    return LMakeRef<LGSMWaveSource>(std::move(pFile), nDataStart, uDataSize,
                                    static_cast<int32_t>(format.nSamplesPerSec));
}
