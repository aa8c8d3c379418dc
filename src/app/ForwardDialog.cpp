/*
 * Builds the Forward Dictation dialog from two tables: one lists the three send methods, the other
 * lists the edit rows shown under each method. Every radio is wired so that toggling any of them
 * re-enables only the checked method's controls. InitDialog loads the stored ForwardSettings into
 * the radios, edits and re-encrypt box, and Settings reads them back in the same shape. Forward
 * checks that snapshot, stores it, then sends the dictation at szDatPath in a progress window,
 * closing the dialog only when the send succeeds. Email Settings and the folder browser work
 * alongside without closing the dialog.
 */
#include "app/ForwardDialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>

#include "app/LEmailSendSettingsDlg.h"
#include "app/ProcessProgress.h"
#include "runtime/DebugLog.h"

namespace {

// Each method: its radio, and the first and last id of the controls it enables.
struct MethodControls {
    int idRadio;
    const char* szText;
    // idFirst to idLast is an inclusive run of control ids, so the header's enum must keep each
    // method's labels, edits and buttons numbered in one run after its radio. The FTP run 110 to
    // 117 takes in the user name label at 117 although it is listed last. A control given an id
    // outside its method's run is never touched by EnableMethodControls.
    int idFirst;
    int idLast;
    ForwardMethod method;
};
// The order here is the order of pMethods and the index EditRow::iMethod refers to: 0 is email, 1
// folder, 2 FTP.
constexpr MethodControls kMethods[] = {
    {ForwardDialog::kIdEmail, "Forward as attachment to email", 102, 104, ForwardMethod::Email},
    {ForwardDialog::kIdFolderMethod, "Forward to Folder (for example on your Local Area Network)",
     106, 108, ForwardMethod::Folder},
    {ForwardDialog::kIdFtp, "Upload to Server (FTP)", 110, 117, ForwardMethod::Ftp},
};

// The edits with their labels, in the rows they take below their method's radio.
struct EditRow {
    int idLabel;
    const char* szLabel;
    int idEdit;
    // Index into kMethods; rows with the same index are laid out in table order, so the FTP block
    // shows server, user name, password, then directory.
    int iMethod;
};
constexpr EditRow kEditRows[] = {
    {ForwardDialog::kIdEmailLabel, "Email address:", ForwardDialog::kIdEmailTo, 0},
    {ForwardDialog::kIdFolderLabel, "Folder:", ForwardDialog::kIdFolder, 1},
    {ForwardDialog::kIdServerLabel, "Server:", ForwardDialog::kIdServer, 2},
    {ForwardDialog::kIdUserNameLabel, "User name:", ForwardDialog::kIdUserName, 2},
    {ForwardDialog::kIdPasswordLabel, "Password:", ForwardDialog::kIdPassword, 2},
    {ForwardDialog::kIdDirectoryLabel, "Directory:", ForwardDialog::kIdDirectory, 2},
};

}  // namespace

ForwardDialog::ForwardDialog(QWidget* pParent, std::string datPath, StatusFileUpdater* pStatus)
    : LDialog(pParent), szDatPath(std::move(datPath)), pStatus(pStatus) {
    setWindowTitle(QStringLiteral("Forward Dictation"));
    // CreateMethodRows installs the dialog's QGridLayout, so it must run before layout() is cast
    // below; the re-encrypt box and the buttons then land on the rows after the last method's
    // edits.
    CreateMethodRows();
    pReencrypt =
        AddControl(this, kIdReencrypt,
                   new QCheckBox(QStringLiteral(
                       "Re-encrypt dictation (if a key is available for the original sender)")));
    auto* pButtons = new QDialogButtonBox(this);
    BindButton(pButtons->addButton(QStringLiteral("Forward"), QDialogButtonBox::AcceptRole),
               kIdForward);
    BindButton(pButtons->addButton(QDialogButtonBox::Cancel), kIdCancel);
    BindButton(pButtons->addButton(QDialogButtonBox::Help), kIdHelp);
    auto* pLayout = static_cast<QGridLayout*>(layout());
    pLayout->addWidget(pReencrypt, pLayout->rowCount(), 0, 1, 3);
    pLayout->addWidget(pButtons, pLayout->rowCount(), 0, 1, 3);
}

void ForwardDialog::CreateMethodRows() {
    auto* pLayout = new QGridLayout(this);
    auto* pSettings =
        AddControl(this, kIdEmailSettings, new QPushButton(QStringLiteral("Email Settings")));
    auto* pBrowse = AddControl(this, kIdBrowse, new QPushButton(QStringLiteral("...")));
    BindButton(pSettings, kIdEmailSettings);
    BindButton(pBrowse, kIdBrowse);
    // Only the email and folder edits get a button in the third column: Email Settings beside the
    // address, the browse button beside the folder.
    const std::pair<int, QWidget*> besideEdits[] = {{kIdEmailTo, pSettings}, {kIdFolder, pBrowse}};
    for (int i = 0; i < 3; ++i) {
        pMethods[i] = AddControl(this, kMethods[i].idRadio,
                                 new QRadioButton(QString::fromUtf8(kMethods[i].szText)));
        // rowCount() serves as the next free row, so each radio spans all three columns directly
        // under the previous method's last edit row.
        pLayout->addWidget(pMethods[i], pLayout->rowCount(), 0, 1, 3);
        // toggled fires both for the radio being unchecked and for the one being checked; each
        // call recomputes every method, so the double call gives the same result.
        connect(pMethods[i], &QRadioButton::toggled, this, [this] { EnableMethodControls(); });
        for (const EditRow& row : kEditRows) {
            if (row.iMethod != i) {
                continue;
            }
            const int at = pLayout->rowCount();
            pLayout->addWidget(
                AddControl(this, row.idLabel, new QLabel(QString::fromUtf8(row.szLabel))), at, 0);
            pLayout->addWidget(AddControl(this, row.idEdit, new QLineEdit()), at, 1);
            for (const auto& [idEdit, pButton] : besideEdits) {
                if (idEdit == row.idEdit) {
                    pLayout->addWidget(pButton, at, 2);
                }
            }
        }
    }
    // The password is hidden while typed; Settings still reads the plain text from the edit.
    ControlAs<QLineEdit>(kIdPassword)->setEchoMode(QLineEdit::Password);
}

