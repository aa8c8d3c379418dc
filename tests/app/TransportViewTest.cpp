/*
 * Builds a bare LDialog whose plain buttons, labels and scroll bars carry the ids the main window
 * uses, then hands it and a FakeTransportDevice to TransportView. Each test checks what the view
 * does with them: it replaces the level and volume controls, and it mirrors the Transport's state
 * in buttons, labels, bars and the window title. It also turns button, scroll-bar, edit and menu
 * input into Transport calls and reports state changes and jumps to handlers. Results are read
 * back from the widgets, the device's records and the settings.
 */
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <filesystem>
#include <functional>

#include "AppTestMain.h"
#include "app/LDBDisplay.h"
#include "app/LDBEdit.h"
#include "app/LDialog.h"
#include "app/MainCommands.h"
#include "app/TransportView.h"
#include "runtime/DataFolderEnv.h"
#include "runtime/SettingsDefaults.h"
#include "transport/TransportFakes.h"

namespace {

// The main window's transport controls as the window creates them, stand-ins included.
class TransportViewTest : public AppTest {
protected:
    TransportViewTest() {
        std::filesystem::create_directories(env.data());
        // Written before the view exists, so the volume control has to pick it up when the view is
        // built; the first test expects -4.
        WriteSetting(kSoundOutVolume, -4);
        // Raw button ids: in these tests 201 plays, 203 stops, 211 goes to the start, 212 rewinds
        // and 213 fast-forwards.
        for (int id : {201, 203, 211, 212, 213, 214}) {
            AddControl(id, new QPushButton());
        }
        AddControl(kIdLevel, new QLabel());
        AddControl(kIdTime, new QLabel());
        // With a 0..100 range the position bar shows a percentage of the dictation, so 2500 of
        // 10000 ms gives 25.
        AddControl(kIdPosition, new QScrollBar(Qt::Horizontal))->setRange(0, 100);
        AddControl(kIdVolume, new QLabel())->resize(200, 16);
        AddControl(kIdSpeedLabel, new QLabel());
        // The speed bar's value is not the percentage: 100% sits at 37, 120% at 47 and 44% at 9.
        AddControl(kIdSpeed, new QScrollBar(Qt::Horizontal))->setRange(0, 100);
        // Built only after every control is in place, because the view looks the controls up by id
        // when it is constructed and swaps the level and volume ones.
        pView = std::make_unique<TransportView>(window, device);
        // Collects warning texts instead of showing them, so a failed device start can be asserted
        // on.
        pView->SetWarningHandler(
            [this](const std::string& szText, const std::string&) { warnings.push_back(szText); });
    }
    // Parents the control to the window and tags it with its id so ControlAs can find it; returns
    // the same pointer, typed, so a caller can configure it in one expression.
    template <class T>
    T* AddControl(int id, T* pControl) {
        pControl->setParent(&window);
        LDialog::SetControlId(pControl, id);
        return pControl;
    }
    // Writes an 8 kHz wave of nMs and nChannels and makes it the transport's dictation, enabling
    // the transport buttons.
    void Load(int32_t nMs, int nChannels = 1) {
        const std::string szWav = env.data() + "/00000001.wav";
        WriteTestWav(szWav, nMs, 8000, nChannels);
        Logic().SetDictation({env.data() + "/00000001.dat", szWav, nMs, 0});
    }
    Transport& Logic() { return pView->Logic(); }
    QPushButton* Button(int id) { return window.ControlAs<QPushButton>(id); }
    QScrollBar* Bar(int id) { return window.ControlAs<QScrollBar>(id); }
    QString LabelText(int id) { return window.ControlAs<QLabel>(id)->text(); }

