/*
 * Names input devices by settings number (a placeholder for the default at 0 or below, otherwise
 * the name the sound system reports) and counts the listed input devices.
 */
#include "audio/LSoundRecordDevice.h"

#include "platform/SoundDevice.h"
#include "runtime/DebugLog.h"

std::string LSoundRecordDevice::GetText(int32_t iDevice) {
    if (iDevice <= 0) {
        return "[Default Sound In]";
    }
    std::string szName;
    if (!LSoundDeviceName(LSoundDirection::Input, iDevice, szName)) {
        DebugTrace("LSoundRecordDevice::GetText waveInGetDevCaps FAILED");
    }
    return szName;
}

int LSoundRecordDevice::GetCount() {
    return static_cast<int>(LListSoundDevices(LSoundDirection::Input).size());
}
