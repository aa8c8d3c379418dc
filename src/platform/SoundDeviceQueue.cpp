/*
 * Implements the buffer queue shared by output devices, plus a gain helper and the frame steps of
 * the format mapper. Write appends prepared buffers to a locked deque. Pull, on the device thread,
 * copies whole frames from the front buffer, tracking its progress in nFrontOffset. A buffer is
 * returned (flags flipped under the lock) once less than a frame remains, and Reset returns every
 * buffer at once. The return callback always runs after the lock is released.
 */
#include "platform/SoundDeviceQueue.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// At least one channel keeps the frame size nonzero, since Pull divides by it.
LSoundQueuedDevice::LSoundQueuedDevice(int nChans, LSoundReturnCallback onBufferReturn)
    : nChannels(std::max(nChans, 1)), onReturn(std::move(onBufferReturn)) {}

bool LSoundQueuedDevice::Prepare(LSoundBuffer& buffer) {
    // A null data pointer is accepted only for an empty buffer.
    if (buffer.pData == nullptr && buffer.nLength > 0) {
        return false;
    }
    buffer.uFlags |= LSOUND_BUFFER_PREPARED;
    return true;
}

LSoundUnprepare LSoundQueuedDevice::Unprepare(LSoundBuffer& buffer) {
    const uint32_t uFlags = buffer.uFlags.load();
    if ((uFlags & LSOUND_BUFFER_PREPARED) == 0) {
        return LSoundUnprepare::Failed;
    }
    if ((uFlags & LSOUND_BUFFER_INQUEUE) != 0) {
        return LSoundUnprepare::StillPlaying;
    }
    buffer.uFlags &= ~LSOUND_BUFFER_PREPARED;
    return LSoundUnprepare::Done;
}

bool LSoundQueuedDevice::Write(LSoundBuffer& buffer) {
    const uint32_t uFlags = buffer.uFlags.load();
    if ((uFlags & LSOUND_BUFFER_PREPARED) == 0 || (uFlags & LSOUND_BUFFER_INQUEUE) != 0) {
        return false;
    }
    std::lock_guard lock(mutex);
    // Clearing DONE shows the owner the buffer is in flight again. The store happens under the
    // lock, so Pull never sees a queued buffer without INQUEUE.
    buffer.uFlags = (uFlags | LSOUND_BUFFER_INQUEUE) & ~LSOUND_BUFFER_DONE;
    queue.push_back(&buffer);
    return true;
}

void LSoundQueuedDevice::Reset() {
    bool bReturned = false;
    {
        std::lock_guard lock(mutex);
        bReturned = !queue.empty();
        while (!queue.empty()) {
            ReturnFront();
        }
    }
    // The callback runs outside the lock, so it may call Write or QueuedBuffers without
    // deadlocking on the non-recursive mutex.
    if (bReturned) {
        NotifyReturn();
    }
}

int32_t LSoundQueuedDevice::Pull(int16_t* pOut, int32_t nFrames) {
    const size_t nFrameBytes = sizeof(int16_t) * static_cast<size_t>(nChannels);
    int32_t nTaken = 0;
    bool bReturned = false;
    {
        std::lock_guard lock(mutex);
        while (nTaken < nFrames && !queue.empty()) {
            LSoundBuffer& front = *queue.front();
            // Counts whole frames only: a 10-byte stereo buffer (4-byte frames) gives 2 frames and
            // leaves 2 bytes over.
            const uint32_t nLeft = (front.nLength - nFrontOffset) / nFrameBytes;
            const int32_t n = std::min<int32_t>(nFrames - nTaken, static_cast<int32_t>(nLeft));
            std::memcpy(pOut + static_cast<size_t>(nTaken) * nChannels,
                        reinterpret_cast<const char*>(front.pData) + nFrontOffset,
                        static_cast<size_t>(n) * nFrameBytes);
            nTaken += n;
            nFrontOffset += static_cast<uint32_t>(n * nFrameBytes);
            // A tail shorter than a frame is dropped. After 8 of 10 bytes, 2 < 4 and the buffer
            // returns. A zero-length buffer returns at once with nothing copied.
            if (front.nLength - nFrontOffset < nFrameBytes) {
                ReturnFront();
                bReturned = true;
            }
        }
    }
    // Frames no buffer supplied become silence, so the device always gets nFrames frames.
    std::fill(pOut + static_cast<size_t>(nTaken) * nChannels,
              pOut + static_cast<size_t>(nFrames) * nChannels, int16_t{0});
    if (bReturned) {
        NotifyReturn();
    }
    return nTaken;
}

size_t LSoundQueuedDevice::QueuedBuffers() const {
    std::lock_guard lock(mutex);
    return queue.size();
}

void LSoundQueuedDevice::ReturnFront() {
    LSoundBuffer& front = *queue.front();
    queue.pop_front();
    // The next front buffer starts from its first byte.
    nFrontOffset = 0;
    front.uFlags = (front.uFlags.load() & ~LSOUND_BUFFER_INQUEUE) | LSOUND_BUFFER_DONE;
}

void LSoundQueuedDevice::NotifyReturn() {
    if (onReturn) {
        onReturn();
    }
}

void LSoundApplyGain(int16_t* pSamples, size_t nCount, float fGain) {
    if (fGain == 1.0f) {
        return;
    }
    for (size_t i = 0; i < nCount; ++i) {
        // Rounded, then saturated: 30000 at gain 1.5 gives 45000, which is clamped to 32767.
        const float v = std::nearbyint(static_cast<float>(pSamples[i]) * fGain);
        pSamples[i] = static_cast<int16_t>(std::clamp(v, -32768.0f, 32767.0f));
    }
}

LSoundFormatMapper::LSoundFormatMapper(const LSoundFormat& in, const LSoundFormat& out)
    : inFormat(in),
      outFormat(out),
      dStep(static_cast<double>(in.nSampleRate) / out.nSampleRate),
      input(static_cast<size_t>(nBlockFrames) * in.nChannels),
      previous(in.nChannels),
      current(in.nChannels) {}

void LSoundFormatMapper::Advance() {
    previous.swap(current);
    const int16_t* pFrame = input.data() + static_cast<size_t>(iNext) * inFormat.nChannels;
    std::copy(pFrame, pFrame + inFormat.nChannels, current.begin());
    ++iNext;
}

void LSoundFormatMapper::WriteFrame(int16_t* pOut) const {
    // dPhase in [0,1) weights current against previous. The int32 frames keep the difference from
    // overflowing int16.
    auto value = [&](int c) { return previous[c] + (current[c] - previous[c]) * dPhase; };
    if (inFormat.nChannels == 1 || outFormat.nChannels == 1) {
        double dSum = 0;
        for (int c = 0; c < inFormat.nChannels; ++c) {
            dSum += value(c);
        }
        // Stereo to mono averages the two channels. Mono to stereo writes the one value to both.
        const auto v = static_cast<int16_t>(std::lround(dSum / inFormat.nChannels));
        std::fill(pOut, pOut + outFormat.nChannels, v);
        return;
    }
    for (int c = 0; c < outFormat.nChannels; ++c) {
        // For 2 inputs and 4 outputs, outputs 2 and 3 repeat inputs 0 and 1.
        pOut[c] = static_cast<int16_t>(std::lround(value(c % inFormat.nChannels)));
    }
}
