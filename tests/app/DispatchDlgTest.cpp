/*
 * Tests sending typed work by email. DispatchDlg is filled from a DispatchRequest that names the
 * record, the author's address, the dictation name, the text file and an attachment. The probe
 * subclass replaces the send with a recorder that returns a chosen result; the other tests route
 * the real send through registry settings to a local SMTP test server. LEmailSendSettingsDlg is
 * checked for which controls it enables and what OK stores. The last test drives the main window's
 * dispatch command through its modal dialog until the record lands in Done.
 */
#include "app/DispatchDlg.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <filesystem>

#include "AppTestMain.h"
#include "MessageBoxRecorder.h"
#include "ModalDriver.h"
#include "app/LEmailSendSettingsDlg.h"
#include "app/MainCommands.h"
#include "app/MainDialog.h"
#include "dictation/DictationRecord.h"
#include "dictation/FilesList.h"
#include "dispatch/SmtpTestServer.h"
#include "runtime/DataFolderEnv.h"
#include "runtime/RegistryStore.h"
#include "runtime/SettingsDefaults.h"
#include "transport/TransportFakes.h"

namespace {

// The dialog with the send replaced: it records the requests and answers nResult.
class ProbeDispatchDlg : public DispatchDlg {
public:
    using DispatchDlg::DispatchDlg;
    using DispatchDlg::OnCommand;
    // Records each request and whether desktop mail was chosen, then returns nResult. Starting at
    // LPROCESS_FAILED keeps the dialog open until a test sets success.
    int SendProcess(const EmailSendRequest& request, bool bUseDesktopMail) override {
        sent.push_back(request);
        bDesktopMail = bUseDesktopMail;
        return nResult;
    }
    std::vector<EmailSendRequest> sent;
    bool bDesktopMail = false;
    int nResult = LPROCESS_FAILED;
};

class DispatchDialogTest : public AppTest {
protected:
    DispatchDialogTest() {
        // The body box shows this CRLF text as "Typed\nwork", but the send receives it as it was
        // read.
        WriteText(folder / "00000001.txt", "Typed\r\nwork");
        // The fields are the record path, the author's address, the dictation name, the text path
        // and an empty attachment path.
        request = {folder / "00000001.dat", "author@example.org", "Letter", folder / "00000001.txt",
                   ""};
    }
    // Turns desktop mail off in the registry and points SMTP at this machine on the given port.
    void UseSmtp(int port) {
        WriteRegistry(kEmailUseMapi, false);
        WriteRegistry(kEmailSmtpHost, "127.0.0.1");
        WriteRegistry(kEmailSmtpPort, port);
        WriteRegistry(kEmailReplyTo, "typist@example.org");
    }

    DataFolderEnv env;
    TempFolder folder;
    DispatchRequest request;
};

TEST_F(DispatchDialogTest, ClosesWithOkOnlyOnceTheMailWentOut) {
    ProbeDispatchDlg dialog(nullptr, request);
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), "Dispatch");
    // The subject is built from the dictation name "Letter".
    EXPECT_EQ(dialog.ControlAs<QLineEdit>(DispatchDlg::kIdSubject)->text(), "Dictation (Letter)");
    EXPECT_EQ(dialog.ControlAs<QPlainTextEdit>(DispatchDlg::kIdBody)->toPlainText(), "Typed\nwork");

    // With the To box cleared, the send must stop with one message and nothing sent.
    dialog.ControlAs<QLineEdit>(DispatchDlg::kIdTo)->clear();
    {
        MessageBoxRecorder boxes;
        dialog.OnCommand(DispatchDlg::kIdDispatch);
        EXPECT_EQ(boxes.messages, std::vector<std::string>{"Please enter an email address."});
    }
    EXPECT_TRUE(dialog.sent.empty());

    dialog.ControlAs<QLineEdit>(DispatchDlg::kIdTo)->setText("other@example.org");
    dialog.OnCommand(DispatchDlg::kIdDispatch);
    ASSERT_EQ(dialog.sent.size(), 1u);
    // A failed send leaves the dialog open. Because no mail setting was written, desktop mail is
    // used.
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(dialog.bDesktopMail);
    EXPECT_EQ(dialog.sent[0].szTo, "other@example.org");
    EXPECT_EQ(dialog.sent[0].szBody, "Typed\r\nwork");
    // The empty attachment path still arrives as one empty entry.
    EXPECT_EQ(dialog.sent[0].attachments, std::vector<std::string>{""});

    dialog.nResult = LPROCESS_SUCCEEDED;
    dialog.OnCommand(DispatchDlg::kIdDispatch);
    // Only a succeeded result accepts the dialog.
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST_F(DispatchDialogTest, SendsInTheProgressWindowToTheMailServer) {
    SmtpTestServer server;
    UseSmtp(server.Port());
    WriteText(folder / "00000001report.doc", "the document");
    request.szAttachmentPath = folder / "00000001report.doc";
    DispatchDlg dialog(nullptr, request);
    dialog.show();
    // Command runs the real send. Afterwards, Read takes named parts of the first message the
    // server received.
    dialog.Command(DispatchDlg::kIdDispatch);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(server.Read(0, "subject"), "Dictation (Letter)");
    // The attachment is sent under its file name alone, without the folder.
    EXPECT_EQ(server.Read(0, "att-0.name"), "00000001report.doc");
    EXPECT_EQ(server.Read(0, "att-0.bin"), "the document");
}

