// The main window's dock commands: the audio-cable dock window, kept while it is open and shown
// by the pressed dock button, and the file-transfer dock, which loads the portable's folder.
#include <QAction>
#include <QMenu>
#include <QMessageBox>
#include <QToolBar>
#include <QToolButton>

#include "app/DockDialog.h"
#include "app/DockTransferDlg.h"
#include "app/MainCommands.h"
#include "app/MainDialog.h"
#include "dock/DockTransfer.h"
#include "runtime/SettingsDefaults.h"

namespace {

// These values are stored under kDockMethod. Any other stored value makes the dock button pop up
// the dock menu so that a method can be chosen.
constexpr int kDockCable = 0;
constexpr int kDockFileTransfer = 1;
const QString kTransferCaption = QStringLiteral("Dock (Audio File Transfer)");

}  // namespace

// The menu items choose a method outright. The toolbar button follows the stored method and asks
// for the transfer folder only when none is stored. The button's pressed state is refreshed after
// every path.
void MainDialog::CmDockCommand(int id) {
    if (id == kCmDockAudioCable) {
        CmDockCable();
    } else if (id == kCmDockFileTransfer) {
        CmDockFileTransfer(true);
    } else if (ReadSetting(kDockMethod) == kDockCable) {
        CmDockCable();
    } else if (ReadSetting(kDockMethod) == kDockFileTransfer) {
        CmDockFileTransfer(ReadSetting(kDockTnfFolder).empty());
    } else {
        pDockMenu->popup(QCursor::pos());
    }
    UpdateDockButton();
}

void MainDialog::CmDockCable() {
    // The method is stored before the window is opened, so the next dock button press uses the
    // cable method even if Begin fails.
    WriteSetting(kDockMethod, kDockCable);
    // Only one dock window is kept; pressing again brings the open one to the front.
    if (pDock) {
        pDock->raise();
        pDock->activateWindow();
        return;
    }
    pDock = new DockDialog(this);
    pDock->setAttribute(Qt::WA_DeleteOnClose);
    // When Begin fails, the window is deleted before it is ever shown, and the user gets an error
    // message instead.
    if (!pDock->Begin()) {
        delete pDock;
        QMessageBox::critical(this, QStringLiteral("Error"),
                              QStringLiteral("Unable to create a dictation for the dock."));
        return;
    }
    pDock->show();
}

// With bAsk the folder and options are asked first; then the folder's files are queued.
void MainDialog::CmDockFileTransfer(bool bAsk) {
    // Cancelling the dialog leaves the stored method unchanged.
    if (bAsk && DockTransferDlg(this).exec() != QDialog::Accepted) {
        return;
    }
    WriteSetting(kDockMethod, kDockFileTransfer);
    const DockTransferResult result =
        DockLoadFiles([this](const std::string& szPath, bool bDelete) {
            return pSubsystems->QueueLoad(szPath, bDelete);
        });
    // Only one message is shown, in this order of precedence: an error, then the files that could
    // not be queued, then a notice that nothing new was found.
    if (!result.szError.empty()) {
        QMessageBox::warning(this, kTransferCaption, QString::fromStdString(result.szError));
    } else if (!result.refused.empty()) {
        QStringList names;
        for (const std::string& szPath : result.refused) {
            names << QString::fromStdString(szPath);
        }
        QMessageBox::warning(this, kTransferCaption,
                             QStringLiteral("These files could not be queued for loading:\n%1")
                                 .arg(names.join('\n')));
    } else if (result.nQueued == 0) {
        QMessageBox::information(this, kTransferCaption,
                                 QStringLiteral("There are no new files to load in %1.")
                                     .arg(QString::fromStdString(ReadSetting(kDockTnfFolder))));
    }
}

void MainDialog::AttachDockMenu(QToolButton* pButton) {
    pButton->setMenu(pDockMenu);
    pButton->setPopupMode(QToolButton::MenuButtonPopup);
    // The button's action is made checkable so that UpdateDockButton can show it pressed.
    pButton->defaultAction()->setCheckable(true);
}

// The dock button stays pressed while the dock window is open.
void MainDialog::UpdateDockButton() {
    // A missing or hidden dock window leaves the button unpressed.
    const bool bOpen = pDock && pDock->isVisible();
    for (QAction* pAction : Commands(kCmDockButton)) {
        pAction->setChecked(bOpen);
    }
}

void MainDialog::CloseDock() {
    if (pDock) {
        pDock->close();
    }
}
