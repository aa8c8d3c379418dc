/*
 * Implements the voice-activated recorder. Start hands the sink to a worker thread, which opens
 * the device, queues the buffers and waits for runEvent before serving buffers in ring order.
 * ServeBuffer turns each returned buffer into chain samples and measures its levels. ServeWaiting
 * or ServeRecording then decides, by the thresholds, whether the audio is written and whether the
 * state flips. The worker only sets atomic flags and copies levels under levelsMutex; Notify, on
 * the owner's thread, turns them into listener calls and performs the Stop when the maximum time
 * was passed.
 */
#include "audio/LSoundRecorder.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "audio/LSoundTime.h"
#include "runtime/DebugLog.h"

namespace {

// A quarter of 16-bit full scale in chain units: 0 dB, so that full scale reads +12 dB.
constexpr double dRecorderZeroLevel = 131072.0;
constexpr int nStartWaitMs = 1500;
constexpr int nBufferWaitMs = 200;

}  // namespace

int8_t LRecorderChannelLevel(const int32_t* pSamples, int nChannels, int iChannel,
                             int32_t nFrames) {
    // Peak, not mean: one loud sample is enough to lift a buffer over the threshold. For example,
    // a full-scale 16-bit sample of 32767 becomes 524272 in chain units, and
    // 20·log10(524272/131072) ≈ 12.04, which rounds to +12.
    int64_t nPeak = 0;
    for (int32_t i = 0; i < nFrames; ++i) {
        nPeak = std::max<int64_t>(
            nPeak, std::abs(int64_t{pSamples[static_cast<size_t>(i) * nChannels + iChannel]}));
    }
    if (nPeak == 0) {
        return -127;
    }
    const double dDecibels = 20.0 * std::log10(static_cast<double>(nPeak) / dRecorderZeroLevel);
    return static_cast<int8_t>(std::clamp<long>(std::lround(dDecibels), -127, 127));
}

// Channels past the second are ignored, so a third channel can never start or hold a recording.
int LRecorderOverallLevel(const LSoundLevels& levels) {
    if (levels.nCount == 0) {
        return -127;
    }
    if (levels.nCount == 1) {
        return levels.iLevel[0];
    }
    return std::max(levels.iLevel[0], levels.iLevel[1]);
}

// A start threshold of -100 gives a stop threshold of -104, four dB of hysteresis. Below -123 the
// stop threshold becomes -127, which no level can fall below, so such a recording never pauses.
int LRecorderStopThreshold(int nStartThreshold) {
    return nStartThreshold < -123 ? -127 : nStartThreshold - 4;
}

LSoundRecorder::LSoundRecorder(LSoundInDriver* pInDriver, LNotifyDispatcher* pDispatcher)
    : LThreadQueuedNotify(pDispatcher),
      pDriver(pInDriver != nullptr ? pInDriver : &LDefaultSoundInDriver()) {}

LSoundRecorder::~LSoundRecorder() {
    Stop();
    StopThreadTimed(5000);
}

void LSoundRecorder::SetListener(LSoundRecorderListener* pNewListener, int32_t nId) {
    pListener = pNewListener != nullptr ? pNewListener : &defaultListener;
    nListenerId = nId;
}

