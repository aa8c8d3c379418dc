#pragma once

#include <string>

#include "platform/X11Hotkeys.h"
#include "transport/HotkeyDispatcher.h"

// The hotkey service of an X11 session: stored codes become keysym grabs on the root window.
// The owner watches Grabs().Fd() and hands Grabs().TakePressed() to HotkeyDispatcher::EvHotKey.
class HotkeyX11System : public HotkeySystem {
public:
    explicit HotkeyX11System(const std::string& szDisplay = "") : grabs(szDisplay) {}

    bool Register(int id, uint32_t uCode) override;
    void Unregister(int id) override { grabs.Ungrab(id); }

    X11Hotkeys& Grabs() { return grabs; }
    const X11Hotkeys& Grabs() const { return grabs; }

private:
    X11Hotkeys grabs;
};
