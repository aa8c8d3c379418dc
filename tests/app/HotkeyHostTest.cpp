/*
 * Tests HotkeyHost on a private Xvfb display. Keys are sent with xdotool, and the Qt event loop is
 * pumped until the host has turned them into recorded transport actions. Between Start and Stop
 * the keys are grabbed; after Stop they go unseen until Start is called again. Without a reachable
 * display the host reports itself unavailable but still writes the default hotkeys.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include "AppTestMain.h"
#include "app/HotkeyHost.h"
#include "platform/X11HotkeyXvfb.h"
#include "runtime/TempFolder.h"
#include "transport/CommandRecorder.h"

namespace {

// Each processEvents call is capped at 10 ms, so the loop keeps handling events until nMs have
// passed.
void PumpEvents(int nMs) {
    QElapsedTimer elapsed;
    elapsed.start();
    while (elapsed.elapsed() < nMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
}

class HotkeyHostTest : public AppTest {
protected:
    void SetUp() override {
        // An empty display name means the server did not start, so the test is skipped rather than
        // failed.
        if (server.Display().empty()) {
            GTEST_SKIP() << "Xvfb does not start here";
        }
    }
    XvfbServer server;
    TempFolder folder;
    HotkeyStore store{folder / "settings.ini"};
    CommandRecorder recorder;
};

TEST_F(HotkeyHostTest, HotkeysReachTheCommandsThroughTheEventLoopWhileStarted) {
    HotkeyHost host(recorder, store, server.Display());
    ASSERT_TRUE(host.Available());
    host.Start();
    ASSERT_TRUE(server.XDoTool({"key", "F9", "F4"}));
    // Holding F8 for one second gives separate down and up actions, and the 1500 ms pump covers
    // the hold.
    ASSERT_TRUE(server.XDoTool({"keydown", "F8", "sleep", "1", "keyup", "F8"}));
    PumpEvents(1500);
    EXPECT_EQ(recorder.actions,
              (std::vector<std::string>{"play", "stop", "fast forward down", "fast forward up"}));

    // While the settings dialog is open the keys are free.
    host.Stop();
    recorder.actions.clear();
    ASSERT_TRUE(server.XDoTool({"key", "F9"}));
    PumpEvents(300);
    EXPECT_TRUE(recorder.actions.empty());
    host.Start();
    ASSERT_TRUE(server.XDoTool({"key", "F9"}));
    PumpEvents(300);
    EXPECT_EQ(recorder.actions, std::vector<std::string>{"play"});
}

TEST_F(HotkeyHostTest, WithoutAnXServerNothingIsGrabbed) {
    // A display that cannot be opened leaves nothing to grab.
    HotkeyHost host(recorder, store, ":99999");
    EXPECT_FALSE(host.Available());
    host.Start();
    EXPECT_EQ(store.Count(), 11);  // the defaults are still written for the settings page
}

}  // namespace
