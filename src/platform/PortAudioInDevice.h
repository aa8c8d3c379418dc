#pragma once

#include <portaudio.h>

#include "platform/SoundInDevice.h"

// An input stream whose callback pushes what it records into the buffer queue. The stream is
// opened at once and started by Start.
class LPortAudioInDevice : public LSoundInQueue {
public:
    // Check IsOpen() afterwards.
    LPortAudioInDevice(int iSystemIndex, const LSoundFormat& format, LSoundReturnCallback onReturn);
    ~LPortAudioInDevice() override;

    bool IsOpen() const { return pStream != nullptr; }
    bool Start() override;
    void Reset() override;

private:
    static int Callback(const void* pInput, void* pOutput, unsigned long nFrames,
                        const PaStreamCallbackTimeInfo* pTime, PaStreamCallbackFlags uStatus,
                        void* pUser);

    PaStream* pStream = nullptr;
};
