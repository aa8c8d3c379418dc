/*
 * Plays a sound source through an output driver from a worker thread that keeps a ring of
 * LSOUNDPLAYER_BUFFERS device buffers filled. Start limits the source's peak if needed, opens the
 * device, prepares the ring and starts the worker. The worker waits on deviceEvent and refills
 * each returned slot, in ring order, with the next block converted to 16 bits. mutex guards the
 * source and the ring between the worker, Seek and EndSample. The worker only sets flags and calls
 * Queue; Notify turns those flags into listener calls and ends the playback through Stop.
 */
#include "audio/LSoundPlayer.h"

#include <algorithm>
#include <cmath>

#include "audio/LSRCPeakLimit.h"
#include "audio/LSoundTime.h"
#include "runtime/DebugLog.h"

namespace {

// Full scale of the level measure: the mean square of a full-scale 16-bit square wave >> 5.
constexpr double dLevelFullScale = 8388626.0;
// This is the time WaitForStream may spend waiting for a growing file to get longer.
constexpr int nStreamBudgetMs = 7500;
constexpr int nFruitlessWaitsAllowed = 64;

}  // namespace

int8_t LChannelLevel(const int32_t* pSamples, int nChannels, int iChannel, int32_t nFrames) {
    if (nFrames <= 0) {
        return -127;
    }
    // The squares are summed in two parts so that no partial sum can overflow.
    int64_t nHigh = 0, nLow = 0;
    for (int32_t i = 0; i < nFrames; ++i) {
        // Samples are scaled down by 32, and each square is split at bit 13 into a high and a low
        // part, so the running sums stay within 64 bits over long blocks.
        const int64_t d = pSamples[static_cast<size_t>(i) * nChannels + iChannel] >> 5;
        nHigh += (d * d) >> 13;
        nLow += (d * d) & 0x1fff;
    }
    const int64_t nTotal = nHigh + (nLow >> 13);
    // The mean square is rebuilt as nTotal x 8192 / nFrames, with the quotient and remainder
    // handled separately so the product cannot overflow.
    const int64_t nMeanSquare = (nTotal % nFrames) * 8192 / nFrames + (nTotal / nFrames) * 8192;
    if (nMeanSquare == 0) {
        return -127;
    }
    // Decibels are measured against full scale: a mean square one tenth of dLevelFullScale gives
    // -10, and silence or empty input gives -127.
    const double dDecibels = 10.0 * std::log10(static_cast<double>(nMeanSquare) / dLevelFullScale);
    return static_cast<int8_t>(std::clamp<long>(std::lround(dDecibels), -127, 127));
}

int32_t LSoundPlayerFramesPerBuffer(int32_t nSampleRate) {
    // Each buffer holds a tenth of a second, for example 4410 frames at 44100 Hz, kept between 20
    // and LSOUND_MAX_READ_FRAMES.
    return std::clamp(nSampleRate / 10, 20, LSOUND_MAX_READ_FRAMES);
}

// A null driver falls back to the default one, and the empty source keeps calls through pSource
// valid before Start.
LSoundPlayer::LSoundPlayer(LSoundOutDriver* pOutDriver, LNotifyDispatcher* pDispatcher)
    : LThreadQueuedNotify(pDispatcher),
      pDriver(pOutDriver != nullptr ? pOutDriver : &LDefaultSoundOutDriver()),
      pSource(LMakeEmptySource()) {}

LSoundPlayer::~LSoundPlayer() {
    Stop();
    // The thread is stopped here as well, because Stop does nothing when no playback is open.
    StopThreadTimed(5000);
}

void LSoundPlayer::SetListener(LSoundPlayerListener* pNewListener, int32_t nId) {
    // pListener is never null afterwards, so calls through it need no check.
    pListener = pNewListener != nullptr ? pNewListener : &defaultListener;
    nListenerId = nId;
}

int32_t LSoundPlayer::EndSample() {
    std::lock_guard lock(mutex);
    return pSource->GetEndSample();
}

