// What reaches the main window from the keyboard and from other programs: its keys, which it
// sees before the control with the focus does, and files dropped on it.
#include <QAction>
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QKeyEvent>
#include <QMimeData>
#include <QUrl>
#include <algorithm>

#include "app/HotkeyHost.h"
#include "app/HotkeyQtKeys.h"
#include "app/LoadFileDlg.h"
#include "app/MainCommands.h"
#include "app/MainDialog.h"
#include "app/MprisService.h"

namespace {

// The keys that run a menu command, which then runs only while it is enabled.
constexpr std::pair<MainKeyAction, int> kKeyCommands[] = {
    {MainKeyAction::End, kCmEnd},
    {MainKeyAction::Start, kCmStart},
    {MainKeyAction::DeleteDictations, kCmFileDelete},
    {MainKeyAction::CopyAllPad, kCmCopyAll},
    {MainKeyAction::CopyPad, kCmCopy},
    {MainKeyAction::CutPad, kCmCut},
    {MainKeyAction::PastePad, kCmPaste},
    {MainKeyAction::Dispatch, kCmFileDispatch},
    {MainKeyAction::Done, kCmFileDone},
    {MainKeyAction::Forward, kCmForward},
    {MainKeyAction::AttachFiles, kCmAttachFiles},
    {MainKeyAction::Load, kCmFileLoad},
    {MainKeyAction::LoadDelete, kCmFileLoadDelete},
    {MainKeyAction::RecoverOldFiles, kCmFileRecover},
    {MainKeyAction::LoadCd, kCmFileLoadCd},
    {MainKeyAction::CopyTime, kCmCopyItemFirst},
    {MainKeyAction::InsertTime, kCmInsertFirst},
    {MainKeyAction::OpenWordDocument, kCmWordDefault},
    {MainKeyAction::LoadNow, kCmLoadNow},
    {MainKeyAction::Stop, kCmStop},
    {MainKeyAction::Play, kCmPlay},
    {MainKeyAction::HelpContents, kCmHelpContents},
    {MainKeyAction::PlaySlow, kCmPlaySlow},
    {MainKeyAction::PlayFast, kCmPlayFast},
    {MainKeyAction::PlayReal, kCmPlayReal},
};

// The keys that act like the hotkey command of the same name.
constexpr std::pair<MainKeyAction, int> kKeyHotkeyCommands[] = {
    {MainKeyAction::SetBookmark, kCommandSetBookmark},
    {MainKeyAction::GoToBookmark, kCommandGoToBookmark},
    {MainKeyAction::PreviousBookmark, kCommandPreviousBookmark},
    {MainKeyAction::NextBookmark, kCommandNextBookmark},
    {MainKeyAction::VolumeUp, kCommandVolumeUp},
    {MainKeyAction::VolumeDown, kCommandVolumeDown},
    {MainKeyAction::StepForward, kCommandStepForward},
    {MainKeyAction::StepBack, kCommandStepBack},
};

template <size_t N>
int FindKeyCommand(const std::pair<MainKeyAction, int> (&table)[N], MainKeyAction action) {
    for (const auto& [key, id] : table) {
        if (key == action) {
            return id;
        }
    }
    return -1;
}

// The local files among dropped URLs, as paths.
std::vector<std::string> DroppedFiles(const QMimeData* pData) {
    std::vector<std::string> paths;
    for (const QUrl& url : pData->urls()) {
        if (url.isLocalFile()) {
            paths.push_back(QFile::encodeName(url.toLocalFile()).toStdString());
        }
    }
    return paths;
}

}  // namespace

