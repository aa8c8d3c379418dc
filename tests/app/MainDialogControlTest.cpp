/*
 * Tests keyboard and remote control of the main window's transport. It covers hotkey commands
 * through CommandPress and CommandRelease, F7 and F8 spooling with auto-repeat, media keys and
 * Escape, and the MPRIS service object used without a session bus. The fixture builds the window
 * over a fake device with one 10-second dictation selected and sets the position to 4 s. pDevice
 * keeps a raw pointer to the device the window owns, so tests can read and reset its start count.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QDBusConnection>
#include <QKeyEvent>
#include <QPushButton>
#include <filesystem>
#include <fstream>
#include <vector>

#include "AppTestMain.h"
#include "app/MainCommands.h"
#include "app/MainDialog.h"
#include "app/TransportView.h"
#include "runtime/DataFolderEnv.h"
#include "transport/TransportFakes.h"

namespace {

// The main window over a fake device, with one 10-second dictation "Letter" from "Ann Smith"
// selected and the position at 4 s.
class MainDialogControlTest : public AppTest {
protected:
    MainDialogControlTest() {
        const std::string szCurrent = env.data() + "/Current";
        std::filesystem::create_directories(szCurrent);
        std::ofstream(szCurrent + "/00000001.dat")
            << "[file]\nname=Letter\nsendername=Ann Smith\ndate=0\n";
        WriteTestWav(szCurrent + "/00000001.wav", 10000);
        auto pFake = std::make_unique<FakeTransportDevice>();
        pDevice = pFake.get();
        pDialog = std::make_unique<MainDialog>(std::move(pFake));
        pDialog->show();
        QApplication::processEvents();
        Logic().SetPosition(4000);
    }

    Transport& Logic() { return pDialog->Transport().Logic(); }
    // isDown is the pressed look of the button, which is separate from its checked state.
    bool ButtonDown(int id) { return pDialog->ControlAs<QPushButton>(id)->isDown(); }
    // Keys arrive at the control with the focus, as the platform delivers them.
    void SendKey(QEvent::Type type, int key, bool bAutoRepeat = false) {
        QKeyEvent event(type, key, Qt::NoModifier, QString(), bAutoRepeat);
        QWidget* pFocus = pDialog->focusWidget();
        QApplication::sendEvent(pFocus ? pFocus : pDialog.get(), &event);
    }

    DataFolderEnv env;
    FakeTransportDevice* pDevice = nullptr;
    std::unique_ptr<MainDialog> pDialog;
};

TEST_F(MainDialogControlTest, HotkeyCommandsPlayStopAndStepTheWindowsTransport) {
    struct Case {
        int idCommand;
        bool bPlayingBefore;
        bool bPlayingAfter;
        long nPositionAfter;  // -1: not checked (the device moves it)
    };
    // From 4000, a step forward lands at 9000, five seconds on. A step back would reach -1000, so
    // it stops at 0. End goes to the 10000 length.
    const Case cases[] = {
        {kCommandPlay, false, true, -1},           {kCommandStop, true, false, -1},
        {kCommandStepForward, false, false, 9000}, {kCommandStepBack, false, false, 0},
        {kCommandEnd, false, false, 10000},        {kCommandStart, false, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.idCommand);
        // Each case starts stopped at 4 s, and playing only when the case asks for it.
        Logic().CmStop();
        Logic().SetPosition(4000);
        if (c.bPlayingBefore) {
            Logic().CmPlay();
        }
        // These one-shot commands return false from CommandPress. Spool commands return true and
        // need a release.
        EXPECT_FALSE(CommandPress(*pDialog, c.idCommand));
        EXPECT_EQ(Logic().IsPlaying(), c.bPlayingAfter);
        EXPECT_EQ(pDialog->ControlAs<QPushButton>(TransportView::kIdPlay)->isChecked(),
                  c.bPlayingAfter);
        if (c.nPositionAfter >= 0) {
            EXPECT_EQ(Logic().Position(), c.nPositionAfter);
        }
    }
}

TEST_F(MainDialogControlTest, HeldHotkeysPressTheSpoolButtonsUntilTheirRelease) {
    struct Case {
        int idCommand;
        int idButton;
        bool bPlaying;
        // A member pointer lets one loop check either spool state.
        bool (Transport::*spooling)() const;
    };
    const Case cases[] = {
        {kCommandRewind, TransportView::kIdRewind, false, &Transport::Rewinding},
        {kCommandFastForward, TransportView::kIdFastForward, false, &Transport::FastForwarding},
        {kCommandRewind, TransportView::kIdRewind, true, &Transport::Rewinding},
        {kCommandFastForward, TransportView::kIdFastForward, true, &Transport::FastForwarding},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.idCommand * 10 + c.bPlaying);
        Logic().CmStop();
        Logic().SetPosition(4000);
        if (c.bPlaying) {
            Logic().CmPlay();
        }
        EXPECT_TRUE(CommandPress(*pDialog, c.idCommand));
        // Pressing starts the spool and shows its button held down until the release.
        EXPECT_TRUE((Logic().*c.spooling)());
        EXPECT_TRUE(ButtonDown(c.idButton));
        CommandRelease(*pDialog, c.idCommand);
        EXPECT_FALSE((Logic().*c.spooling)());
        EXPECT_FALSE(ButtonDown(c.idButton));
        // Playback that the spool interrupted goes on afterwards.
        EXPECT_EQ(Logic().IsPlaying(), c.bPlaying);
    }
}

TEST_F(MainDialogControlTest, SpoolKeysSpoolUntilTheKeyComesUpNotOnItsRepeats) {
    struct Case {
        int key;
        int idButton;
        bool (Transport::*spooling)() const;
    };
    const Case cases[] = {
        {Qt::Key_F7, TransportView::kIdRewind, &Transport::Rewinding},
        {Qt::Key_F8, TransportView::kIdFastForward, &Transport::FastForwarding},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        Logic().SetPosition(4000);
        // The first press starts the spool once.
        SendKey(QEvent::KeyPress, c.key);
        EXPECT_TRUE((Logic().*c.spooling)());
        EXPECT_TRUE(ButtonDown(c.idButton));
        // Auto-repeat sends release and press pairs while the key is held. Marked as repeats, they
        // must neither stop the spool nor start it again, so nStarts stays at 1.
        SendKey(QEvent::KeyRelease, c.key, true);
        SendKey(QEvent::KeyPress, c.key, true);
        EXPECT_TRUE((Logic().*c.spooling)());
        EXPECT_EQ(pDevice->nStarts, 1);
        SendKey(QEvent::KeyRelease, c.key);
        EXPECT_FALSE((Logic().*c.spooling)());
        EXPECT_FALSE(ButtonDown(c.idButton));
        EXPECT_FALSE(Logic().IsPlaying());
        // Reset so the next key's case counts its own starts.
        pDevice->nStarts = 0;
    }
    // A menu shortcut would take the press away from the window's key handling.
    for (int id : {kCmRewind, kCmFastForward}) {
        EXPECT_TRUE(pDialog->Commands(id).front()->shortcut().isEmpty());
        EXPECT_TRUE(pDialog->Commands(id).front()->isEnabled());
    }
}

TEST_F(MainDialogControlTest, MediaKeysAndEscapeDriveTheTransportWhileTheWindowHasTheFocus) {
    SendKey(QEvent::KeyPress, Qt::Key_MediaTogglePlayPause);
    EXPECT_TRUE(Logic().IsPlaying());
    // A second toggle pauses.
    SendKey(QEvent::KeyPress, Qt::Key_MediaTogglePlayPause);
    EXPECT_FALSE(Logic().IsPlaying());
    SendKey(QEvent::KeyPress, Qt::Key_MediaPlay);
    EXPECT_TRUE(Logic().IsPlaying());
    // Escape stops playback without closing the window.
    SendKey(QEvent::KeyPress, Qt::Key_Escape);
    EXPECT_FALSE(Logic().IsPlaying());
    EXPECT_TRUE(pDialog->isVisible());
    const long nStopped = Logic().Position();
    // Next jumps 5000 forward, and Previous goes back by the same amount.
    SendKey(QEvent::KeyPress, Qt::Key_MediaNext);
    EXPECT_EQ(Logic().Position(), nStopped + 5000);
    SendKey(QEvent::KeyPress, Qt::Key_MediaPrevious);
    EXPECT_EQ(Logic().Position(), nStopped);
}

TEST_F(MainDialogControlTest, MediaPlayerServiceWorksOnTheWindowWithoutASessionBus) {
    // No session bus is available here, yet the service object works when called directly.
    EXPECT_FALSE(QDBusConnection::sessionBus().isConnected());
    MprisService& mpris = pDialog->Mpris();
    EXPECT_EQ(mpris.Metadata().value(QStringLiteral("xesam:title")).toString(), "Letter");
    EXPECT_EQ(mpris.Metadata().value(QStringLiteral("xesam:artist")).toStringList(),
              QStringList{"Ann Smith"});
    // A stopped transport reports "Paused".
    EXPECT_EQ(mpris.PlaybackStatus(), "Paused");
    mpris.PlayPause();
    EXPECT_EQ(mpris.PlaybackStatus(), "Playing");
    mpris.Pause();
    EXPECT_FALSE(Logic().IsPlaying());

    // Each jump is told once, with where it landed.
    std::vector<qlonglong> seeked;
    QObject::connect(&mpris, &MprisService::Seeked,
                     [&seeked](qlonglong nPositionUs) { seeked.push_back(nPositionUs); });
    // Positions are in microseconds: 7000000 is 7 s, Start gives 0, End gives 10000000, and a step
    // back from the end gives 5000000.
    mpris.SetPosition(QDBusObjectPath("/org/orvanta/dictation/current"), 7000000);
    pDialog->Command(kCmStart);
    pDialog->ControlAs<QPushButton>(TransportView::kIdEnd)->click();
    CommandPress(*pDialog, kCommandStepBack);
    EXPECT_EQ(seeked, (std::vector<qlonglong>{7000000, 0, 10000000, 5000000}));
}

}  // namespace
