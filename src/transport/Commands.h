#pragma once

// The commands a hotkey can be bound to. The ids are stored in "settings.ini" ("command%d"), so
// their order never changes.
enum CommandId : int {
    kCommandOpen = 0,
    kCommandMinimize = 1,
    kCommandPlay = 2,
    kCommandStop = 3,
    kCommandStart = 4,
    kCommandEnd = 5,
    kCommandRewind = 6,
    kCommandFastForward = 7,
    kCommandPlayReal = 8,
    kCommandPlaySlow = 9,
    kCommandPlayFast = 10,
    kCommandCopyTime = 11,  // .. 14: copy items 0 .. 3
    kCommandCopySenderDetails = 14,
    kCommandDone = 15,
    kCommandSetBookmark = 16,
    kCommandGoToBookmark = 17,
    kCommandPreviousBookmark = 18,
    kCommandNextBookmark = 19,
    kCommandVolumeUp = 20,
    kCommandVolumeDown = 21,
    kCommandStepBack = 22,
    kCommandStepForward = 23,
};

inline constexpr int kCommandCount = 24;

// The name the hotkey lists and the command box show; null for an id outside the table.
const char* CommandName(int id);

// What the commands act on: the main window and its transport. Rewind and fast forward are
// held: they press the window's button and release it later, as a mouse would.
class CommandTarget {
public:
    virtual ~CommandTarget() = default;

    virtual void CmOpen() = 0;
    virtual void CmMinimize() = 0;
    virtual void CmPlay() = 0;
    virtual void CmPlayReal() = 0;
    virtual void CmPlaySlow() = 0;
    virtual void CmPlayFast() = 0;
    virtual void CmStop() = 0;
    virtual void CmStart() = 0;
    virtual void CmEnd() = 0;
    virtual void RewindButton(bool bDown) = 0;
    virtual void FastForwardButton(bool bDown) = 0;
    // Item 0 time, 1 sender's name, 2 sender's e-mail, 3 sender's details.
    virtual void CmCopyItem(int iItem) = 0;
    virtual void CmDone() = 0;
    virtual void CmSetBookmark() = 0;
    virtual void CmGoToBookmark() = 0;
    virtual void CmPreviousBookmark() = 0;
    virtual void CmNextBookmark() = 0;
    virtual void CmVolumeUp() = 0;
    virtual void CmVolumeDown() = 0;
    virtual void CmStepBack() = 0;
    virtual void CmStepForward() = 0;
};

// Runs the command's action; true only for the held commands (rewind, fast forward), which
// wait for a CommandRelease. Ids outside the table do nothing.
bool CommandPress(CommandTarget& target, int id);
void CommandRelease(CommandTarget& target, int id);
