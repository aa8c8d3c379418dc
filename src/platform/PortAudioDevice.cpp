/*
 * Wraps PortAudio for playback and device listing: a process-wide session is initialised on the
 * first call to PortAudioReady and terminated at exit, devices of each direction are numbered from
 * 1 by their place in a filtered list, and those numbers are turned back into PortAudio indices
 * when a stream opens. The driver singleton starts a thread that initialises PortAudio as soon as
 * it is built, so later calls usually find it ready. An output device's callback pulls queued
 * samples, through a format mapper when the card refused the asked format, then scales them by a
 * shared gain. Device numbers are list positions, so they shift when a device appears or vanishes.
 */
#include "platform/PortAudioDevice.h"

#include <fcntl.h>
#include <pa_linux_alsa.h>
#include <unistd.h>

#include <algorithm>
#include <thread>

#include "runtime/DebugLog.h"

namespace {

// The host buffer only has to bridge the callback's wake-ups on a busy machine; the player keeps
// seconds queued behind it.
constexpr double dMinimumLatency = 0.1;

// Keeps standard error closed while it lives: ALSA and JACK print a line for every card or
// server they fail to find while PortAudio looks for devices.
class QuietStandardError {
public:
    // A copy of the old descriptor is kept so the destructor can put it back; stderr is only
    // redirected when both descriptors were obtained, so a failed dup never loses it.
    QuietStandardError() : iSaved(dup(STDERR_FILENO)) {
        const int iNull = open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (iSaved >= 0 && iNull >= 0) {
            dup2(iNull, STDERR_FILENO);
        }
        // After dup2, descriptor 2 already points at /dev/null, so the descriptor from open is no
        // longer needed.
        if (iNull >= 0) {
            close(iNull);
        }
    }
    // Puts the saved descriptor back on 2 and drops the copy; nothing happens when the constructor
    // could not save it.
    ~QuietStandardError() {
        if (iSaved >= 0) {
            dup2(iSaved, STDERR_FILENO);
            close(iSaved);
        }
    }
    QuietStandardError(const QuietStandardError&) = delete;
    QuietStandardError& operator=(const QuietStandardError&) = delete;

private:
    int iSaved;
};

// Pairs Pa_Initialize with Pa_Terminate: terminate runs only when initialisation succeeded.
class PortAudioSession {
public:
    PortAudioSession() {
        // Lives until the end of the constructor, so stderr stays quiet exactly while the backends
        // probe for cards and servers.
        QuietStandardError quiet;
        const PaError error = Pa_Initialize();
        bReady = error == paNoError;
        if (!bReady) {
            DebugTrace("PortAudioSession::PortAudioSession Pa_Initialize %s",
                       Pa_GetErrorText(error));
        }
    }
    ~PortAudioSession() {
        if (bReady) {
            Pa_Terminate();
        }
    }
    PortAudioSession(const PortAudioSession&) = delete;
    PortAudioSession& operator=(const PortAudioSession&) = delete;

    bool bReady = false;
};

// A count of 0 means the device does not work in that direction; the listing uses this to skip it.
int ChannelsOf(const PaDeviceInfo& info, LSoundDirection direction) {
    return direction == LSoundDirection::Output ? info.maxOutputChannels : info.maxInputChannels;
}

class PortAudioDriver : public LSoundOutDriver {
public:
    // Looking for devices takes a good part of a second on a busy machine: it starts with the
    // first player, so the first play request finds PortAudio ready.
    PortAudioDriver() : warmUp([] { PortAudioReady(); }) {}
    // Waits for the warm-up thread before the driver goes away at exit.
    ~PortAudioDriver() override { warmUp.join(); }
    PortAudioDriver(const PortAudioDriver&) = delete;
    PortAudioDriver& operator=(const PortAudioDriver&) = delete;

    std::unique_ptr<LSoundOutDevice> Open(int iDevice, const LSoundFormat& format, bool bMapped,
                                          LSoundReturnCallback onReturn) override {
        // Number 0 asks for the default device. A formless request is refused before any stream is
        // built, and a device whose stream failed is dropped, so the caller gets a working device
        // or null.
        const int iIndex = PortAudioDeviceIndex(LSoundDirection::Output, iDevice);
        if (iIndex < 0 || format.nChannels <= 0 || format.nSampleRate <= 0) {
            return nullptr;
        }
        auto pDevice = std::make_unique<LPortAudioOutDevice>(
            iIndex, format, bMapped, std::move(onReturn), LSoundOutGainCell(iDevice));
        if (!pDevice->IsOpen()) {
            return nullptr;
        }
        return pDevice;
    }

private:
    std::thread warmUp;
};

}  // namespace

