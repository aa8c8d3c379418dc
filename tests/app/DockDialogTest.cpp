// The dock as the typist meets it, offscreen: the main window with its dock commands, the
// audio-cable dock window over a stand-in input device that delivers exact buffers, and the
// file-transfer dialog over a real folder.

#include "app/DockDialog.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <filesystem>
#include <fstream>

#include "AppTestMain.h"
#include "ModalDriver.h"
#include "app/DockTransferDlg.h"
#include "app/MainCommands.h"
#include "app/MainDialog.h"
#include "audio/FakeSoundInDevice.h"
#include "dictation/FilesList.h"
#include "runtime/DataFolderEnv.h"
#include "runtime/SettingsDefaults.h"
#include "transport/TransportFakes.h"

namespace fs = std::filesystem;

namespace {

// One buffer holds a tenth of a second at kDockRate.
constexpr int32_t kFrames = kDockRate / 10;

// Alternates +nPeak and -nPeak sample by sample, so the buffer's peak is nPeak; nPeak 0 gives
// silence.
std::vector<int16_t> Buffer(int16_t nPeak) {
    std::vector<int16_t> samples(kFrames);
    for (int32_t i = 0; i < kFrames; ++i) {
        samples[i] = i % 2 == 0 ? nPeak : static_cast<int16_t>(-nPeak);
    }
    return samples;
}

// Records each file the main window queues, by file name with its delete flag, and reports
// success.
class QueueRecorder : public MainSubsystems {
public:
    bool QueueLoad(const std::string& path, bool bDeleteOriginal) override {
        queued.emplace_back(fs::path(path).filename().string(), bDeleteOriginal);
        return true;
    }
    std::vector<std::pair<std::string, bool>> queued;
};

class DockDialogTest : public AppTest {
protected:
    DockDialogTest() {
        // The dock writes its recordings into Current, so the folder must exist before any dock
        // opens.
        fs::create_directories(env.data() + "/Current");
        window.SetSubsystems(&subsystems);
        window.show();
        QApplication::processEvents();
    }
    // Deletes the dock before its parent window is closed.
    ~DockDialogTest() override {
        pDock.reset();
        window.done(0);
    }

    // Begin must succeed before the dock is shown. The main window is its parent, and the driver
    // and queue given here feed it.
    DockDialog& OpenDock() {
        pDock = std::make_unique<DockDialog>(&window, &driver, &queue);
        EXPECT_TRUE(pDock->Begin());
        pDock->show();
        return *pDock;
    }

    // Delivers each buffer and runs the queue's pending notifications before the next one; Qt
    // events are handled once at the end. An ASSERT failure returns only from Feed, not from the
    // test.
    void Feed(int16_t nPeak, int n) {
        for (int i = 0; i < n; ++i) {
            ASSERT_TRUE(driver.Feed(Buffer(nPeak), 1));
            queue.RunPending();
        }
        QApplication::processEvents();
    }

    // Finds the button by its label "&Done", since the test has no id for it.
    static QPushButton* DoneButton(const DockDialog& dock) {
        for (QPushButton* pButton : dock.findChildren<QPushButton*>()) {
            if (pButton->text() == "&Done") {
                return pButton;
            }
        }
        return nullptr;
    }
    QString Status() const { return pDock->ControlAs<QLabel>(DockDialog::kIdStatus)->text(); }
    // Returns the first action bound to the dock button, or nullptr if there is none.
    QAction* DockButton() {
        for (QAction* pAction : window.Commands(kCmDockButton)) {
            return pAction;
        }
        return nullptr;
    }
    std::vector<std::string> CurrentFiles() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(env.data() + "/Current")) {
            names.push_back(entry.path().filename().string());
        }
        return names;
    }

    DataFolderEnv env;
    QueueRecorder subsystems;
    MainDialog window{std::make_unique<FakeTransportDevice>()};
    FakeSoundInDriver driver;
    LNotifyQueue queue;
    std::unique_ptr<DockDialog> pDock;
};

