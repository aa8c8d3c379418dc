#include "platform/FootPedalsControl.h"

#include <algorithm>

#include "runtime/DebugLog.h"

bool FootPedalsControl::Open() {
    Close();
    if (!ReadSetting(kPedals)) {
        return false;
    }
    pReader = OpenPedalPort(ReadSetting(kPedalsPort), ReadSetting(kPedalsDevice), error);
    if (!pReader) {
        DebugTrace("FootPedalsControl::Open %s", PedalOpenErrorText(error).c_str());
    }
    layout.nPedals = std::clamp(ReadSetting(kPedalsNo), 2, 3);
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
    layout = {};
    error = {};
}

uint16_t FootPedalsControl::Scan() {
    return layout.nPedals != 0 && pReader ? pReader->Scan() : 0;
}
