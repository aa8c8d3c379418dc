#pragma once

// The recorder's way with an input device: a ring of mono buffers, all queued at first, each
// taken back in order as it comes and queued again.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/SoundInDevice.h"

class SoundInRing {
public:
    SoundInRing(LSoundInDevice& inDevice, int nBuffers, int nBufferFrames)
        : device(inDevice),
          blocks(nBuffers, std::vector<int16_t>(nBufferFrames)),
          buffers(nBuffers) {
        for (size_t i = 0; i < buffers.size(); ++i) {
            buffers[i].pData = blocks[i].data();
            buffers[i].nLength = 2 * static_cast<uint32_t>(nBufferFrames);
        }
    }

    bool QueueAll() {
        for (LSoundInBuffer& buffer : buffers) {
            if (!device.AddBuffer(buffer)) {
                return false;
            }
        }
        return true;
    }

    // Takes back the buffers that have come, in order, appending what they hold to recording.
    // Fails on a buffer that came back short or was refused when queued again.
    ::testing::AssertionResult TakeBack(std::vector<int16_t>& recording) {
        while ((buffers[iNext].uFlags & LSOUND_BUFFER_DONE) != 0) {
            if (buffers[iNext].nRecorded != buffers[iNext].nLength) {
                return ::testing::AssertionFailure()
                       << "a buffer came back with " << buffers[iNext].nRecorded << " of "
                       << buffers[iNext].nLength << " bytes after " << recording.size()
                       << " samples";
            }
            recording.insert(recording.end(), blocks[iNext].begin(), blocks[iNext].end());
            if (!device.AddBuffer(buffers[iNext])) {
                return ::testing::AssertionFailure() << "a buffer was refused";
            }
            iNext = (iNext + 1) % buffers.size();
        }
        return ::testing::AssertionSuccess();
    }

    size_t Size() const { return buffers.size(); }

private:
    LSoundInDevice& device;
    std::vector<std::vector<int16_t>> blocks;
    std::vector<LSoundInBuffer> buffers;
    size_t iNext = 0;
};
