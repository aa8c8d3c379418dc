#pragma once

#include <QObject>
#include <QTimer>
#include <functional>
#include <string>

#include "transport/HotkeyDispatcher.h"
#include "transport/HotkeyX11.h"

class QSocketNotifier;

// A one-shot window timer for the dispatcher's timer 3.
class HotkeyReleaseTimer : public TransportTimer {
public:
    explicit HotkeyReleaseTimer(std::function<void()> fired);
    void Start(int nMilliseconds) override { timer.start(nMilliseconds); }
    void Stop() override { timer.stop(); }

private:
    QTimer timer;
};

// The main window's system-wide hotkeys: the table in "settings.ini" grabbed on the X server,
// presses read as they arrive on the window's thread, timer 3 for the release of held commands.
// Start and Stop bracket the window's life and the settings dialog.
class HotkeyHost : public QObject {
public:
    // An empty display name means $DISPLAY.
    HotkeyHost(CommandTarget& target, HotkeyStore store, const std::string& szDisplay = "",
               QObject* pParent = nullptr);
    ~HotkeyHost() override;

    // False when there is no X server to grab keys on (MPRIS still works then).
    bool Available() const { return system.Grabs().Connected(); }
    void Start();
    void Stop();
    // The command of the hotkey held now, or -1: the window leaves the spooling buttons alone
    // on key-up while a hotkey holds them.
    int HeldCommand() const { return dispatcher.HeldCommand(); }

private:
    void EvHotKeys();

    HotkeyStore store;
    HotkeyX11System system;
    HotkeyReleaseTimer releaseTimer;
    HotkeyDispatcher dispatcher;
    QSocketNotifier* pNotifier = nullptr;
};