TEST_F(DockDialogTest, TheDictationIsListedWhileItRecordsAndStaysAfterDone) {
    // The dictation name takes the stored number, giving "Dock 41".
    WriteSetting(kNumber, 41);
    DockDialog& dock = OpenDock();
    EXPECT_EQ(dock.windowTitle(), "Dock (Audio Cable)");
    EXPECT_EQ(Status().toStdString(), kDockStatusStarted);
    EXPECT_FALSE(dock.Control(DockDialog::kIdRestart)->isEnabled());
    // No row appears until sound arrives.
    EXPECT_EQ(window.List().RowCount(), 0);

    Feed(8192, 10);
    ASSERT_EQ(window.List().RowCount(), 1);
    EXPECT_EQ(window.List().Row(0).szColumn[kColumnRecording], "Dock 41");
    EXPECT_EQ(Status().toStdString(), kDockStatusRecording);
    EXPECT_TRUE(dock.Control(DockDialog::kIdRestart)->isEnabled());

    DoneButton(dock)->click();
    QApplication::processEvents();
    EXPECT_FALSE(dock.isVisible());
    EXPECT_EQ(window.List().RowCount(), 1);
    EXPECT_TRUE(fs::exists(dock.Session().RecordPath()));
    // Samples are 16-bit, two bytes each, so the audio file holds more than nine of the ten
    // buffers fed.
    EXPECT_GT(fs::file_size(dock.Session().AudioPath()), size_t{2 * 9 * kFrames});
}

// The window's own dock, on the sound system's device: the button stays pressed while it is open,
// and closing it without a sound takes the dictation away again.
TEST_F(DockDialogTest, TheDockButtonIsPressedWhileTheDockWindowIsOpen) {
    // The audio cable command opens the dock as a child of the main window and stores the method
    // as 0.
    window.Commands(kCmDockAudioCable).front()->trigger();
    QApplication::processEvents();
    auto* pOpened = window.findChild<DockDialog*>();
    ASSERT_NE(pOpened, nullptr);
    EXPECT_TRUE(pOpened->isVisible());
    EXPECT_TRUE(DockButton()->isChecked());
    EXPECT_EQ(ReadSetting(kDockMethod), 0);
    EXPECT_TRUE(fs::exists(pOpened->Session().RecordPath())) << "made when the dock opens";

    DockButton()->trigger();  // the method last used: the open window comes to the front
    // Triggering again while the dock is open creates no second window.
    EXPECT_EQ(window.findChildren<DockDialog*>().size(), 1);
    EXPECT_TRUE(DockButton()->isChecked());

    pOpened->close();
    QApplication::processEvents();
    EXPECT_FALSE(DockButton()->isChecked());
    // When closed with no sound received, the dock removes the files it created on opening.
    EXPECT_TRUE(CurrentFiles().empty());
}

TEST_F(DockDialogTest, NothingHeardLeavesNothingBehindAndTheChoicesAreKept) {
    DockDialog& dock = OpenDock();
    // Five silent buffers never start a recording.
    Feed(0, 5);
    dock.ControlAs<QCheckBox>(DockDialog::kIdUseActivate)->setChecked(false);
    // Turning activation off disables the level that would start it.
    EXPECT_FALSE(dock.Control(DockDialog::kIdActivateLevel)->isEnabled());
    dock.Command(DockDialog::kIdDone);
    QApplication::processEvents();
    EXPECT_EQ(window.List().RowCount(), 0);
    EXPECT_TRUE(CurrentFiles().empty());
    // Done stores the unchecked activation choice.
    EXPECT_FALSE(ReadSetting(kDockUseActivate));
}