bool LSoundRecorder::Start(LSoundSinkRef pNewSink, int32_t nHold, int nThreshold, int32_t nMax) {
    // A second Start first ends the running recording, with its cut and OnStopped.
    if (nState != LSOUNDRECORDER_STOPPED) {
        Stop();
    }
    if (!pNewSink || pNewSink->Error() != 0) {
        DebugTrace("LSoundRecorder::Start Sink Error");
        return false;
    }
    pSink = pNewSink;
    nChannels = std::max(pSink->Channels(), 1);
    nMaxMs = nMax;
    nStartThreshold = std::clamp(nThreshold, -127, 127);
    nStopThreshold = LRecorderStopThreshold(nStartThreshold);
    nHoldMs = nHold;
    DebugTrace("LSoundSink::GetPosition()");
    // Counting the hold from the sink's current end keeps a resumed sink from being cut back
    // before what it already holds.
    nLastLoudMs = SinkMs();
    nState = LSOUNDRECORDER_WAITING;
    startedEvent.Reset();
    // The worker waits for this event before starting the device, so it can prepare the buffers
    // while Start waits on startedEvent.
    runEvent.Set();
    if (!LThread::Start(LTHREAD_PRIORITY_NORMAL)) {
        nState = LSOUNDRECORDER_STOPPED;
    } else if (!startedEvent.Wait(nStartWaitMs)) {
        DebugTrace("LSoundRecorder::Start Wait for Start FAILED");
    }
    // The worker sets the state back to stopped when it could not open the device or queue the
    // buffers, and so does a failed thread start.
    if (nState == LSOUNDRECORDER_STOPPED) {
        DebugTrace("LSoundRecorder::Start ThreadStart must have failed so return false");
        StopThreadTimed(5000);
        pSink = nullptr;
        return false;
    }
    pListener->OnWaiting(nListenerId);
    pListener->OnPosition(nListenerId, nLastLoudMs);
    return true;
}

void LSoundRecorder::Stop() {
    if (nState == LSOUNDRECORDER_STOPPED) {
        return;
    }
    StopThreadTimed(5000);
    // For example, with the last loud buffer at 8000 ms and the sink at 9000 ms, the sink is moved
    // back to 8050 ms. When the sink is at or before the cut, nothing is moved.
    const int32_t nCutMs = nLastLoudMs + LSOUNDRECORDER_STOP_TAIL_MS;
    if (nCutMs < SinkMs()) {
        pSink->Seek(FrameAt(nCutMs));
    }
    pSink = nullptr;
    nLastLoudMs = 0;
    nState = LSOUNDRECORDER_STOPPED;
    pListener->OnStopped(nListenerId);
}

int32_t LSoundRecorder::SinkMs() const {
    return LFramesToMilliseconds(pSink->Position(), pSink->SampleRate());
}

int32_t LSoundRecorder::FrameAt(int32_t nMs) const {
    return LMillisecondsToFrames(nMs, pSink->SampleRate());
}

void LSoundRecorder::ThreadFunction() {
    if (!OpenDevice()) {
        DebugTrace("LSoundRecorder::ThreadFunction waveInOpen Error");
        nState = LSOUNDRECORDER_STOPPED;
        startedEvent.Set();
        return;
    }
    if (PrepareBuffers()) {
        startedEvent.Set();
        // Recording begins only when runEvent wins over the stop signal, so a Stop that arrives
        // before then leaves the device unstarted.
        if (StopSignal().WaitSignalDual(runEvent.Handle(), LWAIT_INFINITE) == LSIGNAL_HANDLE) {
            SetCurrentThreadPriority(LTHREAD_PRIORITY_HIGHEST);
            pDevice->Start();
            RecordLoop();
        }
    } else {
        nState = LSOUNDRECORDER_STOPPED;
        startedEvent.Set();
    }
    ReleaseDevice();
}

bool LSoundRecorder::OpenDevice() {
    const LSoundFormat format{pSink->SampleRate(), nChannels};
    auto onReturn = [this] { deviceEvent.Set(); };
    // When the first open fails, it is tried once more with the third argument set to true.
    pDevice = pDriver->Open(iDeviceNumber, format, false, onReturn);
    if (!pDevice) {
        pDevice = pDriver->Open(iDeviceNumber, format, true, onReturn);
    }
    return pDevice != nullptr;
}

