/*
 * Maps a main-window key event to a MainKeyAction through fixed tables of virtual-key codes. A key
 * going down is tried as a Ctrl key when Ctrl is held, then as a stop key, then as an arrow and
 * finally against the plain table, so a Ctrl key without a Ctrl meaning falls through to the plain
 * handling. Key-up events consult their own small table.
 */
#include "transport/CommandKeys.h"

#include <cstddef>

#include "transport/HotkeyKeys.h"

namespace {

struct KeyAction {
    uint32_t uVirtualKey;
    MainKeyAction action;
};

constexpr uint32_t kVkEnd = 0x23;
constexpr uint32_t kVkHome = 0x24;
constexpr uint32_t kVkUp = 0x26;
constexpr uint32_t kVkDown = 0x28;
constexpr uint32_t kVkDelete = 0x2E;
constexpr uint32_t kVkNumpad0 = 0x60;
constexpr uint32_t kVkDecimal = 0x6E;

// Numpad digits are consecutive: Numpad(5) is 0x60 + 5 = 0x65.
constexpr uint32_t Numpad(uint32_t n) {
    return kVkNumpad0 + n;
}
// F(1) is kVkF1 itself and F(12) is kVkF1 + 11.
constexpr uint32_t F(uint32_t n) {
    return kVkF1 + n - 1;
}

// Letters match by their upper-case character, since the letter keys' virtual-key codes are those
// characters; L and T are absent because CtrlKeyDown settles them with Shift first.
constexpr KeyAction kCtrlKeys[] = {
    {kVkEnd, MainKeyAction::End},
    {kVkHome, MainKeyAction::Start},
    {kVkDelete, MainKeyAction::DeleteDictations},
    {'A', MainKeyAction::CopyAllPad},
    {'C', MainKeyAction::CopyPad},
    {'X', MainKeyAction::CutPad},
    {'V', MainKeyAction::PastePad},
    {'B', MainKeyAction::SetBookmark},
    {'G', MainKeyAction::GoToBookmark},
    {0xBC, MainKeyAction::PreviousBookmark},  // comma
    {0xBE, MainKeyAction::NextBookmark},      // full stop
    {'D', MainKeyAction::Dispatch},
    {'N', MainKeyAction::Done},
    {'F', MainKeyAction::Forward},
    {'H', MainKeyAction::AttachFiles},
    {'O', MainKeyAction::RecoverOldFiles},
    {'R', MainKeyAction::LoadCd},
    {'W', MainKeyAction::OpenWordDocument},
    {'Y', MainKeyAction::LoadNow},
};

// Numpad 0 and F9 both give Play; Numpad 8 and 2 give ListUp and ListDown here without the focus
// check the arrow keys get.
constexpr KeyAction kPlainKeys[] = {
    {Numpad(8), MainKeyAction::ListUp},
    {Numpad(2), MainKeyAction::ListDown},
    {Numpad(0), MainKeyAction::Play},
    {F(9), MainKeyAction::Play},
    {Numpad(1), MainKeyAction::End},
    {Numpad(7), MainKeyAction::Start},
    {Numpad(4), MainKeyAction::RewindDown},
    {F(7), MainKeyAction::RewindDown},
    {Numpad(6), MainKeyAction::FastForwardDown},
    {F(8), MainKeyAction::FastForwardDown},
    {F(1), MainKeyAction::HelpContents},
    {F(2), MainKeyAction::PlaySlow},
    {F(11), MainKeyAction::PlaySlow},
    {F(3), MainKeyAction::PlayFast},
    {F(12), MainKeyAction::PlayFast},
    {F(10), MainKeyAction::PlayReal},
    {0xAE, MainKeyAction::VolumeDown},
    {0xAF, MainKeyAction::VolumeUp},
    {0xB0, MainKeyAction::StepForward},
    {0xB1, MainKeyAction::StepBack},
    {0xB2, MainKeyAction::Stop},
    {0xB3, MainKeyAction::PlayPause},
};

// Only rewind, fast forward and the numpad list keys act on key up; any other key coming up
// answers None.
constexpr KeyAction kKeysUp[] = {
    {Numpad(4), MainKeyAction::RewindUp},      {F(7), MainKeyAction::RewindUp},
    {Numpad(6), MainKeyAction::FastForwardUp}, {F(8), MainKeyAction::FastForwardUp},
    {Numpad(8), MainKeyAction::ListUp},        {Numpad(2), MainKeyAction::ListDown},
};

// Linear scan: the first row with the code wins, and a code found in no row answers None.
template <std::size_t N>
MainKeyAction Find(const KeyAction (&table)[N], uint32_t uVirtualKey) {
    for (const KeyAction& key : table) {
        if (key.uVirtualKey == uVirtualKey) {
            return key.action;
        }
    }
    return MainKeyAction::None;
}

// The Ctrl keys whose meaning also depends on Shift.
MainKeyAction CtrlKeyDown(uint32_t uVirtualKey, bool bShift) {
    if (uVirtualKey == 'L') {
        return bShift ? MainKeyAction::LoadDelete : MainKeyAction::Load;
    }
    if (uVirtualKey == 'T') {
        return bShift ? MainKeyAction::InsertTime : MainKeyAction::CopyTime;
    }
    return Find(kCtrlKeys, uVirtualKey);
}

bool IsStopKey(uint32_t uVirtualKey) {
    return uVirtualKey == kVkEscape || uVirtualKey == Numpad(5) || uVirtualKey == kVkDecimal ||
           uVirtualKey == F(4);
}

// Up and Down belong to the list, unless the list or the typing pad has them already.
MainKeyAction ArrowKey(uint32_t uVirtualKey, const MainKeyState& state) {
    if (state.bFocusInListOrPad) {
        return MainKeyAction::None;
    }
    return uVirtualKey == kVkUp ? MainKeyAction::ListUp : MainKeyAction::ListDown;
}

}  // namespace

// For example, Ctrl+F9 matches nothing in the Ctrl table and falls through to Play; Ctrl+Escape
// becomes Stop, and Alt+Escape None.
MainKeyAction MainKeyDown(uint32_t uVirtualKey, const MainKeyState& state) {
    if (state.bCtrl) {
        const MainKeyAction action = CtrlKeyDown(uVirtualKey, state.bShift);
        if (action != MainKeyAction::None) {
            return action;
        }
    }
    if (IsStopKey(uVirtualKey)) {
        // Alt+F4 and the like belong to the system.
        return state.bAlt ? MainKeyAction::None : MainKeyAction::Stop;
    }
    if (uVirtualKey == kVkUp || uVirtualKey == kVkDown) {
        return ArrowKey(uVirtualKey, state);
    }
    return Find(kPlainKeys, uVirtualKey);
}

// Modifiers are not consulted: Numpad 4 coming up with Ctrl held still answers RewindUp.
MainKeyAction MainKeyUp(uint32_t uVirtualKey, const MainKeyState& state, bool bHotkeyHeld) {
    if (bHotkeyHeld) {
        return MainKeyAction::None;
    }
    if (uVirtualKey == kVkUp || uVirtualKey == kVkDown) {
        return ArrowKey(uVirtualKey, state);
    }
    return Find(kKeysUp, uVirtualKey);
}