TEST_F(DockDialogTest, ADeviceAndChannelThatAreGoneFallBackToTheDefaults) {
    // Device 40 and channel 30 do not exist, so both lists fall back to their first entry.
    WriteSetting(kDockSoundIn, 40);
    WriteSetting(kDockSoundInChan, 30);
    DockDialog& dock = OpenDock();
    EXPECT_EQ(dock.ControlAs<QComboBox>(DockDialog::kIdDevice)->currentIndex(), 0);
    EXPECT_EQ(dock.ControlAs<QComboBox>(DockDialog::kIdChannel)->currentIndex(), 0);
    EXPECT_EQ(driver.opens.back(), 0) << "recording from the default device";
    dock.Command(DockDialog::kIdDone);
    EXPECT_EQ(ReadSetting(kDockSoundIn), 0);
    // The first channel entry is stored as -1.
    EXPECT_EQ(ReadSetting(kDockSoundInChan), -1);
}

TEST_F(DockDialogTest, TheWindowFinishesByItselfOnceTheSoundHasStopped) {
    long long tNow = 1000;
    DockDialog& dock = OpenDock();
    // Replaces the session's clock so the test can step quiet time.
    dock.Session().SetClock([&] { return tNow; });
    Feed(8192, 5);
    // Moving the clock forward by the quiet period before two silent buffers makes the dock finish
    // without a Done.
    tNow += kDockQuietEndSeconds;
    Feed(0, 2);
    QApplication::processEvents();
    EXPECT_FALSE(dock.isVisible());
    EXPECT_EQ(window.List().RowCount(), 1);
    EXPECT_TRUE(fs::exists(dock.Session().RecordPath()));
}

TEST_F(DockDialogTest, TheFileTransferDockAsksOnceThenTheButtonLoadsTheFolder) {
    const std::string szCard = env.data() + "/card";
    fs::create_directories(szCard + "/DSS_FLDA");
    // memo.wav under DSS_FLDA gets queued; readme.txt at the top level does not.
    std::ofstream(szCard + "/DSS_FLDA/memo.wav") << "audio";
    std::ofstream(szCard + "/readme.txt") << "text";
    ModalDriver driverOfDialogs([&](QWidget* pModal) {
        auto* pTransfer = qobject_cast<DockTransferDlg*>(pModal);
        ASSERT_NE(pTransfer, nullptr);
        // The delete choice starts checked; unchecking it makes the queued flag false.
        EXPECT_TRUE(pTransfer->ControlAs<QCheckBox>(DockTransferDlg::kIdDelete)->isChecked());
        pTransfer->ControlAs<QLineEdit>(DockTransferDlg::kIdFolder)
            ->setText(QString::fromStdString(szCard));
        pTransfer->ControlAs<QCheckBox>(DockTransferDlg::kIdDelete)->setChecked(false);
        pTransfer->Command(DockTransferDlg::kIdOk);
    });
    window.Commands(kCmDockFileTransfer).front()->trigger();
    EXPECT_EQ(subsystems.queued, (std::vector<std::pair<std::string, bool>>{{"memo.wav", false}}));
    EXPECT_EQ(ReadSetting(kDockMethod), 1);
    // OK stores the file-transfer method as 1, along with the chosen folder.
    EXPECT_EQ(ReadSetting(kDockTnfFolder), szCard);

    // The dock button now uses the file transfer without asking again.
    std::ofstream(szCard + "/second.mp3") << "audio";
    subsystems.queued.clear();
    DockButton()->trigger();
    // After second.mp3 is added, the button queues two files and shows no message.
    EXPECT_EQ(subsystems.queued.size(), 2u);
    EXPECT_TRUE(driverOfDialogs.messages.empty());
}

TEST_F(DockDialogTest, AnUnpluggedCardIsReported) {
    // Sets the file-transfer method with a folder that does not exist.
    WriteSetting(kDockMethod, 1);
    WriteSetting(kDockTnfFolder, env.data() + "/unplugged");
    // The callback does nothing, because the missing card should raise only a message.
    ModalDriver driverOfDialogs([](QWidget*) {});
    DockButton()->trigger();
    ASSERT_EQ(driverOfDialogs.messages.size(), 1u);
    EXPECT_NE(driverOfDialogs.messages[0].find("cannot be found"), std::string::npos);
    EXPECT_TRUE(subsystems.queued.empty());
}

}  // namespace
