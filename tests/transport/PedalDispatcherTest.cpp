/*
 * Drives the pedal dispatcher with a scripted pedal source, a clock and timer that the test steps
 * by hand, and a target that logs each transport operation with its time. ScriptedPedals,
 * RecordingTarget and SteppedClock all read the one nNowMs held in the pedals, so moving that
 * number moves time for every part at once. RunUntil advances the clock by whatever interval the
 * dispatcher last gave the timer and then polls, so a press is only ever seen at a poll. The cases
 * check the poll timing, tap lock, holds, the chord layout and the two-pedal layout, and what
 * reopening forgets.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "TransportFakes.h"
#include "runtime/DataFolderEnv.h"
#include "runtime/SettingsDefaults.h"
#include "transport/PedalDispatcher.h"

namespace {

// From nMs on, the pedals read uMask.
struct Step {
    // Time from which this step holds; a later step whose time has come overrides an earlier one.
    int64_t nMs;
    // Bits of the pedals that read as pressed from nMs on.
    uint16_t uMask;
};

// A pedal source whose reading depends only on nNowMs and the script; it counts opens and closes
// so tests can check the dispatcher's calls.
class ScriptedPedals : public PedalSource {
public:
    bool Open() override {
        // Every open is counted; with bOn false the open fails, and the dispatcher then leaves its
        // timer off.
        ++nOpens;
        return bOn;
    }
    void Close() override { ++nCloses; }
    uint16_t Scan() override {
        uint16_t uMask = 0;
        // Walks the whole script and keeps the last step at or before now, so steps must be listed
        // in rising time, and before the first step the pedals read 0. For {{520, 2}, {580, 0}}
        // the reading is 0 at 500, 2 at 550 and 0 at 600.
        for (const Step& step : script) {
            if (step.nMs <= nNowMs) {
                uMask = step.uMask;
            }
        }
        return uMask;
    }
    const PedalLayout& Layout() const override { return layout; }

    // Three pedals, with the cases treating bit 2 as rewind, bit 1 as fast-forward and bit 4 as
    // play.
    PedalLayout layout{3, 2, 1, 4};
    std::vector<Step> script;
    int64_t nNowMs = 0;
    bool bOn = true;
    int nOpens = 0;
    int nCloses = 0;
};

// Writes each operation down with the time it came, and plays as a transport would.
class RecordingTarget : public PedalTarget {
public:
    // Keeps a reference to the shared time, so each entry carries the time of the poll that caused
    // it, such as "550 back".
    explicit RecordingTarget(const int64_t& nNowMs) : nNowMs(nNowMs) {}
    void CmPlay() override {
        Log("play");
        // Play and stop flip bPlaying so IsPlaying answers as a transport would; the "press while
        // playing stops" cases depend on it.
        bPlaying = true;
    }
    void CmStop() override {
        Log("stop");
        bPlaying = false;
    }
    void RewindButton(bool bDown) override { Log(bDown ? "back" : "back up"); }
    void FastForwardButton(bool bDown) override { Log(bDown ? "fwd" : "fwd up"); }
    bool IsPlaying() override { return bPlaying; }

    std::vector<std::string> log;
    bool bPlaying = false;

private:
    void Log(const char* szWhat) { log.push_back(std::to_string(nNowMs) + " " + szWhat); }
    // A reference, so the target must not outlive the fixture's pedals.
    const int64_t& nNowMs;
};

// Gives the dispatcher the same stepped time as the pedals, so tap and hold lengths are measured
// in the script's milliseconds.
class SteppedClock : public TransportClock {
public:
    explicit SteppedClock(const int64_t& nNowMs) : nNowMs(nNowMs) {}
    int64_t NowMs() override { return nNowMs; }

private:
    const int64_t& nNowMs;
};

class PedalDispatcherTest : public ::testing::Test {
protected:
    // Creates the data folder so WriteSetting has somewhere to store the settings.
    PedalDispatcherTest() { std::filesystem::create_directories(env.data()); }

    // Runs the window's timer until nEndMs: each expiry moves the clock to it and polls.
    void RunUntil(int64_t nEndMs, PedalDispatcher& polled) {
        // Stops when the timer is off or the next expiry would pass nEndMs; the interval is read
        // again each round, so the 500 ms first delay and the 50 ms polls after it both come from
        // the dispatcher. After PedalsOn, RunUntil(600) polls at 500, 550 and 600.
        while (timer.Running() && pedals.nNowMs + timer.nRunningMs <= nEndMs) {
            pedals.nNowMs += timer.nRunningMs;
            polled.EvPollTimer();
        }
    }
    void RunUntil(int64_t nEndMs) { RunUntil(nEndMs, dispatcher); }

    DataFolderEnv env;
    ScriptedPedals pedals;
    // Declared after pedals because it binds to pedals.nNowMs; members are built in declaration
    // order.
    RecordingTarget target{pedals.nNowMs};
    FakeTransportTimer timer;
    SteppedClock clock{pedals.nNowMs};
    // Built last, from members that must already exist.
    PedalDispatcher dispatcher{pedals, target, timer, clock};
};

// kThreeChord has no play bit, so left and right pressed together play; kTwo has two pedals where
// the right one plays and, when held, fast-forwards.
constexpr PedalLayout kThree{3, 2, 1, 4};
constexpr PedalLayout kThreeChord{3, 2, 1, 0};
constexpr PedalLayout kTwo{2, 2, 1, 4};

TEST_F(PedalDispatcherTest, PolledPressesBecomeTransportOperations) {
    struct Case {
        const char* szName;
        PedalLayout layout;
        bool bTapLock;
        bool bPlaying;
        std::vector<Step> script;
        std::vector<std::string> expected;
    };
    // Polls fall at 500, 550, 600 and so on: a press at 520 is first seen at 550 and its release
    // at 580 at 600. With tap lock a play press held at most 500 ms leaves playback running, while
    // 550 ms stops on release. With two pedals, a press at 600 held past 700 ms fast-forwards from
    // the first poll after that, 1350, and at every poll until release.
    const Case cases[] = {
        {"held before the first poll is seen at 500 ms",
         kThree,
         true,
         false,
         {{0, 2}, {1000, 0}},
         {"500 back", "1000 back up"}},
        {"press and release between polls wait for the next poll",
         kThree,
         true,
         false,
         {{520, 2}, {580, 0}},
         {"550 back", "600 back up"}},
        {"on and off between two polls is never seen",
         kThree,
         true,
         false,
         {{510, 2}, {540, 0}},
         {}},
        {"press exactly at a poll counts at that poll",
         kThree,
         true,
         false,
         {{600, 2}, {650, 0}},
         {"600 back", "650 back up"}},
        {"three pedals: right fast-forwards while held",
         kThree,
         true,
         false,
         {{600, 1}, {900, 0}},
         {"600 fwd", "900 fwd up"}},
        {"three pedals: held play pedal plays until let go",
         kThree,
         true,
         false,
         {{600, 4}, {1200, 0}},
         {"600 play", "1200 stop"}},
        {"tap lock: a 300 ms tap leaves playback running",
         kThree,
         true,
         false,
         {{600, 4}, {900, 0}},
         {"600 play"}},
        {"tap lock: a tap of exactly 500 ms is still a tap",
         kThree,
         true,
         false,
         {{600, 4}, {1100, 0}},
         {"600 play"}},
        {"tap lock: 550 ms is a hold",
         kThree,
         true,
         false,
         {{600, 4}, {1150, 0}},
         {"600 play", "1150 stop"}},
        {"tap lock: the next press of any length stops",
         kThree,
         true,
         false,
         {{600, 4}, {900, 0}, {1500, 4}, {1550, 0}},
         {"600 play", "1550 stop"}},
        {"tap lock off: a 300 ms tap plays and stops",
         kThree,
         false,
         false,
         {{600, 4}, {900, 0}},
         {"600 play", "900 stop"}},
        {"play pedal while already playing only stops on release",
         kThree,
         true,
         true,
         {{600, 4}, {700, 0}},
         {"700 stop"}},
        {"middle mask 0: left and right together are play, nothing spools",
         kThreeChord,
         true,
         false,
         {{600, 3}, {1200, 0}},
         {"600 play", "1200 stop"}},
        {"middle mask 0: the middle bit means nothing",
         kThreeChord,
         true,
         false,
         {{600, 4}, {1200, 0}},
         {}},
        {"middle mask 0: left alone still rewinds",
         kThreeChord,
         true,
         false,
         {{600, 2}, {700, 0}},
         {"600 back", "700 back up"}},
        {"middle mask 0: right joining left ends the rewind and plays",
         kThreeChord,
         true,
         false,
         {{600, 2}, {700, 3}, {1400, 0}},
         {"600 back", "700 back up", "700 play", "1400 stop"}},
        {"two pedals: a short press starts, the next stops",
         kTwo,
         true,
         false,
         {{600, 1}, {900, 0}, {1500, 1}, {1700, 0}},
         {"600 play", "1500 stop"}},
        {"two pedals: a hold of exactly 700 ms only toggles",
         kTwo,
         true,
         false,
         {{600, 1}, {1300, 0}},
         {"600 play"}},
        {"two pedals: a longer hold fast-forwards at every poll and ends on release",
         kTwo,
         true,
         false,
         {{600, 1}, {1500, 0}},
         {"600 play", "1350 fwd", "1400 fwd", "1450 fwd", "1500 fwd up"}},
        {"two pedals: press while playing stops",
         kTwo,
         true,
         true,
         {{600, 1}, {700, 0}},
         {"600 stop"}},
        {"two pedals: left rewinds",
         kTwo,
         true,
         false,
         {{600, 2}, {800, 0}},
         {"600 back", "800 back up"}},
        {"two pedals: the play pedal's bit is ignored",
         kTwo,
         false,
         false,
         {{600, 4}, {900, 0}},
         {}},
        {"rewind and fast-forward held together",
         kThree,
         true,
         false,
         {{600, 3}, {800, 1}, {900, 0}},
         {"600 back", "600 fwd", "800 back up", "900 fwd up"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.szName);
        // Each case writes its own tap lock setting and resets clock, script, log and play state,
        // and builds a fresh dispatcher, so no held pedal or tap carries over; the shared timer is
        // restarted by PedalsOn.
        WriteSetting(kPedalsTapLock, c.bTapLock);
        pedals.layout = c.layout;
        pedals.script = c.script;
        pedals.nNowMs = 0;
        target.log.clear();
        target.bPlaying = c.bPlaying;
        PedalDispatcher fresh{pedals, target, timer, clock};
        fresh.PedalsOn();
        // 2500 ms lies past every script's last step, so each release is seen.
        RunUntil(2500, fresh);
        EXPECT_EQ(target.log, c.expected);
    }
}

TEST_F(PedalDispatcherTest, PollsAfter500MsThenEvery50Ms) {
    // The first poll waits 500 ms and later polls come every 50 ms; turning the pedals off stops
    // the timer and closes the source once.
    dispatcher.PedalsOn();
    EXPECT_EQ(timer.nRunningMs, 500);
    RunUntil(500);
    EXPECT_EQ(timer.nRunningMs, 50);
    dispatcher.PedalsOff();
    EXPECT_FALSE(timer.Running());
    EXPECT_EQ(pedals.nCloses, 1);
}

TEST_F(PedalDispatcherTest, PedalsThatAreOffAreNotPolled) {
    // When Open fails the dispatcher tries once and never starts its timer.
    pedals.bOn = false;
    dispatcher.PedalsOn();
    EXPECT_EQ(pedals.nOpens, 1);
    EXPECT_FALSE(timer.Running());
}

// The settings sheet closes the pedals in between; a pedal still held afterwards is a new press.
TEST_F(PedalDispatcherTest, ReopeningForgetsWhatWasHeld) {
    // Rewind is held from 0 and seen at the 500 ms poll; off and on at 600 restart the 500 ms
    // delay, so the still-held pedal is seen again at 1100 as a second back, with no back up
    // logged in between.
    pedals.script = {{0, 2}};
    dispatcher.PedalsOn();
    RunUntil(600);
    dispatcher.PedalsOff();
    dispatcher.PedalsOn();
    RunUntil(1100);
    EXPECT_EQ(target.log, (std::vector<std::string>{"500 back", "1100 back"}));
}

}  // namespace
