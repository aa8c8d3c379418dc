#pragma once

#include <gtest/gtest.h>

#include <QApplication>

#include "platform/PortAudioDevice.h"

// One QApplication for the whole test program, created on first use (offscreen).
inline QApplication& TestApplication() {
    static int argc = 1;
    static char szName[] = "tests_app";
    static char* argv[] = {szName, nullptr};
    static QApplication* pApplication = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        // The main window's media-player service must never reach the desktop's session bus.
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/orvanta-tests-bus");
        auto* pNew = new QApplication(argc, argv);
        // The sound system starts in the background with the first window and writes its
        // client files under $XDG_CONFIG_HOME. Started here, once, it is done before a test
        // points that variable at a folder it deletes at its end.
        PortAudioReady();
        return pNew;
    }();
    return *pApplication;
}

// Base of fixtures that hold widgets as members: the application exists before they do.
class AppTest : public ::testing::Test {
protected:
    AppTest() { TestApplication(); }
};
