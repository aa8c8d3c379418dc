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
            const int32_t nValid = nEnd - nPosition + nBlock;
            if (nValid > 0 && nValid <= nBlock) {
                pSink->Write(block.data(), nValid);
            }
            return LPROCESS_SUCCEEDED;
        }
        pSink->Write(block.data(), nBlock);
        controller.SetProgress(static_cast<double>(nPosition) / nTotal);
    }
    return LPROCESS_STOPPED;
}
