/*
 * Turns Qt key events into the program's virtual-key codes. The native keysym is preferred, with
 * ranges and a table over Qt's key enum as fallback. The modifier bits a stored hotkey needs are
 * added on top.
 */
#include "app/HotkeyQtKeys.h"

#include <QKeyEvent>

#include "transport/HotkeyKeys.h"

namespace {

struct QtKey {
    int iKey;
    uint32_t uVirtualKey;
    uint32_t uKeypadKey;  // the key's code when it is on the keypad, or 0
};

// Looked up by first match on iKey; a 0 in uVirtualKey means the key has a code only on the
// keypad.
constexpr QtKey kQtKeys[] = {
    {Qt::Key_Backspace, 0x08, 0},
    {Qt::Key_Tab, 0x09, 0},
    {Qt::Key_Backtab, 0x09, 0},
    {Qt::Key_Return, 0x0D, 0},
    {Qt::Key_Enter, 0x0D, 0},
    {Qt::Key_Shift, 0x10, 0},
    {Qt::Key_Control, 0x11, 0},
    {Qt::Key_Alt, 0x12, 0},
    {Qt::Key_AltGr, 0x12, 0},
    {Qt::Key_Pause, 0x13, 0},
    {Qt::Key_CapsLock, 0x14, 0},
    {Qt::Key_Escape, 0x1B, 0},
    {Qt::Key_Space, 0x20, 0},
    {Qt::Key_PageUp, 0x21, 0x69},
    {Qt::Key_PageDown, 0x22, 0x63},
    {Qt::Key_End, 0x23, 0x61},
    {Qt::Key_Home, 0x24, 0x67},
    {Qt::Key_Left, 0x25, 0x64},
    {Qt::Key_Up, 0x26, 0x68},
    {Qt::Key_Right, 0x27, 0x66},
    {Qt::Key_Down, 0x28, 0x62},
    {Qt::Key_Print, 0x2C, 0},
    {Qt::Key_Insert, 0x2D, 0x60},
    {Qt::Key_Delete, 0x2E, 0x6E},
    {Qt::Key_Clear, 0x0C, 0x65},
    {Qt::Key_Asterisk, 0, 0x6A},
    {Qt::Key_Plus, 0, 0x6B},
    {Qt::Key_Minus, 0xBD, 0x6D},
    {Qt::Key_Period, 0xBE, 0x6E},
    {Qt::Key_Slash, 0xBF, 0x6F},
    {Qt::Key_NumLock, 0x90, 0},
    {Qt::Key_ScrollLock, 0x91, 0},
    {Qt::Key_VolumeMute, 0xAD, 0},
    {Qt::Key_VolumeDown, 0xAE, 0},
    {Qt::Key_VolumeUp, 0xAF, 0},
    {Qt::Key_MediaNext, 0xB0, 0},
    {Qt::Key_MediaPrevious, 0xB1, 0},
    {Qt::Key_MediaStop, 0xB2, 0},
    {Qt::Key_MediaTogglePlayPause, 0xB3, 0},
    {Qt::Key_MediaPlay, 0xB3, 0},
    {Qt::Key_Semicolon, 0xBA, 0},
    {Qt::Key_Equal, 0xBB, 0},
    {Qt::Key_Comma, 0xBC, 0},
    {Qt::Key_QuoteLeft, 0xC0, 0},
    {Qt::Key_BracketLeft, 0xDB, 0},
    {Qt::Key_Backslash, 0xDC, 0},
    {Qt::Key_BracketRight, 0xDD, 0},
    {Qt::Key_Apostrophe, 0xDE, 0},
};

uint32_t QtKeyToVirtualKey(int iKey, bool bKeypad) {
    // Digits are computed, not looked up: Key_7 gives '7' off the keypad and 0x60 + 7 on it.
    if (iKey >= Qt::Key_0 && iKey <= Qt::Key_9) {
        return static_cast<uint32_t>(iKey - Qt::Key_0) + (bKeypad ? 0x60 : '0');
    }
    // Qt's letter keys share their values with uppercase ASCII, so the key value is the code
    // itself.
    if (iKey >= Qt::Key_A && iKey <= Qt::Key_Z) {
        return static_cast<uint32_t>(iKey);
    }
    if (iKey >= Qt::Key_F1 && iKey <= Qt::Key_F24) {
        // F-keys run in one unbroken range on both sides: Key_F3 gives kVkF1 + 2.
        return kVkF1 + static_cast<uint32_t>(iKey - Qt::Key_F1);
    }
    for (const QtKey& key : kQtKeys) {
        if (key.iKey == iKey) {
            // A keypad key uses its keypad code when the table has one: Key_PageUp on the keypad
            // gives 0x69 instead of 0x21.
            return bKeypad && key.uKeypadKey != 0 ? key.uKeypadKey : key.uVirtualKey;
        }
    }
    // Keys in none of the ranges or the table answer 0, which the capture dialog refuses.
    return 0;
}

}  // namespace

uint32_t EventVirtualKey(const QKeyEvent* pEvent) {
    // Qt's key is used only when the native keysym maps to 0.
    const uint32_t uFromKeysym = KeysymToVirtualKey(pEvent->nativeVirtualKey());
    if (uFromKeysym != 0) {
        return uFromKeysym;
    }
    // The keypad flag comes from the event's modifiers, so the same Qt key can give two codes.
    return QtKeyToVirtualKey(pEvent->key(), pEvent->modifiers() & Qt::KeypadModifier);
}

uint32_t EventHotkeyCode(const QKeyEvent* pEvent) {
    const Qt::KeyboardModifiers modifiers = pEvent->modifiers();
    uint32_t uCode = EventVirtualKey(pEvent);
    // Each modifier adds its own bit; a virtual key of 0 still gets them, leaving a code of
    // modifier bits only.
    if (modifiers & Qt::ControlModifier) {
        uCode |= kHotkeyCtrl;
    }
    if (modifiers & Qt::AltModifier) {
        uCode |= kHotkeyAlt;
    }
    if (modifiers & Qt::ShiftModifier) {
        uCode |= kHotkeyShift;
    }
    return uCode;
}

MainKeyState EventKeyState(const QKeyEvent* pEvent, bool bFocusInListOrPad) {
    const Qt::KeyboardModifiers modifiers = pEvent->modifiers();
    return {static_cast<bool>(modifiers & Qt::ControlModifier),
            static_cast<bool>(modifiers & Qt::ShiftModifier),
            static_cast<bool>(modifiers & Qt::AltModifier), bFocusInListOrPad};
}