void ForwardDialog::InitDialog() {
    const ForwardSettings settings = ReadForwardSettings();
    for (int i = 0; i < 3; ++i) {
        // A stored method that matches no entry leaves all three radios unchecked, which disables
        // every method's controls.
        pMethods[i]->setChecked(kMethods[i].method == settings.method);
    }
    const std::pair<int, const std::string*> values[] = {
        {kIdEmailTo, &settings.szEmailTo},      {kIdFolder, &settings.szFolder},
        {kIdServer, &settings.szFtpServer},     {kIdUserName, &settings.szFtpUserName},
        {kIdPassword, &settings.szFtpPassword}, {kIdDirectory, &settings.szFtpDirectory},
    };
    for (const auto& [id, pValue] : values) {
        ControlAs<QLineEdit>(id)->setText(QString::fromStdString(*pValue));
    }
    pReencrypt->setChecked(settings.bReencrypt);
    // Called explicitly because setChecked emits toggled only on a change. When no radio changes
    // state, the connected slot never runs, and the controls would keep their construction-time
    // enabled state.
    EnableMethodControls();
}

void ForwardDialog::EnableMethodControls() {
    for (int i = 0; i < 3; ++i) {
        for (int id = kMethods[i].idFirst; id <= kMethods[i].idLast; ++id) {
            // Labels and buttons are disabled along with the edits, since every id in the run is
            // walked.
            Control(id)->setEnabled(pMethods[i]->isChecked());
        }
    }
}

ForwardSettings ForwardDialog::Settings() const {
    ForwardSettings settings;
    for (int i = 0; i < 3; ++i) {
        // Radios sharing this dialog as parent are auto-exclusive, so at most one matches; with
        // none checked, method keeps the value ForwardSettings starts with.
        if (pMethods[i]->isChecked()) {
            settings.method = kMethods[i].method;
        }
    }
    const auto text = [this](int id) { return ControlAs<QLineEdit>(id)->text().toStdString(); };
    settings.szEmailTo = text(kIdEmailTo);
    settings.szFolder = text(kIdFolder);
    settings.szFtpServer = text(kIdServer);
    settings.szFtpUserName = text(kIdUserName);
    settings.szFtpPassword = text(kIdPassword);
    settings.szFtpDirectory = text(kIdDirectory);
    settings.bReencrypt = pReencrypt->isChecked();
    return settings;
}

void ForwardDialog::OnCommand(int id) {
    switch (id) {
        case kIdForward:
            CmForward();
            break;
        case kIdCancel:
            reject();
            break;
        case kIdEmailSettings:
            // The mail settings dialog runs modally; its result is ignored and nothing in this
            // dialog is refreshed afterwards.
            LEmailSendSettingsDlg(this).exec();
            break;
        case kIdBrowse:
            CmBrowse();
            break;
        case kIdHelp:
            // The help pages are not part of this build yet.
            DebugTrace("ForwardDialog::OnCommand help topic 211");
            break;
        // Unknown ids are dropped here rather than passed on to the base class.
        default:
            break;
    }
}

void ForwardDialog::CmForward() {
    const ForwardSettings settings = Settings();
    // A failed check shows the caption and text the checker supplies and leaves the dialog open
    // with the fields as typed; nothing is stored.
    if (const auto problem = CheckForwardSettings(settings)) {
        QMessageBox::information(this, QString::fromStdString(problem->szCaption),
                                 QString::fromStdString(problem->szText));
        return;
    }
    // Stored before sending, so the typed fields are kept even when the send then fails or is
    // stopped.
    StoreForwardSettings(settings);
    ProcessProgress progress(QStringLiteral("Sending Dictation"),
                             [this](LProcessController& controller) {
                                 // The process gets the dictation path and status updater this
                                 // dialog was built with.
                                 return Process(controller, ForwardSendProcess{szDatPath, pStatus});
                             });
    // Any other outcome leaves the dialog open, so the method or fields can be changed and Forward
    // pressed again.
    if (progress.RunProcess(this) == LPROCESS_SUCCEEDED) {
        accept();
    }
}

void ForwardDialog::CmBrowse() {
    const QString folder = QFileDialog::getExistingDirectory(
        this, QStringLiteral("Locate folder:"), ControlAs<QLineEdit>(kIdFolder)->text());
    // An empty result means the browser was cancelled, and the edit is left as it was.
    if (!folder.isEmpty()) {
        ControlAs<QLineEdit>(kIdFolder)->setText(folder);
    }
}
