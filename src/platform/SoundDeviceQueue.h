#pragma once

#include <deque>
#include <mutex>
#include <vector>

#include "platform/SoundDevice.h"

// The buffer bookkeeping every output device shares: buffers queue in order, the device side
// pulls frames from the front, and each buffer is handed back (done flag, return callback) as
// soon as its last frame has been taken.
class LSoundQueuedDevice : public LSoundOutDevice {
public:
    LSoundQueuedDevice(int nChannels, LSoundReturnCallback onReturn);

    bool Prepare(LSoundBuffer& buffer) override;
    LSoundUnprepare Unprepare(LSoundBuffer& buffer) override;
    bool Write(LSoundBuffer& buffer) override;
    void Reset() override;

    // Device side: copies up to nFrames queued frames to pOut and fills the rest with silence;
    // answers how many frames came from buffers.
    int32_t Pull(int16_t* pOut, int32_t nFrames);
    // Buffers written and not yet returned.
    size_t QueuedBuffers() const;

private:
    // Pops the front buffer and marks it returned; the caller holds the lock.
    void ReturnFront();
    void NotifyReturn();

    mutable std::mutex mutex;
    std::deque<LSoundBuffer*> queue;
    uint32_t nFrontOffset = 0;  // bytes of the front buffer already taken
    int nChannels;
    LSoundReturnCallback onReturn;
};

// Multiplies 16-bit samples by a gain, saturating at the 16-bit range; 1 leaves them alone.
void LSoundApplyGain(int16_t* pSamples, size_t nCount, float fGain);

// Plays one format on a device that only accepts another: linear interpolation between input
// frames for the rate, and for the channels mono spread to all outputs, several mixed to one
// by their mean, otherwise output channel c takes input channel c modulo the input count.
class LSoundFormatMapper {
public:
    LSoundFormatMapper(const LSoundFormat& in, const LSoundFormat& out);

    // Fills nFrames output frames, pulling input frames through pull(pIn, nFrames).
    template <class PullFunction>
    void Render(int16_t* pOut, int32_t nFrames, PullFunction&& pull) {
        for (int32_t i = 0; i < nFrames; ++i) {
            while (dPhase >= 1.0) {
                if (iNext == nInFrames) {
                    pull(input.data(), nBlockFrames);
                    iNext = 0;
                    nInFrames = nBlockFrames;
                }
                Advance();
                dPhase -= 1.0;
            }
            WriteFrame(pOut + static_cast<size_t>(i) * outFormat.nChannels);
            dPhase += dStep;
        }
    }

private:
    static constexpr int32_t nBlockFrames = 256;

    // Moves the interpolation window one input frame on.
    void Advance();
    void WriteFrame(int16_t* pOut) const;

    LSoundFormat inFormat, outFormat;
    double dStep;
    double dPhase = 2.0;  // past the window's first frame; >= 1 asks for input (2: fill both)
    std::vector<int16_t> input;
    int32_t iNext = 0, nInFrames = 0;
    std::vector<int32_t> previous, current;
};