bool LSoundPlayer::Start(LSoundSourceRef pNewSource) {
    Stop();
    if (!pNewSource || pNewSource->Error() != LSOUND_OK) {
        DebugTrace("LSoundPlayer::Start Source Error");
        return false;
    }
    pSource = pNewSource;
    if (pSource->Peak() > LSOUND_PEAK_16BIT) {
        // A source louder than 16 bits is wrapped in a limiter before playing; Apply is given
        // pSource, and its error is checked afterwards.
        LSRCPeakLimitFactory(LSOUND_PEAK_16BIT).Apply(pSource);
        if (pSource->Error() != LSOUND_OK) {
            DebugTrace("LSoundPlayer::Start Peak Limit Error");
            pSource = LMakeEmptySource();
            return false;
        }
    }
    nChannels = std::max(pSource->Channels(), 1);
    if (!OpenDevice()) {
        DebugTrace("LSoundPlayer::Start waveOutOpen Error");
        pSource = LMakeEmptySource();
        return false;
    }
    // Buffer sizes follow the source's rate and are set only after the device opens; PrepareSlots
    // needs both the device and bufferMemory.
    nFramesPerBuffer = LSoundPlayerFramesPerBuffer(pSource->SampleRate());
    scratch.assign(static_cast<size_t>(nChannels) * nFramesPerBuffer, 0);
    bufferMemory.assign(static_cast<size_t>(LSOUNDPLAYER_BUFFERS) * nChannels * nFramesPerBuffer,
                        0);
    PrepareSlots();
    // TAKEOFF keeps the worker at its lower priority until it first finds the ring full or waits
    // on a stream.
    nFlags = LSOUNDPLAYER_OPEN | LSOUNDPLAYER_TAKEOFF;
    bEnded = false;
    bPositionChanged = false;
    iRing = 0;
    bLowerPriority = false;
    const int32_t iStart = pSource->GetPosition();
    nPosition = iStart;
    if (!LThread::Start(LTHREAD_PRIORITY_BELOW_NORMAL)) {
        DebugTrace("LSoundPlayer::Start thread Error");
        ReleasePlayback();
        return false;
    }
    // The worker may already have moved the position on: the listener hears the start first.
    pListener->OnPlay(nListenerId);
    pListener->OnPosition(nListenerId, ToMilliseconds(iStart));
    return true;
}

bool LSoundPlayer::OpenDevice() {
    const LSoundFormat format{pSource->SampleRate(), nChannels};
    // onReturn is handed to the driver and sets deviceEvent, on which the worker waits.
    auto onReturn = [this] { deviceEvent.Set(); };
    pDevice = pDriver->Open(iDeviceNumber, format, false, onReturn);
    if (!pDevice) {
        pDevice = pDriver->Open(iDeviceNumber, format, true, onReturn);
    }
    return pDevice != nullptr;
}

void LSoundPlayer::PrepareSlots() {
    for (int i = 0; i < LSOUNDPLAYER_BUFFERS; ++i) {
        Slot& slot = ringSlots[i];
        // Capacity is in bytes, two per 16-bit sample, and the slots lie back to back in
        // bufferMemory.
        slot.nCapacity = static_cast<uint32_t>(2 * nChannels * nFramesPerBuffer);
        slot.header.pData =
            bufferMemory.data() + static_cast<size_t>(i) * nChannels * nFramesPerBuffer;
        slot.header.nLength = slot.nCapacity;
        slot.header.uFlags = 0;
        pDevice->Prepare(slot.header);
        // Every slot starts marked done and with no report, so the worker fills slot 0 first
        // without reporting a position.
        slot.header.uFlags |= LSOUND_BUFFER_DONE;
        slot.header.uUser = LSOUNDPLAYER_NO_REPORT;
    }
}

void LSoundPlayer::Stop() {
    if (nFlags == 0) {
        return;
    }
    // The worker is stopped before the device and slots are released, so it cannot touch them
    // afterwards.
    StopThreadTimed(5000);
    ReleasePlayback();
    pListener->OnStop(nListenerId);
}

void LSoundPlayer::ReleasePlayback() {
    // The device is reset before the slots are unprepared so that queued buffers return, and it is
    // dropped only after its headers are unprepared.
    pDevice->Reset();
    UnprepareSlots();
    bufferMemory = {};
    scratch = {};
    pSource = LMakeEmptySource();
    pDevice.reset();
    nPosition = 0;
    nFlags = 0;
    bEnded = false;
    bPositionChanged = false;
}

void LSoundPlayer::UnprepareSlots() {
    // One budget for all the headers: a device that keeps holding buffers cannot stall Stop.
    int nBudgetMs = 1000;
    for (Slot& slot : ringSlots) {
        // FillSlot shrinks nLength to the audio it wrote, so the full capacity is restored before
        // unpreparing.
        slot.header.nLength = slot.nCapacity;
        while (pDevice->Unprepare(slot.header) == LSoundUnprepare::StillPlaying) {
            if (nBudgetMs <= 0) {
                DebugTrace("LSoundPlayerWaveHeader::Destroy waveOutUnprepareHeader TIMEOUT");
                break;
            }
            DebugTrace(
                "LSoundPlayerWaveHeader::Destroy waveOutUnprepareHeader failed wait while "
                "WAVERR_STILLPLAYING");
            deviceEvent.Wait(50);
            deviceEvent.Reset();
            nBudgetMs -= 50;
        }
    }
}

