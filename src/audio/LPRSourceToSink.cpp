#include "audio/LPRSourceToSink.h"

#include <vector>

#include "audio/LSRCChannels.h"
#include "audio/LSRCConvertRate.h"
#include "audio/LSRCPeakLimit.h"
#include "runtime/DebugLog.h"

LSoundSourceRef LAdaptSourceToSink(LSoundSourceRef pSource, const LSoundSinkBase* pSink) {
    LSRCChannelsFactory(pSink != nullptr ? pSink->Channels() : pSource->Channels()).Apply(pSource);
    LSRCConvertRateFactory(pSink != nullptr ? pSink->SampleRate() : 44100).Apply(pSource);
    LSRCPeakLimitFactory(LSOUND_PEAK_16BIT).Apply(pSource);
    return pSource;
}

namespace {

// A block the sink could not take is audio missing from its file; the copy must not count as
// complete.
bool WriteBlock(LSoundSinkBase& sink, const int32_t* pSamples, int32_t nFrames) {
    sink.Write(pSamples, nFrames);
    if ((sink.Error() & LSINK_ERROR_BAD) != 0) {
        DebugTrace("LPRSourceToSink::Process Sink Write Error");
        return false;
    }
    return true;
}

// The last block is written, and then the sink finishes: a file sink holds back the end of the
// last page of a full block, and that too is audio the copy must not lose unnoticed.
bool WriteLastBlock(LSoundSinkBase& sink, const int32_t* pSamples, int32_t nValid) {
    const bool bWritten =
        nValid <= 0 || nValid > LSOUND_MAX_READ_FRAMES || WriteBlock(sink, pSamples, nValid);
    if (bWritten && !sink.Finish()) {
        DebugTrace("LPRSourceToSink::Process Sink Finish Error");
        return false;
    }
    return bWritten;
}

}  // namespace

int LPRSourceToSink::Process(LProcessController& controller, LSoundSourceRef pSource,
                             LSoundSinkRef pSink) {
    controller.SetProgress(0);
    if (!pSource || pSource->Error() != LSOUND_OK) {
        DebugTrace("LPRSourceToSink::Process Source Error");
        return LPROCESS_FAILED;
    }
    if (!pSink || (pSink->Error() & LSINK_ERROR_BAD) != 0) {
        DebugTrace("LPRSourceToSink::Process Sink Error");
        return LPROCESS_FAILED;
    }
    pSource = LAdaptSourceToSink(std::move(pSource), pSink.Get());
    const int32_t nBlock = LSOUND_MAX_READ_FRAMES;
    int32_t nTotal = pSource->GetEndSample();
    if (nTotal == 0) {
        nTotal = 1;
    }
    std::vector<int32_t> block(static_cast<size_t>(nBlock) * pSource->Channels());
    while (!controller.IsStopped()) {
        pSource->Read(block.data(), nBlock);
        const int32_t nEnd = pSource->GetEndSample();
        const int32_t nPosition = pSource->GetPosition();
        if (nPosition >= nEnd) {
            return WriteLastBlock(*pSink, block.data(), nEnd - nPosition + nBlock)
                       ? LPROCESS_SUCCEEDED
                       : LPROCESS_FAILED;
        }
        if (!WriteBlock(*pSink, block.data(), nBlock)) {
            return LPROCESS_FAILED;
        }
        controller.SetProgress(static_cast<double>(nPosition) / nTotal);
    }
    return LPROCESS_STOPPED;
}
