/*
 * Checks that the main window, built over a data folder whose "Current" folder holds one record
 * and its 5-second wave, puts its transport on that dictation. The level and volume placeholders
 * become the meter and the dB edit. The end command moves to 5000 ms, and the time label and the
 * title follow. The start command takes the position out of the title again. The position set
 * before the window is destroyed is stored as kCurrentFileTime, and a new main window starts from
 * it.
 */
#include <QLabel>
#include <QPushButton>
#include <filesystem>
#include <fstream>

#include "AppTestMain.h"
#include "app/LDBDisplay.h"
#include "app/LDBEdit.h"
#include "app/MainCommands.h"
#include "app/MainDialog.h"
#include "app/TransportView.h"
#include "runtime/DataFolderEnv.h"
#include "runtime/SettingsDefaults.h"
#include "transport/TransportFakes.h"

namespace {

// The main window with one 5-second dictation in "Current".
class TransportViewMainTest : public AppTest {
protected:
    TransportViewMainTest() {
        const std::string szCurrent = env.data() + "/Current";
        std::filesystem::create_directories(szCurrent);
        std::ofstream(szCurrent + "/00000001.dat") << "[file]\nname=Letter\ndate=0\n";
        szWav = szCurrent + "/00000001.wav";
        WriteTestWav(szWav, 5000);
    }

    DataFolderEnv env;
    std::string szWav;
};

TEST_F(TransportViewMainTest, TheWindowsTransportPlaysTheSelectedDictation) {
    {
        MainDialog dialog;
        dialog.show();
        QApplication::processEvents();
        EXPECT_NE(dialog.ControlAs<LDBDisplay>(kIdLevel), nullptr);
        EXPECT_NE(dialog.ControlAs<LDBEdit>(kIdVolume), nullptr);
        Transport& transport = dialog.Transport().Logic();
        EXPECT_EQ(transport.CurrentWav(), szWav);
        EXPECT_TRUE(dialog.ControlAs<QPushButton>(TransportView::kIdPlay)->isEnabled());
        dialog.Command(kCmEnd);
        EXPECT_EQ(transport.Position(), 5000);
        EXPECT_EQ(dialog.ControlAs<QLabel>(kIdTime)->text(), "0:00:05.0");
        // The title puts the position as m:ss before the name; at position 0 it is the name alone.
        EXPECT_EQ(dialog.windowTitle(), "0:05 Orvanta");
        dialog.Command(kCmStart);
        EXPECT_EQ(dialog.windowTitle(), "Orvanta");
        // The block ends the dialog's life right after this, so the position is written when the
        // dialog is destroyed, before ReadSetting reads it.
        transport.SetPosition(3200);
    }
    // The position at shutdown comes back at the next start.
    EXPECT_EQ(ReadSetting(kCurrentFileTime), 3200);
    MainDialog again;
    again.show();
    QApplication::processEvents();
    EXPECT_EQ(again.Transport().Logic().Position(), 3200);
}

}  // namespace
