/*
 * Keeps the input device's queue of caller-owned buffers under one mutex. AddBuffer appends a
 * buffer, Push copies whole frames into the front buffer and returns it once less than a frame of
 * room is left, and Reset returns every queued buffer. The return callback runs after the lock is
 * released, once per Push that returned a buffer and once per Reset.
 */
#include <algorithm>
#include <cstring>

#include "platform/SoundInDevice.h"

LSoundInQueue::LSoundInQueue(int nChans, LSoundReturnCallback onBufferReturn)
    : nChannels(std::max(nChans, 1)), onReturn(std::move(onBufferReturn)) {}

bool LSoundInQueue::AddBuffer(LSoundInBuffer& buffer) {
    // A buffer must hold at least one frame of 2 bytes per channel.
    if (buffer.pData == nullptr || buffer.nLength < static_cast<uint32_t>(2 * nChannels)) {
        return false;
    }
    std::lock_guard lock(mutex);
    buffer.nRecorded = 0;
    buffer.uFlags = (buffer.uFlags & ~LSOUND_BUFFER_DONE) | LSOUND_BUFFER_INQUEUE;
    queue.push_back(&buffer);
    return true;
}

bool LSoundInQueue::Start() {
    std::lock_guard lock(mutex);
    bStarted = true;
    return true;
}

void LSoundInQueue::Reset() {
    {
        std::lock_guard lock(mutex);
        bStarted = false;
        while (!queue.empty()) {
            ReturnFront();
        }
    }
    if (onReturn) {
        onReturn();
    }
}

void LSoundInQueue::Push(const int16_t* pIn, int32_t nFrames) {
    bool bReturned = false;
    {
        std::lock_guard lock(mutex);
        const size_t nFrameBytes = 2 * static_cast<size_t>(nChannels);
        // Before Start or after Reset, pushed frames are dropped.
        size_t nBytes = bStarted ? static_cast<size_t>(std::max(nFrames, 0)) * nFrameBytes : 0;
        const uint8_t* pFrom = reinterpret_cast<const uint8_t*>(pIn);
        while (nBytes > 0 && !queue.empty()) {
            LSoundInBuffer& front = *queue.front();
            // Room is rounded down to whole frames. With 2 channels and 10 bytes left, 8 are taken
            // and the buffer returns with 2 bytes unused.
            const size_t nRoom = (front.nLength - front.nRecorded) / nFrameBytes * nFrameBytes;
            const size_t nTake = std::min(nRoom, nBytes);
            std::memcpy(reinterpret_cast<uint8_t*>(front.pData) + front.nRecorded, pFrom, nTake);
            front.nRecorded += static_cast<uint32_t>(nTake);
            pFrom += nTake;
            nBytes -= nTake;
            if (front.nLength - front.nRecorded < nFrameBytes) {
                ReturnFront();
                bReturned = true;
            }
        }
    }
    if (bReturned && onReturn) {
        onReturn();
    }
}

void LSoundInQueue::ReturnFront() {
    LSoundInBuffer& front = *queue.front();
    queue.pop_front();
    front.uFlags = (front.uFlags & ~LSOUND_BUFFER_INQUEUE) | LSOUND_BUFFER_DONE;
}

size_t LSoundInQueue::QueuedBuffers() const {
    std::lock_guard lock(mutex);
    return queue.size();
}

bool LSoundInQueue::Started() const {
    std::lock_guard lock(mutex);
    return bStarted;
}
