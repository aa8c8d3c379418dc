/*
 * Lists the input lines of an input device and selects one with a level. It uses the sound server
 * when one answers, otherwise the ALSA mixer of the device's card. Each public call opens a fresh
 * PulseConnection, whose constructor waits up to 2 seconds for the context; Ready() then picks the
 * path. On the server path the default source answers for every device, so the device number
 * matters only for kNoChange. Port descriptions are the names shown and port names are what
 * SetPort sends; both lists keep the server's order, so one index picks the same port in each.
 */
#include "platform/LMixer.h"

#include <pulse/pulseaudio.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "platform/AlsaCaptureLines.h"
#include "platform/AlsaMixer.h"
#include "platform/SoundDevice.h"
#include "runtime/DebugLog.h"

namespace {

// At most 127 ports are taken from a source.
constexpr int nMaxLines = 127;
// Descriptions are cut to 31 characters; port names are kept whole, because the server needs them
// exactly.
constexpr size_t nMaxNameLength = 31;
constexpr auto kServerTimeout = std::chrono::seconds(2);

struct SourceLines {
    std::string szName;
    uint8_t nChannels = 0;
    std::vector<std::string> ports;  // the ports' descriptions, in the server's order
    std::vector<std::string> portNames;
};

// One short-lived connection to the sound server, driven by its own main loop: every request
// waits for its answer for a bounded time, so a stuck server never holds the caller.
class PulseConnection {
public:
    PulseConnection() : pLoop(pa_mainloop_new()) {
        if (pLoop == nullptr) {
            return;
        }
        pContext = pa_context_new(pa_mainloop_get_api(pLoop), "Orvanta");
        if (pContext == nullptr ||
            pa_context_connect(pContext, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
            return;
        }
        // The wait ends on READY or on a failed or terminated state; bReady needs READY and also
        // false when the 2-second deadline passed.
        bReady = RunUntil([this] {
                     const pa_context_state_t state = pa_context_get_state(pContext);
                     return state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state);
                 }) &&
                 pa_context_get_state(pContext) == PA_CONTEXT_READY;
    }
    ~PulseConnection() {
        if (pContext != nullptr) {
            pa_context_disconnect(pContext);
            pa_context_unref(pContext);
        }
        if (pLoop != nullptr) {
            pa_mainloop_free(pLoop);
        }
    }
    PulseConnection(const PulseConnection&) = delete;
    PulseConnection& operator=(const PulseConnection&) = delete;

    bool Ready() const { return bReady; }

    // The default source with its ports; false when there is none.
    bool DefaultSource(SourceLines& lines) {
        std::string szDefault;
        // OnServerInfo fills szDefault through its pointer; it stays empty when the server names
        // no default source, which counts as none.
        if (!Wait(pa_context_get_server_info(pContext, &OnServerInfo, &szDefault)) ||
            szDefault.empty()) {
            return false;
        }
        lines.szName = szDefault;
        // nChannels stays 0 unless OnSourceInfo received an entry, so a lookup that found no
        // source fails here.
        return Wait(pa_context_get_source_info_by_name(pContext, szDefault.c_str(), &OnSourceInfo,
                                                       &lines)) &&
               lines.nChannels > 0;
    }

    bool SetPort(const std::string& szSource, const std::string& szPort) {
        return Succeeds(pa_context_set_source_port_by_name(pContext, szSource.c_str(),
                                                           szPort.c_str(), &OnSuccess, &bSuccess));
    }

    bool SetVolume(const SourceLines& source, pa_volume_t volume) {
        pa_cvolume levels;
        // The same volume is set on every channel of the source.
        pa_cvolume_set(&levels, source.nChannels, volume);
        return Succeeds(pa_context_set_source_volume_by_name(pContext, source.szName.c_str(),
                                                             &levels, &OnSuccess, &bSuccess));
    }

private:
    template <class Done>
    bool RunUntil(Done&& done) {
        // Each round runs one non-blocking main-loop iteration and sleeps 1 ms. It gives up on a
        // loop error or once 2 seconds have passed.
        const auto deadline = std::chrono::steady_clock::now() + kServerTimeout;
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline ||
                pa_mainloop_iterate(pLoop, 0, nullptr) < 0) {
                return false;
            }
            usleep(1000);
        }
        return true;
    }

    bool Wait(pa_operation* pOperation) {
        if (pOperation == nullptr) {
            return false;
        }
        // The operation is released whether it finished or timed out.
        const bool bDone = RunUntil(
            [pOperation] { return pa_operation_get_state(pOperation) != PA_OPERATION_RUNNING; });
        pa_operation_unref(pOperation);
        return bDone;
    }

    bool Succeeds(pa_operation* pOperation) {
        // Reset first, so a true left from an earlier request cannot pass as this one's answer.
        bSuccess = false;
        return Wait(pOperation) && bSuccess;
    }

    static void OnServerInfo(pa_context*, const pa_server_info* pInfo, void* pUser) {
        if (pInfo != nullptr && pInfo->default_source_name != nullptr) {
            *static_cast<std::string*>(pUser) = pInfo->default_source_name;
        }
    }

    static void OnSourceInfo(pa_context*, const pa_source_info* pInfo, int nEnd, void* pUser) {
        // The callback is called once more with nEnd set after the entries; that call and a null
        // entry change nothing.
        if (nEnd != 0 || pInfo == nullptr) {
            return;
        }
        SourceLines& lines = *static_cast<SourceLines*>(pUser);
        lines.nChannels = pInfo->channel_map.channels;
        // Descriptions and names are pushed together, so both lists always have the same length
        // and order; a port without a description shows its name.
        for (uint32_t i = 0; i < pInfo->n_ports && i < nMaxLines; ++i) {
            const pa_source_port_info* pPort = pInfo->ports[i];
            const char* szText = pPort->description != nullptr ? pPort->description : pPort->name;
            lines.ports.push_back(std::string(szText).substr(0, nMaxNameLength));
            lines.portNames.push_back(pPort->name);
        }
    }

    static void OnSuccess(pa_context*, int nSuccess, void* pUser) {
        *static_cast<bool*>(pUser) = nSuccess != 0;
    }

    pa_mainloop* pLoop;
    pa_context* pContext = nullptr;
    bool bReady = false;
    bool bSuccess = false;
};

