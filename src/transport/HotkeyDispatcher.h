#pragma once

#include <cstdint>

#include "transport/Commands.h"
#include "transport/HotkeyStore.h"
#include "transport/TransportInterfaces.h"

// The system's hotkey service: hotkey id i is reported whenever its key goes down, and again
// for every auto-repeat while it is held. Registering a key another program holds fails.
class HotkeySystem {
public:
    virtual ~HotkeySystem() = default;
    virtual bool Register(int id, uint32_t uCode) = 0;
    virtual void Unregister(int id) = 0;
};

// Registers entry i of the table as hotkey i (a file that never held hotkeys gets the
// defaults first); keys that cannot be registered are left out.
void HotKeysStart(HotkeySystem& system, const HotkeyStore& store);
void HotKeysStop(HotkeySystem& system, const HotkeyStore& store);

// Turns hotkey reports into command presses and releases. The system reports presses only, so
// a held command is released when its repeats stop: the release timer (timer 3) runs 650 ms
// after the first press and 250 ms after each repeat. Where the keyboard waits longer before its
// first repeat (X servers wait 660 ms unless told otherwise), the first interval is that delay
// plus the repeat margin, or every hold would let go and press again just before the repeats.
class HotkeyDispatcher {
public:
    HotkeyDispatcher(CommandTarget& target, TransportTimer& releaseTimer, HotkeyStore store,
                     int nRepeatDelayMs = 0);

    void EvHotKey(int id);
    void EvReleaseTimer();
    // The command of the hotkey held now, or -1.
    int HeldCommand() const { return iHeldCommand; }

private:
    CommandTarget& target;
    TransportTimer& releaseTimer;
    HotkeyStore store;
    int nFirstReleaseMs;
    int iHeldCommand = -1;
};
