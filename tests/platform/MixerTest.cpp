// The recording lines without a sound server: the choice among a card's ALSA mixer elements,
// and LMixer on a machine with neither a server nor a card.

#include <gtest/gtest.h>

#include <glob.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <tuple>
#include <vector>

#include "platform/AlsaCaptureLines.h"
#include "platform/LMixer.h"

namespace {

// A card of the HD-audio kind: one capture gate, the source chosen by an enumeration.
const std::vector<AlsaElementCaps> kHdAudio = {
    {"Master", 0, false, false, false, -1},    {"Capture", 0, true, true, false, -1},
    {"Mic Boost", 0, false, false, false, -1}, {"Input Source", 0, false, false, true, -1},
    {"Capture", 1, true, true, false, -1},
};

// A card of the AC'97 kind: the sources share one exclusive capture group behind a gate.
const std::vector<AlsaElementCaps> kAc97 = {
    {"Master", 0, false, false, false, -1}, {"Capture", 0, true, true, false, -1},
    {"CD", 0, false, true, false, 1},       {"Line", 0, false, true, false, 1},
    {"Mic", 0, false, true, false, 1},      {"Aux", 0, false, true, false, 2},
};

std::vector<std::string> LineNames(const std::vector<AlsaElementCaps>& elements) {
    std::vector<std::string> names;
    for (const int i : AlsaCaptureLines(elements)) {
        names.push_back(AlsaLineName(elements[i]));
    }
    return names;
}

TEST(AlsaCaptureLines, TheLinesAreTheElementsThatRecord) {
    EXPECT_EQ(AlsaCaptureLines(kHdAudio), (std::vector<int>{1, 4}));
    EXPECT_EQ(LineNames(kHdAudio), (std::vector<std::string>{"Capture", "Capture 1"}));
    EXPECT_EQ(LineNames(kAc97), (std::vector<std::string>{"Capture", "CD", "Line", "Mic", "Aux"}));

    std::vector<AlsaElementCaps> many(200, {"Input with a long name of its own", 0, true});
    for (size_t i = 0; i < many.size(); ++i) {
        many[i].iIndex = static_cast<unsigned>(i);
    }
    const std::vector<std::string> names = LineNames(many);
    ASSERT_EQ(names.size(), 127u);
    EXPECT_EQ(names[0], "Input with a long name of its o");
    EXPECT_EQ(names[0].size(), 31u);
}

// On HD-audio cards Mic and Line are items of the source selector, recorded through the gate of
// the selector's index; on AC'97 cards the items name elements, which are the lines already.
TEST(AlsaCaptureLines, SelectorItemsThatNoElementStandsForAreLinesOfTheirOwn) {
    std::vector<AlsaElementCaps> hdTwoSelectors = kHdAudio;
    hdTwoSelectors.push_back({"Input Source", 1, false, false, true, -1});
    std::vector<AlsaElementCaps> ac97 = kAc97;
    ac97.push_back({"Capture Source", 0, false, false, true, -1});
    std::vector<AlsaElementCaps> noGate = {{"Input Source", 0, false, false, true, -1}};
    const std::vector<std::string> hdItems = {"Mic", "Front Mic", "Line"};
    struct Case {
        const char* szCard;
        std::vector<AlsaElementCaps> elements;
        std::vector<std::vector<std::string>> items;                  // per element
        std::vector<std::tuple<int, int, int, std::string>> sources;  // selector, item, gate, name
    } cases[] = {
        {"HD audio",
         kHdAudio,
         {{}, {}, {}, hdItems, {}},
         {{3, 0, 1, "Mic"}, {3, 1, 1, "Front Mic"}, {3, 2, 1, "Line"}}},
        {"HD audio, two converters",
         hdTwoSelectors,
         {{}, {}, {}, {"Mic"}, {}, {"Mic", "Line"}},
         {{3, 0, 1, "Mic"}, {5, 0, 4, "Mic 1"}, {5, 1, 4, "Line 1"}}},
        {"AC'97", ac97, {{}, {}, {}, {}, {}, {}, {"Mic", "LINE", "Video"}}, {{6, 2, 1, "Video"}}},
        {"no gate", noGate, {{"Mic"}}, {{0, 0, -1, "Mic"}}},
        {"items not read", kHdAudio, {}, {}},
    };
    for (const Case& c : cases) {
        std::vector<std::tuple<int, int, int, std::string>> sources;
        for (const AlsaSourceItem& source : AlsaSourceItems(c.elements, c.items)) {
            sources.emplace_back(source.iSelector, source.iItem, source.iGate, source.szName);
        }
        EXPECT_EQ(sources, c.sources) << c.szCard;
    }
}

TEST(AlsaCaptureLines, ChoosingALineSwitchesOffOnlyItsExclusiveGroup) {
    struct Case {
        int iChosen;
        std::vector<int> switchedOff;  // positions in kAc97
    } cases[] = {
        {3, {2, 4}},  // Line: CD and Mic, not Aux of another group nor the gate
        {4, {2, 3}},
        {5, {}},  // alone in its group
        {1, {}},  // the gate belongs to no group
    };
    for (const Case& c : cases) {
        std::vector<int> switchedOff;
        for (size_t i = 0; i < kAc97.size(); ++i) {
            if (AlsaSwitchedOffBy(kAc97[i], kAc97[c.iChosen])) {
                switchedOff.push_back(static_cast<int>(i));
            }
        }
        EXPECT_EQ(switchedOff, c.switchedOff) << kAc97[c.iChosen].szName;
    }
}

TEST(AlsaCaptureLines, SourceSelectorsChooseTheItemNamedLikeTheLine) {
    EXPECT_TRUE(AlsaIsCaptureSourceSelector(kHdAudio[3]));
    EXPECT_TRUE(AlsaIsCaptureSourceSelector({"capture source", 0, false, false, true}));
    EXPECT_FALSE(AlsaIsCaptureSourceSelector({"Input Source", 0, false, false, false}));
    EXPECT_FALSE(AlsaIsCaptureSourceSelector({"Digital Source", 0, false, false, true}));
    EXPECT_FALSE(AlsaIsCaptureLine(kHdAudio[3]));

    const std::vector<std::string> items = {"Mic", "Internal Mic", "Line"};
    EXPECT_EQ(AlsaMatchingItem(items, "line"), 2);
    EXPECT_EQ(AlsaMatchingItem(items, "Internal Mic"), 1);
    EXPECT_EQ(AlsaMatchingItem(items, "Internal"), -1);
    EXPECT_EQ(AlsaMatchingItem(items, "Capture"), -1);
    EXPECT_EQ(AlsaMatchingItem({}, "Mic"), -1);
}

TEST(AlsaCaptureLines, TheLevelSpreadsItsMixerValueOverTheVolumeRange) {
    struct Case {
        int nLevel;
        long nMin, nMax, nVolume;
    } cases[] = {
        {0, 0, 31, 24},         // 51264 / 65535 of the range
        {-36, 0, 31, 0},        // off
        {-127, 0, 31, 0},       // off
        {-35, 0, 31, 1},        // the smallest audible value, rounded up
        {10, 0, 31, 31},        // full
        {12, 0, 31, 31},        // capped
        {0, -10, 10, 6},        // ranges need not start at 0
        {-36, -10, 10, -10},    //
        {0, 0, 65536, 51265},   // a sound server's unity is 65536
        {-6, 0, 65536, 42721},  // 42720 / 65535 of it
        {5, 12, 12, 12},        // a range of one step
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AlsaCaptureVolume(c.nLevel, c.nMin, c.nMax), c.nVolume)
            << c.nLevel << " dB over " << c.nMin << ".." << c.nMax;
    }
}

