#pragma once

#include <cstdint>

#include "transport/CommandKeys.h"

class QKeyEvent;

// The virtual-key code of a key event: from the keysym the X server (or Wayland's keymap) gave
// when there is one, otherwise from Qt's key; 0 for keys the program has no code for.
uint32_t EventVirtualKey(const QKeyEvent* pEvent);

// The code a hotkey stores for the event: the virtual key plus the Ctrl, Alt and Shift bits.
uint32_t EventHotkeyCode(const QKeyEvent* pEvent);

// The modifiers of the event, for MainKeyDown and MainKeyUp.
MainKeyState EventKeyState(const QKeyEvent* pEvent, bool bFocusInListOrPad);
