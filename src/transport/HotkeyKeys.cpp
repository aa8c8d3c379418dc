/*
 * Translates stored hotkey codes, whose low 16 bits are a Windows virtual-key value, into display
 * names and X11 keysyms, and keysyms back into codes. Letters, digits and the 24 function keys are
 * computed from their codes, and every other key is found by a linear search of kKeys. Forward
 * lookups stop at the first entry for a virtual key, so the duplicate entries at the end of the
 * table only answer the keysym-to-key direction. KeyName builds on VirtualKeyName by putting the
 * names of the modifier bits in front.
 */
#include "transport/HotkeyKeys.h"

#include <cstdio>

#include "runtime/Settings.h"

namespace {

// One known key: its virtual-key code, its display name and the keysym it is grabbed by.
struct KeyInfo {
    uint32_t uVirtualKey;
    const char* szName;
    uint32_t uKeysym;
    uint32_t uKeysymOther;  // the keypad key's meaning with NumLock off, or 0
};

// Keys whose virtual-key code is not their ASCII letter or digit.
constexpr KeyInfo kKeys[] = {
    {0x08, "Backspace", 0xFF08, 0},
    {0x09, "Tab", 0xFF09, 0},
    {0x0D, "Enter", 0xFF0D, 0},
    {0x10, "Shift", 0xFFE1, 0},
    {0x11, "Ctrl", 0xFFE3, 0},
    {0x12, "Alt", 0xFFE9, 0},
    {0x13, "Pause", 0xFF13, 0},
    {0x14, "Caps Lock", 0xFFE5, 0},
    {0x1B, "Esc", 0xFF1B, 0},
    {0x20, "Space", 0x20, 0},
    {0x21, "Page Up", 0xFF55, 0},
    {0x22, "Page Down", 0xFF56, 0},
    {0x23, "End", 0xFF57, 0},
    {0x24, "Home", 0xFF50, 0},
    {0x25, "Left", 0xFF51, 0},
    {0x26, "Up", 0xFF52, 0},
    {0x27, "Right", 0xFF53, 0},
    {0x28, "Down", 0xFF54, 0},
    {0x2C, "Print Screen", 0xFF61, 0},
    {0x2D, "Insert", 0xFF63, 0},
    {0x2E, "Delete", 0xFFFF, 0},
    {0x5B, "Windows", 0xFFEB, 0},
    {0x60, "Num 0", 0xFFB0, 0xFF9E},
    {0x61, "Num 1", 0xFFB1, 0xFF9C},
    {0x62, "Num 2", 0xFFB2, 0xFF99},
    {0x63, "Num 3", 0xFFB3, 0xFF9B},
    {0x64, "Num 4", 0xFFB4, 0xFF96},
    {0x65, "Num 5", 0xFFB5, 0xFF9D},
    {0x66, "Num 6", 0xFFB6, 0xFF98},
    {0x67, "Num 7", 0xFFB7, 0xFF95},
    {0x68, "Num 8", 0xFFB8, 0xFF97},
    {0x69, "Num 9", 0xFFB9, 0xFF9A},
    {0x6A, "Num *", 0xFFAA, 0},
    {0x6B, "Num +", 0xFFAB, 0},
    {0x6D, "Num -", 0xFFAD, 0},
    {0x6E, "Num Del", 0xFFAE, 0xFF9F},
    {0x6F, "Num /", 0xFFAF, 0},
    {0x90, "Num Lock", 0xFF7F, 0},
    {0x91, "Scroll Lock", 0xFF14, 0},
    {0xAD, "Mute", 0x1008FF12, 0},
    {0xAE, "Volume Down", 0x1008FF11, 0},
    {0xAF, "Volume Up", 0x1008FF13, 0},
    {0xB0, "Next Track", 0x1008FF17, 0},
    {0xB1, "Previous Track", 0x1008FF16, 0},
    {0xB2, "Stop Media", 0x1008FF15, 0},
    {0xB3, "Play/Pause Media", 0x1008FF14, 0},
    {0xBA, ";", 0x3B, 0},
    {0xBB, "=", 0x3D, 0},
    {0xBC, ",", 0x2C, 0},
    {0xBD, "-", 0x2D, 0},
    {0xBE, ".", 0x2E, 0},
    {0xBF, "/", 0x2F, 0},
    {0xC0, "`", 0x60, 0},
    {0xDB, "[", 0x5B, 0},
    {0xDC, "\\", 0x5C, 0},
    {0xDD, "]", 0x5D, 0},
    {0xDE, "'", 0x27, 0},
    // Keysyms that name the same key as one above, for the way back only.
    {0x09, "Tab", 0xFE20, 0},  // ISO_Left_Tab: Tab with Shift held
    {0x10, "Shift", 0xFFE2, 0},
    {0x11, "Ctrl", 0xFFE4, 0},
    {0x12, "Alt", 0xFFEA, 0},
    {0x0D, "Enter", 0xFF8D, 0},         // KP_Enter
    {0x13, "Pause", 0xFF6B, 0},         // Break: Pause with Ctrl held
    {0x2C, "Print Screen", 0xFF15, 0},  // Sys_Req: Print with Alt held
    {0x12, "Alt", 0xFE03, 0},           // ISO_Level3_Shift: AltGr
};

// F1 to F24 are treated as consecutive in both the virtual-key and the keysym numbering, so each
// converts to the other by an offset.
constexpr uint32_t kFunctionKeys = 24;
constexpr uint32_t kKeysymF1 = 0xFFBE;

// Returns the first matching entry, or null for a key the table does not list.
const KeyInfo* FindVirtualKey(uint32_t uVirtualKey) {
    for (const KeyInfo& key : kKeys) {
        if (key.uVirtualKey == uVirtualKey) {
            return &key;
        }
    }
    return nullptr;
}

bool IsLetterOrDigit(uint32_t uVirtualKey) {
    return (uVirtualKey >= '0' && uVirtualKey <= '9') || (uVirtualKey >= 'A' && uVirtualKey <= 'Z');
}

// Covers kVkF1 up to kVkF1 + 23, the codes of F1 to F24.
bool IsFunctionKey(uint32_t uVirtualKey) {
    return uVirtualKey >= kVkF1 && uVirtualKey < kVkF1 + kFunctionKeys;
}

}  // namespace