void LSoundPlayer::Seek(int32_t iFrame) {
    if (nFlags == 0) {
        return;
    }
    int32_t iTarget = 0;
    {
        std::lock_guard lock(mutex);
        // Queued buffers are thrown away, and NO_REPORT stops their return from reporting a
        // position from before the seek.
        pDevice->Reset();
        for (Slot& slot : ringSlots) {
            slot.header.uUser = LSOUNDPLAYER_NO_REPORT;
        }
        pSource->Seek(iFrame);
        iTarget = pSource->GetPosition();
        nPosition = iTarget;
        iRing = 0;
        // nSeeks lets WaitForStream notice a seek made while it had released the lock.
        // bLowerPriority and TAKEOFF drop the worker's priority until the ring fills again.
        ++nSeeks;
        bLowerPriority = true;
        nFlags |= LSOUNDPLAYER_TAKEOFF;
        bEnded = false;
        bPositionChanged = false;
    }
    pListener->OnPosition(nListenerId, ToMilliseconds(iTarget));
}

void LSoundPlayer::ThreadFunction() {
    int nFails = 0;
    for (;;) {
        // deviceEvent is reset before the slot is checked, so a buffer returning after the check
        // still ends the wait early.
        deviceEvent.Reset();
        std::unique_lock lock(mutex);
        AdoptPriority();
        Slot& slot = ringSlots[iRing];
        if ((slot.header.uFlags.load() & LSOUND_BUFFER_DONE) != 0) {
            nFails = 0;
            if (!ServeSlot(slot, lock)) {
                break;
            }
        } else {
            TakeOff();
            // From the 65th consecutive fruitless wait on, the end is signalled each round; each
            // wait lasts up to 150 ms.
            if (++nFails > nFruitlessWaitsAllowed) {
                DebugTrace(
                    "LSoundPlayer::ThreadFunction() iCountFail so stop - buffers are not being "
                    "returned");
                SignalEnded();
            }
            lock.unlock();
            StopSignal().WaitSignalDual(deviceEvent.Handle(), 150);
        }
        if (StopSignal().Test()) {
            break;
        }
    }
    pDevice->Reset();
}

bool LSoundPlayer::ServeSlot(Slot& slot, std::unique_lock<std::mutex>& lock) {
    // The slot's previous audio has finished playing, so the position it stored is now what is
    // heard.
    ReportSlot(slot);
    const int32_t iFrom = pSource->GetPosition();
    int32_t nRemaining = pSource->GetEndSample() - iFrom;
    if (nRemaining <= 0 && pSource->IsStreaming()) {
        switch (WaitForStream(nRemaining, lock)) {
            // A seek has reset the ring to slot 0, so the loop starts again there without
            // advancing.
            case StreamWait::Restart:
                return true;
            // Enough audio is already queued, so this slot stays empty and the next one is tried.
            case StreamWait::Skip:
                slot.header.uUser = LSOUNDPLAYER_NO_REPORT;
                iRing = (iRing + 1) % LSOUNDPLAYER_BUFFERS;
                return true;
            case StreamWait::Data:
                break;
        }
    }
    if (nRemaining > 0) {
        FillSlot(slot, iFrom, std::min(nRemaining, nFramesPerBuffer));
    } else {
        slot.header.uUser = LSOUNDPLAYER_NO_REPORT;
        if (AllReturned()) {
            DebugTrace("LSoundPlayer::ThreadFunction() All buffers empty so notify stopped");
            SignalEnded();
            return false;
        }
    }
    iRing = (iRing + 1) % LSOUNDPLAYER_BUFFERS;
    return true;
}

void LSoundPlayer::ReportSlot(const Slot& slot) {
    if (slot.header.uUser == LSOUNDPLAYER_NO_REPORT) {
        return;
    }
    nPosition = static_cast<int32_t>(slot.header.uUser);
    levels = slot.levels;
    bPositionChanged = true;
    Queue();
}