bool LSoundRecorder::PrepareBuffers() {
    // For example, at 44100 Hz that is 4410 frames; in stereo, 8820 samples, and the length is
    // given in bytes as 17640.
    nFramesPerBuffer = LSoundPlayerFramesPerBuffer(pSink->SampleRate());
    const size_t nSamples = static_cast<size_t>(nChannels) * nFramesPerBuffer;
    scratch.assign(nSamples, 0);
    preRoll.assign(nSamples, 0);
    bPreRollValid = false;
    bufferMemory.assign(nSamples * LSOUNDRECORDER_BUFFERS, 0);
    for (int i = 0; i < LSOUNDRECORDER_BUFFERS; ++i) {
        buffers[i].pData = bufferMemory.data() + nSamples * i;
        buffers[i].nLength = static_cast<uint32_t>(2 * nSamples);
        buffers[i].uFlags = LSOUND_BUFFER_PREPARED;
        if (!pDevice->AddBuffer(buffers[i])) {
            DebugTrace("LSoundRecorder::ThreadFunction() waveInAddBuffer FAILED");
            return false;
        }
    }
    return true;
}

void LSoundRecorder::RecordLoop() {
    int iBuffer = 0;
    while (!StopSignal().Test()) {
        // Resetting before the flag is tested means a buffer returned between the test and the
        // wait still ends the wait; the 200 ms limit also lets the stop signal be checked
        // regularly.
        deviceEvent.Reset();
        LSoundInBuffer& buffer = buffers[iBuffer];
        if ((buffer.uFlags & LSOUND_BUFFER_DONE) == 0) {
            StopSignal().WaitSignalDual(deviceEvent.Handle(), nBufferWaitMs);
            continue;
        }
        ServeBuffer(buffer);
        iBuffer = (iBuffer + 1) % LSOUNDRECORDER_BUFFERS;
    }
    // After the reset, whatever the device holds is written only when recording; audio collected
    // while waiting is dropped.
    pDevice->Reset();
    if (nState == LSOUNDRECORDER_RECORDING) {
        FlushReturned(iBuffer);
    }
}

void LSoundRecorder::ServeBuffer(LSoundInBuffer& buffer) {
    ToChain(buffer, nFramesPerBuffer);
    MeasureLevels(nFramesPerBuffer);
    if (nState == LSOUNDRECORDER_RECORDING) {
        ServeRecording(nFramesPerBuffer);
    } else {
        ServeWaiting(nFramesPerBuffer);
    }
    {
        std::lock_guard lock(levelsMutex);
        reportedLevels = levels;
    }
    bLevelsChanged = true;
    Queue();
    // Last, so that a device whose every buffer is queued again has nothing left unserved.
    pDevice->AddBuffer(buffer);
}

void LSoundRecorder::ToChain(const LSoundInBuffer& buffer, int32_t nFrames) {
    for (size_t i = 0; i < static_cast<size_t>(nFrames) * nChannels; ++i) {
        // Multiplying by 16 turns 16-bit device samples into chain units.
        scratch[i] = int32_t{buffer.pData[i]} * 16;
    }
}

void LSoundRecorder::MeasureLevels(int32_t nFrames) {
    levels.nCount = static_cast<uint8_t>(std::min(nChannels, 255));
    for (int c = 0; c < levels.nCount; ++c) {
        levels.iLevel[c] = LRecorderChannelLevel(scratch.data(), nChannels, c, nFrames);
    }
}

void LSoundRecorder::ServeRecording(int32_t nFrames) {
    pSink->Write(scratch.data(), nFrames);
    const int32_t nPosMs = SinkMs();
    if (LRecorderOverallLevel(levels) < nStopThreshold) {
        if (nPosMs - nLastLoudMs > nHoldMs) {
            pSink->Seek(FrameAt(nLastLoudMs + LSOUNDRECORDER_PAUSE_TAIL_MS));
            // This last silent buffer is kept as pre-roll, so that a sound beginning in the next
            // buffer can take its second half along.
            preRoll = scratch;
            bPreRollValid = true;
            nState = LSOUNDRECORDER_WAITING;
            bStateChanged = true;
            DebugTrace("LSoundRecorder::ThreadFunction VoiceActivatedStop RECORDING->WAITING");
        }
    } else {
        nLastLoudMs = nPosMs;
    }
    // Only a flag is raised here; Notify performs the Stop on the owner's thread.
    if (nMaxMs > 0 && nPosMs > nMaxMs && !bMaxReached) {
        bMaxReached = true;
        DebugTrace("LSoundRecorder::ThreadFunction Stop because MaxTime reached");
    }
}

