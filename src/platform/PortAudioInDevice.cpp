#include "platform/PortAudioInDevice.h"

#include <algorithm>

#include "platform/PortAudioDevice.h"
#include "runtime/DebugLog.h"

namespace {

// Recorded audio waits in the recorder's seconds of buffers; the host side only has to bridge
// the callback's wake-ups.
constexpr double dMinimumLatency = 0.1;

class PortAudioInDriver : public LSoundInDriver {
public:
    // The device's own rate is not converted here: an input that refuses the asked format is
    // reported as not opened.
    std::unique_ptr<LSoundInDevice> Open(int iDevice, const LSoundFormat& format, bool bMapped,
                                         LSoundReturnCallback onReturn) override {
        const int iIndex = PortAudioDeviceIndex(LSoundDirection::Input, iDevice);
        if (bMapped || iIndex < 0 || format.nChannels <= 0 || format.nSampleRate <= 0) {
            return nullptr;
        }
        auto pDevice = std::make_unique<LPortAudioInDevice>(iIndex, format, std::move(onReturn));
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

LPortAudioInDevice::LPortAudioInDevice(int iSystemIndex, const LSoundFormat& format,
                                       LSoundReturnCallback onReturn)
    : LSoundInQueue(format.nChannels, std::move(onReturn)) {
    const PaDeviceInfo* pInfo = Pa_GetDeviceInfo(iSystemIndex);
    if (pInfo == nullptr) {
        return;
    }
    PaStreamParameters parameters{};
    parameters.device = iSystemIndex;
    parameters.channelCount = format.nChannels;
    parameters.sampleFormat = paInt16;
    parameters.suggestedLatency = std::max(pInfo->defaultLowInputLatency, dMinimumLatency);
    const PaError error = Pa_OpenStream(&pStream, &parameters, nullptr, format.nSampleRate,
                                        paFramesPerBufferUnspecified, paClipOff, &Callback, this);
    if (error != paNoError) {
        DebugTrace("LPortAudioInDevice::LPortAudioInDevice %s", Pa_GetErrorText(error));
        pStream = nullptr;
    }
}

LPortAudioInDevice::~LPortAudioInDevice() {
    Reset();
    if (pStream != nullptr) {
        Pa_CloseStream(pStream);
    }
}

bool LPortAudioInDevice::Start() {
    LSoundInQueue::Start();
    const PaError error = Pa_StartStream(pStream);
    if (error != paNoError) {
        DebugTrace("LPortAudioInDevice::Start %s", Pa_GetErrorText(error));
        return false;
    }
    return true;
}

void LPortAudioInDevice::Reset() {
    if (pStream != nullptr && Pa_IsStreamStopped(pStream) == 0) {
        Pa_StopStream(pStream);
    }
    LSoundInQueue::Reset();
}

int LPortAudioInDevice::Callback(const void* pInput, void*, unsigned long nFrames,
                                 const PaStreamCallbackTimeInfo*, PaStreamCallbackFlags,
                                 void* pUser) {
    if (pInput != nullptr) {
        static_cast<LPortAudioInDevice*>(pUser)->Push(static_cast<const int16_t*>(pInput),
                                                      static_cast<int32_t>(nFrames));
    }
    return paContinue;
}
