/*
 * Tests the dictation forward dialog and forwarding from the main window. The dialog reads its
 * saved method and fields from the user registry when built, and enables only the controls of the
 * checked method radio. It refuses to forward without a method or that method's required field,
 * and writes nothing to the registry until a forward succeeds. The main-window fixture writes one
 * dictation record and WAV into the data folder's Current directory. A ModalDriver then fills in
 * each forward dialog that opens, once from the menu and once from Ctrl+F.
 */
#include "app/ForwardDialog.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRadioButton>
#include <filesystem>

#include "AppTestMain.h"
#include "MessageBoxRecorder.h"
#include "ModalDriver.h"
#include "app/MainCommands.h"
#include "app/MainDialog.h"
#include "dictation/DictationRecord.h"
#include "dictation/FilesList.h"
#include "runtime/DataFolderEnv.h"
#include "runtime/RegistryStore.h"
#include "transport/TransportFakes.h"

namespace {

class ForwardDialogTest : public AppTest {
protected:
    DataFolderEnv env;
};

TEST_F(ForwardDialogTest, OnlyTheChosenMethodsControlsAreEnabled) {
    // SendMethod 3 comes back as the checked FTP radio; the main-window test shows the folder
    // method stored as 2.
    RegistryWriteInt(RegistryStore::User, "Send", "SendMethod", 3);
    RegistryWriteString(RegistryStore::User, "Send", "FtpServer", "ftp.example.org");
    RegistryWriteString(RegistryStore::User, "Send", "Folder", "/srv/pool");
    RegistryWriteBool(RegistryStore::User, "Settings", "Reencrypt", true);
    // The dictation path need not exist for the dialog to build, load its settings and show its
    // controls.
    ForwardDialog dialog(nullptr, "/nowhere/00000001.dat", nullptr);
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), "Forward Dictation");
    EXPECT_TRUE(dialog.ControlAs<QRadioButton>(ForwardDialog::kIdFtp)->isChecked());
    EXPECT_EQ(dialog.ControlAs<QLineEdit>(ForwardDialog::kIdServer)->text(), "ftp.example.org");
    EXPECT_EQ(dialog.ControlAs<QLineEdit>(ForwardDialog::kIdFolder)->text(), "/srv/pool");
    EXPECT_EQ(dialog.ControlAs<QLineEdit>(ForwardDialog::kIdPassword)->echoMode(),
              QLineEdit::Password);
    EXPECT_TRUE(dialog.ControlAs<QCheckBox>(ForwardDialog::kIdReencrypt)->isChecked());
    // The range is inclusive, and streaming the id into the failure names the control that broke
    // the expectation.
    const auto expectEnabled = [&](int first, int last, bool bEnabled) {
        for (int id = first; id <= last; ++id) {
            EXPECT_EQ(dialog.Control(id)->isEnabled(), bEnabled) << id;
        }
    };
    // With FTP chosen, both lower ranges are disabled and the FTP range 110 to 117 is enabled.
    expectEnabled(102, 104, false);
    expectEnabled(106, 108, false);
    expectEnabled(110, 117, true);
    // Checking a radio updates the enabled states at once, with no event processing between the
    // change and the checks.
    dialog.ControlAs<QRadioButton>(ForwardDialog::kIdEmail)->setChecked(true);
    expectEnabled(102, 104, true);
    expectEnabled(110, 117, false);
}

// Validation runs in order, so the method is checked before the method's own field.
TEST_F(ForwardDialogTest, ForwardNeedsAMethodAndItsFieldsAndStoresNothingUntilThen) {
    ForwardDialog dialog(nullptr, "/nowhere/00000001.dat", nullptr);
    dialog.show();
    {
        // Each recorder lives in its own block, so it holds only the boxes raised by the one
        // Command inside it.
        MessageBoxRecorder boxes;
        dialog.Command(ForwardDialog::kIdForward);
        EXPECT_EQ(boxes.messages, std::vector<std::string>{"Please select a forward method."});
    }
    dialog.ControlAs<QRadioButton>(ForwardDialog::kIdEmail)->setChecked(true);
    {
        MessageBoxRecorder boxes;
        dialog.Command(ForwardDialog::kIdForward);
        EXPECT_EQ(boxes.messages,
                  std::vector<std::string>{"Please enter the recipient's email address."});
    }
    // A failed forward leaves the dialog open and stores no method.
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_FALSE(RegistryHasValue(RegistryStore::User, "Send", "SendMethod"));
}