void LSoundRecorder::ServeWaiting(int32_t nFrames) {
    // Each quiet buffer replaces the pre-roll, so the pre-roll is always the buffer just before
    // the loud one.
    if (LRecorderOverallLevel(levels) < nStartThreshold) {
        preRoll = scratch;
        bPreRollValid = true;
        return;
    }
    // The levels are measured again over the first half of this buffer only. Those half-buffer
    // levels are also what the listener receives for this buffer.
    MeasureLevels(nFrames / 2);
    if (LRecorderOverallLevel(levels) >= nStartThreshold && bPreRollValid) {
        // For example, with 4410 frames, the last 2205 frames of the pre-roll are written,
        // starting at sample 2205 × channels.
        const int32_t nPreRollFrames = nFrames - nFrames / 2;
        pSink->Write(preRoll.data() + static_cast<size_t>(nFrames / 2) * nChannels, nPreRollFrames);
    }
    pSink->Write(scratch.data(), nFrames);
    // The buffer that starts the writing is loud too: counting the hold from an earlier one
    // would let the next pause cut a short sound away whole.
    nLastLoudMs = SinkMs();
    nState = LSOUNDRECORDER_RECORDING;
    bStateChanged = true;
    DebugTrace("LSoundRecorder::WindowProcWIMData VoiceActivatedStart WAITING->RECORDING");
}

// What the device had recorded when it was reset, in ring order from the next buffer due.
void LSoundRecorder::FlushReturned(int iFrom) {
    for (int i = 0; i < LSOUNDRECORDER_BUFFERS; ++i) {
        const LSoundInBuffer& buffer = buffers[(iFrom + i) % LSOUNDRECORDER_BUFFERS];
        // nRecorded is in bytes, with 2 bytes per 16-bit sample. A buffer counts only when it is
        // done and holds between 1 and nFramesPerBuffer frames; the last check keeps ToChain
        // within scratch.
        const int32_t nFrames = static_cast<int32_t>(buffer.nRecorded / 2 / nChannels);
        if ((buffer.uFlags & LSOUND_BUFFER_DONE) == 0 || nFrames < 1 ||
            nFrames > nFramesPerBuffer) {
            continue;
        }
        ToChain(buffer, nFrames);
        pSink->Write(scratch.data(), nFrames);
    }
}

void LSoundRecorder::ReleaseDevice() {
    if (pDevice) {
        pDevice->Reset();
    }
    pDevice.reset();
    bufferMemory.clear();
    // Clearing the flags here keeps a stale maximum or state change from reaching the next Start.
    bMaxReached = false;
    bLevelsChanged = false;
    bStateChanged = false;
}

void LSoundRecorder::Notify() {
    // Stop raises OnStopped itself, so pending level and state reports are dropped.
    if (bMaxReached) {
        Stop();
        return;
    }
    if (bLevelsChanged.exchange(false)) {
        LSoundLevels snapshot;
        {
            std::lock_guard lock(levelsMutex);
            snapshot = reportedLevels;
        }
        // The position reported is that of the last loud buffer, not the sink's end.
        pListener->OnPosition(nListenerId, nLastLoudMs);
        pListener->OnLevels(snapshot, nListenerId);
    }
    if (bStateChanged.exchange(false)) {
        if (nState == LSOUNDRECORDER_WAITING) {
            pListener->OnWaiting(nListenerId);
        } else {
            pListener->OnRecording(nListenerId);
        }
    }
}
