#pragma once

#include "audio/LSoundSink.h"
#include "audio/LSoundSource.h"
#include "runtime/LProcessController.h"

// Copies a whole source into a sink with progress, adapting channels, rate and level to the
// sink on the way, and finishes the sink once the source is used up. Answers
// LPROCESS_SUCCEEDED, LPROCESS_STOPPED or LPROCESS_FAILED (also when the sink could not take a
// block or could not finish); the references are released in every case (a file sink that was
// not finished completes its file when destroyed).
struct LPRSourceToSink {
    static int Process(LProcessController& controller, LSoundSourceRef pSource,
                       LSoundSinkRef pSink);
};

// The chain to feed into a sink: channels, then rate (44100 without a sink), then the 16-bit
// limit.
LSoundSourceRef LAdaptSourceToSink(LSoundSourceRef pSource, const LSoundSinkBase* pSink);
