// The main window's bookmark commands: set one where the typist is, go back to the one set or
// chosen last (in whichever dictation it is), step to the previous or next one, and the list.
#include <ctime>

#include "app/BookmarkDialog.h"
#include "app/LTextEditDlg.h"
#include "app/MainCommands.h"
#include "app/MainDialog.h"
#include "app/TransportView.h"
#include "dictation/Bookmarks.h"
#include "dictation/FilesList.h"
#include "runtime/SettingsDefaults.h"

void MainDialog::CmBookmarkCommand(int id) {
    switch (id) {
        case kCmBookmarkSet:
            CmBookmarkSet();
            break;
        case kCmBookmarkGoto:
            CmBookmarkGoto();
            break;
        case kCmBookmarkPrevious:
        case kCmBookmarkNext:
            CmBookmarkCurrentGo(id == kCmBookmarkNext);
            break;
        default:
            CmBookmarkOpenList();
            break;
    }
}

// The place is taken when the key is pressed, not once the description is typed: playback
// goes on meanwhile.
void MainDialog::CmBookmarkSet() {
    const std::string szDat = pFilesList->Current().szDat;
    if (szDat.empty()) {
        return;
    }
    BookmarkDescriptionAsk ask;
    if (ReadRegistry(kBookmarkPromptDescription)) {
        ask = [this]() -> std::optional<std::string> {
            const std::optional<QString> szText =
                LTextEditDlg::Ask(this, QStringLiteral("Enter Bookmark Description"));
            return szText ? std::optional(szText->toStdString()) : std::nullopt;
        };
    }
    SetBookmark(szDat, SettingsFile(), pTransport->Logic().Position(), std::time(nullptr), ask);
}

void MainDialog::CmBookmarkGoto() {
    const BookmarkPlace place = ReadBookmarkPlace(SettingsFile());
    const int iRow = pFilesList->FindRow(place.szDat);
    if (iRow < 0) {
        return;
    }
    // A new selection runs FileChanged itself; it also runs for the dictation already current,
    // so that what plays stops before the jump.
    const bool bAlreadySelected = pFilesList->SelectedRows() == std::vector<int>{iRow};
    pFilesList->SelectRows({iRow}, iRow);
    if (bAlreadySelected) {
        pFilesList->FileChanged();
    }
    pTransport->Logic().SetPosition(place.nMs);
    pTransport->Logic().CmPlay();
}

void MainDialog::CmBookmarkCurrentGo(bool bNext) {
    const std::string szDat = pFilesList->Current().szDat;
    if (szDat.empty()) {
        return;
    }
    auto& transport = pTransport->Logic();
    const bool bPlaying = transport.IsPlaying();
    if (bPlaying) {
        transport.CmStop();
    }
    transport.SetPosition(
        BookmarkStep(ReadBookmarks(szDat), transport.Position(), transport.Duration(), bNext));
    if (bPlaying) {
        transport.CmPlay();
    }
}

void MainDialog::CmBookmarkOpenList() {
    const std::string szDat = pFilesList->Current().szDat;
    if (szDat.empty()) {
        return;
    }
    BookmarkDialog dialog(this, szDat);
    if (dialog.exec() == QDialog::Accepted) {
        WriteBookmarkRecord(SettingsFile(), szDat);
        CmBookmarkGoto();
    }
}

void MainDialog::CmSetBookmark() {
    CmBookmarkSet();
}

void MainDialog::CmGoToBookmark() {
    CmBookmarkGoto();
}

void MainDialog::CmPreviousBookmark() {
    CmBookmarkCurrentGo(false);
}

void MainDialog::CmNextBookmark() {
    CmBookmarkCurrentGo(true);
}
