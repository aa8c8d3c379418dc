#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Modifiers of a grab, as the hotkey table stores them above the key (bits 16..18 shifted down).
inline constexpr uint32_t kX11HotkeyAlt = 1;
inline constexpr uint32_t kX11HotkeyCtrl = 2;
inline constexpr uint32_t kX11HotkeyShift = 4;

// System-wide hotkeys on an X11 display: passive grabs of each key on the root window, so the
// key reaches us whichever window has the focus. NumLock and CapsLock do not change which
// hotkey a key is, so every grab also covers them. The auto-repeat of a held key arrives as
// repeated presses. Events are read when the connection's file descriptor becomes readable.
class X11Hotkeys {
public:
    // An empty name means $DISPLAY.
    explicit X11Hotkeys(const std::string& szDisplay = "");
    ~X11Hotkeys();
    X11Hotkeys(const X11Hotkeys&) = delete;
    X11Hotkeys& operator=(const X11Hotkeys&) = delete;

    bool Connected() const;
    // -1 when not connected.
    int Fd() const;
    // False when the display has no key for the keysym or another client grabs it already;
    // nothing stays grabbed then.
    bool Grab(int id, uint32_t uKeysym, uint32_t uModifiers);
    void Ungrab(int id);
    // How long a held key waits before its first auto-repeat; 0 when the server does not say.
    int RepeatDelayMs() const;
    // The ids of the hotkeys pressed since the last call, in order; reads every waiting event.
    std::vector<int> TakePressed();

private:
    struct Connection;
    std::unique_ptr<Connection> pConnection;
};

// Whether grabs on the X server reach us whatever has the focus: an X11 session. Under Wayland
// the X server only sees keys meant for its own windows, and the desktop's media keys come in
// through MPRIS instead.
bool GlobalHotkeysAvailable();
