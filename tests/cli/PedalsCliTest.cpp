// orvanta-cli pedals: a user checks the wiring without the window.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <regex>

#include "cli/CliCommand.h"
#include "runtime/TempFolder.h"

namespace {

class PedalsCli : public ::testing::Test {
protected:
    PedalsCli() { std::filesystem::create_directories(folder / "data"); }

    // Standard error follows standard output.
    CommandOutput Run(const std::string& szArgs) {
        return RunCommandLine("env ORVANTA_DATA_DIR=" + (folder / "data") +
                              " XDG_CONFIG_HOME=" + (folder / "config") +
                              " " ORVANTA_BINARY_DIR "/src/cli/orvanta-cli pedals " + szArgs +
                              " 2>&1");
    }

    TempFolder folder;
};

TEST_F(PedalsCli, APortThatCannotOpenNamesItsDeviceFile) {
    struct Case {
        const char* szArgs;
        const char* szDevice;
    };
    const Case cases[] = {
        {"--port 2", "/dev/input/js1"},
        {"--port 11", "/dev/ttyUSB3"},
        {"--port 12 --device 'No Such Pedal 4711'", "the input device \"No Such Pedal 4711\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.szArgs);
        if (std::filesystem::exists(c.szDevice)) {
            continue;  // this machine has that port
        }
        const CommandOutput output = Run(c.szArgs);
        EXPECT_EQ(output.nExit, 1);
        EXPECT_EQ(output.szOut, "orvanta-cli: " + std::string(c.szDevice) +
                                    ": missing (are the pedals plugged in, and is this their "
                                    "port?)\n");
    }
}

TEST_F(PedalsCli, ThePortDefaultsToTheSettings) {
    if (std::filesystem::exists("/dev/ttyUSB2")) {
        GTEST_SKIP() << "this machine has /dev/ttyUSB2";
    }
    WriteText(folder / "data/settings.ini", "[settings]\npedalsport=10\n");
    const CommandOutput output = Run("");
    EXPECT_EQ(output.nExit, 1);
    EXPECT_NE(output.szOut.find("/dev/ttyUSB2: missing"), std::string::npos) << output.szOut;
}

TEST_F(PedalsCli, UsageErrors) {
    for (const char* szArgs : {"--port 0", "--port 13", "--seconds -1", "--speed 3", "js0"}) {
        SCOPED_TRACE(szArgs);
        EXPECT_EQ(Run(szArgs).nExit, 2);
    }
}

// The first serial port of a machine has no pedals on it: one state, printed once.
TEST_F(PedalsCli, PrintsTheStateOnceWhileNothingChanges) {
    if (access("/dev/ttyS0", R_OK) != 0) {
        GTEST_SKIP() << "no readable /dev/ttyS0 here";
    }
    const CommandOutput output = Run("--port 4 --seconds 1");
    EXPECT_EQ(output.nExit, 0);
    EXPECT_TRUE(std::regex_match(output.szOut, std::regex("mask 0x000[0-9a-f]\n"))) << output.szOut;
}

}  // namespace
