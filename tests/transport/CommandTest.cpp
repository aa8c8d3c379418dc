/*
 * Checks the command table against one expected row per id. CommandName gives the display name,
 * CommandPress makes exactly one call on the target and answers whether the command is held, and
 * CommandRelease acts only for held commands. Ids outside 0 to kCommandCount - 1 give a null name
 * and make no calls.
 */
#include <gtest/gtest.h>

#include <string>

#include "transport/CommandRecorder.h"
#include "transport/Commands.h"

namespace {

// The expected name, the recorded action and the held answer for one command id.
struct CommandCase {
    int id;
    const char* szName;
    const char* szAction;  // what the press does
    bool bHeld;
};

// Rows are in id order. Ids 11 to 14 all press CmCopyItem, with 0 to 3, and only rewind and fast
// forward are held.
const CommandCase kCommands[] = {
    {0, "Open Orvanta", "open", false},
    {1, "Minimize Orvanta", "minimize", false},
    {2, "Play", "play", false},
    {3, "Stop", "stop", false},
    {4, "Go to start", "start", false},
    {5, "Go to end", "end", false},
    {6, "Rewind", "rewind down", true},
    {7, "Fast Forward", "fast forward down", true},
    {8, "Play Real Speed", "play real", false},
    {9, "Play Slow Speed", "play slow", false},
    {10, "Play Fast Speed", "play fast", false},
    {11, "Copy Time", "copy 0", false},
    {12, "Copy Sender Name", "copy 1", false},
    {13, "Copy Sender Email", "copy 2", false},
    {14, "Copy Sender Details", "copy 3", false},
    {15, "Done", "done", false},
    {16, "Set Bookmark", "set bookmark", false},
    {17, "Go to Bookmark", "go to bookmark", false},
    {18, "Go to Previous Bookmark", "previous bookmark", false},
    {19, "Go to Next Bookmark", "next bookmark", false},
    {20, "Volume Up", "volume up", false},
    {21, "Volume Down", "volume down", false},
    {22, "Step back 5s", "step back", false},
    {23, "Step forward 5s", "step forward", false},
};

TEST(Commands, EveryIdHasItsNameAndAction) {
    // Equal lengths mean no id goes unchecked; the ASSERT ends the test before the loop if they
    // differ.
    ASSERT_EQ(std::size(kCommands), static_cast<size_t>(kCommandCount));
    for (const CommandCase& c : kCommands) {
        SCOPED_TRACE(c.id);
        ASSERT_NE(CommandName(c.id), nullptr);
        EXPECT_EQ(std::string(CommandName(c.id)), c.szName);
        // A new recorder for each row makes the expected vector exactly one action long.
        CommandRecorder recorder;
        EXPECT_EQ(CommandPress(recorder, c.id), c.bHeld);
        EXPECT_EQ(recorder.actions, std::vector<std::string>{c.szAction});
    }
}

TEST(Commands, ReleaseLetsGoOfTheHeldButtonsOnly) {
    CommandRecorder recorder;
    // Runs from -1 to kCommandCount inclusive, so both neighbours of the table are tried too; only
    // ids 6 and 7 record anything, in that order.
    for (int id = -1; id <= kCommandCount; ++id) {
        CommandRelease(recorder, id);
    }
    EXPECT_EQ(recorder.actions, (std::vector<std::string>{"rewind up", "fast forward up"}));
}

TEST(Commands, IdsOutsideTheTableDoNothing) {
    CommandRecorder recorder;
    // Both edges of the table are tried, plus a value far beyond it.
    for (int id : {-1, kCommandCount, 1000}) {
        EXPECT_EQ(CommandName(id), nullptr);
        EXPECT_FALSE(CommandPress(recorder, id));
    }
    EXPECT_TRUE(recorder.actions.empty());
}

}  // namespace