// Forward from the main window's menu: the selected dictation goes into a folder, and the
// choice is kept for the next forward.
class MainWindowForwardTest : public AppTest {
protected:
    // The record's senderid 5 and number 9 give the forwarded file name dctfwd5-9.dct checked
    // below.
    MainWindowForwardTest() {
        current = env.data() + "/Current";
        std::filesystem::create_directories(current);
        WriteText(current + "/00000001.dat", "[file]\nname=Letter\ndate=0\nsenderid=5\nnumber=9\n");
        WriteTestWav(current + "/00000001.wav", 500);
        // The fake transport lets the main window start without a recording device.
        pDialog = std::make_unique<MainDialog>(std::make_unique<FakeTransportDevice>());
        pDialog->show();
        QApplication::processEvents();
    }
    // The main window is released before the data folder and temporary folders are removed.
    ~MainWindowForwardTest() override { pDialog.reset(); }

    DataFolderEnv env;
    TempFolder pool;
    std::string current;
    std::unique_ptr<MainDialog> pDialog;
};

TEST_F(MainWindowForwardTest, ForwardToFolderFromTheMenuAndByCtrlF) {
    // The menu item; the toolbar button is hidden by default.
    QAction* pForward = nullptr;
    // Every action bound to the forward command is returned; the loop keeps the last enabled one,
    // which is the menu item.
    for (QAction* pAction : pDialog->Commands(kCmForward)) {
        pForward = pAction->isEnabled() ? pAction : pForward;
    }
    ASSERT_NE(pForward, nullptr);
    TempFolder second;
    // The callback captures target by reference, so the second forward goes to whatever folder
    // target holds at that time.
    std::string target = pool.path();
    int nForwards = 0;
    // The driver calls back for each modal widget. The "sent" property marks a forward dialog
    // already filled, so a second call for the same dialog does nothing.
    ModalDriver driver([&](QWidget* pModal) {
        if (auto* pForwardDialog = qobject_cast<ForwardDialog*>(pModal);
            pForwardDialog && !pForwardDialog->property("sent").toBool()) {
            pForwardDialog->setProperty("sent", true);
            ++nForwards;
            pForwardDialog->ControlAs<QRadioButton>(ForwardDialog::kIdFolderMethod)
                ->setChecked(true);
            pForwardDialog->ControlAs<QLineEdit>(ForwardDialog::kIdFolder)
                ->setText(QString::fromStdString(target));
            pForwardDialog->Command(ForwardDialog::kIdForward);
        }
    });
    pForward->trigger();
    ASSERT_EQ(nForwards, 1);
    EXPECT_TRUE(std::filesystem::exists(pool / "dctfwd5-9.dct"));
    // The dictation's .dat record keeps the forward target as its status text.
    EXPECT_EQ(ReadRecordString(current + "/00000001.dat", kRecordStatus),
              "Forwarded to " + pool.path());
    // Only after a successful forward are the method and folder stored for the next forward.
    EXPECT_EQ(RegistryReadInt(RegistryStore::User, "Send", "SendMethod", 0), 2);
    EXPECT_EQ(RegistryReadString(RegistryStore::User, "Send", "Folder"), pool.path());

    target = second.path();
    // The shortcut is sent to the focused widget when there is one, since that is where a real key
    // press would arrive.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_F, Qt::ControlModifier);
    QWidget* pFocus = pDialog->focusWidget();
    QApplication::sendEvent(pFocus ? pFocus : pDialog.get(), &press);
    ASSERT_EQ(nForwards, 2);
    EXPECT_TRUE(std::filesystem::exists(second / "dctfwd5-9.dct"));
    // An empty message list means neither forward raised a message box.
    EXPECT_TRUE(driver.messages.empty());
}

}  // namespace