// The end of a file still being written: wait for it to grow while the device plays what is
// queued. The budget only runs down while the device is nearly out of audio, so a file that
// stops growing ends the playback about 7.5 s after its last audio was heard.
LSoundPlayer::StreamWait LSoundPlayer::WaitForStream(int32_t& nRemaining,
                                                     std::unique_lock<std::mutex>& lock) {
    // This is half of one slot's capacity in bytes; the skip test below uses three full slots.
    const uint32_t nHalfBufferBytes = static_cast<uint32_t>(nChannels * nFramesPerBuffer);
    const int32_t iFrom = pSource->GetPosition();
    for (int nBudgetMs = nStreamBudgetMs;;) {
        TakeOff();
        if (QueuedBytes() > 3 * 2 * nHalfBufferBytes) {
            DebugTrace("LSoundPlayer::ThreadFunction() streaming skip");
            return StreamWait::Skip;
        }
        pSource->WaitForData(100);
        // Only when less than half a slot is queued does the wait release the lock and charge the
        // budget, which runs out after 22 such rounds.
        if (QueuedBytes() < nHalfBufferBytes) {
            // Seek may run meanwhile; it throws the ring away and this slot with it.
            const uint32_t nSeeksBefore = nSeeks;
            lock.unlock();
            StopSignal().Wait(300);
            lock.lock();
            if (nSeeks != nSeeksBefore) {
                return StreamWait::Restart;
            }
            nBudgetMs -= 350;
        }
        nRemaining = pSource->GetEndSample() - iFrom;
        // Data can also be returned with nRemaining still 0 or less, and ServeSlot then treats the
        // stream as finished.
        if (nRemaining > 0 || !pSource->IsStreaming() || StopSignal().Test() || nBudgetMs <= 0) {
            return StreamWait::Data;
        }
    }
}

void LSoundPlayer::FillSlot(Slot& slot, int32_t iFrom, int32_t nFrames) {
    pSource->Read(scratch.data(), nFrames);
    const size_t nSamples = static_cast<size_t>(nFrames) * nChannels;
    std::transform(scratch.begin(), scratch.begin() + static_cast<ptrdiff_t>(nSamples),
                   slot.header.pData, LSampleTo16);
    // nLength is in bytes. uUser holds the frame after this block and is reported when the slot
    // comes back.
    slot.header.nLength = static_cast<uint32_t>(2 * nSamples);
    slot.header.uUser = static_cast<uint32_t>(iFrom + nFrames);
    slot.header.uFlags &= ~(LSOUND_BUFFER_DONE | LSOUND_BUFFER_LOOP);
    if (!pDevice->Write(slot.header)) {
        DebugTrace("LSoundPlayer::ThreadFunction() waveOutWrite Error");
        // A failed write marks the slot done again, so the ring does not wait on it.
        slot.header.uFlags |= LSOUND_BUFFER_DONE;
    }
    slot.levels.nCount = static_cast<uint8_t>(nChannels);
    for (int c = 0; c < nChannels; ++c) {
        slot.levels.iLevel[c] = LChannelLevel(scratch.data(), nChannels, c, nFrames);
    }
}

void LSoundPlayer::TakeOff() {
    // fetch_and clears TAKEOFF and returns the previous flags, so only the first call after Start
    // or Seek raises the priority.
    if ((nFlags.fetch_and(static_cast<uint16_t>(~LSOUNDPLAYER_TAKEOFF)) & LSOUNDPLAYER_TAKEOFF) ==
        0) {
        return;
    }
    DebugTrace("LSoundPlayer::ThreadFunction() Takeoff-complete lock thread to high priority");
    SetCurrentThreadPriority(LTHREAD_PRIORITY_TIME_CRITICAL);
}

// A seek cannot reach into the worker to lower its priority; the worker does it itself.
void LSoundPlayer::AdoptPriority() {
    if (bLowerPriority) {
        bLowerPriority = false;
        SetCurrentThreadPriority(LTHREAD_PRIORITY_LOWEST);
    }
}

uint32_t LSoundPlayer::QueuedBytes() const {
    uint32_t nBytes = 0;
    for (const Slot& slot : ringSlots) {
        if ((slot.header.uFlags.load() & LSOUND_BUFFER_DONE) == 0) {
            nBytes += slot.header.nLength;
        }
    }
    return nBytes;
}

bool LSoundPlayer::AllReturned() const {
    return std::all_of(ringSlots.begin(), ringSlots.end(), [](const Slot& slot) {
        return (slot.header.uFlags.load() & LSOUND_BUFFER_DONE) != 0;
    });
}

void LSoundPlayer::SignalEnded() {
    bEnded = true;
    Queue();
}

int32_t LSoundPlayer::ToMilliseconds(int32_t nFrames) const {
    return LFramesToMilliseconds(nFrames, pSource->SampleRate());
}

void LSoundPlayer::Notify() {
    if (bEnded) {
        // bEnded is checked again because the listener may have started, stopped or moved the
        // playback inside OnPosition, and each of these clears it.
        pListener->OnPosition(nListenerId, ToMilliseconds(EndSample()));
        if (bEnded) {
            DebugTrace("LSoundPlayer::EvNotify() bNotifyStop");
            Stop();
        }
        return;
    }
    if (bPositionChanged.exchange(false)) {
        LSoundLevels current;
        {
            std::lock_guard lock(mutex);
            current = levels;
        }
        pListener->OnPosition(nListenerId, ToMilliseconds(nPosition));
        pListener->OnLevels(current, nListenerId);
    }
}
