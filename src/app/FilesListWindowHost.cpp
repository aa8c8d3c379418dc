/*
 * Gives the dictation list its window-side services: questions, the busy cursor, bringing the
 * window forward, notes in the typing pad, the dispatch dialog, the arrival sound and saving a
 * dictation as a .DCT file. The view, the pad and the two handlers are set after construction, and
 * each call that needs one of them does nothing, or answers empty or false, until it is set.
 * Saving runs inside a progress dialog whose Process step calls the save and keeps its result
 * code.
 */
#include "app/FilesListWindowHost.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>

#include "app/FilesListArrivalSound.h"
#include "app/FilesListView.h"
#include "app/LProgressDialog.h"
#include "app/TypingPad.h"
#include "loading/SaveDCT.h"
#include "runtime/DataFolders.h"
#include "runtime/DebugLog.h"
#include "runtime/FilePaths.h"
#include "runtime/Settings.h"

namespace {

class SaveProgress : public LProgressDialog {
public:
    explicit SaveProgress(SaveDCTProcess save)
        : LProgressDialog(QStringLiteral("Saving file...")), save(std::move(save)) {}
    // Starts as failed, so a dialog that never reaches Process reports failure.
    int nResult = LPROCESS_FAILED;

protected:
    bool Process() override {
        nResult = ::Process(*this, save);
        // The save's outcome is kept in nResult, not in this return value.
        return true;
    }

private:
    SaveDCTProcess save;
};

}  // namespace

FilesListWindowHost::FilesListWindowHost(QWidget* pWindow, LSoundOutDriver* pSoundDriver)
    : pWindow(pWindow), pArrivalSound(std::make_unique<FilesListArrivalSound>(pSoundDriver)) {}

FilesListWindowHost::~FilesListWindowHost() = default;

void FilesListWindowHost::SetWidgets(FilesListView* pListView, TypingPad* pTypingPad) {
    pView = pListView;
    pPad = pTypingPad;
}

void FilesListWindowHost::SetFileCommandsHandler(std::function<void(bool)> handler) {
    fileCommandsHandler = std::move(handler);
}

void FilesListWindowHost::SetDispatchDialog(std::function<bool(const DispatchRequest&)> dialog) {
    dispatchDialog = std::move(dialog);
}

std::string FilesListWindowHost::NotesText() {
    return pPad ? pPad->Notes() : std::string();
}

void FilesListWindowHost::SetNotesText(const std::string& text) {
    if (pPad) {
        pPad->SetNotes(text);
    }
}

ListAnswer FilesListWindowHost::Ask(const std::string& text, const std::string& caption) {
    const auto answer = QMessageBox::question(
        pWindow, QString::fromStdString(caption), QString::fromStdString(text),
        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes);
    // Yes is the default button; any answer other than Yes or No, such as closing the box, counts
    // as Cancel.
    if (answer == QMessageBox::Yes) {
        return ListAnswer::Yes;
    }
    return answer == QMessageBox::No ? ListAnswer::No : ListAnswer::Cancel;
}

void FilesListWindowHost::BringToFront() {
    if (!pWindow) {
        return;
    }
    // A minimized window is restored first; raising and activating alone would leave it minimized.
    if (pWindow->isMinimized()) {
        pWindow->showNormal();
    }
    pWindow->raise();
    pWindow->activateWindow();
}

void FilesListWindowHost::EnableFileCommands(bool enable) {
    if (fileCommandsHandler) {
        fileCommandsHandler(enable);
    }
}

void FilesListWindowHost::FocusList() {
    if (pView) {
        pView->setFocus();
    }
}

void FilesListWindowHost::ShowBusy(bool busy) {
    // Qt stacks override cursors, so each ShowBusy(true) needs its own ShowBusy(false).
    if (busy) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
    } else {
        QApplication::restoreOverrideCursor();
    }
}

bool FilesListWindowHost::RunDispatchDialog(const DispatchRequest& request) {
    if (dispatchDialog) {
        return dispatchDialog(request);
    }
    // Without a dialog nothing is dispatched: the request is only logged and false returned.
    DebugTrace("FilesListWindowHost::RunDispatchDialog no dispatch dialog yet: %s",
               request.szDat.c_str());
    return false;
}

void FilesListWindowHost::SaveDictationAs(const CurrentDictation& dictation) {
    const std::string settings = SettingsFile();
    // Opens in the folder last saved to, kept under "filesavedir"; an empty value leaves
    // QFileDialog's own start folder.
    QFileDialog dialog(
        pWindow, QStringLiteral("Save As"),
        QString::fromStdString(SettingsReadString(settings, "settings", "filesavedir")),
        QStringLiteral("Dictation Files (*.DCT)"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // A name typed without an extension gets ".dct".
    dialog.setDefaultSuffix(QStringLiteral("dct"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return;
    }
    const std::string path = dialog.selectedFiles().front().toStdString();
    // The folder is remembered before saving, so it is kept even when the save fails; the save's
    // result is not reported here.
    SettingsWriteString(settings, "settings", "filesavedir", _GetFolderFromPath(path));
    SaveDictationFile(path, dictation.szDat);
}

bool FilesListWindowHost::SaveDictationFile(const std::string& containerPath,
                                            const std::string& datPath) {
    SaveProgress progress(SaveDCTProcess{containerPath, datPath});
    // True only when the progress dialog ran and the save reported LPROCESS_SUCCEEDED.
    return progress.Run(pWindow) && progress.nResult == LPROCESS_SUCCEEDED;
}

void FilesListWindowHost::PlayArrivalSound(const std::string& wavPath) {
    // The settings file is looked up at each arrival, so the player reads the device from the
    // current one.
    pArrivalSound->Play(wavPath, SettingsFile());
}
