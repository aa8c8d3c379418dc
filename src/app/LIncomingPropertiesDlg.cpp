/*
 * Edits the stored properties of one incoming source. InitDialog fills the controls from
 * IncomingProperties::Load(i), and the radio buttons switch which edits are enabled. OK rebuilds
 * an IncomingProperties from the controls and hands it to StoreIncomingProperties. The dialog
 * closes only when that call returns an empty error text; otherwise the error is shown and the
 * dialog stays open. Load modes are stored as indexes into kModeIds and file types as bits in the
 * order of kFileTypeIds, so these two arrays fix what each stored value means.
 */
#include "app/LIncomingPropertiesDlg.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "app/SettingsPageValues.h"

namespace {

// Position iType here is bit 1 << iType of nFileTypes, so dct is bit 0 and aif is bit 3.
// Reordering the array changes what stored masks mean.
constexpr int kFileTypeIds[] = {LIncomingPropertiesDlg::kIdDct, LIncomingPropertiesDlg::kIdWav,
                                LIncomingPropertiesDlg::kIdMp3, LIncomingPropertiesDlg::kIdAif};
// Position here is the nLoadMode value: 0 is manual one at a time, 1 is manual all files and 2 is
// automatic.
constexpr int kModeIds[] = {LIncomingPropertiesDlg::kIdManualOne,
                            LIncomingPropertiesDlg::kIdManualAll,
                            LIncomingPropertiesDlg::kIdAutomatic};

}  // namespace

LIncomingPropertiesDlg::LIncomingPropertiesDlg(int i, QWidget* pParent) : LDialog(pParent), i(i) {
    setWindowTitle(QStringLiteral("Incoming Properties"));
    auto* pButtons = new QDialogButtonBox(this);
    BindButton(pButtons->addButton(QDialogButtonBox::Ok), kIdOk);
    BindButton(pButtons->addButton(QDialogButtonBox::Cancel), kIdCancel);
    auto* pLayout = new QVBoxLayout(this);
    pLayout->addWidget(CreateSourceGroup());
    pLayout->addWidget(CreateModeGroup());
    pLayout->addWidget(pButtons);
    // Each toggle reruns EnableControls, so enabling follows the checked radios while the dialog
    // is open. Both the radio being unchecked and the one being checked emit toggled, so it can
    // run twice per click.
    for (int id : {kIdFolderRadio, kIdFtpRadio, kIdManualOne, kIdManualAll, kIdAutomatic}) {
        connect(ControlAs<QRadioButton>(id), &QRadioButton::toggled, this,
                &LIncomingPropertiesDlg::EnableControls);
    }
}

QLineEdit* LIncomingPropertiesDlg::AddEdit(int id) {
    return AddControl(this, id, new QLineEdit);
}

QWidget* LIncomingPropertiesDlg::CreateSourceGroup() {
    auto* pGroup = new QGroupBox(QStringLiteral("Incoming"), this);
    auto* pForm = new QFormLayout(pGroup);
    pForm->addRow(AddControl(
        this, kIdFolderRadio,
        new QRadioButton(QStringLiteral("Computer Network Folder (or Email Attachments Folder)"))));
    auto* pBrowse = AddControl(this, kIdBrowse, new QPushButton(QStringLiteral("Browse...")));
    connect(pBrowse, &QPushButton::clicked, this, &LIncomingPropertiesDlg::CmBrowse);
    auto* pFolderRow = new QHBoxLayout;
    pFolderRow->addWidget(AddEdit(kIdFolder), 1);
    pFolderRow->addWidget(pBrowse);
    pForm->addRow(QStringLiteral("Shared Folder"), pFolderRow);
    pForm->addRow(AddControl(this, kIdFtpRadio,
                             new QRadioButton(QStringLiteral("Internet (via FTP Server)"))));
    pForm->addRow(QStringLiteral("Server"), AddEdit(kIdServer));
    pForm->addRow(QStringLiteral("User Name"), AddEdit(kIdUser));
    pForm->addRow(QStringLiteral("Password"), AddEdit(kIdPassword));
    pForm->addRow(QStringLiteral("Directory"), AddEdit(kIdDir));
    // The password is masked on screen only; Properties still reads its full text.
    ControlAs<QLineEdit>(kIdPassword)->setEchoMode(QLineEdit::Password);
    return pGroup;
}

QWidget* LIncomingPropertiesDlg::CreateModeGroup() {
    auto* pGroup = new QGroupBox(QStringLiteral("Load Mode"), this);
    auto* pLayout = new QVBoxLayout(pGroup);
    const char* const modes[] = {"Manual one at a time", "Manual all files", "Automatic all files"};
    for (int iMode = 0; iMode < 3; iMode++) {
        pLayout->addWidget(
            AddControl(this, kModeIds[iMode], new QRadioButton(QString::fromUtf8(modes[iMode]))));
    }
    auto* pInterval = new QFormLayout;
    pInterval->addRow(QStringLiteral("Check Interval (min)"), AddEdit(kIdInterval));
    pLayout->addLayout(pInterval);
    auto* pTypes = new QHBoxLayout;
    const char* const types[] = {"dct", "wav", "mp3", "aif"};
    for (int iType = 0; iType < 4; iType++) {
        pTypes->addWidget(
            AddControl(this, kFileTypeIds[iType], new QCheckBox(QString::fromUtf8(types[iType]))));
    }
    pLayout->addLayout(pTypes);
    return pGroup;
}

