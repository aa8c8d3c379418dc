#pragma once

#include "audio/LSRCChannelMix.h"
#include "audio/LSoundSource.h"

// The chain a dictation plays through, built on its already opened audio file: two or more
// channels are mixed to stereo with the typist's levels and spread across the stereo field, then
// a high-pass at nHighPassHz follows when that is above 30 Hz. No file gives the placeholder.
LSoundSourceRef LOpenPlaybackChain(LSoundSourceRef pFile, const LChannelSettings& channels,
                                   int nHighPassHz);

// Within 93..110 % a dictation plays at its own speed.
bool LIsNormalSpeed(int nSpeedPercent);

// Outside the normal band: an 800 Hz high-pass (slowed or hurried speech keeps its clarity)
// and the variable-speed source, holding the speed steady.
void LAddPlaybackSpeed(LSoundSourceRef& pChain, int nSpeedPercent);
