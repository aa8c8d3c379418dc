#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/SoundDevice.h"

struct SwrContext;

// Records one format from a device that only delivers another. The rate goes through FFmpeg's
// resampler, whose low-pass filter keeps what lies above the new rate's Nyquist frequency from
// folding back into speech; the channels are mixed by LSoundInMixMatrix. The resampler keeps
// the fraction of a frame each block leaves over, so the output never drifts from the input's
// length times the rate ratio.
class LSoundInConverter {
public:
    // Check Ready() afterwards.
    LSoundInConverter(const LSoundFormat& device, const LSoundFormat& wanted);
    ~LSoundInConverter();
    LSoundInConverter(const LSoundInConverter&) = delete;
    LSoundInConverter& operator=(const LSoundInConverter&) = delete;

    bool Ready() const { return pResampler != nullptr; }
    // Converts nFrames interleaved device frames; answers the converted samples (interleaved,
    // in the wanted format), valid until the next call.
    std::span<const int16_t> Convert(const int16_t* pIn, int32_t nFrames);

private:
    SwrContext* pResampler = nullptr;
    int nOutChannels;
    std::vector<int16_t> output;
};

// The weights of nIn device channels in nOut recorded ones, a row of nIn per output channel:
// one channel goes to all, several mix into one by their mean, otherwise output channel c is
// input channel c modulo nIn.
std::vector<double> LSoundInMixMatrix(int nIn, int nOut);
