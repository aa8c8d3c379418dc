#pragma once

#include <unistd.h>

#include <memory>
#include <mutex>
#include <vector>

#include "platform/SoundInDevice.h"

class FakeSoundInDriver;

// An input device that records what the test feeds it.
class FakeSoundInDevice : public LSoundInQueue {
public:
    FakeSoundInDevice(FakeSoundInDriver& owner, int nChannels, LSoundReturnCallback onReturn);
    ~FakeSoundInDevice() override;

private:
    FakeSoundInDriver& driver;
};

// Opens fake input devices (or refuses to) and feeds the open one. Feed waits until the device
// runs with every buffer queued, pushes the frames, and waits until the recorder has taken the
// filled buffers back: buffer by buffer, the test decides what the recorder hears.
class FakeSoundInDriver : public LSoundInDriver {
public:
    std::unique_ptr<LSoundInDevice> Open(int iDevice, const LSoundFormat& format, bool,
                                         LSoundReturnCallback onReturn) override {
        {
            std::lock_guard lock(mutex);
            opens.push_back(iDevice);
            if (bRefuse) {
                return nullptr;
            }
        }
        return std::make_unique<FakeSoundInDevice>(*this, format.nChannels, std::move(onReturn));
    }

    // Answers false when the device was not ready within five seconds.
    bool Feed(const std::vector<int16_t>& samples, int nChannels) {
        if (!WaitAllQueued()) {
            return false;
        }
        {
            std::lock_guard lock(mutex);
            pDevice->Push(samples.data(), static_cast<int32_t>(samples.size() / nChannels));
        }
        return WaitAllQueued();
    }

    void Attach(FakeSoundInDevice* pNew) {
        std::lock_guard lock(mutex);
        pDevice = pNew;
    }

    bool bRefuse = false;
    std::vector<int> opens;

private:
    bool WaitAllQueued() {
        for (int i = 0; i < 5000; ++i) {
            {
                std::lock_guard lock(mutex);
                if (pDevice != nullptr && pDevice->Started() && pDevice->QueuedBuffers() == 30) {
                    return true;
                }
            }
            usleep(1000);
        }
        return false;
    }

    std::mutex mutex;
    FakeSoundInDevice* pDevice = nullptr;
};

inline FakeSoundInDevice::FakeSoundInDevice(FakeSoundInDriver& owner, int nChannels,
                                            LSoundReturnCallback onReturn)
    : LSoundInQueue(nChannels, std::move(onReturn)), driver(owner) {
    driver.Attach(this);
}

inline FakeSoundInDevice::~FakeSoundInDevice() {
    driver.Attach(nullptr);
}