TEST_F(DispatchDialogTest, FailedSendShowsWhyAndKeepsWhatWasTyped) {
    SilentServer closed;
    UseSmtp(closed.Port());
    // An empty host is written over the one UseSmtp set, so the send fails.
    WriteRegistry(kEmailSmtpHost, "");
    DispatchDlg dialog(nullptr, request);
    dialog.show();
    dialog.ControlAs<QLineEdit>(DispatchDlg::kIdSubject)->setText("Changed");
    MessageBoxRecorder boxes;
    dialog.Command(DispatchDlg::kIdDispatch);
    EXPECT_TRUE(dialog.isVisible());
    ASSERT_EQ(boxes.messages.size(), 1u);
    EXPECT_EQ(boxes.messages[0].rfind("Unable to send email because you have not entered", 0), 0u);
    // Fields returns what the boxes hold, so the changed subject survives the failure.
    EXPECT_EQ(dialog.Fields().szSubject, "Changed");
}

class EmailSettingsDialogTest : public AppTest {
protected:
    DataFolderEnv env;
};

TEST_F(EmailSettingsDialogTest, ServerControlsFollowTheChoiceAndOkStoresThem) {
    bool bDesktopMail = false;
    // The callback answers false here. With the mail choice selected, OK then shows one message,
    // keeps the dialog open and stores nothing.
    LEmailSendSettingsDlg dialog(nullptr, [&] { return bDesktopMail; });
    dialog.show();
    EXPECT_TRUE(dialog.ControlAs<QRadioButton>(LEmailSendSettingsDlg::kIdUseMail)->isChecked());
    // While the mail choice is checked, every server control is disabled.
    for (const int id : {LEmailSendSettingsDlg::kIdHost, LEmailSendSettingsDlg::kIdPort,
                         LEmailSendSettingsDlg::kIdSecurity, LEmailSendSettingsDlg::kIdReplyTo}) {
        EXPECT_FALSE(dialog.Control(id)->isEnabled()) << id;
    }
    {
        MessageBoxRecorder boxes;
        dialog.Command(LEmailSendSettingsDlg::kIdOk);
        ASSERT_EQ(boxes.messages.size(), 1u);
        EXPECT_EQ(boxes.messages[0].rfind("Your email software (eg. Eudora / Outlook)", 0), 0u);
    }
    EXPECT_TRUE(dialog.isVisible());
    // The refused OK wrote no kEmailUseMapi value.
    EXPECT_FALSE(RegistryHasValue(kEmailUseMapi.store, kEmailUseMapi.subkey, kEmailUseMapi.name));

    dialog.ControlAs<QRadioButton>(LEmailSendSettingsDlg::kIdUseSmtp)->setChecked(true);
    EXPECT_TRUE(dialog.Control(LEmailSendSettingsDlg::kIdHost)->isEnabled());
    // The host text is stored exactly as typed, colons included.
    dialog.ControlAs<QLineEdit>(LEmailSendSettingsDlg::kIdHost)->setText("mail.example.org:u:p");
    dialog.ControlAs<QLineEdit>(LEmailSendSettingsDlg::kIdPort)->setText("465");
    // Index 2 of the security list is stored as Tls.
    dialog.ControlAs<QComboBox>(LEmailSendSettingsDlg::kIdSecurity)->setCurrentIndex(2);
    dialog.ControlAs<QLineEdit>(LEmailSendSettingsDlg::kIdReplyTo)->setText("me@example.org");
    dialog.Command(LEmailSendSettingsDlg::kIdOk);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    const EmailSettings stored = ReadEmailSettings();
    EXPECT_FALSE(stored.bUseMAPI);
    EXPECT_EQ(stored.szMailHost, "mail.example.org:u:p");
    EXPECT_EQ(stored.nPort, 465);
    EXPECT_EQ(stored.security, MailSecurity::Tls);
    EXPECT_EQ(stored.szReplyTo, "me@example.org");

    // A second dialog reads the stored choice back, whatever its callback answers.
    LEmailSendSettingsDlg again(nullptr, [] { return true; });
    again.show();
    EXPECT_TRUE(again.ControlAs<QRadioButton>(LEmailSendSettingsDlg::kIdUseSmtp)->isChecked());
    EXPECT_EQ(again.ControlAs<QLineEdit>(LEmailSendSettingsDlg::kIdPort)->text(), "465");
}