// The ALSA mixer of an input device's card, used when no sound server runs; empty when the
// device does not exist.
std::string AlsaMixerOf(int iInputDevice) {
    // Device 0 uses the "default" mixer; any other device needs its name, or the result is empty.
    if (iInputDevice == 0) {
        return "default";
    }
    std::string szName;
    return LSoundDeviceName(LSoundDirection::Input, iInputDevice, szName)
               ? AlsaMixerForDevice(szName)
               : "";
}

// The lines of an input device: the ports of the default source where a sound server runs,
// otherwise the capture lines of its card's mixer; none when neither answers.
bool InputLines(int iInputDevice, std::vector<std::string>& names) {
    // A device number with the kNoChange bit has no lines on either path.
    if ((iInputDevice & LMixer::kNoChange) != 0) {
        return false;
    }
    PulseConnection server;
    if (server.Ready()) {
        SourceLines lines;
        if (!server.DefaultSource(lines)) {
            return false;
        }
        names = lines.ports;
        return true;
    }
    const std::string szMixer = AlsaMixerOf(iInputDevice);
    // No mixer for the device gives an empty list, which reports no lines.
    names = szMixer.empty() ? std::vector<std::string>() : LAlsaCaptureLineNames(szMixer);
    return !names.empty();
}

// Makes port iChannel of the default source its active one (when it has that port) and sets
// the source's volume.
bool SetSourceLine(PulseConnection& server, int iChannel, int nLevelDB) {
    SourceLines lines;
    if (!server.DefaultSource(lines)) {
        DebugTrace("LMixer::SetInputChannel no source");
        return false;
    }
    // A channel past the source's ports leaves the active port alone and only sets the volume.
    if (iChannel < static_cast<int>(lines.portNames.size()) &&
        !server.SetPort(lines.szName, lines.portNames[iChannel])) {
        DebugTrace("LMixer::SetInputChannel port refused");
        return false;
    }
    // The level in dB goes through LSoundMixerValue and then LSoundMixerGain to the linear gain
    // the server's volume conversion takes.
    const double dGain = LSoundMixerGain(LSoundMixerValue(nLevelDB));
    return server.SetVolume(lines, pa_sw_volume_from_linear(dGain));
}

}  // namespace

int LMixer::GetInputChannelCount(int iInputDevice) {
    std::vector<std::string> names;
    // No lines and a failed query both give 0.
    if (!InputLines(iInputDevice, names)) {
        DebugTrace("LMixer::GetInputChannelCount mixerGetID error");
        return 0;
    }
    return static_cast<int>(names.size());
}

std::string LMixer::GetInputChannelName(int iInputDevice, int iChannel) {
    // The kNoChange bit is checked before any device lookup, so it names "No change" for any
    // device.
    if ((iChannel & kNoChange) != 0) {
        return "No change";
    }
    std::vector<std::string> names;
    // An index out of range, or a device with no lines, gives an empty name.
    if (!InputLines(iInputDevice, names) || iChannel < 0 ||
        iChannel >= static_cast<int>(names.size())) {
        return "";
    }
    return names[iChannel];
}

bool LMixer::SetInputChannel(int iInputDevice, int iChannel, int nLevelDB) {
    // A "No change" channel succeeds without touching the server or the mixer.
    if ((iChannel & kNoChange) != 0) {
        return true;
    }
    if ((iInputDevice & kNoChange) != 0 || iChannel < 0) {
        return false;
    }
    PulseConnection server;
    if (server.Ready()) {
        return SetSourceLine(server, iChannel, nLevelDB);
    }
    const std::string szMixer = AlsaMixerOf(iInputDevice);
    // Without a sound server, the ALSA mixer selects the capture line and sets the level; no mixer
    // for the device is a failure.
    if (szMixer.empty() || !LAlsaSelectCaptureLine(szMixer, iChannel, nLevelDB)) {
        DebugTrace("LMixer::SetInputChannel no mixer");
        return false;
    }
    return true;
}
