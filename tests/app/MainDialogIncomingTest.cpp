/*
 * Tests the Load Now command of the main window against the incoming-source settings. With no
 * source, the command shows a message and never calls the subsystems. With a folder source, the
 * toolbar button stays checked and reads "Loading..." until MainNotify reports that the pass is
 * complete. End to end, a WAV file waiting in the folder becomes one list row and leaves the
 * folder. The fixture enables the toolbar buttons and creates the incoming folder, and the first
 * two tests register a LoadNowRecorder so they count LoadNow calls instead of loading.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QToolBar>
#include <chrono>
#include <filesystem>
#include <thread>

#include "AppTestMain.h"
#include "MessageBoxRecorder.h"
#include "app/MainCommands.h"
#include "app/MainDialog.h"
#include "dictation/FilesList.h"
#include "loading/IncomingSources.h"
#include "runtime/DataFolderEnv.h"
#include "runtime/MainNotify.h"
#include "runtime/RegistryStore.h"
#include "runtime/SettingsDefaults.h"
#include "transport/TransportFakes.h"

namespace {

namespace fs = std::filesystem;

// Counts LoadNow calls so a test can check whether the command reached the subsystems, without
// running a real load.
class LoadNowRecorder : public MainSubsystems {
public:
    void LoadNow() override { ++nLoadNow; }
    int nLoadNow = 0;
};

class MainDialogIncomingTest : public AppTest {
protected:
    MainDialogIncomingTest() {
        // 255 sets all eight low bits of the show-buttons mask before any dialog is built, so the
        // toolbar is laid out with those buttons.
        WriteSetting(kShowButtons, 255);
        fs::create_directories(szIncoming);
    }
    void AddFolderSource(int nLoadMode) {
        // Registers exactly one machine-wide source, at index 0, as a folder source reading
        // szIncoming; the load mode is the caller's.
        RegistryWriteInt(RegistryStore::Machine, "Incoming", "Count", 1);
        RegistryWriteInt(RegistryStore::Machine, "Incoming0", "Type", INCOMING_TYPE_FOLDER);
        RegistryWriteInt(RegistryStore::Machine, "Incoming0", "LoadMode", nLoadMode);
        RegistryWriteString(RegistryStore::Machine, "Incoming0", "Folder", szIncoming);
    }
    static void Show(MainDialog& dialog) {
        dialog.show();
        // Five passes let the queued layout and start-up events run before the test inspects the
        // window.
        for (int i = 0; i < 5; ++i) {
            QApplication::processEvents();
        }
    }
    static QAction* LoadNowButton(MainDialog& dialog) {
        for (QAction* pAction : dialog.ControlAs<QToolBar>(kIdToolbar)->actions()) {
            // Toolbar actions carry their command id in data(), which is how the button is found;
            // the helper returns nullptr if the toolbar holds no Load Now action.
            if (pAction->data().toInt() == kCmLoadNow) {
                return pAction;
            }
        }
        return nullptr;
    }

    DataFolderEnv env;
    // Built from env, so env must stay declared before this member.
    std::string szIncoming = env.data() + "/../incoming";
    LoadNowRecorder recorder;
};

TEST_F(MainDialogIncomingTest, WithoutASourceLoadNowSaysWhereToSetOneUp) {
    MainDialog dialog(std::make_unique<FakeTransportDevice>());
    dialog.SetSubsystems(&recorder);
    Show(dialog);
    MessageBoxRecorder boxes;
    dialog.Commands(kCmLoadNow).front()->trigger();  // File menu, Ctrl+Y
    QApplication::processEvents();
    EXPECT_EQ(boxes.messages,
              std::vector<std::string>{
                  "You can only use the Load Now option after you have setup for automatic "
                  "downloading. To do this open Settings, select the \"Incoming\" tab and click "
                  "\"Add\"."});
    EXPECT_EQ(recorder.nLoadNow, 0);
}

TEST_F(MainDialogIncomingTest, TheButtonReadsLoadingUntilThePassEnds) {
    AddFolderSource(INCOMING_MANUAL_ONE);
    MainDialog dialog(std::make_unique<FakeTransportDevice>());
    dialog.SetSubsystems(&recorder);
    Show(dialog);
    QAction* pButton = LoadNowButton(dialog);
    ASSERT_NE(pButton, nullptr);
    EXPECT_TRUE(pButton->isVisible());
    EXPECT_TRUE(pButton->isEnabled());
    pButton->trigger();
    EXPECT_EQ(recorder.nLoadNow, 1);
    EXPECT_TRUE(pButton->isChecked());
    EXPECT_EQ(pButton->text(), "Loading...");

    // Stands in for the loader finishing; the reset reaches the button only through the event
    // loop, hence the pumping below.
    MainNotify::Instance().NotifyLoadNowComplete();
    for (int i = 0; i < 5; ++i) {
        QApplication::processEvents();
    }
    EXPECT_FALSE(pButton->isChecked());
    EXPECT_EQ(pButton->text(), "Load Now");
}

// The whole way: the window's Load Now wakes the incoming loader, which fetches the waiting
// file from the shared folder, and the load queue turns it into a dictation in the list.
TEST_F(MainDialogIncomingTest, LoadNowBringsAWaitingDictationIntoTheList) {
    AddFolderSource(INCOMING_MANUAL_ONE);
    WriteTestWav(szIncoming + "/letter.wav", 1000);
    // Unlike the other tests, no recorder is set here, so the dialog's own loading runs.
    MainDialog dialog(std::make_unique<FakeTransportDevice>());
    Show(dialog);
    ASSERT_EQ(dialog.List().RowCount(), 0);
    dialog.Commands(kCmLoadNow).front()->trigger();
    // The load finishes asynchronously, so the test polls for up to 20 seconds, pumping events so
    // that the finished file can be added to the list.
    auto tEnd = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (dialog.List().RowCount() == 0 && std::chrono::steady_clock::now() < tEnd) {
        QApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(dialog.List().RowCount(), 1);
    // Once loaded, the file has been taken out of the incoming folder, not copied.
    EXPECT_FALSE(fs::exists(szIncoming + "/letter.wav"));
    dialog.done(0);
}

}  // namespace
