/*
 * Tests the raw audio settings dialog and the parser for its sample-rate text. The dialog opens on
 * the stored codec, rate and channel choices, and on OK writes them to the machine store.
 * ProbeRawDialog counts rate errors instead of showing them, and it exposes OnCommand so the test
 * can press OK directly.
 */
#include "app/LRawSettingsDialog.h"

#include <gtest/gtest.h>

#include <QComboBox>

#include "AppTestMain.h"
#include "runtime/DataFolderEnv.h"
#include "runtime/RegistryStore.h"

namespace {

// The cases bracket the accepted range at 6000 to 196000 inclusive, and they refuse trailing
// characters, empty text and a sign. For valid text, the parsed rate must equal atoi of the same
// text.
TEST(RawSampleRate, AcceptsWholeNumbersWithinRange) {
    struct Case {
        const char* szText;
        bool bValid;
    } cases[] = {{"5999", false},  {"6000", true}, {"196000", true}, {"196001", false},
                 {"8000x", false}, {"", false},    {"-8000", false}, {"44100", true}};
    for (const Case& c : cases) {
        // Starting at -1, which differs from every valid rate, makes a parser that reports success
        // without writing the output fail the check.
        int32_t nRate = -1;
        EXPECT_EQ(ParseRawSampleRate(c.szText, nRate), c.bValid) << c.szText;
        if (c.bValid) {
            EXPECT_EQ(nRate, std::atoi(c.szText));
        }
    }
}

class ProbeRawDialog : public LRawSettingsDialog {
public:
    using LRawSettingsDialog::OnCommand;
    // Counting replaces the message box, so nothing blocks the test and it can check that one bad
    // rate raised exactly one error.
    void ShowRateError() override { nErrors++; }
    int nErrors = 0;
};

class RawSettingsDialog : public AppTest {
protected:
    DataFolderEnv env;
};

TEST_F(RawSettingsDialog, StartsFromTheStoredValuesAndStoresOnOk) {
    ProbeRawDialog dialog;
    dialog.show();
    auto* pFormat = dialog.ControlAs<QComboBox>(ProbeRawDialog::kIdFormat);
    auto* pSample = dialog.ControlAs<QComboBox>(ProbeRawDialog::kIdSample);
    auto* pChannels = dialog.ControlAs<QComboBox>(ProbeRawDialog::kIdChannels);
    EXPECT_EQ(dialog.windowTitle(), "Codec Settings");
    EXPECT_EQ(pFormat->count(), 7);
    EXPECT_EQ(pFormat->currentText(), "Dialogic ADPCM");
    EXPECT_EQ(pSample->currentText(), "8000");
    EXPECT_EQ(pChannels->currentText(), "1 - Mono");

    // 5999 is one below the lower bound, so OK must report an error, keep the dialog open and
    // leave SampleRate unwritten.
    pSample->setCurrentText("5999");
    dialog.OnCommand(ProbeRawDialog::kIdOk);
    EXPECT_EQ(dialog.nErrors, 1);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_FALSE(RegistryHasValue(RegistryStore::Machine, "VoxAudio", "SampleRate"));

    pSample->setCurrentText("196000");
    pFormat->setCurrentIndex(6);
    pChannels->setCurrentIndex(1);
    // nErrors stays at 1 because the valid rate raises no new error. Format index 6 is stored as
    // Codec 6, and channel index 1 is stored as Channels 2.
    dialog.OnCommand(ProbeRawDialog::kIdOk);
    EXPECT_EQ(dialog.nErrors, 1);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(RegistryReadInt(RegistryStore::Machine, "VoxAudio", "SampleRate", 0), 196000);
    EXPECT_EQ(RegistryReadInt(RegistryStore::Machine, "VoxAudio", "Channels", 0), 2);
    EXPECT_EQ(RegistryReadInt(RegistryStore::Machine, "VoxAudio", "Codec", 0), 6);

    // A fresh dialog must start from what the first one stored.
    ProbeRawDialog again;
    again.show();
    EXPECT_EQ(again.ControlAs<QComboBox>(ProbeRawDialog::kIdFormat)->currentText(),
              "16 bit PCM (BE)");
    EXPECT_EQ(again.ControlAs<QComboBox>(ProbeRawDialog::kIdChannels)->currentIndex(), 1);
}

}  // namespace
