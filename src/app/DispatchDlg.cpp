/*
 * Builds the Dispatch form, fills it from the request through DispatchOpeningFields, and sends the
 * mail on Dispatch. CmDispatch checks the To field, reads the mail settings, builds the request
 * from Fields and runs SendProcess. It accepts only when the send answers LPROCESS_SUCCEEDED; any
 * other result leaves the fields as typed. Browse picks the document to attach and remembers its
 * folder under a settings key. Email Settings opens that dialog modally.
 */
#include "app/DispatchDlg.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>

#include "app/LEmailSendSettingsDlg.h"
#include "app/ProcessProgress.h"
#include "runtime/DataFolders.h"
#include "runtime/FilePaths.h"
#include "runtime/Settings.h"

namespace {

// This key in the "settings" section holds the folder last browsed for an attachment. Browse
// starts there and stores the new folder after a pick.
constexpr char kAttachDirKey[] = "dispatchattachdir";

// The & in the label's text focuses pBuddy when its mnemonic is pressed.
QLabel* BuddyLabel(const char* szText, QWidget* pBuddy) {
    QLabel* pLabel = new QLabel(QString::fromUtf8(szText));
    pLabel->setBuddy(pBuddy);
    return pLabel;
}

}  // namespace

DispatchDlg::DispatchDlg(QWidget* pParent, const DispatchRequest& request)
    : LDialog(pParent),
      pTo(AddControl(this, kIdTo, new QLineEdit())),
      pSubject(AddControl(this, kIdSubject, new QLineEdit())),
      pBody(AddControl(this, kIdBody, new QPlainTextEdit())),
      pAttach(AddControl(this, kIdAttach, new QLineEdit())) {
    setWindowTitle(QStringLiteral("Dispatch"));
    const DispatchFields fields = DispatchOpeningFields(request);
    pTo->setText(QString::fromStdString(fields.szTo));
    pSubject->setText(QString::fromStdString(fields.szSubject));
    pBody->setPlainText(QString::fromStdString(fields.szBody));
    pAttach->setText(QString::fromStdString(fields.szAttachment));

    auto* pSettings =
        AddControl(this, kIdEmailSettings, new QPushButton(QStringLiteral("Email Settings...")));
    BindButton(pSettings, kIdEmailSettings);
    auto* pBrowse = AddControl(this, kIdBrowse, new QPushButton(QStringLiteral("&Browse...")));
    BindButton(pBrowse, kIdBrowse);
    auto* pButtons = new QDialogButtonBox(this);
    BindButton(pButtons->addButton(QStringLiteral("&Dispatch"), QDialogButtonBox::AcceptRole),
               kIdDispatch);
    BindButton(pButtons->addButton(QDialogButtonBox::Cancel), kIdCancel);

    // The grid has three columns: labels, fields and side buttons. Subject spans two columns; the
    // body and the button box span all three.
    auto* pLayout = new QGridLayout(this);
    pLayout->addWidget(BuddyLabel("To &Email:", pTo), 0, 0);
    pLayout->addWidget(pTo, 0, 1);
    pLayout->addWidget(pSettings, 0, 2);
    pLayout->addWidget(BuddyLabel("&Subject:", pSubject), 1, 0);
    pLayout->addWidget(pSubject, 1, 1, 1, 2);
    pLayout->addWidget(pBody, 2, 0, 1, 3);
    pLayout->addWidget(BuddyLabel("&Attach File:", pAttach), 3, 0);
    pLayout->addWidget(pAttach, 3, 1);
    pLayout->addWidget(pBrowse, 3, 2);
    pLayout->addWidget(pButtons, 4, 0, 1, 3);
}

DispatchFields DispatchDlg::Fields() const {
    DispatchFields fields;
    fields.szTo = pTo->text().toStdString();
    fields.szSubject = pSubject->text().toStdString();
    // QPlainTextEdit gives lines ending LF; "Hi\nDone" becomes "Hi\r\nDone".
    fields.szBody = pBody->toPlainText().replace('\n', QStringLiteral("\r\n")).toStdString();
    fields.szAttachment = pAttach->text().toStdString();
    return fields;
}

void DispatchDlg::OnCommand(int id) {
    switch (id) {
        case kIdDispatch:
            CmDispatch();
            break;
        case kIdCancel:
            reject();
            break;
        case kIdBrowse:
            CmBrowse();
            break;
        case kIdEmailSettings:
            // The settings are read afresh on each Dispatch, so what is changed here applies to
            // the next send.
            LEmailSendSettingsDlg(this).exec();
            break;
        default:
            break;
    }
}

void DispatchDlg::CmDispatch() {
    // Only an empty To field is refused; its text is not otherwise checked.
    if (pTo->text().isEmpty()) {
        QMessageBox::critical(this, QStringLiteral("To Email Required"),
                              QStringLiteral("Please enter an email address."));
        return;
    }
    const EmailSettings settings = ReadEmailSettings();
    // The stored bUseMAPI choice becomes bUseDesktopMail. Any result other than LPROCESS_SUCCEEDED
    // keeps the dialog open.
    if (SendProcess(DispatchMailRequest(Fields(), settings), settings.bUseMAPI) ==
        LPROCESS_SUCCEEDED) {
        accept();
    }
}

int DispatchDlg::SendProcess(const EmailSendRequest& request, bool bUseDesktopMail) {
    // The lambda captures request by reference. RunProcess returns the process's result, so the
    // lambda is used within this call, while request still exists.
    ProcessProgress progress(QStringLiteral("Sending Email"), [&](LProcessController& controller) {
        return SendMailProcess(controller, request, bUseDesktopMail);
    });
    return progress.RunProcess(this);
}

void DispatchDlg::CmBrowse() {
    const std::string settings = SettingsFile();
    const QString path = QFileDialog::getOpenFileName(
        this, QStringLiteral("Attach Document"),
        QString::fromStdString(SettingsReadString(settings, "settings", kAttachDirKey)),
        QStringLiteral("Document Files (*.doc *.docx *.odt *.rtf *.txt);;All Files (*)"));
    // A cancelled picker returns an empty path, which leaves both the field and the stored folder
    // unchanged.
    if (path.isEmpty()) {
        return;
    }
    // Only the folder part of the chosen path is stored, as the next starting folder.
    SettingsWriteString(settings, "settings", kAttachDirKey,
                        _GetFolderFromPath(path.toStdString()));
    pAttach->setText(path);
}
