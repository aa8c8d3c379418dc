/*
 * Registers the store's hotkeys with the system and folds a hotkey's repeated reports into one
 * held press, which a timer releases once the repeats stop.
 */
#include "transport/HotkeyDispatcher.h"

#include <algorithm>

namespace {

constexpr int kFirstReleaseMs = 650;
constexpr int kRepeatReleaseMs = 250;

}  // namespace

void HotKeysStart(HotkeySystem& system, const HotkeyStore& store) {
    store.WriteDefaultsIfNew();
    const int nCount = store.Count();
    for (int i = 0; i < nCount; ++i) {
        system.Register(i, store.Key(i));
    }
}

void HotKeysStop(HotkeySystem& system, const HotkeyStore& store) {
    const int nCount = store.Count();
    for (int i = 0; i < nCount; ++i) {
        system.Unregister(i);
    }
}

// With nRepeatDelayMs 660 the first interval is max(650, 660 + 250) = 910 ms; the default 0 keeps
// 650.
HotkeyDispatcher::HotkeyDispatcher(CommandTarget& target, TransportTimer& releaseTimer,
                                   HotkeyStore store, int nRepeatDelayMs)
    : target(target),
      releaseTimer(releaseTimer),
      store(std::move(store)),
      nFirstReleaseMs(std::max(kFirstReleaseMs, nRepeatDelayMs + kRepeatReleaseMs)) {}

void HotkeyDispatcher::EvHotKey(int id) {
    // Any report while a command is held, even one from another hotkey, only pushes the release
    // back; iHeldCommand stays set only for held commands.
    if (iHeldCommand != -1) {
        releaseTimer.Start(kRepeatReleaseMs);
        return;
    }
    iHeldCommand = store.Command(id);
    if (CommandPress(target, iHeldCommand)) {
        releaseTimer.Start(nFirstReleaseMs);
    } else {
        iHeldCommand = -1;
    }
}

void HotkeyDispatcher::EvReleaseTimer() {
    releaseTimer.Stop();
    const int iReleased = iHeldCommand;
    iHeldCommand = -1;
    CommandRelease(target, iReleased);
}
