/*
 * Decodes a file of 4-bit ADPCM into mono samples, two per byte. Read moves the position on,
 * zeroes the whole output, and has Decode fill what follows any part lying before the start. A low
 * nibble left over when a read ends mid-byte waits in uPendingNibble for the next read.
 */
#include "codecs/LSRCVOX.h"

#include <algorithm>

#include "codecs/LSRCPCMFile.h"

LSRCVOX::LSRCVOX(std::unique_ptr<LAudioFile> pDataFile, int32_t nRate)
    : LSoundSourceBase(nRate, 1, LSOUND_PEAK_WIDE), pFile(std::move(pDataFile)) {}

void LSRCVOX::Read(int32_t* pSamples, int32_t nFrames) {
    const int64_t iOld = iPosition;
    iPosition = ClampFrames(iOld + nFrames);
    std::fill_n(pSamples, std::max(nFrames, 0), 0);
    if (iPosition <= 0) {
        return;
    }
    // A negative position stays silent for its first -iOld frames. For example, position -3 and 10
    // frames skip 3 and decode 7.
    const int32_t nSkip = iOld < 0 ? static_cast<int32_t>(-iOld) : 0;
    Decode(pSamples + nSkip, nFrames - nSkip);
}

// Samples past the end of the file stay silent.
void LSRCVOX::Decode(int32_t* pSamples, int32_t nFrames) {
    int32_t i = 0;
    if (bPending && nFrames > 0) {
        pSamples[i++] = decoder.Decode(uPendingNibble);
        bPending = false;
    }
    // Bytes needed for the frames left, rounded up: 7 frames ask for 4 bytes, and the eighth
    // nibble becomes pending. A short read leaves the rest zero, as Read filled it.
    const size_t nWanted = static_cast<size_t>(nFrames - i + 1) / 2;
    const size_t nGot = pFile->Read(aBytes, std::min(nWanted, sizeof aBytes));
    for (size_t b = 0; b < nGot; ++b) {
        pSamples[i++] = decoder.Decode(aBytes[b] >> 4);
        if (i < nFrames) {
            pSamples[i++] = decoder.Decode(aBytes[b] & 0x0f);
        } else {
            uPendingNibble = aBytes[b] & 0x0f;
            bPending = true;
        }
    }
}

int32_t LSRCVOX::GetEndSample() {
    // Two samples per byte; a negative size counts as zero.
    return ClampFrames(std::max<int64_t>(pFile->Size(), 0) * 2);
}

void LSRCVOX::Seek(int32_t iFrame) {
    iPosition = iFrame;
    pFile->Seek(std::max(iFrame, 0) / 2);
}
