#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/SoundDevice.h"
#include "platform/SoundDeviceQueue.h"

class FakeSoundDriver;

// An output device that "plays" on the driver's clock: it keeps every frame it takes from the
// queue, so a test sees exactly what reached the device.
class FakeSoundDevice : public LSoundQueuedDevice {
public:
    FakeSoundDevice(FakeSoundDriver& owner, const LSoundFormat& format,
                    LSoundReturnCallback onReturn);
    ~FakeSoundDevice() override;

    void Reset() override {
        ++nResets;
        LSoundQueuedDevice::Reset();
    }

    LSoundFormat format;
    std::atomic<int> nResets{0};

private:
    FakeSoundDriver& driver;
};

struct FakeOpen {
    int iDevice;
    LSoundFormat format;
    bool bMapped;
};

// Opens fake devices and plays the open one: every nTickMs it takes nTickFrames frames. While
// paused it takes nothing, so the device holds every buffer written to it.
class FakeSoundDriver : public LSoundOutDriver {
public:
    explicit FakeSoundDriver(int nTickFramesValue = 4096, int nTickMsValue = 1)
        : nTickFrames(nTickFramesValue), nTickMs(nTickMsValue), clock([this] { Run(); }) {}
    ~FakeSoundDriver() override {
        {
            std::lock_guard lock(mutex);
            bQuit = true;
        }
        wake.notify_all();
        clock.join();
    }

    std::unique_ptr<LSoundOutDevice> Open(int iDevice, const LSoundFormat& format, bool bMapped,
                                          LSoundReturnCallback onReturn) override {
        {
            std::lock_guard lock(mutex);
            opens.push_back({iDevice, format, bMapped});
            if (bMapped ? bRefuseMapped : bRefuseExact) {
                return nullptr;
            }
        }
        return std::make_unique<FakeSoundDevice>(*this, format, std::move(onReturn));
    }

    void SetPaused(bool bPause) {
        {
            std::lock_guard lock(mutex);
            bPaused = bPause;
        }
        wake.notify_all();
    }

    // One tick's worth taken at once, paused or not: a test steps the device with it.
    void Take() {
        std::lock_guard lock(mutex);
        TakeLocked();
    }

    // Every frame taken from the device's queue so far, in order.
    std::vector<int16_t> Heard() {
        std::lock_guard lock(mutex);
        return heard;
    }
    std::vector<FakeOpen> Opens() {
        std::lock_guard lock(mutex);
        return opens;
    }
    int Resets() {
        std::lock_guard lock(mutex);
        return nLastResets;
    }
    size_t Queued() {
        std::lock_guard lock(mutex);
        return pDevice != nullptr ? pDevice->QueuedBuffers() : 0;
    }

    bool bRefuseExact = false;
    bool bRefuseMapped = false;

private:
    friend class FakeSoundDevice;

    void Attach(FakeSoundDevice* pNew) {
        std::lock_guard lock(mutex);
        pDevice = pNew;
    }
    void Detach(FakeSoundDevice* pOld) {
        std::lock_guard lock(mutex);
        if (pDevice == pOld) {
            nLastResets = pOld->nResets;
            pDevice = nullptr;
        }
    }

    void Run() {
        std::unique_lock lock(mutex);
        while (!bQuit) {
            if (!bPaused) {
                TakeLocked();
            }
            wake.wait_for(lock, std::chrono::milliseconds(nTickMs));
        }
    }

    void TakeLocked() {
        if (pDevice == nullptr) {
            return;
        }
        nLastResets = pDevice->nResets;
        const int nChans = pDevice->format.nChannels;
        std::vector<int16_t> block(static_cast<size_t>(nTickFrames) * nChans);
        const int32_t nTaken = pDevice->Pull(block.data(), nTickFrames);
        heard.insert(heard.end(), block.begin(),
                     block.begin() + static_cast<ptrdiff_t>(nTaken) * nChans);
    }

    const int nTickFrames;
    const int nTickMs;
    std::mutex mutex;
    std::condition_variable wake;
    bool bQuit = false;
    bool bPaused = false;
    FakeSoundDevice* pDevice = nullptr;
    int nLastResets = 0;
    std::vector<int16_t> heard;
    std::vector<FakeOpen> opens;
    std::thread clock;
};

inline FakeSoundDevice::FakeSoundDevice(FakeSoundDriver& owner, const LSoundFormat& deviceFormat,
                                        LSoundReturnCallback onReturn)
    : LSoundQueuedDevice(deviceFormat.nChannels, std::move(onReturn)),
      format(deviceFormat),
      driver(owner) {
    driver.Attach(this);
}

inline FakeSoundDevice::~FakeSoundDevice() {
    driver.Detach(this);
}