// A function-local static: concurrent first calls, such as the warm-up thread and a play request,
// wait for one initialisation, and the result stays fixed for the process.
bool PortAudioReady() {
    static PortAudioSession session;
    return session.bReady;
}

// Number is the place in this filtered list plus 1. Example: index 0 input-only, indices 1 and 2
// with outputs, gives output devices 1 and 2 with system indices 1 and 2.
std::vector<LSoundDeviceInfo> LListSoundDevices(LSoundDirection direction) {
    std::vector<LSoundDeviceInfo> devices;
    if (!PortAudioReady()) {
        return devices;
    }
    // A negative count, which PortAudio returns on error, makes the loop run zero times.
    const int nCount = Pa_GetDeviceCount();
    for (int i = 0; i < nCount; ++i) {
        const PaDeviceInfo* pInfo = Pa_GetDeviceInfo(i);
        if (pInfo == nullptr || ChannelsOf(*pInfo, direction) <= 0) {
            continue;
        }
        const PaHostApiInfo* pHost = Pa_GetHostApiInfo(pInfo->hostApi);
        devices.push_back({static_cast<int>(devices.size()) + 1, i, ChannelsOf(*pInfo, direction),
                           pInfo->defaultSampleRate, pInfo->name != nullptr ? pInfo->name : "",
                           pHost != nullptr && pHost->name != nullptr ? pHost->name : ""});
    }
    return devices;
}

int PortAudioDeviceIndex(LSoundDirection direction, int iDevice) {
    if (!PortAudioReady()) {
        return -1;
    }
    // Zero or a negative number asks for the system default; paNoDevice is turned into -1.
    if (iDevice <= 0) {
        const PaDeviceIndex iDefault = direction == LSoundDirection::Output
                                           ? Pa_GetDefaultOutputDevice()
                                           : Pa_GetDefaultInputDevice();
        return iDefault == paNoDevice ? -1 : iDefault;
    }
    // The list is rebuilt on each call, so the number is matched against the devices present now.
    const std::vector<LSoundDeviceInfo> devices = LListSoundDevices(direction);
    if (iDevice > static_cast<int>(devices.size())) {
        return -1;
    }
    return devices[iDevice - 1].iSystemIndex;
}

// Maps the default index back to its 1-based number; 0 when there is no default or it is not in
// the list, as an index of -1 matches no entry.
int LDefaultSoundDevice(LSoundDirection direction) {
    const int iIndex = PortAudioDeviceIndex(direction, 0);
    for (const LSoundDeviceInfo& device : LListSoundDevices(direction)) {
        if (device.iSystemIndex == iIndex) {
            return device.iNumber;
        }
    }
    return 0;
}

bool LSoundDeviceName(LSoundDirection direction, int iDevice, std::string& szName) {
    const std::vector<LSoundDeviceInfo> devices = LListSoundDevices(direction);
    // Numbers start at 1, so 0 and anything past the list end give false and leave szName as it
    // was.
    if (iDevice <= 0 || iDevice > static_cast<int>(devices.size())) {
        return false;
    }
    szName = devices[iDevice - 1].szName;
    return true;
}

LSoundOutDriver& LDefaultSoundOutDriver() {
    // Built on the first call, which is what starts the warm-up thread.
    static PortAudioDriver driver;
    return driver;
}

