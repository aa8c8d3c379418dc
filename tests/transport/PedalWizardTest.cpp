/*
 * Runs the pedal learning wizard against a queue of scanned pedal states and a view that records
 * its prompts and finishes. Run loads the queue, starts the wizard and ticks its timer until the
 * wizard stops it or the queue length plus two ticks is spent. The tests check which masks are
 * learnt and written to the settings, that the pedal count comes from the opened layout rather
 * than the stored one, that closing early writes nothing, and the first and later scan intervals.
 * A last test checks the texts given for ports that are invalid or absent.
 */
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include "TransportFakes.h"
#include "platform/PedalDevices.h"
#include "runtime/DataFolderEnv.h"
#include "runtime/SettingsDefaults.h"
#include "transport/PedalWizard.h"

namespace {

// Answers the idle state first, then one queued state per scan (the last one repeats).
class QueuedPedals : public PedalSource {
public:
    bool Open() override {
        // Open always succeeds; bOpen lets tests see that Close was called.
        bOpen = true;
        return true;
    }
    void Close() override { bOpen = false; }
    uint16_t Scan() override {
        // Pops the front while more than one state remains, so the last state repeats for every
        // later scan; an empty queue reads 0.
        if (scans.size() > 1) {
            const uint16_t u = scans.front();
            scans.pop_front();
            return u;
        }
        return scans.empty() ? 0 : scans.front();
    }
    const PedalLayout& Layout() const override { return layout; }

    std::deque<uint16_t> scans;
    PedalLayout layout;
    bool bOpen = false;
};

class RecordingView : public PedalWizardView {
public:
    // Prompts are kept in order so tests can compare the whole sequence.
    void ShowPrompt(const std::string& szText) override { prompts.push_back(szText); }
    void Finish() override { ++nFinished; }

    std::vector<std::string> prompts;
    int nFinished = 0;
};

class PedalWizardTest : public ::testing::Test {
protected:
    PedalWizardTest() { std::filesystem::create_directories(env.data()); }

    // Starts the wizard on these scans (the first is the idle state) and ticks through them.
    void Run(std::deque<uint16_t> scans) {
        // Two ticks past the queue length let the wizard see the repeated last state after the
        // final release; the loop also ends once the wizard stops its timer.
        const size_t nTicks = scans.size() + 2;
        pedals.scans = std::move(scans);
        wizard.Start();
        for (size_t i = 0; i < nTicks && timer.Running(); ++i) {
            wizard.EvTimer();
        }
    }

