/*
 * Implements the devices subcommand, which lists output and input sound devices, or input only
 * with "--input". Each list starts with entry 0 for the default device and names the numbered
 * device it currently matches.
 */
#include <cstdio>
#include <cstring>

#include "audio/LSoundPlayDevice.h"
#include "audio/LSoundRecordDevice.h"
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
    // Followed by " = N" for the device matching the default, and " (none)" when the default
    // number is 0.
    std::printf("%4d  %s", 0, szDefault);
    for (const LSoundDeviceInfo& device : devices) {
        if (device.iNumber == iDefault) {
            std::printf(" = %d", device.iNumber);
        }
    }
    std::printf("%s\n", iDefault == 0 ? " (none)" : "");
    for (const LSoundDeviceInfo& device : devices) {
        // Each device is listed under its settings number, with its host API, channel count,
        // default rate and PortAudio index.
        std::printf("%4d  %s  (%s, %d channels, %.0f Hz, PortAudio device %d)\n", device.iNumber,
                    device.szName.c_str(), device.szHostApi.c_str(), device.nMaxChannels,
                    device.dDefaultRate, device.iSystemIndex);
    }
}

}  // namespace

int RunDevices(int argc, char** argv) {
    const bool bInputOnly = argc == 1 && std::strcmp(argv[0], "--input") == 0;
    if (argc != 0 && !bInputOnly) {
        CliError("usage: orvanta-cli devices [--input]");
        return kExitUsage;
    }
    if (!bInputOnly) {
        ListDevices(LSoundDirection::Output,
                    "Output devices:", LSoundPlayDevice::GetText(0).c_str());
    }
    ListDevices(LSoundDirection::Input, "Input devices:", LSoundRecordDevice::GetText(0).c_str());
    return 0;
}
