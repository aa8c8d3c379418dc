#pragma once

#include <gtest/gtest.h>

#include <QApplication>

// One QApplication for the whole test program, created on first use (offscreen).
inline QApplication& TestApplication() {
    static int argc = 1;
    static char szName[] = "tests_app";
    static char* argv[] = {szName, nullptr};
    static QApplication* pApplication = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        // The main window's media-player service must never reach the desktop's session bus.
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/orvanta-tests-bus");
        return new QApplication(argc, argv);
    }();
    return *pApplication;
}

// Base of fixtures that hold widgets as members: the application exists before they do.
class AppTest : public ::testing::Test {
protected:
    AppTest() { TestApplication(); }
};