    DataFolderEnv env;
    LDialog window;
    FakeTransportDevice device;
    std::unique_ptr<TransportView> pView;
    std::vector<std::string> warnings;
};

TEST_F(TransportViewTest, PutsTheMeterAndVolumeControlInPlaceAndShowsTheFirstState) {
    LDBDisplay* pMeter = window.ControlAs<LDBDisplay>(kIdLevel);
    ASSERT_NE(pMeter, nullptr);
    EXPECT_FALSE(pMeter->isEnabled());
    LDBEdit* pVolume = window.ControlAs<LDBEdit>(kIdVolume);
    ASSERT_NE(pVolume, nullptr);
    EXPECT_EQ(pVolume->Value(), -4);
    EXPECT_EQ(LabelText(kIdSpeedLabel), "Speed (100%)");
    EXPECT_EQ(Bar(kIdSpeed)->value(), 37);
    EXPECT_EQ(window.windowTitle(), "Orvanta");
    EXPECT_FALSE(Button(201)->isEnabled());
    Load(10000);
    EXPECT_TRUE(Button(201)->isEnabled());
    EXPECT_TRUE(Button(214)->isEnabled());
}

TEST_F(TransportViewTest, PlayButtonIsCheckedWhileTheDevicePlays) {
    Button(201)->click();
    EXPECT_FALSE(Button(201)->isChecked());  // nothing to play
    Load(10000);
    Button(201)->click();
    EXPECT_TRUE(device.IsPlaying());
    EXPECT_TRUE(Button(201)->isChecked());
    EXPECT_TRUE(window.Control(kIdLevel)->isEnabled());
    // At 2500 of 10000 ms the label shows tenths, the bar 25 and the title whole seconds.
    device.PlayTo(2500);
    EXPECT_EQ(LabelText(kIdTime), "0:00:02.5");
    EXPECT_EQ(Bar(kIdPosition)->value(), 25);
    EXPECT_EQ(window.windowTitle(), "0:02 Orvanta");
    LSoundLevels levels;
    levels.nCount = 1;
    levels.iLevel[0] = -10;
    // Levels fed to the transport reach the meter unchanged, one channel at -10.
    Logic().OnLevels(levels, 0);
    EXPECT_EQ(window.ControlAs<LDBDisplay>(kIdLevel)->Levels(), std::vector<int8_t>{-10});
    Button(203)->click();
    EXPECT_FALSE(device.IsPlaying());
    EXPECT_FALSE(Button(201)->isChecked());
    EXPECT_FALSE(window.Control(kIdLevel)->isEnabled());

    // From here the device refuses to start, so the click leaves the button unchecked and exactly
    // one warning carries the player's start-error text.
    device.bFailStart = true;
    Button(201)->click();
    EXPECT_FALSE(Button(201)->isChecked());
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0], LSOUNDPLAYER_START_ERROR_TEXT);
}

TEST_F(TransportViewTest, HoldingRewindSpoolsAndLettingGoResumes) {
    Load(20000);
    Logic().SetPosition(8000);
    Logic().CmPlay();
    // Emitting pressed and released separately mimics a held button; letting go resumes the play
    // that ran before.
    emit Button(212)->pressed();
    EXPECT_TRUE(Logic().Rewinding());
    emit Button(212)->released();
    EXPECT_FALSE(Logic().Rewinding());
    EXPECT_TRUE(device.IsPlaying());
    emit Button(213)->pressed();
    EXPECT_TRUE(Logic().FastForwarding());
    Button(203)->click();
    EXPECT_FALSE(device.IsPlaying());

    // A held key or pedal: the button looks pressed while the spool runs.
    pView->HoldButton(TransportView::kIdRewind, true);
    EXPECT_TRUE(Logic().Rewinding());
    EXPECT_TRUE(Button(212)->isDown());
    // A spool started while stopped ends stopped, unlike one released during play.
    pView->HoldButton(TransportView::kIdRewind, false);
    EXPECT_FALSE(device.IsPlaying());
    EXPECT_FALSE(Button(212)->isDown());
}

TEST_F(TransportViewTest, ScrollBarsShowWhatTheTransportMadeOfTheirInput) {
    // One step up from 100% gives 120%, and the bar is moved to where the transport puts that
    // speed.
    Bar(kIdSpeed)->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(Logic().Speed(), 120);
    EXPECT_EQ(LabelText(kIdSpeedLabel), "Speed (120%)");
    EXPECT_EQ(Bar(kIdSpeed)->value(), 47);
    // Stepping down from 44% leaves the speed at 44 and puts the bar back at 9, so the transport's
    // answer overrides the bar's own move.
    Logic().CmPlay(44);
    Bar(kIdSpeed)->triggerAction(QAbstractSlider::SliderSingleStepSub);
    EXPECT_EQ(Logic().Speed(), 44);
    EXPECT_EQ(Bar(kIdSpeed)->value(), 9);
    Bar(kIdSpeed)->triggerAction(QAbstractSlider::SliderToMaximum);
    EXPECT_EQ(Logic().Speed(), 150);

    Load(10000);
    Logic().SetPosition(5000);
    // A page step from 5000 ms adds 2000 ms, and the bar follows to 70.
    Bar(kIdPosition)->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(Logic().Position(), 7000);
    EXPECT_EQ(Bar(kIdPosition)->value(), 70);
    Bar(kIdPosition)->triggerAction(QAbstractSlider::SliderToMinimum);
    EXPECT_EQ(Logic().Position(), 0);
    EXPECT_EQ(LabelText(kIdTime), "0:00:00.0");
}

