/*
 * Names and counts the platform's sound output devices; an index of 0 or below stands for the
 * default device and gets a fixed label.
 */
#include "audio/LSoundPlayDevice.h"

#include "platform/SoundDevice.h"
#include "runtime/DebugLog.h"

std::string LSoundPlayDevice::GetText(int32_t iDevice) {
    if (iDevice <= 0) {
        return "[Default Sound Out]";
    }
    std::string szName;
    if (!LSoundDeviceName(LSoundDirection::Output, iDevice, szName)) {
        DebugTrace("LSoundPlayDevice::GetText waveOutGetDevCaps FAILED");
    }
    return szName;
}

int LSoundPlayDevice::GetCount() {
    return static_cast<int>(LListSoundDevices(LSoundDirection::Output).size());
}
