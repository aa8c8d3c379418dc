/*
 * Grabs hotkeys on an X display through xcb. The constructor connects, finds the root window of
 * the reported screen, loads the keysym table and learns which modifier NumLock sits on. Grab maps
 * a keysym to its keycodes and grabs each in four lock variants, recording them under the caller's
 * id only when all succeed; Ungrab releases them by id. TakePressed drains waiting events and
 * matches key presses against the records. Every method answers a default when the connection
 * failed.
 */
#include "platform/X11Hotkeys.h"

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
// xkb.h names a field "explicit", which C++ reserves.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "runtime/DebugLog.h"

namespace {

constexpr uint32_t kKeysymNumLock = 0xFF7F;

// This is one grabbed keycode; a keysym on several keycodes gives one entry per keycode, all with
// the same id.
struct KeyGrab {
    int id;
    xcb_keycode_t keycode;
    uint16_t uModifiers;  // X modifier mask
};

// Maps the table's modifier bits to X masks, with Alt as Mod1; other bits are dropped.
uint16_t ToXModifiers(uint32_t uModifiers) {
    uint16_t uMask = 0;
    if (uModifiers & kX11HotkeyAlt) {
        uMask |= XCB_MOD_MASK_1;
    }
    if (uModifiers & kX11HotkeyCtrl) {
        uMask |= XCB_MOD_MASK_CONTROL;
    }
    if (uModifiers & kX11HotkeyShift) {
        uMask |= XCB_MOD_MASK_SHIFT;
    }
    return uMask;
}

// The keycodes that produce a keysym; the keysym table's answer is freed here.
std::vector<xcb_keycode_t> Keycodes(xcb_key_symbols_t* pSymbols, uint32_t uKeysym) {
    std::vector<xcb_keycode_t> keycodes;
    xcb_keycode_t* pCodes = xcb_key_symbols_get_keycode(pSymbols, uKeysym);
    // The answer ends at XCB_NO_SYMBOL, and a null answer gives an empty list.
    for (xcb_keycode_t* p = pCodes; p != nullptr && *p != XCB_NO_SYMBOL; ++p) {
        keycodes.push_back(*p);
    }
    std::free(pCodes);
    return keycodes;
}

}  // namespace

// Owns the xcb connection and keysym table, which the destructor frees in that order. uNumLock
// stays Mod2 unless FindNumLock finds NumLock elsewhere.
struct X11Hotkeys::Connection {
    xcb_connection_t* pXcb = nullptr;
    xcb_window_t root = 0;
    xcb_key_symbols_t* pSymbols = nullptr;
    uint16_t uNumLock = XCB_MOD_MASK_2;
    std::vector<KeyGrab> grabs;

    ~Connection() {
        if (pSymbols != nullptr) {
            xcb_key_symbols_free(pSymbols);
        }
        xcb_disconnect(pXcb);
    }

    // The modifier NumLock is mapped to; Mod2 on most keyboards.
    void FindNumLock() {
        const std::vector<xcb_keycode_t> numLock = Keycodes(pSymbols, kKeysymNumLock);
        xcb_get_modifier_mapping_reply_t* pReply =
            xcb_get_modifier_mapping_reply(pXcb, xcb_get_modifier_mapping(pXcb), nullptr);
        if (pReply == nullptr) {
            return;
        }
        const xcb_keycode_t* pCodes = xcb_get_modifier_mapping_keycodes(pReply);
        const int nPerModifier = pReply->keycodes_per_modifier;
        // The reply lists keycodes_per_modifier slots for each of the 8 modifiers, from Shift to
        // Mod5, with zero in unused slots; the last modifier holding a NumLock keycode wins.
        for (int iModifier = 0; iModifier < 8; ++iModifier) {
            for (int k = 0; k < nPerModifier; ++k) {
                const xcb_keycode_t code = pCodes[iModifier * nPerModifier + k];
                if (code != 0 && std::find(numLock.begin(), numLock.end(), code) != numLock.end()) {
                    uNumLock = static_cast<uint16_t>(1u << iModifier);
                }
            }
        }
        std::free(pReply);
    }

    // The key with the lock modifiers in every combination.
    std::vector<uint16_t> LockVariants(uint16_t uModifiers) const {
        return {uModifiers, static_cast<uint16_t>(uModifiers | XCB_MOD_MASK_LOCK),
                static_cast<uint16_t>(uModifiers | uNumLock),
                static_cast<uint16_t>(uModifiers | XCB_MOD_MASK_LOCK | uNumLock)};
    }

    // Each request is checked synchronously, so a key another client holds shows up as an error.
    // After any failure, all four variants of the key are ungrabbed.
    bool GrabKey(xcb_keycode_t keycode, uint16_t uModifiers) {
        bool bGrabbed = true;
        for (uint16_t uVariant : LockVariants(uModifiers)) {
            xcb_generic_error_t* pError = xcb_request_check(
                pXcb, xcb_grab_key_checked(pXcb, 1, root, uVariant, keycode, XCB_GRAB_MODE_ASYNC,
                                           XCB_GRAB_MODE_ASYNC));
            if (pError != nullptr) {
                bGrabbed = false;
                std::free(pError);
            }
        }
        if (!bGrabbed) {
            UngrabKey(keycode, uModifiers);
        }
        return bGrabbed;
    }

    void UngrabKey(xcb_keycode_t keycode, uint16_t uModifiers) {
        for (uint16_t uVariant : LockVariants(uModifiers)) {
            xcb_ungrab_key(pXcb, keycode, root, uVariant);
        }
    }