TEST(AlsaCaptureLines, APortAudioDeviceNamesItsCardAfterHw) {
    struct Case {
        const char* szDevice;
        const char* szMixer;
    } cases[] = {
        {"HDA Intel PCH: ALC892 Analog (hw:0,0)", "hw:0"},
        {"USB Audio Device: - (hw:2,0)", "hw:2"},
        {"Loopback: PCM (hw:10,1)", "hw:10"},
        {"default", "default"},
        {"sysdefault", "default"},
        {"pulse", "default"},
        {"A (hw:1,0) that is not at the end", "default"},
        {"", "default"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AlsaMixerForDevice(c.szDevice), c.szMixer) << c.szDevice;
    }
}

bool HasSoundCard() {
    glob_t found{};
    const bool bFound = glob("/dev/snd/controlC*", 0, nullptr, &found) == 0 && found.gl_pathc > 0;
    globfree(&found);
    return bFound;
}

// Neither a sound server nor a card: libpulse finds no socket in an empty runtime folder, and
// ALSA's default mixer has no card behind it.
TEST(MixerWithoutServer, OnlyTheNoChangeEntryIsListedAndNothingFails) {
    if (HasSoundCard()) {
        GTEST_SKIP() << "this machine has a sound card, whose ALSA mixer would answer";
    }
    char szDir[] = "/tmp/orvanta-no-pulse-XXXXXX";
    ASSERT_NE(mkdtemp(szDir), nullptr);
    setenv("XDG_RUNTIME_DIR", szDir, 1);
    setenv("PULSE_SERVER", (std::string("unix:") + szDir + "/native").c_str(), 1);

    EXPECT_EQ(LMixer::GetInputChannelCount(0), 0);
    EXPECT_EQ(LMixer::GetInputChannelCount(3), 0);
    EXPECT_EQ(LMixer::GetInputChannelName(0, 0), "");
    EXPECT_EQ(LMixer::GetInputChannelName(0, LMixer::kNoChange), "No change");
    EXPECT_TRUE(LMixer::SetInputChannel(0, LMixer::kNoChange, 0));
    EXPECT_TRUE(LMixer::SetInputChannel(0, LMixer::kNoChange | 2, 6));
    EXPECT_FALSE(LMixer::SetInputChannel(0, 0, 0));
    EXPECT_FALSE(LMixer::SetInputChannel(3, 1, -6));

    unsetenv("PULSE_SERVER");
    rmdir(szDir);
}

}  // namespace
