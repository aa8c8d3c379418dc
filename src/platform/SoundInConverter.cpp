/*
 * Converts 16-bit interleaved PCM from a device's rate and channel count to the wanted ones with
 * libswresample, which is given the mix matrix from LSoundInMixMatrix. The constructor leaves the
 * resampler null when any count or rate is not positive or a setup step fails. Convert resamples
 * each block into a reused member buffer, so the span it answers lasts only until the next call.
 */
#include "platform/SoundInConverter.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

#include <algorithm>

#include "runtime/DebugLog.h"

// Row o holds the weights of the nIn inputs for output o. For example, nIn 2 and nOut 1 gives
// {0.5, 0.5}, while nIn 2 and nOut 3 gives rows {1,0}, {0,1}, {1,0}.
std::vector<double> LSoundInMixMatrix(int nIn, int nOut) {
    std::vector<double> matrix(static_cast<size_t>(nIn) * nOut, 0.0);
    for (int o = 0; o < nOut; ++o) {
        double* pRow = matrix.data() + static_cast<size_t>(o) * nIn;
        if (nIn == 1) {
            pRow[0] = 1.0;
        } else if (nOut == 1) {
            std::fill(pRow, pRow + nIn, 1.0 / nIn);
        } else {
            pRow[o % nIn] = 1.0;
        }
    }
    return matrix;
}

LSoundInConverter::LSoundInConverter(const LSoundFormat& device, const LSoundFormat& wanted)
    : nOutChannels(wanted.nChannels) {
    if (device.nChannels <= 0 || wanted.nChannels <= 0 || device.nSampleRate <= 0 ||
        wanted.nSampleRate <= 0) {
        return;
    }
    AVChannelLayout inLayout{}, outLayout{};
    av_channel_layout_default(&inLayout, device.nChannels);
    av_channel_layout_default(&outLayout, wanted.nChannels);
    const std::vector<double> matrix = LSoundInMixMatrix(device.nChannels, wanted.nChannels);
    // The matrix stride passed is device.nChannels, the row length LSoundInMixMatrix builds.
    const bool bReady =
        swr_alloc_set_opts2(&pResampler, &outLayout, AV_SAMPLE_FMT_S16, wanted.nSampleRate,
                            &inLayout, AV_SAMPLE_FMT_S16, device.nSampleRate, 0, nullptr) >= 0 &&
        swr_set_matrix(pResampler, matrix.data(), device.nChannels) >= 0 &&
        swr_init(pResampler) >= 0;
    av_channel_layout_uninit(&inLayout);
    av_channel_layout_uninit(&outLayout);
    if (!bReady) {
        DebugTrace("LSoundInConverter::LSoundInConverter %d Hz x %d to %d Hz x %d refused",
                   device.nSampleRate, device.nChannels, wanted.nSampleRate, wanted.nChannels);
        swr_free(&pResampler);
    }
}

LSoundInConverter::~LSoundInConverter() {
    swr_free(&pResampler);
}

std::span<const int16_t> LSoundInConverter::Convert(const int16_t* pIn, int32_t nFrames) {
    if (pResampler == nullptr || nFrames <= 0) {
        return {};
    }
    // This is an upper bound on the frames this call can produce, counting input the resampler
    // still holds from earlier blocks.
    const int nRoom = swr_get_out_samples(pResampler, nFrames);
    if (nRoom <= 0) {
        return {};
    }
    output.resize(static_cast<size_t>(nRoom) * nOutChannels);
    uint8_t* pOut = reinterpret_cast<uint8_t*>(output.data());
    const uint8_t* pFrom = reinterpret_cast<const uint8_t*>(pIn);
    const int nDone = swr_convert(pResampler, &pOut, nRoom, &pFrom, nFrames);
    if (nDone <= 0) {
        return {};
    }
    return {output.data(), static_cast<size_t>(nDone) * nOutChannels};
}
