/*
 * Opens the pedal port from an explicit choice or from the stored settings, builds the pedal
 * layout from the settings, and explains why VEC pedals could not be read.
 */
#include "platform/FootPedalsControl.h"

#include <algorithm>
#include <cerrno>

#include "runtime/DebugLog.h"

PedalChoice PedalChoice::Stored() {
    return {ReadSetting(kPedalsPort), ReadSetting(kPedalsDevice), ReadSetting(kPedalsNo)};
}

bool FootPedalsControl::Open() {
    // Close first, so a reopen never keeps the previous reader, layout or error.
    Close();
    if (!chosen && !ReadSetting(kPedals)) {
        return false;
    }
    const PedalChoice choice = chosen ? *chosen : PedalChoice::Stored();
    nPort = choice.nPort;
    // A failed open is not a failure of Open: it still returns true with pReader empty and error
    // filled, and Scan then gives 0.
    pReader = OpenPedalPort(nPort, choice.szDevice, error);
    if (!pReader) {
        DebugTrace("FootPedalsControl::Open %s", PedalOpenErrorText(error).c_str());
    }
    // Example: a stored count of 5 becomes 3, and 1 becomes 2.
    layout.nPedals = std::clamp(choice.nPedals, 2, 3);
    layout.uLeft = static_cast<uint16_t>(ReadSetting(kPedalsLeft));
    layout.uRight = static_cast<uint16_t>(ReadSetting(kPedalsRight));
    layout.uMid = static_cast<uint16_t>(ReadSetting(kPedalsMid));
    // A middle mask that is both other pedals means "pressed together".
    if (layout.uMid == (layout.uLeft | layout.uRight)) {
        layout.uMid = 0;
    }
    return true;
}

void FootPedalsControl::Close() {
    pReader.reset();
    nPort = 0;
    layout = {};
    error = {};
}

uint16_t FootPedalsControl::Scan() {
    return layout.nPedals != 0 && pReader ? pReader->Scan() : 0;
}

PedalNotice FootPedalsControl::Notice() const {
    // A notice is given only for the VEC port when its open failed and a device was named.
    if (nPort != kPedalPortVec || pReader || error.szDevice.empty()) {
        return {};
    }
    if (error.nErrno != EACCES && error.nErrno != EPERM && error.nErrno != EBUSY) {
        return {"Pedals not Detected",
                "No VEC USB pedals are detected. Please check (a) that your pedals are VEC pedals "
                "and (b) that they are plugged in."};
    }
    return {"Pedals not Accessible", "VEC USB pedals are plugged in, but they cannot be read.\n\n" +
                                         PedalOpenErrorText(error)};
}