TEST_F(TransportViewTest, VolumeControlStoresTheUsersLevel) {
    LDBEdit* pVolume = window.ControlAs<LDBEdit>(kIdVolume);
    // textEdited stands for the user's typing, so the value reaches both the settings and the
    // device's last volume call.
    emit pVolume->TextBox()->textEdited(QStringLiteral("-10dB"));
    EXPECT_EQ(ReadSetting(kSoundOutVolume), -10);
    ASSERT_FALSE(device.volumes.empty());
    EXPECT_EQ(device.volumes.back().second, -10);
    // Volume up goes through the transport, here from -10 to -8, and the edit and the setting
    // follow it.
    Logic().CmVolumeUp();
    EXPECT_EQ(pVolume->Value(), -8);
    EXPECT_EQ(ReadSetting(kSoundOutVolume), -8);
}

TEST_F(TransportViewTest, MenuCommandsReachTheTransport) {
    Load(10000);
    EXPECT_TRUE(pView->OnCommand(kCmPlaySlow));
    EXPECT_TRUE(device.IsPlaying());
    EXPECT_EQ(LabelText(kIdSpeedLabel), "Speed (50%)");
    EXPECT_TRUE(pView->OnCommand(kCmStop));
    EXPECT_FALSE(device.IsPlaying());
    EXPECT_TRUE(pView->OnCommand(kCmEnd));
    EXPECT_EQ(Logic().Position(), 10000);
    // Commands the view does not handle answer false, so the caller can route them elsewhere.
    EXPECT_FALSE(pView->OnCommand(kCmFileSave));
}

TEST_F(TransportViewTest, ChannelsWindowChangesRestartPlaybackWithTheNewLevels) {
    // Three channels give the channels window three boxes; unticking one restarts playback, which
    // shows as one more device start once events are processed.
    Load(10000, 3);
    Logic().CmPlay();
    ChannelsDialog* pChannels = pView->Channels().Window();
    ASSERT_NE(pChannels, nullptr);
    EXPECT_EQ(pChannels->Count(), 3);
    const int nStarts = device.nStarts;
    pChannels->OnBox(0)->click();
    QApplication::processEvents();
    EXPECT_EQ(device.nStarts, nStarts + 1);
    EXPECT_FALSE(pView->ChannelSettings()[0].bOn);
    // Switching to a one-channel dictation leaves no channels window.
    Load(10000, 1);
    Logic().CmPlay();
    EXPECT_EQ(pView->Channels().Window(), nullptr);
}

// What the media-player service is told: each input, and whether it changed the state (play,
// stop, dictation) and whether it jumped.
TEST_F(TransportViewTest, ChangeHandlersHearOfStateChangesAndJumps) {
    int nStateChanges = 0;
    int nJumps = 0;
    pView->SetChangeHandlers([&nStateChanges] { ++nStateChanges; }, [&nJumps] { ++nJumps; });
    struct Case {
        const char* szInput;
        std::function<void()> input;
        int nStateChanges;
        int nJumps;
    };
    // The cases run in order on one fixture, so each starts where the last left off: the start
    // button is pressed while playing, and stop counts as both a state change and a jump.
    const Case cases[] = {
        {"dictation", [this] { Load(10000); }, 1, 0},
        {"play button", [this] { Button(201)->click(); }, 1, 0},
        {"start button", [this] { Button(211)->click(); }, 0, 1},
        {"end menu command", [this] { pView->OnCommand(kCmEnd); }, 0, 1},
        {"stop button", [this] { Button(203)->click(); }, 1, 1},
        {"position bar",
         [this] { Bar(kIdPosition)->triggerAction(QAbstractSlider::SliderToMinimum); }, 0, 1},
        {"rewind released", [this] { pView->HoldButton(212, false); }, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.szInput);
        // Counters are reset per case so each expectation counts only its own input.
        nStateChanges = 0;
        nJumps = 0;
        c.input();
        EXPECT_EQ(nStateChanges, c.nStateChanges);
        EXPECT_EQ(nJumps, c.nJumps);
    }
}

}  // namespace
