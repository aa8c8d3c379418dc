#pragma once

#include <portaudio.h>

#include <optional>

#include "platform/SoundInConverter.h"
#include "platform/SoundInDevice.h"

// An input stream whose callback pushes what it records into the buffer queue. The stream is
// opened at once and started by Start. A mapped device that refuses the asked format records
// at its own rate (and a channel count it takes) and converts to the asked format on the way.
class LPortAudioInDevice : public LSoundInQueue {
public:
    // Check IsOpen() afterwards.
    LPortAudioInDevice(int iSystemIndex, const LSoundFormat& format, bool bMapped,
                       LSoundReturnCallback onReturn);
    ~LPortAudioInDevice() override;

    bool IsOpen() const { return pStream != nullptr; }
    // The format the device records in; the queue receives the asked one.
    const LSoundFormat& DeviceFormat() const { return deviceFormat; }
    bool Start() override;
    void Reset() override;

private:
    bool OpenStream(int iSystemIndex, const LSoundFormat& format);
    static int Callback(const void* pInput, void* pOutput, unsigned long nFrames,
                        const PaStreamCallbackTimeInfo* pTime, PaStreamCallbackFlags uStatus,
                        void* pUser);

    PaStream* pStream = nullptr;
    LSoundFormat deviceFormat;
    int nChannels;
    std::optional<LSoundInConverter> converter;
};
