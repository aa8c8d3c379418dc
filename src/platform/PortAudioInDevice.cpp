/*
 * Opens PortAudio input streams for the input driver. A stream is opened in the constructor,
 * started by Start and stopped by Reset; its callback pushes what it records into the queue in the
 * asked format. A mapped device that refuses that format records in one it accepts, and a
 * converter reshapes each block on the way in.
 */
#include "platform/PortAudioInDevice.h"

#include <algorithm>

#include "platform/PortAudioDevice.h"
#include "runtime/DebugLog.h"

namespace {

// Recorded audio waits in the recorder's seconds of buffers; the host side only has to bridge
// the callback's wake-ups.
constexpr double dMinimumLatency = 0.1;

// The stream parameters of an input device recording 16-bit samples.
PaStreamParameters InputParameters(int iSystemIndex, const PaDeviceInfo& info, int nChannels) {
    PaStreamParameters parameters{};
    parameters.device = iSystemIndex;
    parameters.channelCount = nChannels;
    parameters.sampleFormat = paInt16;
    // At least 0.1 s even when the device reports a lower default.
    parameters.suggestedLatency = std::max(info.defaultLowInputLatency, dMinimumLatency);
    return parameters;
}

// What a device that refused the asked format records in: its own rate, and the asked channel
// count where it takes that, otherwise two, one or all of its channels. Rate 0 when it takes
// none of them.
LSoundFormat FormatTheDeviceTakes(int iSystemIndex, const LSoundFormat& asked) {
    // Candidates are tried in order, skipping counts above the device's maximum. Example: asked 6
    // channels on a two-channel device skips 6 and tries 2 at the default rate; asked 1 on a
    // four-channel device tries 1 first.
    const PaDeviceInfo* pInfo = Pa_GetDeviceInfo(iSystemIndex);
    if (pInfo == nullptr || pInfo->maxInputChannels <= 0 || pInfo->defaultSampleRate <= 0) {
        return {};
    }
    for (const int nChannels : {asked.nChannels, 2, 1, pInfo->maxInputChannels}) {
        if (nChannels > pInfo->maxInputChannels) {
            continue;
        }
        const PaStreamParameters parameters = InputParameters(iSystemIndex, *pInfo, nChannels);
        if (Pa_IsFormatSupported(&parameters, nullptr, pInfo->defaultSampleRate) ==
            paFormatIsSupported) {
            return {static_cast<int32_t>(pInfo->defaultSampleRate), nChannels};
        }
    }
    return {};
}

class PortAudioInDriver : public LSoundInDriver {
public:
    std::unique_ptr<LSoundInDevice> Open(int iDevice, const LSoundFormat& format, bool bMapped,
                                         LSoundReturnCallback onReturn) override {
        // Number 0 asks for the default input device; a device whose stream failed is returned as
        // null.
        const int iIndex = PortAudioDeviceIndex(LSoundDirection::Input, iDevice);
        if (iIndex < 0 || format.nChannels <= 0 || format.nSampleRate <= 0) {
            return nullptr;
        }
        auto pDevice =
            std::make_unique<LPortAudioInDevice>(iIndex, format, bMapped, std::move(onReturn));
        if (!pDevice->IsOpen()) {
            return nullptr;
        }
        return pDevice;
    }
};

}  // namespace

LSoundInDriver& LDefaultSoundInDriver() {
    static PortAudioInDriver driver;
    return driver;
}

LPortAudioInDevice::LPortAudioInDevice(int iSystemIndex, const LSoundFormat& format, bool bMapped,
                                       LSoundReturnCallback onReturn)
    : LSoundInQueue(format.nChannels, std::move(onReturn)), nChannels(format.nChannels) {
    if (!bMapped) {
        OpenStream(iSystemIndex, format);
        return;
    }
    // When the fallback equals the asked format no converter is needed; when no format fits, the
    // rate of 0 differs from the asked one and the converter's Ready check decides.
    const LSoundFormat taken = FormatTheDeviceTakes(iSystemIndex, format);
    if (taken.nSampleRate == format.nSampleRate && taken.nChannels == format.nChannels) {
        OpenStream(iSystemIndex, format);
        return;
    }
    converter.emplace(taken, format);
    // Without a ready converter the stream is never opened, so IsOpen answers false.
    if (!converter->Ready() || !OpenStream(iSystemIndex, taken)) {
        converter.reset();
    }
}

// The stream is opened but not started; deviceFormat is only recorded when the open succeeds.
bool LPortAudioInDevice::OpenStream(int iSystemIndex, const LSoundFormat& format) {
    const PaDeviceInfo* pInfo = Pa_GetDeviceInfo(iSystemIndex);
    if (pInfo == nullptr) {
        return false;
    }
    const PaStreamParameters parameters = InputParameters(iSystemIndex, *pInfo, format.nChannels);
    const PaError error = Pa_OpenStream(&pStream, &parameters, nullptr, format.nSampleRate,
                                        paFramesPerBufferUnspecified, paClipOff, &Callback, this);
    if (error != paNoError) {
        DebugTrace("LPortAudioInDevice::OpenStream %s", Pa_GetErrorText(error));
        pStream = nullptr;
        return false;
    }
    deviceFormat = format;
    return true;
}

LPortAudioInDevice::~LPortAudioInDevice() {
    // Reset stops a running stream before it is closed.
    Reset();
    if (pStream != nullptr) {
        Pa_CloseStream(pStream);
    }
}

bool LPortAudioInDevice::Start() {
    // The queue is started before the stream, so the first callback finds it started.
    LSoundInQueue::Start();
    const PaError error = Pa_StartStream(pStream);
    if (error != paNoError) {
        DebugTrace("LPortAudioInDevice::Start %s", Pa_GetErrorText(error));
        return false;
    }
    return true;
}

void LPortAudioInDevice::Reset() {
    // Pa_IsStreamStopped answers 1 when stopped, 0 when running and a negative error otherwise;
    // only a running stream is stopped, and that happens before the queue is reset so no callback
    // pushes into it meanwhile.
    if (pStream != nullptr && Pa_IsStreamStopped(pStream) == 0) {
        Pa_StopStream(pStream);
    }
    LSoundInQueue::Reset();
}

int LPortAudioInDevice::Callback(const void* pInput, void*, unsigned long nFrames,
                                 const PaStreamCallbackTimeInfo*, PaStreamCallbackFlags,
                                 void* pUser) {
    auto& device = *static_cast<LPortAudioInDevice*>(pUser);
    const auto* pSamples = static_cast<const int16_t*>(pInput);
    // A callback without input data pushes nothing.
    if (pSamples == nullptr) {
        return paContinue;
    }
    if (device.converter) {
        const std::span<const int16_t> converted =
            device.converter->Convert(pSamples, static_cast<int32_t>(nFrames));
        // The converter answers interleaved samples in the asked layout: 960 samples at 2 channels
        // are 480 frames.
        device.Push(converted.data(), static_cast<int32_t>(converted.size()) / device.nChannels);
    } else {
        device.Push(pSamples, static_cast<int32_t>(nFrames));
    }
    return paContinue;
}