// Unmapped: the stream uses the asked format. Mapped: it uses the device's default rate and at
// most two channels and the mapper converts. Example: asked 22050 Hz mono on a 48000 Hz
// six-channel card gives a 48000 Hz stereo stream.
LPortAudioOutDevice::LPortAudioOutDevice(int iSystemIndex, const LSoundFormat& format, bool bMapped,
                                         LSoundReturnCallback onReturn,
                                         std::shared_ptr<std::atomic<float>> pGainCell)
    : LSoundQueuedDevice(format.nChannels, std::move(onReturn)), pGain(std::move(pGainCell)) {
    if (!bMapped) {
        OpenStream(iSystemIndex, format);
        return;
    }
    // The device's own rate and at most two channels: what a card accepts when it refuses ours.
    const PaDeviceInfo* pInfo = Pa_GetDeviceInfo(iSystemIndex);
    if (pInfo == nullptr || pInfo->maxOutputChannels <= 0) {
        return;
    }
    const LSoundFormat deviceFormat{static_cast<int32_t>(pInfo->defaultSampleRate),
                                    std::min(pInfo->maxOutputChannels, 2)};
    // A rate that truncates to 0 or a failed open leaves both the mapper and the stream empty, so
    // IsOpen answers false.
    if (deviceFormat.nSampleRate > 0 && OpenStream(iSystemIndex, deviceFormat)) {
        mapper.emplace(format, deviceFormat);
    }
}

// The queue is reset before the stream stops and closes.
LPortAudioOutDevice::~LPortAudioOutDevice() {
    Reset();
    if (pStream != nullptr) {
        Pa_StopStream(pStream);
        Pa_CloseStream(pStream);
    }
}

bool LPortAudioOutDevice::OpenStream(int iSystemIndex, const LSoundFormat& deviceFormat) {
    const PaDeviceInfo* pInfo = Pa_GetDeviceInfo(iSystemIndex);
    if (pInfo == nullptr) {
        return false;
    }
    PaStreamParameters parameters{};
    parameters.device = iSystemIndex;
    parameters.channelCount = deviceFormat.nChannels;
    parameters.sampleFormat = paInt16;
    parameters.suggestedLatency = std::max(pInfo->defaultLowOutputLatency, dMinimumLatency);
    // Set before opening, since Render scales that many samples per frame; in the mapped case this
    // is the device's count, not the asked one.
    nDeviceChannels = deviceFormat.nChannels;
    PaError error = Pa_OpenStream(&pStream, nullptr, &parameters, deviceFormat.nSampleRate,
                                  paFramesPerBufferUnspecified, paClipOff, &Callback, this);
    if (error == paNoError) {
        // Asked for before the stream starts, since the callback thread is created when it starts.
        EnableRealtime(*pInfo);
        error = Pa_StartStream(pStream);
        if (error != paNoError) {
            // A stream that opened but would not start is closed here and forgotten below, leaving
            // IsOpen false.
            Pa_CloseStream(pStream);
        }
    }
    if (error != paNoError) {
        DebugTrace("LPortAudioOutDevice::OpenStream %s", Pa_GetErrorText(error));
        pStream = nullptr;
        return false;
    }
    return true;
}

// ALSA runs the callback on a thread of its own at normal priority unless asked; a device that
// plays must not wait behind compilers. Where the system refuses, it stays as it is.
void LPortAudioOutDevice::EnableRealtime(const PaDeviceInfo& info) {
    const PaHostApiInfo* pHost = Pa_GetHostApiInfo(info.hostApi);
    if (pHost != nullptr && pHost->type == paALSA) {
        PaAlsa_EnableRealtimeScheduling(pStream, 1);
    }
}

// Static trampoline: pUser is the device given to Pa_OpenStream. It always answers paContinue, so
// only stopping or closing ends the stream.
int LPortAudioOutDevice::Callback(const void*, void* pOutput, unsigned long nFrames,
                                  const PaStreamCallbackTimeInfo*, PaStreamCallbackFlags,
                                  void* pUser) {
    static_cast<LPortAudioOutDevice*>(pUser)->Render(static_cast<int16_t*>(pOutput),
                                                     static_cast<int32_t>(nFrames));
    return paContinue;
}

// The buffer is in the device's layout: the mapper pulls frames in the asked format and writes
// device frames. Gain covers nFrames times nDeviceChannels samples, e.g. 256 stereo frames are 512
// samples.
void LPortAudioOutDevice::Render(int16_t* pOut, int32_t nFrames) {
    if (mapper) {
        mapper->Render(pOut, nFrames, [this](int16_t* pIn, int32_t n) { return Pull(pIn, n); });
    } else {
        Pull(pOut, nFrames);
    }
    LSoundApplyGain(pOut, static_cast<size_t>(nFrames) * nDeviceChannels, pGain->load());
}
