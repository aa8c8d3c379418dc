/*
 * Maps command ids to display names and to target calls through two arrays indexed by id.
 * CommandPress checks the range, lets HeldButton claim rewind and fast forward, and otherwise runs
 * the table entry; CommandRelease reaches only the held buttons.
 */
#include "transport/Commands.h"

#include <array>
#include <cstddef>

namespace {

// Order follows CommandId, because the array is read by id: index 11 is Copy Time and 14 is Copy
// Sender Details.
constexpr std::array<const char*, kCommandCount> kNames = {
    "Open Orvanta",
    "Minimize Orvanta",
    "Play",
    "Stop",
    "Go to start",
    "Go to end",
    "Rewind",
    "Fast Forward",
    "Play Real Speed",
    "Play Slow Speed",
    "Play Fast Speed",
    "Copy Time",
    "Copy Sender Name",
    "Copy Sender Email",
    "Copy Sender Details",
    "Done",
    "Set Bookmark",
    "Go to Bookmark",
    "Go to Previous Bookmark",
    "Go to Next Bookmark",
    "Volume Up",
    "Volume Down",
    "Step back 5s",
    "Step forward 5s",
};

using Action = void (*)(CommandTarget&);

// Indexed by command id; the held commands are handled before the table is consulted.
constexpr std::array<Action, kCommandCount> kActions = {
    [](CommandTarget& t) { t.CmOpen(); },
    [](CommandTarget& t) { t.CmMinimize(); },
    [](CommandTarget& t) { t.CmPlay(); },
    [](CommandTarget& t) { t.CmStop(); },
    [](CommandTarget& t) { t.CmStart(); },
    [](CommandTarget& t) { t.CmEnd(); },
    nullptr,
    nullptr,
    [](CommandTarget& t) { t.CmPlayReal(); },
    [](CommandTarget& t) { t.CmPlaySlow(); },
    [](CommandTarget& t) { t.CmPlayFast(); },
    [](CommandTarget& t) { t.CmCopyItem(0); },
    [](CommandTarget& t) { t.CmCopyItem(1); },
    [](CommandTarget& t) { t.CmCopyItem(2); },
    [](CommandTarget& t) { t.CmCopyItem(3); },
    [](CommandTarget& t) { t.CmDone(); },
    [](CommandTarget& t) { t.CmSetBookmark(); },
    [](CommandTarget& t) { t.CmGoToBookmark(); },
    [](CommandTarget& t) { t.CmPreviousBookmark(); },
    [](CommandTarget& t) { t.CmNextBookmark(); },
    [](CommandTarget& t) { t.CmVolumeUp(); },
    [](CommandTarget& t) { t.CmVolumeDown(); },
    [](CommandTarget& t) { t.CmStepBack(); },
    [](CommandTarget& t) { t.CmStepForward(); },
};

// Both -1 and 24 fail, so neither array is read out of range.
bool InTable(int id) {
    return id >= 0 && id < kCommandCount;
}

// Rewind and fast forward act through their buttons for as long as the command is held.
bool HeldButton(CommandTarget& target, int id, bool bDown) {
    // bDown is true from CommandPress and false from CommandRelease; any other id is left alone
    // and answers false.
    if (id == kCommandRewind) {
        target.RewindButton(bDown);
        return true;
    }
    if (id == kCommandFastForward) {
        target.FastForwardButton(bDown);
        return true;
    }
    return false;
}

}  // namespace

const char* CommandName(int id) {
    return InTable(id) ? kNames[static_cast<std::size_t>(id)] : nullptr;
}

// The action slots for ids 6 and 7 are null and never called, since HeldButton returns first for
// those ids; other commands run at once and answer false.
bool CommandPress(CommandTarget& target, int id) {
    if (!InTable(id)) {
        return false;
    }
    if (HeldButton(target, id, true)) {
        return true;
    }
    kActions[static_cast<std::size_t>(id)](target);
    return false;
}

// A non-held or out-of-range id does nothing, because HeldButton matches only the two held ids.
void CommandRelease(CommandTarget& target, int id) {
    HeldButton(target, id, false);
}
