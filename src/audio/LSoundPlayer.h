#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "audio/LSoundSource.h"
#include "platform/SoundDevice.h"
#include "runtime/LSignalObject.h"
#include "runtime/LThread.h"
#include "runtime/LThreadQueuedNotify.h"

// What the window shows when no sound device could be opened for playing, and its caption.
inline constexpr const char* LSOUNDPLAYER_START_ERROR_TEXT =
    "Unable to start playback.\n\nThis might mean you do not have a sound card installed or the "
    "sound card is being used by another application. Please check the Sound Device on the "
    "Playback tab of Settings.";
inline constexpr const char* LSOUNDPLAYER_START_ERROR_CAPTION = "Sound Device Error";

// Per-channel levels in decibels, -127 for silence.
struct LSoundLevels {
    uint8_t nCount = 0;
    std::array<int8_t, 256> iLevel{};
};

// What a player tells its owner, always on the owner's thread. Each call carries the id the
// owner gave with the listener. The defaults ignore everything.
class LSoundPlayerListener {
public:
    virtual ~LSoundPlayerListener() = default;
    virtual void OnPlay(int32_t) {}
    virtual void OnStop(int32_t) {}
    virtual void OnPosition(int32_t, int32_t /*nMilliseconds*/) {}
    virtual void OnLevels(const LSoundLevels&, int32_t) {}
};

enum : uint16_t {
    LSOUNDPLAYER_OPEN = 0x01,     // a playback is running
    LSOUNDPLAYER_TAKEOFF = 0x10,  // the worker still fills the ring at low priority
};

inline constexpr int LSOUNDPLAYER_BUFFERS = 64;
// A slot's user word when its audio carries no position to report.
inline constexpr uint32_t LSOUNDPLAYER_NO_REPORT = 0x80000000u;

// The level of one channel over nFrames chain-unit frames: the mean square of the samples
// (scaled down by 32) against full scale, in decibels rounded half away from zero, -127..127.
int8_t LChannelLevel(const int32_t* pSamples, int nChannels, int iChannel, int32_t nFrames);
// Frames per device buffer: a tenth of a second, within 20..8192.
int32_t LSoundPlayerFramesPerBuffer(int32_t nSampleRate);

// Plays one source through an output device. A worker thread keeps a ring of 64 buffers of
// 100 ms queued: after every start or seek it fills the ring at low priority, then runs
// time-critical, woken by each buffer the device hands back. Position, levels and the end of
// playback reach the listener through queued notifications on the owner's thread.
class LSoundPlayer : public LThread, public LThreadQueuedNotify {
public:
    // Without a driver the sound system's own; without a dispatcher the process default.
    explicit LSoundPlayer(LSoundOutDriver* pDriver = nullptr,
                          LNotifyDispatcher* pDispatcher = nullptr);
    ~LSoundPlayer() override;

    // Stops any playback and plays pSource from its current position; false when the source is
    // in error or no device could be opened (the window then shows LSOUNDPLAYER_START_ERROR_TEXT).
    bool Start(LSoundSourceRef pSource);
    // Ends a playback and raises OnStop; nothing when idle.
    void Stop();
    // Moves a running playback to another source frame without closing the device.
    void Seek(int32_t iFrame);

    // 0 = the default device, n > 0 = the (n-1)-th output device; read at the next Start.
    void SetDevice(int32_t iDevice) { iDeviceNumber = iDevice; }
    int32_t Device() const { return iDeviceNumber; }
    void SetListener(LSoundPlayerListener* pNewListener, int32_t nId);

    // 0 when idle.
    uint16_t Flags() const { return nFlags.load(); }
    // The frame just after the audio most recently handed back by the device.
    int32_t Position() const { return nPosition.load(); }
    // The source playing (the placeholder while idle), for its rate and channels.
    const LSoundSourceRef& Source() const { return pSource; }
    // The source's length, read under the worker's lock.
    int32_t EndSample();
    int32_t FramesPerBuffer() const { return nFramesPerBuffer; }

protected:
    void ThreadFunction() override;
    void Notify() override;

private:
    struct Slot {
        uint32_t nCapacity = 0;  // bytes, the length the header was prepared with
        LSoundBuffer header;
        LSoundLevels levels;
    };
    enum class StreamWait { Data, Skip, Restart };

    bool OpenDevice();
    void PrepareSlots();
    // Closes the device and frees what Start allocated, back to the placeholder.
    void ReleasePlayback();
    void UnprepareSlots();

    // One round of the worker with slot iRing handed back; false when the playback has ended.
    bool ServeSlot(Slot& slot, std::unique_lock<std::mutex>& lock);
    void ReportSlot(const Slot& slot);
    StreamWait WaitForStream(int32_t& nRemaining, std::unique_lock<std::mutex>& lock);
    void FillSlot(Slot& slot, int32_t iFrom, int32_t nFrames);
    void TakeOff();
    void AdoptPriority();
    uint32_t QueuedBytes() const;
    bool AllReturned() const;
    void SignalEnded();
    int32_t ToMilliseconds(int32_t nFrames) const;

    std::mutex mutex;  // the worker's slot handling against Seek
    LSignalObject deviceEvent;
    int32_t iDeviceNumber = 0;
    LSoundOutDriver* pDriver;
    LSoundPlayerListener defaultListener;
    LSoundPlayerListener* pListener = &defaultListener;
    int32_t nListenerId = 0;
    std::atomic<int32_t> nPosition{0};
    std::atomic<uint16_t> nFlags{0};
    std::atomic<bool> bEnded{false};
    std::atomic<bool> bPositionChanged{false};
    std::vector<int16_t> bufferMemory;
    LSoundSourceRef pSource;
    LSoundLevels levels;
    std::vector<int32_t> scratch;
    std::unique_ptr<LSoundOutDevice> pDevice;
    int32_t nFramesPerBuffer = 0;
    int nChannels = 1;
    std::array<Slot, LSOUNDPLAYER_BUFFERS> ringSlots;
    int iRing = 0;
    uint32_t nSeeks = 0;          // counts seeks, so a wait without the lock sees one
    bool bLowerPriority = false;  // a seek asks the worker to drop back to low priority
};