void LIncomingPropertiesDlg::InitDialog() {
    // The controls are filled from what is stored for source i, not from any earlier state of the
    // dialog.
    const IncomingProperties p = IncomingProperties::Load(i);
    const std::pair<int, const std::string*> texts[] = {{kIdFolder, &p.szFolder},
                                                        {kIdServer, &p.szServer},
                                                        {kIdUser, &p.szUser},
                                                        {kIdPassword, &p.szPassword},
                                                        {kIdDir, &p.szDir}};
    for (const auto& [id, pText] : texts) {
        ControlAs<QLineEdit>(id)->setText(QString::fromStdString(*pText));
    }
    // An nType other than 0 or 1 leaves both radios unchecked, and EnableControls then disables
    // every source edit.
    ControlAs<QRadioButton>(kIdFolderRadio)->setChecked(p.nType == 0);
    ControlAs<QRadioButton>(kIdFtpRadio)->setChecked(p.nType == 1);
    // A stored nLoadMode outside 0..2 checks no mode, which leaves the interval edit disabled.
    for (int iMode = 0; iMode < 3; iMode++) {
        ControlAs<QRadioButton>(kModeIds[iMode])->setChecked(p.nLoadMode == iMode);
    }
    ControlAs<QLineEdit>(kIdInterval)->setText(QString::number(p.nCheckInterval));
    for (int iType = 0; iType < 4; iType++) {
        // Example: nFileTypes 5 (binary 101) checks dct (bit 0) and mp3 (bit 2).
        ControlAs<QCheckBox>(kFileTypeIds[iType])->setChecked(p.nFileTypes & (1 << iType));
    }
    // Run once more after filling, because radios that stay unchecked emit no toggled signal. A
    // source with no valid type or mode would otherwise keep every edit enabled.
    EnableControls();
}

void LIncomingPropertiesDlg::EnableControls() {
    const bool bFolder = ControlAs<QRadioButton>(kIdFolderRadio)->isChecked();
    const bool bFtp = ControlAs<QRadioButton>(kIdFtpRadio)->isChecked();
    for (int id : {kIdFolder, kIdBrowse}) {
        Control(id)->setEnabled(bFolder);
    }
    for (int id : {kIdServer, kIdUser, kIdPassword, kIdDir}) {
        Control(id)->setEnabled(bFtp);
    }
    // The interval applies only to automatic loading.
    Control(kIdInterval)->setEnabled(ControlAs<QRadioButton>(kIdAutomatic)->isChecked());
}

IncomingProperties LIncomingPropertiesDlg::Properties() const {
    IncomingProperties p;
    // With neither radio checked, nType keeps the value IncomingProperties starts with.
    if (ControlAs<QRadioButton>(kIdFolderRadio)->isChecked()) {
        p.nType = 0;
    } else if (ControlAs<QRadioButton>(kIdFtpRadio)->isChecked()) {
        p.nType = 1;
    }
    // Every text is read, including those of disabled edits, so the fields of the unused source
    // kind are passed on as well.
    auto Text = [this](int id) { return ControlAs<QLineEdit>(id)->text().toStdString(); };
    p.szFolder = Text(kIdFolder);
    p.szServer = Text(kIdServer);
    p.szUser = Text(kIdUser);
    p.szPassword = Text(kIdPassword);
    p.szDir = Text(kIdDir);
    // -1 stands for no checked mode when none of the three radios is on.
    p.nLoadMode = -1;
    for (int iMode = 0; iMode < 3; iMode++) {
        if (ControlAs<QRadioButton>(kModeIds[iMode])->isChecked()) {
            p.nLoadMode = iMode;
        }
    }
    // The interval is parsed from the text as typed, even while its edit is disabled.
    p.nCheckInterval = ParseTypedInt(Text(kIdInterval));
    // Example: with dct and wav checked, the mask is 1 | 2 = 3.
    p.nFileTypes = 0;
    for (int iType = 0; iType < 4; iType++) {
        if (ControlAs<QCheckBox>(kFileTypeIds[iType])->isChecked()) {
            p.nFileTypes |= 1 << iType;
        }
    }
    return p;
}

// Ids other than OK and Cancel are ignored.
void LIncomingPropertiesDlg::OnCommand(int id) {
    if (id == kIdOk) {
        CmOk();
    } else if (id == kIdCancel) {
        reject();
    }
}

void LIncomingPropertiesDlg::CmOk() {
    // An empty error text means the properties were taken. Any other text is shown, and the dialog
    // stays open with the typist's entries.
    const std::string szError = StoreIncomingProperties(i, Properties());
    if (!szError.empty()) {
        ShowError(QString::fromStdString(szError), QStringLiteral("Error"));
        return;
    }
    accept();
}

// A folder the typist cannot write to would keep every fetched file, so another is asked for.
void LIncomingPropertiesDlg::CmBrowse() {
    auto* pFolder = ControlAs<QLineEdit>(kIdFolder);
    QString szFolder = pFolder->text();
    // Loops until a writable folder is chosen or the chooser returns empty; on empty, the edit
    // keeps its old text. Each new chooser starts at the folder just rejected, because szFolder is
    // reassigned before the next call.
    while (!(szFolder = ChooseFolder(szFolder)).isEmpty()) {
        if (FolderAllowsWriting(szFolder.toStdString())) {
            pFolder->setText(szFolder);
            return;
        }
        ShowError(QStringLiteral("You don't seem to have write access to this folder. Write access "
                                 "is required so files can be deleted. Please select another "
                                 "folder."),
                  QStringLiteral("Invalid Folder"));
    }
}

QString LIncomingPropertiesDlg::ChooseFolder(const QString& szStart) {
    return QFileDialog::getExistingDirectory(this, QStringLiteral("Locate the folder to scan"),
                                             szStart);
}

void LIncomingPropertiesDlg::ShowError(const QString& text, const QString& caption) {
    QMessageBox::critical(this, caption, text);
}
