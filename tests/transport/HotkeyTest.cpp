/*
 * Tests the hotkey layer. HotkeyStore keeps a numbered table of entries, each a key code with
 * modifier bits and a command id, in the "keys" section of a settings file. KeyName and the keysym
 * functions name and map keys, HotKeysStart and HotKeysStop register the table through a
 * HotkeySystem, and HotkeyDispatcher turns hotkey reports into command presses and timed releases.
 * Fakes stand in for the system and the timer, so the tests choose which keys are taken and move
 * the clock themselves.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "runtime/Settings.h"
#include "runtime/TempFolder.h"
#include "transport/CommandRecorder.h"
#include "transport/HotkeyDispatcher.h"
#include "transport/HotkeyKeys.h"
#include "transport/HotkeyStore.h"

namespace {

constexpr uint32_t kVkF5 = 0x74;

// The "<missing>" fallback tells an absent value apart from any stored one.
std::string ReadKeys(const std::string& file, const std::string& key) {
    return SettingsReadString(file, "keys", key, "<missing>");
}

TEST(HotkeyStore, AFreshFileGetsTheElevenDefaults) {
    TempFolder folder;
    const HotkeyStore store(folder / "settings.ini");
    store.WriteDefaultsIfNew();
    ASSERT_EQ(store.Count(), 11);
    // The defaults bind 113 to 123 (0x71 to 0x7B, F2 to F12) in order to these command ids: F2
    // play slow, F3 play fast, F4 stop, F5 open, F6 minimize, F7 rewind, F8 fast forward, F9 play,
    // F10 play real, F11 play slow, F12 play fast.
    const int kCommands[] = {9, 10, 3, 0, 1, 6, 7, 2, 8, 9, 10};
    for (int i = 0; i < 11; ++i) {
        EXPECT_EQ(store.Key(i), 113u + static_cast<uint32_t>(i)) << i;
        EXPECT_EQ(store.Command(i), kCommands[i]) << i;
    }
    // Exactly eleven entries are written, so no key11 appears.
    EXPECT_EQ(ReadKeys(folder / "settings.ini", "key11"), "<missing>");
}

TEST(HotkeyStore, AnEmptiedTableStaysEmpty) {
    TempFolder folder;
    // A stored keycount of 0 marks the file as not new, so WriteDefaultsIfNew adds nothing.
    SettingsWriteInt(folder / "settings.ini", "keys", "keycount", 0);
    const HotkeyStore store(folder / "settings.ini");
    store.WriteDefaultsIfNew();
    EXPECT_EQ(store.Count(), 0);
    EXPECT_EQ(ReadKeys(folder / "settings.ini", "key0"), "<missing>");
}

TEST(HotkeyStore, KeysAreStoredAsVirtualKeyAndModifierBits) {
    TempFolder folder;
    const HotkeyStore store(folder / "settings.ini");
    store.SetKey(0, kVkF5 | kHotkeyCtrl | kHotkeyShift);
    store.SetCommand(0, 22);
    // F5 is 0x74 and Ctrl plus Shift add 0x60000, giving 0x60074, which the file holds as the
    // decimal string 393332.
    EXPECT_EQ(ReadKeys(folder / "settings.ini", "key0"), std::to_string(0x60074));
    EXPECT_EQ(ReadKeys(folder / "settings.ini", "command0"), "22");
    EXPECT_EQ(store.Key(0), 0x60074u);
    EXPECT_EQ(store.Command(0), 22);
    // An entry that was never set reads back as command -1.
    EXPECT_EQ(store.Command(1), -1);
}

TEST(HotkeyStore, RemovingAnEntryMovesTheLaterOnesDown) {
    TempFolder folder;
    const std::string file = folder / "settings.ini";
    const HotkeyStore store(file);
    for (int i = 0; i < 3; ++i) {
        store.SetKey(i, 0x41 + static_cast<uint32_t>(i));
        store.SetCommand(i, 10 + i);
    }
    // This extra per-entry value shows that Remove moves every key<i> field, not only the key and
    // the command.
    SettingsWriteString(file, "keys", "key2mod", "x");
    store.SetCount(3);

    // Removing entry 1 shifts entry 2 down to index 1, deletes the fields of the old last index
    // and lowers the count to 2.
    store.Remove(1);

    EXPECT_EQ(store.Count(), 2);
    EXPECT_EQ(store.Key(0), 0x41u);
    EXPECT_EQ(store.Command(0), 10);
    EXPECT_EQ(store.Key(1), 0x43u);
    EXPECT_EQ(store.Command(1), 12);
    EXPECT_EQ(ReadKeys(file, "key1mod"), "x");
    EXPECT_EQ(ReadKeys(file, "key2"), "<missing>");
    EXPECT_EQ(ReadKeys(file, "command2"), "<missing>");
    EXPECT_EQ(ReadKeys(file, "key2mod"), "<missing>");
}

TEST(HotkeyKeys, Names) {
    const std::pair<uint32_t, const char*> kNames[] = {
        {kVkF5, "F5"},
        {kVkF5 | kHotkeyCtrl | kHotkeyShift, "Ctrl+Shift+F5"},
        {0x41 | kHotkeyShift | kHotkeyAlt | kHotkeyCtrl, "Ctrl+Alt+Shift+A"},
        {0x87, "F24"},
        {0x30, "0"},
        {0x64, "Num 4"},
        {0x6E, "Num Del"},
        {0x21, "Page Up"},
        {0x1B, "Esc"},
        {0xBE | kHotkeyAlt, "Alt+."},
        {0xB3, "Play/Pause Media"},
        {0xE9, "Key 0xE9"},
    };
    // Modifiers are printed in the order Ctrl, Alt, Shift, and a code without a name becomes "Key
    // 0x" plus uppercase hex.
    for (const auto& [uCode, szName] : kNames) {
        EXPECT_EQ(KeyName(uCode), szName) << std::hex << uCode;
    }
}

// Several X keysyms can lead to one virtual key, such as a and A, or KP_4 and KP_Left; bGrabbedBy
// marks the one that VirtualKeyToKeysym answers back. Unknown keysyms and unknown virtual keys
// both give 0.
TEST(HotkeyKeys, KeysymsLeadToTheStoredVirtualKeys) {
    struct Case {
        uint32_t uKeysym;
        uint32_t uVirtualKey;
        bool bGrabbedBy;  // the keysym the key is grabbed by
    };
    const Case kCases[] = {
        {0xFFBE, 0x70, true},      // F1
        {0xFFC9, 0x7B, true},      // F12
        {0x61, 0x41, true},        // a
        {0x41, 0x41, false},       // A
        {0x35, 0x35, true},        // 5
        {0xFFB4, 0x64, true},      // KP_4
        {0xFF96, 0x64, false},     // KP_Left: keypad 4 with NumLock off
        {0xFF9F, 0x6E, false},     // KP_Delete
        {0xFF0D, 0x0D, true},      // Return
        {0x1008FF14, 0xB3, true},  // XF86AudioPlay
        {0xFFE4, 0x11, false},     // Control_R
        {0x12345, 0, false},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(KeysymToVirtualKey(c.uKeysym), c.uVirtualKey) << std::hex << c.uKeysym;
        if (c.bGrabbedBy) {
            EXPECT_EQ(VirtualKeyToKeysym(c.uVirtualKey), c.uKeysym) << std::hex << c.uKeysym;
        }
    }
    EXPECT_EQ(VirtualKeyToKeysym(0xE9), 0u);
}

// Registers what it is given, except the keys another program holds.
class FakeHotkeySystem : public HotkeySystem {
public:
    // Successful registrations as (hotkey id, key code) pairs, in call order.
    std::vector<std::pair<int, uint32_t>> registered;
    std::vector<int> unregistered;
    // The one key code that Register refuses, as if another program held it.
    uint32_t uTaken = 0;

    bool Register(int id, uint32_t uCode) override {
        if (uCode == uTaken) {
            return false;
        }
        registered.emplace_back(id, uCode);
        return true;
    }
    void Unregister(int id) override { unregistered.push_back(id); }
};

// F3 (0x72) is the second default, so entry 1 fails and ten remain. Ids stay table indexes, hence
// (2, 0x73) comes second. Stop still unregisters all eleven ids, the refused one included.
TEST(HotKeysStart, RegistersEveryEntryExceptTakenKeys) {
    TempFolder folder;
    const HotkeyStore store(folder / "settings.ini");
    FakeHotkeySystem system;
    system.uTaken = 0x72;  // F3
    HotKeysStart(system, store);
    ASSERT_EQ(system.registered.size(), 10u);
    EXPECT_EQ(system.registered.front(), std::make_pair(0, 0x71u));
    EXPECT_EQ(system.registered[1], std::make_pair(2, 0x73u));
    EXPECT_EQ(system.registered.back(), std::make_pair(10, 0x7Bu));
    HotKeysStop(system, store);
    EXPECT_EQ(system.unregistered, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
}

// Timer 3 on a clock the test moves: it fires once the clock passes its deadline.
class FakeClockTimer : public TransportTimer {
public:
    // Current test time in milliseconds; nDeadline is -1 while the timer is stopped.
    long nNow = 0;
    long nDeadline = -1;
    // Starting again replaces the old deadline, measured from the current nNow.
    void Start(int nMilliseconds) override { nDeadline = nNow + nMilliseconds; }
    void Stop() override { nDeadline = -1; }
};

struct TimedAction {
    long nTime;
    std::string szAction;
    bool operator==(const TimedAction&) const = default;
};

// Lets gtest print TimedAction vectors when a comparison fails.
std::ostream& operator<<(std::ostream& out, const TimedAction& action) {
    return out << action.nTime << " " << action.szAction;
}

// A dispatcher over the default table, a recorder and timer 3 on the test's clock.
struct DefaultDispatcher {
    TempFolder folder;
    // Members are built in declaration order, so the folder exists before the store, and the
    // dispatcher comes last, after its recorder, its timer and the defaults that Defaults writes.
    HotkeyStore store{folder / "settings.ini"};
    CommandRecorder recorder;
    FakeClockTimer timer;
    HotkeyDispatcher dispatcher;

    explicit DefaultDispatcher(int nRepeatDelayMs = 0)
        : dispatcher(recorder, timer, Defaults(store), nRepeatDelayMs) {}

    // Writes the default table before the dispatcher is built, and hands the dispatcher a copy of
    // the store.
    static HotkeyStore Defaults(const HotkeyStore& store) {
        store.WriteDefaultsIfNew();
        return store;
    }
};

// Plays hotkey reports (time, hotkey id) through a dispatcher over the default table and
// answers what the commands did and when.
std::vector<TimedAction> RunReports(const std::vector<std::pair<long, int>>& reports, long nEnd,
                                    int nRepeatDelayMs = 0) {
    DefaultDispatcher d(nRepeatDelayMs);
    CommandRecorder& recorder = d.recorder;
    FakeClockTimer& timer = d.timer;
    HotkeyDispatcher& dispatcher = d.dispatcher;
    std::vector<TimedAction> timed;
    // Stamps with nTime every recorder action that is not yet in timed.
    auto note = [&](long nTime) {
        for (size_t i = timed.size(); i < recorder.actions.size(); ++i) {
            timed.push_back({nTime, recorder.actions[i]});
        }
    };
    auto advanceTo = [&](long nTime) {
        // Fires each deadline the clock passes, first setting nNow to it, so a restart from
        // EvReleaseTimer is measured from the firing time; the loop follows chains of restarts.
        while (timer.nDeadline >= 0 && timer.nDeadline <= nTime) {
            timer.nNow = timer.nDeadline;
            dispatcher.EvReleaseTimer();
            note(timer.nNow);
        }
        timer.nNow = nTime;
    };
    for (const auto& [nTime, id] : reports) {
        advanceTo(nTime);
        dispatcher.EvHotKey(id);
        note(nTime);
    }
    // This final advance lets a release that is still pending fire before the results are
    // returned.
    advanceTo(nEnd);
    return timed;
}

// Report times from nFirst up to nLast inclusive: Repeats(kF7, 500, 2000, 33) gives 500, 533 and
// so on up to 1985.
std::vector<std::pair<long, int>> Repeats(int id, long nFirst, long nLast, long nEvery) {
    std::vector<std::pair<long, int>> reports;
    for (long n = nFirst; n <= nLast; n += nEvery) {
        reports.emplace_back(n, id);
    }
    return reports;
}

// Hotkey ids, which are default-table indexes: index 5 is F7, bound to command 6, index 6 is F8,
// bound to 7, and index 7 is F9, bound to 2.
constexpr int kF7 = 5;  // Rewind
constexpr int kF8 = 6;  // Fast Forward
constexpr int kF9 = 7;  // Play

TEST(HotkeyDispatcher, PressRepeatAndReleaseSequences) {
    struct Case {
        const char* szWhat;
        std::vector<std::pair<long, int>> reports;
        std::vector<TimedAction> expected;
    };
    std::vector<std::pair<long, int>> held = {{0, kF7}};
    const auto repeats = Repeats(kF7, 500, 2000, 33);
    held.insert(held.end(), repeats.begin(), repeats.end());
    // Traced times: a lone tap releases at 650; with repeats every 33 ms up to 1985 the release
    // comes at 2235; F9 at 100 while rewind is held releases it at 350 instead of playing; play
    // holds nothing, so the rewind pressed at 600 releases at 1250; hotkey 40 has no table entry.
    const Case kCases[] = {
        {"a tap releases 650 ms later", {{0, kF7}}, {{0, "rewind down"}, {650, "rewind up"}}},
        {"held with repeats releases 250 ms after the last",
         held,
         {{0, "rewind down"}, {repeats.back().first + 250, "rewind up"}}},
        {"a repeat after the release presses again",
         {{0, kF8}, {700, kF8}},
         {{0, "fast forward down"},
          {650, "fast forward up"},
          {700, "fast forward down"},
          {1350, "fast forward up"}}},
        {"another hotkey while one is held counts as its repeat",
         {{0, kF7}, {100, kF9}},
         {{0, "rewind down"}, {350, "rewind up"}}},
        {"play runs again on every repeat and holds nothing",
         {{0, kF9}, {500, kF9}, {530, kF9}, {600, kF7}},
         {{0, "play"}, {500, "play"}, {530, "play"}, {600, "rewind down"}, {1250, "rewind up"}}},
        {"a hotkey without a command does nothing", {{0, 40}, {10, kF9}}, {{10, "play"}}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.szWhat);
        // 5000 is past every release these cases schedule.
        EXPECT_EQ(RunReports(c.reports, 5000), c.expected);
    }
}

TEST(HotkeyDispatcher, TheFirstReleaseWaitsForALongRepeatDelay) {
    std::vector<std::pair<long, int>> held = {{0, kF7}};
    // With a 660 ms repeat delay, repeats every 40 ms end exactly at 1500 and release at 1750,
    // while a lone tap waits 910 ms, the delay plus 250.
    const auto repeats = Repeats(kF7, 660, 1500, 40);
    held.insert(held.end(), repeats.begin(), repeats.end());
    const std::vector<TimedAction> kHeld = {{0, "rewind down"},
                                            {repeats.back().first + 250, "rewind up"}};
    EXPECT_EQ(RunReports(held, 5000, 660), kHeld);
    EXPECT_EQ(RunReports({{0, kF7}}, 5000, 660),
              (std::vector<TimedAction>{{0, "rewind down"}, {910, "rewind up"}}));
    // A short delay keeps the usual 650 ms.
    EXPECT_EQ(RunReports({{0, kF7}}, 5000, 250),
              (std::vector<TimedAction>{{0, "rewind down"}, {650, "rewind up"}}));
}

TEST(HotkeyDispatcher, HeldCommandIsKnownUntilTheRelease) {
    DefaultDispatcher d;
    d.dispatcher.EvHotKey(kF8);
    // HeldCommand answers the command id, 7 for fast forward, not the hotkey id 6.
    EXPECT_EQ(d.dispatcher.HeldCommand(), 7);
    // The release clears the held command and stops the timer.
    d.dispatcher.EvReleaseTimer();
    EXPECT_EQ(d.dispatcher.HeldCommand(), -1);
    EXPECT_EQ(d.timer.nDeadline, -1);
}

}  // namespace
