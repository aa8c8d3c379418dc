#include <cstdio>

#include "audio/LSoundPlayDevice.h"
#include "cli/CliOutput.h"
#include "cli/Commands.h"
#include "platform/SoundDevice.h"

namespace {

// One direction: the default device as 0, then every device under the number the settings
// store for it.
void ListDevices(LSoundDirection direction, const char* szTitle, const char* szDefault) {
    const std::vector<LSoundDeviceInfo> devices = LListSoundDevices(direction);
    const int iDefault = LDefaultSoundDevice(direction);
    std::printf("%s\n", szTitle);
    std::printf("%4d  %s", 0, szDefault);
    for (const LSoundDeviceInfo& device : devices) {
        if (device.iNumber == iDefault) {
            std::printf(" = %d", device.iNumber);
        }
    }
    std::printf("%s\n", iDefault == 0 ? " (none)" : "");
    for (const LSoundDeviceInfo& device : devices) {
        std::printf("%4d  %s  (%s, %d channels, %.0f Hz, PortAudio device %d)\n", device.iNumber,
                    device.szName.c_str(), device.szHostApi.c_str(), device.nMaxChannels,
                    device.dDefaultRate, device.iSystemIndex);
    }
}

}  // namespace

int RunDevices(int argc, char**) {
    if (argc != 0) {
        CliError("usage: orvanta-cli devices");
        return kExitUsage;
    }
    ListDevices(LSoundDirection::Output, "Output devices:", LSoundPlayDevice::GetText(0).c_str());
    ListDevices(LSoundDirection::Input, "Input devices:", "[Default Sound In]");
    return 0;
}