    // Only Shift, Control and Mod1 are kept from the event state, so a press with CapsLock or
    // NumLock on matches the plain grab. Answers the first matching id, or -1.
    int Find(xcb_keycode_t keycode, uint16_t uState) const {
        const uint16_t uModifiers =
            uState & (XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1);
        for (const KeyGrab& grab : grabs) {
            if (grab.keycode == keycode && grab.uModifiers == uModifiers) {
                return grab.id;
            }
        }
        return -1;
    }
};

// On failure pConnection stays null and pNew's destructor releases the half-built connection.
X11Hotkeys::X11Hotkeys(const std::string& szDisplay) {
    auto pNew = std::make_unique<Connection>();
    int iScreen = 0;
    pNew->pXcb = xcb_connect(szDisplay.empty() ? nullptr : szDisplay.c_str(), &iScreen);
    if (xcb_connection_has_error(pNew->pXcb)) {
        DebugTrace("X11Hotkeys::X11Hotkeys No Display");
        return;
    }
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(pNew->pXcb));
    // Steps the roots iterator to the screen number xcb_connect reported.
    for (int i = 0; i < iScreen && it.rem > 0; ++i) {
        xcb_screen_next(&it);
    }
    pNew->root = it.data->root;
    pNew->pSymbols = xcb_key_symbols_alloc(pNew->pXcb);
    pNew->FindNumLock();
    pConnection = std::move(pNew);
}

X11Hotkeys::~X11Hotkeys() = default;

bool X11Hotkeys::Connected() const {
    return pConnection != nullptr;
}

int X11Hotkeys::Fd() const {
    return pConnection != nullptr ? xcb_get_file_descriptor(pConnection->pXcb) : -1;
}

bool X11Hotkeys::Grab(int id, uint32_t uKeysym, uint32_t uModifiers) {
    if (pConnection == nullptr) {
        return false;
    }
    // If any keycode of the keysym cannot be grabbed, the keycodes grabbed before it are released
    // and nothing is recorded. A keysym with no keycode answers false.
    const uint16_t uMask = ToXModifiers(uModifiers);
    const std::vector<xcb_keycode_t> keycodes = Keycodes(pConnection->pSymbols, uKeysym);
    std::vector<KeyGrab> made;
    for (xcb_keycode_t keycode : keycodes) {
        if (!pConnection->GrabKey(keycode, uMask)) {
            for (const KeyGrab& grab : made) {
                pConnection->UngrabKey(grab.keycode, grab.uModifiers);
            }
            DebugTrace("X11HotkeysKeyGrab Key Taken");
            return false;
        }
        made.push_back({id, keycode, uMask});
    }
    pConnection->grabs.insert(pConnection->grabs.end(), made.begin(), made.end());
    return !made.empty();
}

void X11Hotkeys::Ungrab(int id) {
    if (pConnection == nullptr) {
        return;
    }
    std::vector<KeyGrab>& grabs = pConnection->grabs;
    // Releases each keycode recorded under the id, then drops the records. The flush sends the
    // unchecked ungrab requests now.
    for (const KeyGrab& grab : grabs) {
        if (grab.id == id) {
            pConnection->UngrabKey(grab.keycode, grab.uModifiers);
        }
    }
    std::erase_if(grabs, [id](const KeyGrab& grab) { return grab.id == id; });
    xcb_flush(pConnection->pXcb);
}

// Without the XKB extension or a controls reply, this answers 0; both requests wait for the
// server.
int X11Hotkeys::RepeatDelayMs() const {
    if (pConnection == nullptr) {
        return 0;
    }
    xcb_connection_t* pXcb = pConnection->pXcb;
    xcb_xkb_use_extension_reply_t* pUse = xcb_xkb_use_extension_reply(
        pXcb, xcb_xkb_use_extension(pXcb, XCB_XKB_MAJOR_VERSION, XCB_XKB_MINOR_VERSION), nullptr);
    const bool bXkb = pUse != nullptr && pUse->supported;
    std::free(pUse);
    if (!bXkb) {
        return 0;
    }
    xcb_xkb_get_controls_reply_t* pControls = xcb_xkb_get_controls_reply(
        pXcb, xcb_xkb_get_controls(pXcb, XCB_XKB_ID_USE_CORE_KBD), nullptr);
    const int nDelay = pControls != nullptr ? pControls->repeatDelay : 0;
    std::free(pControls);
    return nDelay;
}

std::vector<int> X11Hotkeys::TakePressed() {
    std::vector<int> pressed;
    if (pConnection == nullptr) {
        return pressed;
    }
    while (xcb_generic_event_t* pEvent = xcb_poll_for_event(pConnection->pXcb)) {
        // The high bit marks events sent by another client, so it is masked off before the type is
        // compared.
        if ((pEvent->response_type & 0x7F) == XCB_KEY_PRESS) {
            const auto* pKey = reinterpret_cast<xcb_key_press_event_t*>(pEvent);
            const int id = pConnection->Find(pKey->detail, pKey->state);
            if (id >= 0) {
                pressed.push_back(id);
            }
        }
        std::free(pEvent);
    }
    return pressed;
}

// A Wayland session type or a non-empty WAYLAND_DISPLAY answers false even when DISPLAY is set.
bool GlobalHotkeysAvailable() {
    const char* szSession = std::getenv("XDG_SESSION_TYPE");
    if (szSession != nullptr && std::strcmp(szSession, "wayland") == 0) {
        return false;
    }
    const char* szWayland = std::getenv("WAYLAND_DISPLAY");
    if (szWayland != nullptr && *szWayland != '\0') {
        return false;
    }
    const char* szDisplay = std::getenv("DISPLAY");
    return szDisplay != nullptr && *szDisplay != '\0';
}
