#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "audio/LSoundPlayer.h"
#include "audio/LSoundSink.h"
#include "platform/SoundInDevice.h"
#include "runtime/LSignalObject.h"
#include "runtime/LThread.h"
#include "runtime/LThreadQueuedNotify.h"

// What a recorder tells its owner, always on the owner's thread, with the owner's id.
class LSoundRecorderListener {
public:
    virtual ~LSoundRecorderListener() = default;
    virtual void OnRecording(int32_t) {}
    virtual void OnWaiting(int32_t) {}
    virtual void OnStopped(int32_t) {}
    virtual void OnPosition(int32_t, int32_t /*nMilliseconds*/) {}
    virtual void OnLevels(const LSoundLevels&, int32_t) {}
};

enum : uint8_t {
    LSOUNDRECORDER_STOPPED = 0,
    LSOUNDRECORDER_WAITING = 1,  // armed, waiting for sound
    LSOUNDRECORDER_RECORDING = 2,
};

inline constexpr int LSOUNDRECORDER_BUFFERS = 30;
// Silence kept after the last loud buffer when voice activation pauses the recording.
inline constexpr int32_t LSOUNDRECORDER_PAUSE_TAIL_MS = 450;
// Silence kept after the last loud buffer when the recording is stopped.
inline constexpr int32_t LSOUNDRECORDER_STOP_TAIL_MS = 50;

// The level of one channel: the largest absolute chain sample against a quarter of 16-bit full
// scale, in decibels rounded half away from zero, -127..127 (-127 for silence).
int8_t LRecorderChannelLevel(const int32_t* pSamples, int nChannels, int iChannel, int32_t nFrames);
// The level voice activation compares: channel 0, or the louder of channels 0 and 1.
int LRecorderOverallLevel(const LSoundLevels& levels);
// The level below which a recording pauses: four below the start threshold, or -127 (never)
// for start thresholds below -123.
int LRecorderStopThreshold(int nStartThreshold);

// Records from an input device into a sink with voice activation: it waits for a buffer that
// reaches the threshold, writes from there (with the half buffer before it when that was quiet),
// goes back to waiting after the hold time of silence and cuts that silence back to 450 ms after
// the last loud buffer, and stops at the maximum time. A worker thread keeps 30 buffers of
// 100 ms queued at the device; state, position and levels reach the listener through queued
// notifications on the owner's thread.
class LSoundRecorder : public LThread, public LThreadQueuedNotify {
public:
    // Without a driver the sound system's own; without a dispatcher the process default.
    explicit LSoundRecorder(LSoundInDriver* pDriver = nullptr,
                            LNotifyDispatcher* pDispatcher = nullptr);
    ~LSoundRecorder() override;

    // Starts waiting for sound; a threshold of -127 starts writing at the first buffer. A
    // maximum of 0 sets none. False when the sink is in error or no device could be opened.
    bool Start(LSoundSinkRef pSink, int32_t nHoldMs, int nThreshold, int32_t nMaxMs);
    // Cuts the silence after 50 ms past the last loud buffer, lets go of the sink, OnStopped.
    void Stop();

    // 0 = the default device, n > 0 = the (n-1)-th input device; read at the next Start.
    void SetDevice(int32_t iDevice) { iDeviceNumber = iDevice; }
    void SetListener(LSoundRecorderListener* pNewListener, int32_t nId);

    uint8_t State() const { return nState.load(); }
    // The sink position at the last buffer that was not silent, in milliseconds.
    int32_t Position() const { return nLastLoudMs.load(); }

protected:
    void ThreadFunction() override;
    void Notify() override;

private:
    bool OpenDevice();
    bool PrepareBuffers();
    void RecordLoop();
    void ServeBuffer(LSoundInBuffer& buffer);
    void ServeRecording(int32_t nFrames);
    void ServeWaiting(int32_t nFrames);
    void FlushReturned(int iFrom);
    void ReleaseDevice();
    // Copies a device buffer into the scratch block as chain samples.
    void ToChain(const LSoundInBuffer& buffer, int32_t nFrames);
    void MeasureLevels(int32_t nFrames);
    int32_t SinkMs() const;
    int32_t FrameAt(int32_t nMs) const;

    LSoundInDriver* pDriver;
    int32_t iDeviceNumber = 0;
    LSoundRecorderListener defaultListener;
    LSoundRecorderListener* pListener = &defaultListener;
    int32_t nListenerId = 0;
    std::atomic<uint8_t> nState{LSOUNDRECORDER_STOPPED};
    LSoundSinkRef pSink;
    std::atomic<int32_t> nLastLoudMs{0};
    LSignalObject startedEvent;
    LSignalObject runEvent;
    LSignalObject deviceEvent;
    LSoundLevels levels;
    int nChannels = 1;
    int32_t nMaxMs = 0;
    int nStartThreshold = -127;
    int nStopThreshold = -127;
    int32_t nHoldMs = 0;
    std::mutex levelsMutex;
    LSoundLevels reportedLevels;  // the worker's last levels, for the owner's thread
    std::atomic<bool> bMaxReached{false};
    std::atomic<bool> bLevelsChanged{false};
    std::atomic<bool> bStateChanged{false};

    // The worker's own while it runs.
    std::unique_ptr<LSoundInDevice> pDevice;
    int32_t nFramesPerBuffer = 0;
    std::vector<int16_t> bufferMemory;
    std::array<LSoundInBuffer, LSOUNDRECORDER_BUFFERS> buffers;
    std::vector<int32_t> scratch;
    std::vector<int32_t> preRoll;
    bool bPreRollValid = false;
};
