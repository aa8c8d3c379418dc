#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// The sound output device as the player sees it: a format is opened, buffers of 16-bit
// interleaved PCM are queued, and each buffer comes back (its done flag set, the return callback
// called) once the device has taken all of its audio. Reset hands every queued buffer back at
// once. Nothing here names the sound system underneath.

struct LSoundFormat {
    int32_t nSampleRate = 0;
    int nChannels = 0;  // 16-bit samples, interleaved
};

enum : uint32_t {
    LSOUND_BUFFER_DONE = 0x01,      // returned by the device (or never written)
    LSOUND_BUFFER_PREPARED = 0x02,  // may be written
    LSOUND_BUFFER_LOOP = 0x04,      // never set by this system; cleared before each write
    LSOUND_BUFFER_INQUEUE = 0x10,   // handed to the device and not yet returned
};

// One device buffer header. The device thread sets the flags while the owner reads them.
struct LSoundBuffer {
    int16_t* pData = nullptr;
    uint32_t nLength = 0;  // bytes
    uint32_t uUser = 0;    // the owner's word, untouched by the device
    std::atomic<uint32_t> uFlags{0};
};

enum class LSoundUnprepare { Done, StillPlaying, Failed };

// Called from the device's own thread whenever a buffer has come back.
using LSoundReturnCallback = std::function<void()>;

// An open output device. Closing (destruction) resets the queue first.
class LSoundOutDevice {
public:
    virtual ~LSoundOutDevice() = default;

    virtual bool Prepare(LSoundBuffer& buffer) = 0;
    // A buffer the device still holds answers StillPlaying and stays prepared.
    virtual LSoundUnprepare Unprepare(LSoundBuffer& buffer) = 0;
    // Queues a prepared buffer behind those already queued.
    virtual bool Write(LSoundBuffer& buffer) = 0;
    // Stops what is playing and returns every queued buffer.
    virtual void Reset() = 0;
};

// Opens output devices: 0 is the default device, n > 0 the (n-1)-th output device. A mapped
// open may play at another rate or channel count than asked and converts on the way.
class LSoundOutDriver {
public:
    virtual ~LSoundOutDriver() = default;
    virtual std::unique_ptr<LSoundOutDevice> Open(int iDevice, const LSoundFormat& format,
                                                  bool bMapped, LSoundReturnCallback onReturn) = 0;
};

// The sound system's driver (PortAudio). Its first use starts PortAudio in the background.
LSoundOutDriver& LDefaultSoundOutDriver();

struct LSoundDeviceInfo {
    int iNumber = 0;       // the device number the settings store (1 = the first)
    int iSystemIndex = 0;  // the sound system's own index of the device
    int nMaxChannels = 0;  // in the listed direction
    double dDefaultRate = 0;
    std::string szName;
    std::string szHostApi;  // the sound system's backend serving it
};

enum class LSoundDirection { Output, Input };

// Every device of one direction, numbered from 1 in the sound system's order.
std::vector<LSoundDeviceInfo> LListSoundDevices(LSoundDirection direction);
// The number of the device the sound system plays or records on by default; 0 when none.
int LDefaultSoundDevice(LSoundDirection direction);
// The product name of device iDevice (1 = the first); false when there is no such device.
bool LSoundDeviceName(LSoundDirection direction, int iDevice, std::string& szName);

// The mixer's value for a level in decibels: 0 below -35 dB (and for -127, off), otherwise
// d x 1424 + 51264, at most 65535; 0 dB is 51264.
int LSoundMixerValue(int nLevelDB);
// The amplitude factor of a mixer value: its steps are 1/1424 dB around 51264 (unity); 0 mutes.
double LSoundMixerGain(int nMixerValue);
// The output volume of a device, applied as a gain to everything it plays from now on
// (playbacks already running included). Mirrors the mixer's wave line: the level plus the
// offset, clamped to -127..127.
void LSoundOutSetVolume(int iDevice, int nLevelDB, int nOffsetDB);
// The current gain of a device (1 until a volume was set).
double LSoundOutGain(int iDevice);
// The live gain cell of a device, for a device layer that applies it while playing.
std::shared_ptr<std::atomic<float>> LSoundOutGainCell(int iDevice);
