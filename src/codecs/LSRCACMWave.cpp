#include "codecs/LSRCACMWave.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "codecs/LSRCPCMFile.h"
#include "codecs/WaveHeader.h"
#include "runtime/DebugLog.h"

namespace {

// Decoders without fixed blocks are sought through the bytes-per-second rate, stepping back
// this far so that they find their footing before the target.
constexpr int64_t kEstimateBackstep = 256;
// Room for two of the longest MPEG audio frames (1729 bytes, layer II at 384 kbit/s and 32 kHz):
// a decoder without fixed blocks must always find a whole frame in its buffer.
constexpr size_t kFreeBlockSourceBytes = 4096;

// No WAV codec takes more than 64-bit samples a second. A header that claims more is wrong, and
// the source buffer and the seek estimates that follow this rate must not grow with it.
uint32_t PlausibleBytesPerSec(const LWaveFormat& format) {
    const uint64_t nClaimed =
        format.nAvgBytesPerSec != 0 ? format.nAvgBytesPerSec : format.nSamplesPerSec;
    const uint64_t nMost =
        uint64_t{format.nSamplesPerSec} * std::max<uint16_t>(format.nChannels, 1) * 8;
    return static_cast<uint32_t>(std::clamp<uint64_t>(nClaimed, 1, std::max<uint64_t>(nMost, 1)));
}

}  // namespace

LSRCACMWave::LSRCACMWave(std::unique_ptr<LAudioFile> pDataFile, int64_t nStart, uint32_t uDataSize,
                         const LWaveFormat& format)
    : LSoundSourceBase(static_cast<int32_t>(format.nSamplesPerSec), format.nChannels,
                       LSOUND_PEAK_16BIT),
      pFile(std::move(pDataFile)),
      nDataStart(nStart),
      nDataLength(uDataSize == kStreamingSize ? -1 : int64_t{uDataSize}),
      nBytesPerSec(PlausibleBytesPerSec(format)),
      nBlockAlign(std::max<uint32_t>(format.nBlockAlign, 1)) {
    if (!pFile || !pFile->IsOpen()) {
        SetError(LSOUND_ERROR_OPEN);
        return;
    }
    pDecoder = LCodecOpenDecoder(format);
    if (!pDecoder) {
        DebugTrace("LSRCACMWave::LSRCACMWave acmStreamOpen handle invalid ERROR");
        SetError(LSOUND_ERROR_CODEC);
        return;
    }
    // Room for 8192 frames, or for one block when blocks are longer.
    const size_t nFramesPerBlock = static_cast<size_t>(std::max(pDecoder->FramesPerBlock(), 0));
    const size_t nFrames = std::max<size_t>(LSOUND_MAX_READ_FRAMES, nFramesPerBlock);
    decoded.resize(nFrames * static_cast<size_t>(Channels()));
    source.resize(SourceBytes(nFrames, nFramesPerBlock));
}

// The compressed bytes that nFrames take: whole blocks, or by the rate.
size_t LSRCACMWave::SourceBytes(size_t nFrames, size_t nFramesPerBlock) const {
    if (nFramesPerBlock > 0) {
        return std::max<size_t>(nFrames / nFramesPerBlock * nBlockAlign, nBlockAlign);
    }
    const auto nByRate =
        static_cast<size_t>(static_cast<int64_t>(nFrames) * nBytesPerSec / SampleRate()) +
        nBlockAlign;
    return std::max(nByRate, kFreeBlockSourceBytes);
}

bool LSRCACMWave::IsStreaming() {
    return nDataLength < 0 && Error() == LSOUND_OK;
}

int64_t LSRCACMWave::DataBytesNow() {
    if (nDataLength < 0) {
        const uint32_t uDataSize = RereadDataSize(*pFile, nDataStart);
        if (uDataSize == kStreamingSize) {
            return BytesInFile();
        }
        nDataLength = uDataSize;
    }
    return KeptBytes();
}

int64_t LSRCACMWave::BytesInFile() {
    return std::max<int64_t>(pFile->Size() - nDataStart, 0);
}

// The declared data as far as the file holds it. A file cut short keeps being looked at, since
// it may be a copy still under way.
int64_t LSRCACMWave::KeptBytes() {
    if (nBytesSeen < nDataLength) {
        nBytesSeen = BytesInFile();
    }
    return std::min(nDataLength, nBytesSeen);
}

// What nBytes of compressed data last by the bytes-per-second rate.
int64_t LSRCACMWave::FramesByRate(int64_t nBytes) const {
    const int64_t nRate = SampleRate();
    return nBytes / nBytesPerSec * nRate + (nBytes % nBytesPerSec) * nRate / nBytesPerSec;
}

