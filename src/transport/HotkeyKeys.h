#pragma once

#include <cstdint>
#include <string>

// Hotkey codes as "settings.ini" stores them: the Windows virtual-key code in the low 16 bits
// and the modifiers above it, so a settings file moves between systems unchanged.
inline constexpr uint32_t kHotkeyAlt = 0x10000;
inline constexpr uint32_t kHotkeyCtrl = 0x20000;
inline constexpr uint32_t kHotkeyShift = 0x40000;
inline constexpr uint32_t kHotkeyModifiers = kHotkeyAlt | kHotkeyCtrl | kHotkeyShift;
inline constexpr uint32_t kHotkeyVirtualKey = 0xFFFF;

// Virtual-key codes the program itself refers to.
enum VirtualKey : uint32_t {
    kVkReturn = 0x0D,
    kVkShift = 0x10,
    kVkControl = 0x11,
    kVkMenu = 0x12,  // Alt
    kVkEscape = 0x1B,
    kVkF1 = 0x70,
};

// "Ctrl+", "Alt+", "Shift+" as set, then the key's name; at most 259 characters.
std::string KeyName(uint32_t uCode);

// The key's own name ("F5", "Num 4", "Page Up"); keys without one are named by their code.
std::string VirtualKeyName(uint32_t uVirtualKey);

// X11 keysyms (the published keysym values) of a virtual key: the one it is grabbed by, 0 when
// the key has none; and back, 0 when the keysym is no key of ours. Both keypad meanings of a
// keypad key (NumLock on or off) lead back to the same virtual key.
uint32_t VirtualKeyToKeysym(uint32_t uVirtualKey);
uint32_t KeysymToVirtualKey(uint32_t uKeysym);
