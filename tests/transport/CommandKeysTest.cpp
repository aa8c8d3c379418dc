/*
 * Checks MainKeyDown and MainKeyUp, which turn a virtual-key code plus a MainKeyState into one
 * MainKeyAction. Each table row pairs a key and a state with the action it must give, and a loop
 * compares every row. Key-up takes a third flag that decides whether a hotkey holds the key, and
 * the key-up test checks every row both ways.
 */
#include <gtest/gtest.h>

#include "transport/CommandKeys.h"

namespace {

using A = MainKeyAction;

// Function keys are consecutive: F(1) is 0x70 and F(12) is 0x7B.
constexpr uint32_t F(uint32_t n) {
    return 0x70 + n - 1;
}
// Keypad digits start at 0x60, so Numpad(5) is 0x65.
constexpr uint32_t Numpad(uint32_t n) {
    return 0x60 + n;
}

// One expected mapping: the key, the modifier state it is pressed with, and the action it must
// give.
struct KeyCase {
    uint32_t uVirtualKey;
    MainKeyState state;
    A action;
};

// Only flag positions are set here. The cases show the first position acting as Ctrl, the first
// two together picking the second variant of L and T, the third as Alt, under which F4 gives None,
// and the fourth turning the plain Down arrow into None while keypad 8 still moves the list.
constexpr MainKeyState kPlain{};
constexpr MainKeyState kCtrl{true, false, false, false};
constexpr MainKeyState kCtrlShift{true, true, false, false};
constexpr MainKeyState kAlt{false, false, true, false};
constexpr MainKeyState kInList{false, false, false, true};

TEST(MainKeys, KeyDown) {
    const KeyCase kCases[] = {
        {0x23, kCtrl, A::End},
        {0x24, kCtrl, A::Start},
        {0x2E, kCtrl, A::DeleteDictations},
        {'A', kCtrl, A::CopyAllPad},
        {'X', kCtrl, A::CutPad},
        {'V', kCtrl, A::PastePad},
        {0xBC, kCtrl, A::PreviousBookmark},
        {0xBE, kCtrl, A::NextBookmark},
        {'L', kCtrl, A::Load},
        {'L', kCtrlShift, A::LoadDelete},
        {'T', kCtrl, A::CopyTime},
        {'T', kCtrlShift, A::InsertTime},
        {'Y', kCtrl, A::LoadNow},
        {'A', kPlain, A::None},
        {'Q', kCtrl, A::None},
        // Ctrl keys outside the Ctrl table go on to the plain keys.
        {F(9), kCtrl, A::Play},
        {0x1B, kPlain, A::Stop},
        {Numpad(5), kPlain, A::Stop},
        {0x6E, kPlain, A::Stop},
        {F(4), kPlain, A::Stop},
        {F(4), kAlt, A::None},
        {0x26, kPlain, A::ListUp},
        {0x28, kPlain, A::ListDown},
        {0x28, kInList, A::None},
        {Numpad(8), kInList, A::ListUp},
        {Numpad(2), kPlain, A::ListDown},
        {Numpad(0), kPlain, A::Play},
        {Numpad(1), kPlain, A::End},
        {Numpad(7), kPlain, A::Start},
        {Numpad(4), kPlain, A::RewindDown},
        {F(7), kPlain, A::RewindDown},
        {Numpad(6), kPlain, A::FastForwardDown},
        {F(8), kPlain, A::FastForwardDown},
        {F(1), kPlain, A::HelpContents},
        {F(2), kPlain, A::PlaySlow},
        {F(11), kPlain, A::PlaySlow},
        {F(3), kPlain, A::PlayFast},
        {F(12), kPlain, A::PlayFast},
        {F(10), kPlain, A::PlayReal},
        {F(5), kPlain, A::None},
        {0xAE, kPlain, A::VolumeDown},
        {0xAF, kPlain, A::VolumeUp},
        {0xB0, kPlain, A::StepForward},
        {0xB1, kPlain, A::StepBack},
        {0xB2, kPlain, A::Stop},
        {0xB3, kPlain, A::PlayPause},
    };
    for (const KeyCase& c : kCases) {
        // The key is streamed in hex so a failing row can be found in the table.
        EXPECT_EQ(MainKeyDown(c.uVirtualKey, c.state), c.action) << std::hex << c.uVirtualKey;
    }
}

// Rows carry the same key codes as the key-down test, so each release can be matched with its
// press.
TEST(MainKeys, KeyUpReleasesButtonsUnlessAHotkeyHoldsThem) {
    const KeyCase kCases[] = {
        {Numpad(4), kPlain, A::RewindUp},
        {F(7), kPlain, A::RewindUp},
        {Numpad(6), kPlain, A::FastForwardUp},
        {F(8), kPlain, A::FastForwardUp},
        {0x26, kPlain, A::ListUp},
        {0x26, kInList, A::None},
        {Numpad(2), kPlain, A::ListDown},
        {F(9), kPlain, A::None},
    };
    for (const KeyCase& c : kCases) {
        // With the flag false, rewind and fast forward keys give their Up action, and the arrow
        // keys repeat their list move unless the list flag is set; F9 has nothing to do on
        // release.
        EXPECT_EQ(MainKeyUp(c.uVirtualKey, c.state, false), c.action) << std::hex << c.uVirtualKey;
        // With the flag true, every row gives None, even the rewind and fast forward keys.
        EXPECT_EQ(MainKeyUp(c.uVirtualKey, c.state, true), A::None) << std::hex << c.uVirtualKey;
    }
}

}  // namespace
