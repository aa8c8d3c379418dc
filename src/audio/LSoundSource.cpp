/*
 * Implements the shared base of the audio source chain: format checks with a usable fallback,
 * no-op defaults for seeking and streaming, the silent placeholder, and the filter base. The
 * filter base copies its inner source's format and error state. Factories wrap a chain in a filter
 * only when it is not the placeholder.
 */
#include "audio/LSoundSource.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "runtime/DebugLog.h"

LSoundSourceBase::LSoundSourceBase(int32_t nRate, int nChans, int32_t nPeakValue)
    : nPeak(nPeakValue) {
    SetSampleRate(nRate);
    // Runs after SetSampleRate, so bad channels reset even a valid rate to 44100 mono.
    if (nChans <= 0 || nChans > 255) {
        uError = LSOUND_ERROR_PARAMETERS;
        nSampleRate = 44100;
        nChannels = 1;
    } else {
        nChannels = static_cast<uint8_t>(nChans);
    }
}

void LSoundSourceBase::SetSampleRate(int32_t nRate) {
    if (nRate <= 0) {
        DebugTrace("LSoundSourceBase::SetSampleRate SampleRate <= 0 ERROR");
        nSampleRate = 44100;
        uError = LSOUND_ERROR_PARAMETERS;
        return;
    }
    nSampleRate = nRate;
}

void LSoundSourceBase::Seek(int32_t) {}

bool LSoundSourceBase::IsStreaming() {
    return false;
}

void LSoundSourceBase::WaitForData(int nMilliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(nMilliseconds));
}

LSRCEmpty::LSRCEmpty(uint8_t uErrorCode) : LSoundSourceBase(11025, 1, LSOUND_PEAK_WIDE) {
    SetError(uErrorCode);
}

void LSRCEmpty::Read(int32_t* pSamples, int32_t nFrames) {
    // Writes nFrames values of silence; a negative count writes nothing.
    std::fill_n(pSamples, std::max(nFrames, 0), 0);
}

LSoundSourceRef LMakeEmptySource(uint8_t uErrorCode) {
    return LMakeRef<LSRCEmpty>(uErrorCode);
}

// The base is built from pInnerSource before pInner takes it over, since base classes are
// initialised before members.
LSRCFilterBase::LSRCFilterBase(LSoundSourceRef pInnerSource)
    : LSoundSourceBase(pInnerSource->SampleRate(), pInnerSource->Channels(), pInnerSource->Peak()),
      pInner(std::move(pInnerSource)) {
    if (pInner->Error() != LSOUND_OK) {
        SetError(LSOUND_ERROR_INNER);
    }
}

void LSRCFilterBase::DoublePeakIfRoom() {
    // Doubling stops at 0x200000: a 16-bit peak of 0x7fff0 becomes 0xfffe0, while 0x200000 stays
    // as it is.
    if (Peak() <= 0x100000) {
        SetPeak(Peak() * 2);
    }
}

LSoundSourceRef LSRCFilterFactory::Create(const LSoundSourceRef& pInnerSource) const {
    // The placeholder comes back as the same reference, so its error code stays visible to
    // consumers.
    if (pInnerSource->IsPlaceholder()) {
        return pInnerSource;
    }
    return CreateFilter(pInnerSource);
}
