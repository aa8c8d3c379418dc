#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "platform/X11HotkeyXvfb.h"

// The real windows on a real X server: a private Xvfb, started once per test program, with the
// one QApplication on it. Keys and clicks come through the server from xdotool, as a typist's
// would.
class XcbTestServer {
public:
    static XcbTestServer& Instance() {
        static XcbTestServer server;
        return server;
    }

    bool Running() const { return pApplication != nullptr; }
    const XvfbServer& Server() const { return xvfb; }

    // Runs xdotool to its end; the events it made are then with the X server.
    bool XDoTool(const std::vector<std::string>& args) const { return xvfb.XDoTool(args); }

    // Moves the pointer to the middle of the widget and clicks it.
    bool Click(const QWidget* pWidget) const {
        const QPoint at = pWidget->mapToGlobal(pWidget->rect().center());
        return XDoTool(
            {"mousemove", "--sync", std::to_string(at.x()), std::to_string(at.y()), "click", "1"});
    }

    // Runs the event loop until the condition holds or the time is up; answers the condition.
    static bool WaitFor(const std::function<bool()>& condition,
                        std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
        const auto end = std::chrono::steady_clock::now() + timeout;
        while (!condition()) {
            if (std::chrono::steady_clock::now() >= end) {
                return false;
            }
            QApplication::processEvents(QEventLoop::AllEvents, 10);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }

    // Runs the event loop for the time given.
    static void Settle(std::chrono::milliseconds duration) {
        WaitFor([] { return false; }, duration);
    }

private:
    XcbTestServer() {
        if (xvfb.Display().empty()) {
            return;
        }
        qputenv("DISPLAY", xvfb.Display().c_str());
        qputenv("QT_QPA_PLATFORM", "xcb");
        unsetenv("WAYLAND_DISPLAY");
        // The main window's media-player service must never reach the desktop's session bus.
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/orvanta-tests-bus");
        static int argc = 1;
        static char szName[] = "tests_app_live";
        static char* argv[] = {szName, nullptr};
        pApplication = new QApplication(argc, argv);
    }

    XvfbServer xvfb;
    QApplication* pApplication = nullptr;
};
