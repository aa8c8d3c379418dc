/*
 * Builds the dialog that picks the folder to load audio files from and the two loading options,
 * filled from the stored options each time it is made. Browse only changes the folder field; OK
 * writes all three choices back in one call and accepts, and Cancel rejects without storing, so an
 * edited but cancelled folder is forgotten.
 */
#include "app/DockTransferDlg.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "dock/DockTransfer.h"

DockTransferDlg::DockTransferDlg(QWidget* pParent)
    : LDialog(pParent),
      pFolder(AddControl(this, kIdFolder, new QLineEdit)),
      pDelete(
          AddControl(this, kIdDelete, new QCheckBox(QStringLiteral("Delete files after loading")))),
      pOnlyNew(
          AddControl(this, kIdOnlyNew,
                     new QCheckBox(QStringLiteral("Only load new files since previous dock")))) {
    setWindowTitle(QStringLiteral("Dock (Audio File Transfer)"));
    auto* pBrowse = AddControl(this, kIdBrowse, new QPushButton(QStringLiteral("Browse...")));
    auto* pOk = new QPushButton(QStringLiteral("OK"));
    auto* pCancel = new QPushButton(QStringLiteral("Cancel"));
    auto* pHelp = new QPushButton(QStringLiteral("Help"));
    pHelp->setEnabled(false);  // no help pages are installed
    pOk->setDefault(true);
    // Browse, OK, Cancel and Help all reach OnCommand by their ids; Help's id has no case there
    // and its button is disabled anyway.
    BindButton(pBrowse, kIdBrowse);
    BindButton(pOk, kIdOk);
    BindButton(pCancel, kIdCancel);
    BindButton(pHelp, kIdHelp);
    auto* pGroup = new QGroupBox(QStringLiteral("Load audio files from folder"));
    auto* pFolderRow = new QHBoxLayout(pGroup);
    pFolderRow->addWidget(pFolder, 1);
    pFolderRow->addWidget(pBrowse);
    auto* pButtons = new QHBoxLayout;
    pButtons->addStretch();
    pButtons->addWidget(pOk);
    pButtons->addWidget(pCancel);
    pButtons->addWidget(pHelp);
    auto* pLayout = new QVBoxLayout(this);
    pLayout->addWidget(pGroup);
    pLayout->addWidget(pDelete);
    pLayout->addWidget(pOnlyNew);
    pLayout->addLayout(pButtons);

    // The stored choices fill the fields here, so the dialog reopens with what OK last stored.
    const DockTransferOptions options = ReadDockTransferOptions();
    pFolder->setText(QString::fromStdString(options.szFolder));
    pDelete->setChecked(options.bDelete);
    pOnlyNew->setChecked(options.bOnlyNew);
    pFolder->setFocus();
}

void DockTransferDlg::Browse() {
    const QString szFolder = QFileDialog::getExistingDirectory(
        this, QStringLiteral("Locate folder to load files from..."), pFolder->text());
    // The picker gives an empty string when cancelled; the field then keeps its old text.
    if (!szFolder.isEmpty()) {
        pFolder->setText(szFolder);
    }
}

void DockTransferDlg::OnCommand(int id) {
    switch (id) {
        case kIdBrowse:
            Browse();
            break;
        case kIdOk:
            // The folder is stored as typed, without any check that it exists.
            StoreDockTransferOptions(
                {pFolder->text().toStdString(), pDelete->isChecked(), pOnlyNew->isChecked()});
            accept();
            break;
        case kIdCancel:
            reject();
            break;
        default:
            break;
    }
}
