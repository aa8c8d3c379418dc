#include "transport/HotkeyX11.h"

#include "transport/HotkeyKeys.h"

bool HotkeyX11System::Register(int id, uint32_t uCode) {
    const uint32_t uKeysym = VirtualKeyToKeysym(uCode & kHotkeyVirtualKey);
    if (uKeysym == 0) {
        return false;
    }
    // The stored modifier bits are the grab's modifier flags moved up by 16.
    return grabs.Grab(id, uKeysym, (uCode & kHotkeyModifiers) >> 16);
}
