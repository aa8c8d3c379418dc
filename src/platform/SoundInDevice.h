#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>

#include "platform/SoundDevice.h"

// The sound input device as the recorder sees it: buffers are added to a queue, the device
// fills them in order with 16-bit interleaved PCM, and each buffer comes back (done flag set,
// nRecorded its bytes, the return callback called) once full. Reset hands every queued buffer
// back at once with what it holds so far.

struct LSoundInBuffer {
    int16_t* pData = nullptr;
    uint32_t nLength = 0;    // bytes
    uint32_t nRecorded = 0;  // bytes the device filled, valid once the buffer is done
    std::atomic<uint32_t> uFlags{0};
};

class LSoundInDevice {
public:
    virtual ~LSoundInDevice() = default;

    // Queues a buffer behind those already queued; its done flag is cleared.
    virtual bool AddBuffer(LSoundInBuffer& buffer) = 0;
    virtual bool Start() = 0;
    // Stops recording and returns every queued buffer.
    virtual void Reset() = 0;
};

// Opens input devices: 0 is the default device, n > 0 the (n-1)-th input device. A mapped open
// may record at the device's own rate and channels and converts on the way.
class LSoundInDriver {
public:
    virtual ~LSoundInDriver() = default;
    virtual std::unique_ptr<LSoundInDevice> Open(int iDevice, const LSoundFormat& format,
                                                 bool bMapped, LSoundReturnCallback onReturn) = 0;
};

// The sound system's input driver (PortAudio).
LSoundInDriver& LDefaultSoundInDriver();

// The buffer bookkeeping every input device shares: the device side pushes recorded frames
// into the front buffer, which comes back as soon as it is full.
class LSoundInQueue : public LSoundInDevice {
public:
    LSoundInQueue(int nChannels, LSoundReturnCallback onReturn);

    bool AddBuffer(LSoundInBuffer& buffer) override;
    bool Start() override;
    void Reset() override;

    // Device side: stores nFrames frames in the queued buffers; frames beyond them are lost.
    void Push(const int16_t* pIn, int32_t nFrames);
    size_t QueuedBuffers() const;
    bool Started() const;

private:
    // Marks the front buffer done and pops it; the caller holds the lock.
    void ReturnFront();

    mutable std::mutex mutex;
    std::deque<LSoundInBuffer*> queue;
    int nChannels;
    bool bStarted = false;
    LSoundReturnCallback onReturn;
};