// Exact where the decoder has fixed blocks; otherwise only decoding could tell, and the rate
// has to do.
int64_t LSRCACMWave::FramesInData(int64_t nBytes) const {
    const int64_t nFrames = pDecoder->FramesInBytes(nBytes);
    return nFrames >= 0 ? nFrames : FramesByRate(nBytes);
}

size_t LSRCACMWave::TopUp() {
    size_t nWanted = source.size() - nSourceFill;
    if (nDataLength >= 0) {
        nWanted = static_cast<size_t>(std::min<int64_t>(
            static_cast<int64_t>(nWanted), std::max<int64_t>(nDataLength - nConsumed, 0)));
    }
    const size_t nRead = pFile->Read(source.data() + nSourceFill, nWanted);
    nSourceFill += nRead;
    nConsumed += static_cast<int64_t>(nRead);
    return nRead;
}

// Decodes the next piece into the decoded buffer; false at the end of the data (or where the
// data cannot be decoded).
bool LSRCACMWave::DecodeMore() {
    TopUp();
    const bool bSourceFull = nSourceFill == source.size();
    for (bool bEnd : {false, true}) {
        // A file that is still being written may grow; its end is not reached yet.
        if (bEnd && (bSourceFull || IsStreaming())) {
            return false;
        }
        size_t nUsed = 0;
        const long nFrames =
            pDecoder->Decode(source.data(), nSourceFill, bEnd, decoded.data(),
                             decoded.size() / static_cast<size_t>(Channels()), nUsed);
        if (nFrames < 0) {
            DebugTrace("LSRCACMWave::Read acmStreamConvert FAILED");
            return false;
        }
        std::memmove(source.data(), source.data() + nUsed, nSourceFill - nUsed);
        nSourceFill -= nUsed;
        nDecodedFill = static_cast<size_t>(nFrames);
        iDecodedRead = 0;
        if (bEnd && nFrames > 0) {
            // The last block, cut or whole, is decoded: the end is known.
            SetExactEnd(nNextFrame + nFrames, nConsumed);
        }
        if (nFrames > 0) {
            return true;
        }
    }
    DebugTrace("LSRCACMWave::Read End Reached");
    return false;
}

int64_t LSRCACMWave::Pull(int32_t* pOut, int64_t nFrames) {
    const auto nChannels = static_cast<size_t>(Channels());
    int64_t nDone = 0;
    while (nDone < nFrames) {
        if (iDecodedRead == nDecodedFill && !DecodeMore()) {
            // Only the bytes the file holds make an end: a decoder that stopped short of them
            // (data still to come) has not found one.
            if (!IsStreaming() && nConsumed >= DataBytesNow()) {
                SetExactEnd(nNextFrame, nConsumed);
            }
            break;
        }
        const size_t n =
            std::min(nDecodedFill - iDecodedRead, static_cast<size_t>(nFrames - nDone));
        const int16_t* pFrom = decoded.data() + iDecodedRead * nChannels;
        for (size_t i = 0; i < n * nChannels; ++i) {
            *pOut++ = LSampleFrom16(pFrom[i]);
        }
        iDecodedRead += n;
        nDone += static_cast<int64_t>(n);
        nNextFrame += static_cast<int64_t>(n);
    }
    return nDone;
}

void LSRCACMWave::SetExactEnd(int64_t iFrame, int64_t nDataBytes) {
    nExactEnd = iFrame;
    nExactEndBytes = nDataBytes;
}

// An end found in a file that has since grown was only where a copy had got to: the last block
// was decoded as a cut one, so decoding starts again at iFrame.
void LSRCACMWave::ForgetOutgrownEnd(int64_t iFrame) {
    if (nExactEnd >= 0 && DataBytesNow() > nExactEndBytes) {
        MoveDecoderTo(iFrame);
    }
}

void LSRCACMWave::Read(int32_t* pSamples, int32_t nFrames) {
    const int nChannels = Channels();
    const int64_t iOld = iPosition;
    iPosition = ClampFrames(iOld + nFrames);
    std::fill_n(pSamples, static_cast<size_t>(nFrames) * nChannels, 0);
    if (iPosition <= 0 || Error() != LSOUND_OK) {
        return;
    }
    const int64_t nSkip = iOld < 0 ? -iOld : 0;
    const int64_t iFrom = iOld + nSkip;
    ForgetOutgrownEnd(iFrom);
    // A read that came short at the live end of a growing file left the decoder behind the
    // position.
    if (iFrom != nNextFrame && (nExactEnd < 0 || iFrom < nExactEnd)) {
        MoveDecoderTo(iFrom);
    }
    int64_t nWanted = nFrames - nSkip;
    if (nExactEnd >= 0) {
        nWanted = std::clamp<int64_t>(nExactEnd - iFrom, 0, nWanted);
    }
    Pull(pSamples + nSkip * nChannels, nWanted);
}

