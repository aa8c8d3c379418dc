#pragma once

#include <portaudio.h>

#include <memory>
#include <optional>

#include "platform/SoundDevice.h"
#include "platform/SoundDeviceQueue.h"

// PortAudio is initialised once per process, on first use, and kept until the process ends.
// Its backends' complaints about absent cards and servers are kept off standard error.
bool PortAudioReady();

// The sound system's index of output or input device iDevice (0: the default device); -1 when
// there is none.
int PortAudioDeviceIndex(LSoundDirection direction, int iDevice);

// An output stream fed from the buffer queue by PortAudio's callback.
class LPortAudioOutDevice : public LSoundQueuedDevice {
public:
    // Check IsOpen() afterwards.
    LPortAudioOutDevice(int iSystemIndex, const LSoundFormat& format, bool bMapped,
                        LSoundReturnCallback onReturn, std::shared_ptr<std::atomic<float>> pGain);
    ~LPortAudioOutDevice() override;

    bool IsOpen() const { return pStream != nullptr; }

private:
    static int Callback(const void* pInput, void* pOutput, unsigned long nFrames,
                        const PaStreamCallbackTimeInfo* pTime, PaStreamCallbackFlags uStatus,
                        void* pUser);
    void Render(int16_t* pOut, int32_t nFrames);
    bool OpenStream(int iSystemIndex, const LSoundFormat& deviceFormat);
    void EnableRealtime(const PaDeviceInfo& info);

    PaStream* pStream = nullptr;
    int nDeviceChannels = 0;
    std::optional<LSoundFormatMapper> mapper;
    std::shared_ptr<std::atomic<float>> pGain;
};