// The typist's dispatch from the main window: the list opens the dialog for the selected
// dictation, the work goes to the author, and the dictation moves to Done as dispatched.
class MainWindowDispatchTest : public AppTest {
protected:
    // Writes one dictation into Current: a record naming the author's address, a wav file and the
    // typed text. It then shows the main window and processes events so the window lists the file.
    MainWindowDispatchTest() {
        current = env.data() + "/Current";
        std::filesystem::create_directories(current);
        WriteText(current + "/00000001.dat",
                  "[file]\nname=Letter\ndate=0\nsenderemail=author@example.org\n");
        WriteTestWav(current + "/00000001.wav", 2000);
        WriteText(current + "/00000001.txt", "Typed work");
        pDialog = std::make_unique<MainDialog>(std::make_unique<FakeTransportDevice>());
        pDialog->show();
        QApplication::processEvents();
    }
    ~MainWindowDispatchTest() override { pDialog.reset(); }

    DataFolderEnv env;
    std::string current;
    std::unique_ptr<MainDialog> pDialog;
};

TEST_F(MainWindowDispatchTest, DispatchSendsTheWorkAndMovesTheDictationToDone) {
    SmtpTestServer server;
    WriteRegistry(kEmailUseMapi, false);
    WriteRegistry(kEmailSmtpHost, "127.0.0.1");
    WriteRegistry(kEmailSmtpPort, server.Port());
    ASSERT_EQ(pDialog->List().SelectedRows(), std::vector<int>{0});
    ASSERT_TRUE(pDialog->Commands(kCmFileDispatch).front()->isEnabled());

    int nDialogs = 0;
    // The first dispatch dialog is rejected and the second is sent, so the first trigger covers
    // cancelling and the next covers sending.
    ModalDriver driver([&](QWidget* pModal) {
        if (auto* pDispatch = qobject_cast<DispatchDlg*>(pModal)) {
            if (nDialogs++ == 0) {
                pDispatch->reject();
            } else {
                pDispatch->Command(DispatchDlg::kIdDispatch);
            }
        }
    });
    pDialog->Commands(kCmFileDispatch).front()->trigger();
    // Rejecting left the record in Current and nothing at the server.
    EXPECT_EQ(nDialogs, 1);
    EXPECT_TRUE(std::filesystem::exists(current + "/00000001.dat"));
    EXPECT_FALSE(server.Received(0));

    pDialog->Commands(kCmFileDispatch).front()->trigger();
    EXPECT_EQ(nDialogs, 2);
    EXPECT_EQ(server.Read(0, "body").rfind("Typed work", 0), 0u);
    // The envelope recipient comes from the record's senderemail.
    EXPECT_EQ(server.Read(0, "envelope-to"), "author@example.org\n");
    const std::string done = env.data() + "/Done/00000001.dat";
    ASSERT_TRUE(std::filesystem::exists(done));
    // After sending, the record is in Done with dispatched status and is gone from Current.
    EXPECT_EQ(ReadRecordString(done, kRecordStatus), kStatusDispatched);
    EXPECT_FALSE(std::filesystem::exists(current + "/00000001.dat"));
}

}  // namespace