void LSRCACMWave::Restart(int64_t nByteOffset) {
    pDecoder->Reset();
    nSourceFill = 0;
    nDecodedFill = 0;
    iDecodedRead = 0;
    nExactEnd = -1;
    nConsumed = nByteOffset;
    pFile->Seek(nDataStart + nByteOffset);
}

void LSRCACMWave::SkipFrames(int64_t nFrames) {
    std::vector<int32_t> scratch(static_cast<size_t>(LSOUND_MAX_READ_FRAMES) * Channels());
    while (nFrames > 0) {
        const int64_t n = std::min<int64_t>(nFrames, LSOUND_MAX_READ_FRAMES);
        if (Pull(scratch.data(), n) < n) {
            return;
        }
        nFrames -= n;
    }
}

void LSRCACMWave::Seek(int32_t iFrame) {
    iPosition = iFrame;
    if (Error() != LSOUND_OK) {
        return;
    }
    MoveDecoderTo(std::max(iFrame, 0));
}

// The byte offset where decoding towards iFrame starts, and the frame found there: the block
// that holds it, or a point a little before it by the rate.
std::pair<int64_t, int64_t> LSRCACMWave::StartFor(int64_t iFrame) const {
    const int64_t nFramesPerBlock = pDecoder->FramesPerBlock();
    if (iFrame <= 0) {
        return {0, 0};
    }
    if (nFramesPerBlock > 0) {
        return {iFrame / nFramesPerBlock * nBlockAlign, iFrame / nFramesPerBlock * nFramesPerBlock};
    }
    const int64_t nRate = SampleRate();
    int64_t nOffset = iFrame / nRate * nBytesPerSec + (iFrame % nRate) * nBytesPerSec / nRate;
    nOffset = std::max<int64_t>(nOffset - kEstimateBackstep, 0) / nBlockAlign * nBlockAlign;
    return {nOffset, FramesByRate(nOffset)};
}

void LSRCACMWave::MoveDecoderTo(int64_t iFrame) {
    const auto [nOffset, iStart] = StartFor(iFrame);
    const int64_t nDataBytes = DataBytesNow();
    if (nOffset >= nDataBytes && nOffset > 0) {
        RestartAtEnd(nDataBytes);
        return;
    }
    Restart(nOffset);
    nNextFrame = iStart;
    SkipFrames(iFrame - iStart);
}

// A growing file goes on from its last whole block; a finished one ends where its data does,
// exactly or by the rate.
void LSRCACMWave::RestartAtEnd(int64_t nDataBytes) {
    const int64_t nWhole = nDataBytes / nBlockAlign * nBlockAlign;
    Restart(nWhole);
    nNextFrame = FramesInData(nWhole);
    if (!IsStreaming()) {
        SetExactEnd(FramesInData(nDataBytes), nDataBytes);
    }
}

int32_t LSRCACMWave::GetEndSample() {
    if (Error() == LSOUND_OK) {
        ForgetOutgrownEnd(std::max(iPosition, 0));
    }
    if (nExactEnd >= 0 || Error() != LSOUND_OK) {
        return ClampFrames(std::max<int64_t>(nExactEnd, 0));
    }
    int64_t nBytes = DataBytesNow();
    if (IsStreaming()) {
        nBytes = nBytes / nBlockAlign * nBlockAlign;  // the last block may be half written
    }
    const int64_t nFrames = pDecoder->FramesInBytes(nBytes);
    if (nFrames >= 0) {
        return ClampFrames(nFrames);
    }
    // Only decoding can tell: estimate the rest from the compressed bytes.
    const int64_t nLeft =
        std::max<int64_t>(nBytes - nConsumed + static_cast<int64_t>(nSourceFill), 0);
    int64_t nEstimate =
        nNextFrame + static_cast<int64_t>(nDecodedFill - iDecodedRead) + FramesByRate(nLeft);
    if (IsStreaming()) {
        const int64_t nRate = SampleRate();
        nEstimate -= (nRate * nBlockAlign + nBytesPerSec - 1) / nBytesPerSec;
    }
    return ClampFrames(std::max<int64_t>(nEstimate, 0));
}
