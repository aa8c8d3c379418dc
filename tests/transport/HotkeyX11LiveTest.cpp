#include <gtest/gtest.h>
#include <poll.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/X11HotkeyXvfb.h"
#include "runtime/TempFolder.h"
#include "transport/CommandRecorder.h"
#include "transport/HotkeyDispatcher.h"
#include "transport/HotkeyX11.h"

namespace {

using Clock = std::chrono::steady_clock;

// Timer 3 on the real clock; the test's event loop fires it.
class DeadlineTimer : public TransportTimer {
public:
    void Start(int nMilliseconds) override {
        deadline = Clock::now() + std::chrono::milliseconds(nMilliseconds);
    }
    void Stop() override { deadline.reset(); }
    std::optional<Clock::time_point> deadline;
};

constexpr auto kAfterLast = std::chrono::milliseconds(500);

struct TimedAction {
    long nMs;  // since the loop started
    std::string szAction;
};

std::string Describe(const std::vector<TimedAction>& timed) {
    std::string szText;
    for (const TimedAction& action : timed) {
        szText += std::to_string(action.nMs) + " ms " + action.szAction + "; ";
    }
    return szText;
}

// The main window's part: the default hotkeys grabbed on a private X server, their presses and
// timer 3 run through the dispatcher into a recorder.
class HotkeyX11Test : public ::testing::Test {
protected:
    void SetUp() override {
        if (server.Display().empty()) {
            GTEST_SKIP() << "Xvfb does not start here";
        }
        system = std::make_unique<HotkeyX11System>(server.Display());
        ASSERT_TRUE(system->Grabs().Connected());
        HotKeysStart(*system, store);
        dispatcher = std::make_unique<HotkeyDispatcher>(recorder, timer, store,
                                                        system->Grabs().RepeatDelayMs());
    }

    // Runs the event loop for the time given, or until nActions commands have run and a little
    // more, and answers what the commands did, and when.
    std::vector<TimedAction> Loop(std::chrono::milliseconds duration, size_t nActions = SIZE_MAX) {
        const auto start = Clock::now();
        auto end = start + duration;
        std::vector<TimedAction> timed;
        auto note = [&] {
            const long nMs =
                std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
            for (size_t i = timed.size(); i < recorder.actions.size(); ++i) {
                timed.push_back({nMs, recorder.actions[i]});
            }
        };
        while (Clock::now() < end) {
            pollfd fd = {system->Grabs().Fd(), POLLIN, 0};
            poll(&fd, 1, 10);
            for (int id : system->Grabs().TakePressed()) {
                dispatcher->EvHotKey(id);
            }
            if (timer.deadline && Clock::now() >= *timer.deadline) {
                dispatcher->EvReleaseTimer();
            }
            note();
            if (timed.size() >= nActions && end > Clock::now() + kAfterLast) {
                end = Clock::now() + kAfterLast;  // long enough to see an action too many
            }
        }
        return timed;
    }

    // Another program's window with the keyboard focus, as a word processor would have it.
    void FocusAnotherWindow() {
        ASSERT_TRUE(
            server.XDoTool({"search", "--sync", "--name", "typing here", "windowfocus", "--sync"}));
    }

    XvfbServer server;
    TestProcess other{server.OnDisplay({"xmessage", "-title", "typing here", "typing here"})};
    TempFolder folder;
    HotkeyStore store{folder / "settings.ini"};
    CommandRecorder recorder;
    DeadlineTimer timer;
    std::unique_ptr<HotkeyX11System> system;
    std::unique_ptr<HotkeyDispatcher> dispatcher;
};

TEST_F(HotkeyX11Test, F9PlaysWhileAnotherWindowHasTheFocus) {
    FocusAnotherWindow();
    ASSERT_TRUE(server.XDoTool({"key", "F9"}));
    const std::vector<TimedAction> timed = Loop(std::chrono::milliseconds(300));
    ASSERT_EQ(timed.size(), 1u) << Describe(timed);
    EXPECT_EQ(timed[0].szAction, "play");
    EXPECT_EQ(dispatcher->HeldCommand(), -1);
}

TEST_F(HotkeyX11Test, HoldingF7RewindsUntilShortlyAfterItIsLetGo) {
    FocusAnotherWindow();
    TestProcess hold(server.OnDisplay({"xdotool", "keydown", "F7", "sleep", "1.5", "keyup", "F7"}));
    // xdotool may start late on a busy machine: the loop waits for both actions.
    const std::vector<TimedAction> timed = Loop(std::chrono::seconds(30), 2);
    ASSERT_EQ(timed.size(), 2u) << Describe(timed);
    EXPECT_EQ(timed[0].szAction, "rewind down");
    EXPECT_EQ(timed[1].szAction, "rewind up");
    // Held for 1.5 s: the repeats keep the rewind going past the first 650 ms, and the release
    // comes shortly after the key is let go (250 ms after the last repeat, plus the slack of a
    // busy machine), not only when the program ends.
    const long nHeld = timed[1].nMs - timed[0].nMs;
    EXPECT_GE(nHeld, 1400) << Describe(timed);
    EXPECT_LE(nHeld, 1500 + 250 + 1500) << Describe(timed);
    EXPECT_TRUE(hold.Wait());
}

}  // namespace