// A key goes first to the window, which runs what the key means here, and only the keys it has
// no use for on to the control with the focus. Only the first delivery counts: an event the
// control ignores travels up to the window again.
bool MainDialog::EvWindowKey(QObject* pWatched, QEvent* pEvent) {
    if (bForwardingKey ||
        (pEvent->type() != QEvent::KeyPress && pEvent->type() != QEvent::KeyRelease)) {
        return false;
    }
    QWidget* pTarget = qobject_cast<QWidget*>(pWatched);
    QWidget* pFocus = QApplication::focusWidget();
    if (!pTarget || pTarget->window() != this || (pFocus && pTarget != pFocus)) {
        return false;
    }
    QKeyEvent* pKey = static_cast<QKeyEvent*>(pEvent);
    if (pEvent->type() == QEvent::KeyPress) {
        return EvKeyAction(MainKeyDown(EventVirtualKey(pKey), KeyState(pKey)), pKey);
    }
    // A held key repeats as release and press pairs; only the last release lets go.
    const bool bHotkeyHeld = pHotkeys && pHotkeys->HeldCommand() != -1;
    return !pKey->isAutoRepeat() &&
           EvKeyAction(MainKeyUp(EventVirtualKey(pKey), KeyState(pKey), bHotkeyHeld), pKey);
}

// Escape would end the dialog, and with it the program.
void MainDialog::keyPressEvent(QKeyEvent* pEvent) {
    if (pEvent->key() == Qt::Key_Escape) {
        pEvent->accept();
        return;
    }
    LDialog::keyPressEvent(pEvent);
}

MainKeyState MainDialog::KeyState(const QKeyEvent* pEvent) const {
    const QWidget* pFocus = QApplication::focusWidget();
    bool bInListOrPad = false;
    for (int id : {kIdFilesList, kIdTypePad}) {
        const QWidget* pControl = Control(id);
        bInListOrPad |= pFocus && (pFocus == pControl || pControl->isAncestorOf(pFocus));
    }
    return EventKeyState(pEvent, bInListOrPad);
}

bool MainDialog::EvKeyAction(MainKeyAction action, const QKeyEvent* pEvent) {
    const int idCommand = FindKeyCommand(kKeyCommands, action);
    if (idCommand != -1) {
        return RunEnabledCommand(idCommand);
    }
    const int idHotkey = FindKeyCommand(kKeyHotkeyCommands, action);
    if (idHotkey != -1) {
        CommandPress(*this, idHotkey);
        return true;
    }
    switch (action) {
        case MainKeyAction::ListUp:
            ForwardKeyToList(pEvent, Qt::Key_Up);
            return true;
        case MainKeyAction::ListDown:
            ForwardKeyToList(pEvent, Qt::Key_Down);
            return true;
        case MainKeyAction::RewindDown:
        case MainKeyAction::RewindUp:
            RewindButton(action == MainKeyAction::RewindDown);
            return true;
        case MainKeyAction::FastForwardDown:
        case MainKeyAction::FastForwardUp:
            FastForwardButton(action == MainKeyAction::FastForwardDown);
            return true;
        case MainKeyAction::PlayPause:
            pMpris->PlayPause();
            return true;
        default:
            return false;
    }
}

// A command whose toolbar button is hidden still runs from its enabled menu item.
bool MainDialog::RunEnabledCommand(int id) {
    const QList<QAction*> actions = Commands(id);
    if (std::none_of(actions.begin(), actions.end(),
                     [](const QAction* pAction) { return pAction->isEnabled(); })) {
        return false;
    }
    OnCommand(id);
    return true;
}

// The list moves its selection as if it had the focus; it may have it, so the key it gets here
// must not come back to the window.
void MainDialog::ForwardKeyToList(const QKeyEvent* pEvent, Qt::Key key) {
    QKeyEvent forwarded(pEvent->type(), key, pEvent->modifiers());
    bForwardingKey = true;
    QApplication::sendEvent(Control(kIdFilesList), &forwarded);
    bForwardingKey = false;
}

void MainDialog::dragEnterEvent(QDragEnterEvent* pEvent) {
    if (!DroppedFiles(pEvent->mimeData()).empty()) {
        pEvent->acceptProposedAction();
    }
}

// Files dropped from a file manager are queued as file arguments are, the originals kept.
void MainDialog::dropEvent(QDropEvent* pEvent) {
    std::vector<std::string> refused;
    for (const std::string& path : DroppedFiles(pEvent->mimeData())) {
        if (!pSubsystems->QueueLoad(path, false)) {
            refused.push_back(path);
        }
    }
    pEvent->acceptProposedAction();
    ShowLoadRefusals(this, refused);
}
