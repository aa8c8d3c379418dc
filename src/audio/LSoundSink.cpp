/*
 * Implements the sink chain that recordings and conversions write into. A converting sink forwards
 * its output to an inner sink. It starts from the inner sink's position and error, and it flushes
 * whatever is pending before any Seek or Finish, so that pending audio lands before the inner sink
 * moves or completes. The channel converter goes between mono and stereo in chunks of
 * LSOUND_MAX_READ_FRAMES frames. LSinkForChannels chooses between the target itself, such a
 * converter, or null.
 */
#include "audio/LSoundSink.h"

#include <algorithm>

#include "audio/LSoundSource.h"
#include "runtime/DebugLog.h"

LSoundSinkBase::LSoundSinkBase(int32_t nRate, int nChans)
    : nSampleRate(nRate), nChannels(static_cast<uint8_t>(nChans)) {
    // The count has already been narrowed to 8 bits, so 0, negative counts and counts past 255 are
    // all corrected here and flagged with LSINK_ERROR_BAD.
    if (nChans <= 0 || nChans > 255) {
        DebugTrace("LSoundSinkBase::LSoundSinkBase nChans == 0");
        nChannels = 1;
        uError = LSINK_ERROR_BAD;
    }
}

LSNKConvertBase::LSNKConvertBase(LSoundSinkRef pInnerSink, int32_t nRate, int nChans)
    : LSoundSinkBase(nRate, nChans), pInner(std::move(pInnerSink)) {
    SetPosition(pInner->Position());
    if (pInner->Error() != 0) {
        SetError(pInner->Error());
    }
}

void LSNKConvertBase::WriteInner(const int32_t* pSamples, int32_t nFrames) {
    pInner->Write(pSamples, nFrames);
    // Errors only accumulate through the OR in SetError, so one failed write stays flagged for
    // good.
    SetError(pInner->Error());
}

void LSNKConvertBase::Seek(int32_t iFrame) {
    Flush();
    pInner->Seek(iFrame);
    SetPosition(pInner->Position());
}

bool LSNKConvertBase::Finish() {
    Flush();
    const bool bFinished = pInner->Finish();
    SetError(pInner->Error());
    return bFinished && Error() == 0;
}

LSNKChannelConvert::LSNKChannelConvert(LSoundSinkRef pInnerSink, int nIncomingChannels)
    : LSNKConvertBase(pInnerSink, pInnerSink->SampleRate(), nIncomingChannels),
      buffer(static_cast<size_t>(LSOUND_MAX_READ_FRAMES) * pInner->Channels()) {}

void LSNKChannelConvert::Convert(const int32_t* pIn, int32_t nFrames) {
    if (Channels() == 2) {
        for (int32_t i = 0; i < nFrames; ++i) {
            // The sum is widened to 64 bits so two large samples cannot overflow, and the shift
            // rounds toward negative infinity: 3 and 4 give 3, -3 and 0 give -2.
            buffer[i] = static_cast<int32_t>((int64_t{pIn[2 * i]} + pIn[2 * i + 1]) >> 1);
        }
    } else {
        for (int32_t i = 0; i < nFrames; ++i) {
            buffer[2 * i] = pIn[i];
            buffer[2 * i + 1] = pIn[i];
        }
    }
}

void LSNKChannelConvert::Write(const int32_t* pSamples, int32_t nFrames) {
    for (int32_t iDone = 0; iDone < nFrames;) {
        // Chunks bounded by LSOUND_MAX_READ_FRAMES keep the conversion within the buffer, which
        // holds that many frames of the inner sink's channels.
        const int32_t nChunk = std::min(nFrames - iDone, LSOUND_MAX_READ_FRAMES);
        Convert(pSamples + static_cast<size_t>(iDone) * Channels(), nChunk);
        WriteInner(buffer.data(), nChunk);
        iDone += nChunk;
    }
    Advance(nFrames);
}

LSoundSinkRef LSinkForChannels(const LSoundSinkRef& pTarget, int nChannels) {
    if (pTarget->Channels() == nChannels) {
        return pTarget;
    }
    if ((nChannels == 2 && pTarget->Channels() == 1) ||
        (nChannels == 1 && pTarget->Channels() == 2)) {
        return LMakeRef<LSNKChannelConvert>(pTarget, nChannels);
    }
    // Any other pairing, such as 3 channels into a stereo target, yields null, which the caller
    // has to check.
    return nullptr;
}
