/*
 * Connects the X key grabs to the dispatcher. The grab connection's descriptor wakes the Qt event
 * loop, and each wakeup hands every pending press to the dispatcher. A one-shot QTimer calls back
 * into the dispatcher when its release delay runs out.
 */
#include "app/HotkeyHost.h"

#include <QSocketNotifier>

HotkeyReleaseTimer::HotkeyReleaseTimer(std::function<void()> fired) {
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, std::move(fired));
}

HotkeyHost::HotkeyHost(CommandTarget& target, HotkeyStore store, const std::string& szDisplay,
                       QObject* pParent)
    : QObject(pParent),
      store(store),
      system(szDisplay),
      releaseTimer([this] { dispatcher.EvReleaseTimer(); }),
      dispatcher(target, releaseTimer, store, system.Grabs().RepeatDelayMs()) {
    // Without an X connection there is no descriptor to watch, so no presses ever arrive.
    if (Available()) {
        pNotifier = new QSocketNotifier(system.Grabs().Fd(), QSocketNotifier::Read, this);
        connect(pNotifier, &QSocketNotifier::activated, this, [this] { EvHotKeys(); });
    }
}

HotkeyHost::~HotkeyHost() = default;

void HotkeyHost::Start() {
    HotKeysStart(system, store);
}

void HotkeyHost::Stop() {
    HotKeysStop(system, store);
}

void HotkeyHost::EvHotKeys() {
    for (int id : system.Grabs().TakePressed()) {
        dispatcher.EvHotKey(id);
    }
}
