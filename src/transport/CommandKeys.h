#pragma once

#include <cstdint>

// What a key does in the main window, before the dialog manager sees it.
enum class MainKeyAction {
    None,  // left to the dialog manager
    // With Ctrl held.
    End,
    Start,
    DeleteDictations,
    CopyAllPad,
    CopyPad,
    CutPad,
    PastePad,
    SetBookmark,
    GoToBookmark,
    PreviousBookmark,
    NextBookmark,
    Dispatch,
    Done,
    Forward,
    AttachFiles,
    Load,
    LoadDelete,
    RecoverOldFiles,
    LoadCd,
    CopyTime,
    InsertTime,
    OpenWordDocument,
    LoadNow,
    // Without Ctrl.
    Stop,
    ListUp,  // key down or up, handed to the dictation list
    ListDown,
    Play,
    RewindDown,
    RewindUp,
    FastForwardDown,
    FastForwardUp,
    HelpContents,
    PlaySlow,
    PlayFast,
    PlayReal,
    // Media keys.
    VolumeUp,
    VolumeDown,
    StepForward,
    StepBack,
    PlayPause,  // play when idle, stop when playing
};

struct MainKeyState {
    bool bCtrl = false;
    bool bShift = false;
    bool bAlt = false;
    // The dictation list or the typing pad has the focus: Up and Down stay with it.
    bool bFocusInListOrPad = false;
};

// A key going down, by virtual-key code (see HotkeyKeys.h).
MainKeyAction MainKeyDown(uint32_t uVirtualKey, const MainKeyState& state);
// A key coming up; nothing while a hotkey command is held, which owns the rewind and
// fast-forward buttons until its release.
MainKeyAction MainKeyUp(uint32_t uVirtualKey, const MainKeyState& state, bool bHotkeyHeld);