    DataFolderEnv env;
    QueuedPedals pedals;
    FakeTransportTimer timer;
    RecordingView view;
    // Built after the pedals, timer and view it is given.
    PedalWizard wizard{pedals, timer, view};
};

TEST_F(PedalWizardTest, ThreePedalsAreLearntPressAndReleaseEachAndWritten) {
    // The stored count says two, but the opened layout says three, and three pedals are asked for.
    WriteSetting(kPedalsNo, 2);
    pedals.layout.nPedals = 3;
    // A line that is on while no pedal is pressed (0x8) is never taken for a pedal; a release
    // counts only once every pedal is up again.
    Run({0x8, 0x8, 0xa, 0xa, 0xb, 0x8, 0x9, 0x8, 0x8, 0xc, 0x8});
    // Against the idle 0x8, 0xa adds 0x2, the rewind pedal; 0xb is no release because a pedal is
    // still down; 0x8 is the release; 0x9 adds 0x1 for fast-forward; 0xc adds 0x4 for play. Each
    // return to 0x8 moves to the next prompt.
    EXPECT_EQ(view.prompts,
              (std::vector<std::string>{"Press the rewind pedal.", "Release the pedal.",
                                        "Press the fast-forward pedal.", "Release the pedal.",
                                        "Press the play pedal.", "Release the pedal."}));
    EXPECT_EQ(view.nFinished, 1);
    EXPECT_FALSE(timer.Running());
    // The masks are read back after Close, which also leaves the pedals closed.
    wizard.Close();
    EXPECT_FALSE(pedals.bOpen);
    EXPECT_EQ(ReadSetting(kPedalsLeft), 0x2);
    EXPECT_EQ(ReadSetting(kPedalsRight), 0x1);
    EXPECT_EQ(ReadSetting(kPedalsMid), 0x4);
}

// The count is the one the pedals were opened with, which need not be stored yet.
TEST_F(PedalWizardTest, TwoPedalsNeverAskForThePlayPedal) {
    // The stored count of three loses to the opened layout's two, so no play pedal is asked for
    // and the stored mid mask 0x40 is left as it was.
    WriteSetting(kPedalsNo, 3);
    pedals.layout.nPedals = 2;
    WriteSetting(kPedalsMid, 0x40);
    // Idle 0, rewind 0x4, release, play/forward 0x10, release.
    Run({0, 0x4, 0, 0x10, 0});
    EXPECT_EQ(view.prompts,
              (std::vector<std::string>{"Press the rewind pedal.", "Release the pedal.",
                                        "Press the play/forward pedal.", "Release the pedal."}));
    EXPECT_EQ(view.nFinished, 1);
    wizard.Close();
    EXPECT_EQ(ReadSetting(kPedalsLeft), 0x4);
    EXPECT_EQ(ReadSetting(kPedalsRight), 0x10);
    EXPECT_EQ(ReadSetting(kPedalsMid), 0x40);
}

TEST_F(PedalWizardTest, CancelWritesNothing) {
    pedals.layout.nPedals = 3;
    // The queue ends with the second pedal still down, so the wizard never finishes; closing then
    // must stop the timer and leave no pedal masks in settings.ini.
    Run({0, 0x4, 0, 0x10});
    EXPECT_EQ(wizard.State(), 3);
    EXPECT_EQ(view.nFinished, 0);
    wizard.Close();
    EXPECT_FALSE(timer.Running());
    const std::string szSettings = ReadText(env.data() + "/settings.ini");
    EXPECT_EQ(szSettings.find("pedalsleft"), std::string::npos) << szSettings;
    EXPECT_EQ(szSettings.find("pedalsright"), std::string::npos) << szSettings;
}

TEST_F(PedalWizardTest, PollsAfter200MsThenEvery100Ms) {
    // Start waits 200 ms for the first scan and each tick after runs at 100 ms; one idle tick
    // leaves State() at 0.
    pedals.scans = {0};
    wizard.Start();
    EXPECT_EQ(timer.nRunningMs, 200);
    wizard.EvTimer();
    EXPECT_EQ(timer.nRunningMs, 100);
    EXPECT_EQ(wizard.State(), 0);
}

TEST(PedalHardwareCheckTest, MissingPortsGiveTheirTexts) {
    // Port 0 and negative ports are invalid without looking at any device.
    EXPECT_EQ(PedalHardwareCheck(0, ""), "Invalid Port!");
    EXPECT_EQ(PedalHardwareCheck(-3, ""), "Invalid Port!");
    // Ports 2 and 11 are checked only when the device their text names is absent here, so the test
    // does not depend on attached hardware; the texts keep their \n\r pairs.
    if (!std::filesystem::exists("/dev/input/js1")) {
        const std::string szText = PedalHardwareCheck(2, "");
        EXPECT_EQ(szText.rfind("The foot pedals are not connected correctly", 0), 0u) << szText;
        EXPECT_NE(szText.find("/dev/input/js1 does not exist"), std::string::npos) << szText;
    }
    if (!std::filesystem::exists("/dev/ttyUSB3")) {
        EXPECT_EQ(PedalHardwareCheck(11, ""),
                  "Unable to open COM port.\n\r\n\rThis means you have selected the wrong COM "
                  "port and it is either being used for something else or is does not exist in "
                  "your computer.");
    }
    EXPECT_EQ(PedalHardwareCheck(kPedalPortKeyboard, "No Such Pedal 4711"),
              "Unable to find the keyboard pedal.\n\r\n\rthe input device \"No Such Pedal "
              "4711\": missing (are the pedals plugged in, and is this their port?)");
}

}  // namespace
