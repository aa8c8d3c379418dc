/*
 * Tests global hotkeys against a private Xvfb server. A test grabs a keysym with a modifier mask
 * under an id, and xdotool sends the key events. Collect waits on the connection's descriptor and
 * gathers the ids that TakePressed reports. The fixture skips when Xvfb gives no display. The last
 * test sets the session environment variables through ScopedEnv and checks GlobalHotkeysAvailable.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>

#include "platform/X11HotkeyXvfb.h"
#include "platform/X11Hotkeys.h"

namespace {

constexpr uint32_t kKeysymF5 = 0xFFC2;
constexpr uint32_t kKeysymF7 = 0xFFC4;
constexpr uint32_t kKeysymF9 = 0xFFC6;

// Everything the grabs report within the time given.
std::vector<int> Collect(X11Hotkeys& hotkeys, std::chrono::milliseconds duration) {
    // Ids stay in the order they were reported.
    std::vector<int> ids;
    const auto end = std::chrono::steady_clock::now() + duration;
    while (std::chrono::steady_clock::now() < end) {
        // The pollfd is rebuilt each round because poll writes its revents. Each wait lasts at
        // most 20 ms.
        pollfd fd = {hotkeys.Fd(), POLLIN, 0};
        poll(&fd, 1, 20);
        // TakePressed is drained after every wait, whether or not poll saw input, so the loop
        // always runs until the deadline.
        for (int id : hotkeys.TakePressed()) {
            ids.push_back(id);
        }
    }
    return ids;
}

class X11HotkeysTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (server.Display().empty()) {
            GTEST_SKIP() << "Xvfb does not start here";
        }
    }
    XvfbServer server;
};

TEST_F(X11HotkeysTest, GrabbedKeysReportTheirIdsWithTheirModifiersOnly) {
    X11Hotkeys hotkeys(server.Display());
    ASSERT_TRUE(hotkeys.Connected());
    ASSERT_TRUE(hotkeys.Grab(3, kKeysymF9, 0));
    ASSERT_TRUE(hotkeys.Grab(4, kKeysymF5, kX11HotkeyCtrl | kX11HotkeyShift));
    // Only plain F9 and ctrl+shift+F5 match, so a grab needs exactly its modifiers: ctrl+F9 and
    // plain F5 report nothing.
    ASSERT_TRUE(server.XDoTool({"key", "F9", "ctrl+shift+F5", "ctrl+F9", "F5"}));
    EXPECT_EQ(Collect(hotkeys, std::chrono::milliseconds(300)), (std::vector<int>{3, 4}));

    // NumLock does not change the hotkey.
    ASSERT_TRUE(server.XDoTool({"key", "Num_Lock", "F9", "Num_Lock"}));
    EXPECT_EQ(Collect(hotkeys, std::chrono::milliseconds(300)), (std::vector<int>{3}));

    // After Ungrab, the same key reaches this client no more.
    hotkeys.Ungrab(3);
    ASSERT_TRUE(server.XDoTool({"key", "F9"}));
    EXPECT_TRUE(Collect(hotkeys, std::chrono::milliseconds(300)).empty());
}

TEST_F(X11HotkeysTest, AKeyAnotherClientGrabbedIsRefused) {
    X11Hotkeys first(server.Display());
    X11Hotkeys second(server.Display());
    ASSERT_TRUE(first.Grab(0, kKeysymF7, 0));
    // The same key with the same modifiers cannot be grabbed by a second client. With another
    // modifier it can be, and a keysym that no key produces fails.
    EXPECT_FALSE(second.Grab(0, kKeysymF7, 0));
    EXPECT_TRUE(second.Grab(1, kKeysymF7, kX11HotkeyAlt));
    EXPECT_FALSE(second.Grab(2, 0x12345678, 0));  // no key makes it
}

TEST_F(X11HotkeysTest, AHeldKeyRepeatsAfterTheServersDelay) {
    X11Hotkeys hotkeys(server.Display());
    EXPECT_EQ(hotkeys.RepeatDelayMs(), 660);  // the X server's own default
    ASSERT_TRUE(hotkeys.Grab(5, kKeysymF7, 0));
    // XDoTool returns only after the key is released, so the repeats are already queued when
    // Collect starts. More than three ids means events kept coming past the 660 ms delay, all of
    // them id 5.
    ASSERT_TRUE(server.XDoTool({"keydown", "F7", "sleep", "1", "keyup", "F7"}));
    const std::vector<int> ids = Collect(hotkeys, std::chrono::milliseconds(200));
    EXPECT_GT(ids.size(), 3u);
    EXPECT_EQ(std::count(ids.begin(), ids.end(), 5), static_cast<long>(ids.size()));
}

}  // namespace

namespace {

// Sets an environment variable for the test's lifetime (null unsets it).
class ScopedEnv {
public:
    // The old value is copied before setenv, because setenv may invalidate what getenv returned.
    // szName is only stored, so it must outlive the object.
    ScopedEnv(const char* szName, const char* szValue) : szName(szName) {
        if (const char* szOld = getenv(szName)) {
            old = szOld;
        }
        szValue != nullptr ? setenv(szName, szValue, 1) : unsetenv(szName);
    }
    // The variable is put back as it was, or unset when it had no value.
    ~ScopedEnv() { old ? setenv(szName, old->c_str(), 1) : unsetenv(szName); }

private:
    const char* szName;
    std::optional<std::string> old;
};

// Hotkeys are available only with a non-empty DISPLAY and no sign of Wayland. An unset
// XDG_SESSION_TYPE still counts as X11.
TEST(GlobalHotkeys, AvailableInAnX11SessionOnly) {
    struct Case {
        const char* szSession;
        const char* szWayland;
        const char* szDisplay;
        bool bAvailable;
    };
    const Case kCases[] = {
        {"x11", nullptr, ":0", true},        {nullptr, nullptr, ":1", true},
        {"wayland", nullptr, ":0", false},  // Xwayland
        {nullptr, "wayland-0", ":0", false}, {"x11", nullptr, nullptr, false},
        {"tty", nullptr, "", false},
    };
    for (const Case& c : kCases) {
        // The three objects end with each iteration in reverse order, so every case starts from
        // the test's own environment.
        ScopedEnv session("XDG_SESSION_TYPE", c.szSession);
        ScopedEnv wayland("WAYLAND_DISPLAY", c.szWayland);
        ScopedEnv display("DISPLAY", c.szDisplay);
        EXPECT_EQ(GlobalHotkeysAvailable(), c.bAvailable)
            << (c.szSession ? c.szSession : "-") << " " << (c.szDisplay ? c.szDisplay : "-");
    }
}

}  // namespace