// Cases are checked in the order letters and digits, function keys, table, fallback; e.g. 0x72 is
// kVkF1 + 2 and gives "F3".
std::string VirtualKeyName(uint32_t uVirtualKey) {
    if (IsLetterOrDigit(uVirtualKey)) {
        return std::string(1, static_cast<char>(uVirtualKey));
    }
    if (IsFunctionKey(uVirtualKey)) {
        // Appending rather than "F" + ... keeps GCC 12's -O3 clear of a false -Wrestrict.
        std::string szName = "F";
        szName += std::to_string(uVirtualKey - kVkF1 + 1);
        return szName;
    }
    if (const KeyInfo* pKey = FindVirtualKey(uVirtualKey)) {
        return pKey->szName;
    }
    // An unknown code such as 0x07 becomes "Key 0x07"; even a full 32-bit code needs only 14
    // characters, so 16 bytes always hold it.
    char szName[16];
    std::snprintf(szName, sizeof szName, "Key 0x%02X", uVirtualKey);
    return szName;
}

std::string KeyName(uint32_t uCode) {
    std::string szName;
    // Modifiers are written in the fixed order Ctrl, Alt, Shift; e.g. 0x60041 (Ctrl, Shift and
    // 0x41) gives "Ctrl+Shift+A".
    if (uCode & kHotkeyCtrl) {
        szName += "Ctrl+";
    }
    if (uCode & kHotkeyAlt) {
        szName += "Alt+";
    }
    if (uCode & kHotkeyShift) {
        szName += "Shift+";
    }
    return SettingsCutText(szName + VirtualKeyName(uCode & kHotkeyVirtualKey));
}

uint32_t VirtualKeyToKeysym(uint32_t uVirtualKey) {
    if (uVirtualKey >= 'A' && uVirtualKey <= 'Z') {
        return uVirtualKey - 'A' + 'a';  // grabbed by the unshifted symbol
    }
    if (uVirtualKey >= '0' && uVirtualKey <= '9') {
        return uVirtualKey;
    }
    // e.g. 0x74, four past kVkF1, gives kKeysymF1 + 4.
    if (IsFunctionKey(uVirtualKey)) {
        return kKeysymF1 + uVirtualKey - kVkF1;
    }
    const KeyInfo* pKey = FindVirtualKey(uVirtualKey);
    // A table hit gives the grabbed keysym and never uKeysymOther; a key missing from the table
    // gives 0, which makes HotkeyX11System::Register fail.
    return pKey != nullptr ? pKey->uKeysym : 0;
}

// Mirrors VirtualKeyToKeysym, but also accepts upper-case keysyms and the table's alternative
// keysyms, so several keysyms can lead to one key.
uint32_t KeysymToVirtualKey(uint32_t uKeysym) {
    if (uKeysym >= 'a' && uKeysym <= 'z') {
        return uKeysym - 'a' + 'A';
    }
    // Lower case was handled above, so only digits and upper-case letters remain here, and their
    // keysym equals the key code.
    if (IsLetterOrDigit(uKeysym)) {
        return uKeysym;
    }
    if (uKeysym >= kKeysymF1 && uKeysym < kKeysymF1 + kFunctionKeys) {
        return kVkF1 + uKeysym - kKeysymF1;
    }
    for (const KeyInfo& key : kKeys) {
        // uKeysymOther is compared only when it is set, so keysym 0 matches nothing and falls
        // through to 0 below; e.g. 0xFF9C finds Num 1.
        if (key.uKeysym == uKeysym || (key.uKeysymOther != 0 && key.uKeysymOther == uKeysym)) {
            return key.uVirtualKey;
        }
    }
    return 0;
}
