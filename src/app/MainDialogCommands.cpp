// The main window's commands: its menus, the toolbar, and the one table that says which
// command runs what and when it can run. A command whose feature is not part of this build has
// no handler there, and its menu items and buttons stay disabled.
#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/CDRipperDlg.h"
#include "app/MainButtonIcons.h"
#include "app/MainCommands.h"
#include "app/MainDialog.h"
#include "app/TransportView.h"
#include "dictation/FilesList.h"
#include "runtime/DebugLog.h"
#include "runtime/SettingsDefaults.h"

namespace {

// A null szText marks a separator, not a zero id: kItemMenu uses id 0 for a real entry.
struct MenuItem {
    int id;  // 0: separator
    const char* szText;
};

// Text after the tab becomes the item's shortcut in AddItems, so "Load Now\tCtrl+Y" is bound to
// Ctrl+Y. CreateMenus adds the dock submenu after these items and kFileMenuEnd after that.
constexpr MenuItem kFileMenu[] = {
    {kCmLoadNow, "Load Now\tCtrl+Y"},
    {kCmFileLoad, "&Load Dictation File(s)...\tCtrl+L"},
    {kCmFileLoadDelete, "&Load and Delete Dictation File(s)...\tCtrl+Shift+L"},
    {kCmFileLoadCd, "&Load Audio CD Track(s)...\tCtrl+R"},
    {0, nullptr},
    {kCmFileDispatch, "&Dispatch (Reply with Typing)\tCtrl+D"},
    {kCmFileDone, "Do&ne (No reply)\tCtrl+N"},
    {kCmFileDelete, "&Delete\tCtrl+Del"},
    {kCmFileSave, "Save As..."},
    {kCmForward, "Forward to...\tCtrl+F"},
    {0, nullptr},
    {kCmAttachFiles, "Attach File(s)\tCtrl+H"},
    {kCmOpenAttachments, "Open Attachment List"},
    {0, nullptr},
    {kCmFileRecover, "Recover &Old Files...\tCtrl+O"},
};
constexpr MenuItem kDockMenu[] = {
    {kCmDockAudioCable, "Audio Cable Method"},
    {kCmDockFileTransfer, "Audio File Transfer Method"},
};
constexpr MenuItem kFileMenuEnd[] = {
    {0, nullptr},
    {kCmSettings, "&Settings..."},
    {0, nullptr},
    {kCmExit, "E&xit\tAlt+F4"},
};
constexpr MenuItem kEditMenu[] = {
    {kCmCut, "Cu&t"},
    {kCmCopy, "&Copy"},
    {kCmPaste, "&Paste"},
    {kCmCopyAll, "Copy &All\tCtrl+A"},
};
// These ids are offsets, not commands. AddItemSubmenu adds them to a first id, so "Sender's
// Details" under Insert becomes kCmInsertFirst + 3. A fifth entry would also need the
// kCmInsertFirst and kCmCopyItemFirst ranges in kCommandTable widened; otherwise FindCommand
// misses it and the item stays disabled.
constexpr MenuItem kItemMenu[] = {
    {0, "Time"},
    {1, "Sender's Name"},
    {2, "Sender's Email"},
    {3, "Sender's Details"},
};
constexpr MenuItem kWordMenu[] = {
    {0, nullptr},
    {kCmWordDefault, "Open Default Word Processor\tCtrl+W"},
    {kCmWordMenu, "Open Selected Word Processor..."},
};
// CmViewCommand turns kCmShowButtonFirst + n back into n for ToggleShowButton and accepts only n
// from 0 to 7. The doubled ampersand shows one literal "&" in the menu text.
constexpr MenuItem kShowButtonsMenu[] = {
    {kCmShowButtonFirst + 0, "Load"},           {kCmShowButtonFirst + 1, "Load && Delete"},
    {kCmShowButtonFirst + 2, "Dispatch"},       {kCmShowButtonFirst + 3, "Done"},
    {kCmShowButtonFirst + 4, "Word Processor"}, {kCmShowButtonFirst + 5, "Dock"},
    {kCmShowButtonFirst + 6, "Forward"},        {kCmShowButtonFirst + 7, "Load Now"},
};
constexpr MenuItem kViewMenu[] = {
    {kCmShowTypePad, "Show Typing Pad"},
    {kCmShowMc, "Show Multichannel Control"},
    {kCmTopMost, "&Float Above Other Windows"},
};
// Rewind and Fast Forward show their keys here, but AddItems gives them no shortcut.
constexpr MenuItem kControlMenu[] = {
    {kCmPlay, "&Play\tF9"},
    {kCmStop, "&Stop\tF4"},
    {kCmStart, "Go to &Start\tCtrl+Home"},
    {kCmRewind, "&Rewind\tF7"},
    {kCmFastForward, "&Fast Forward\tF8"},
    {kCmEnd, "Go to &End\tCtrl+End"},
    {0, nullptr},
    {kCmPlayReal, "Play Real Speed\tF10"},
    {kCmPlaySlow, "Play Slow Speed\tF11"},
    {kCmPlayFast, "Play Fast Speed\tF12"},
};
constexpr MenuItem kBookmarkMenu[] = {
    {kCmBookmarkSet, "Set Bookmark\tCtrl+B"},
    {kCmBookmarkGoto, "Go to Bookmark\tCtrl+G"},
    {kCmBookmarkPrevious, "Go to Previous Bookmark\tCtrl+,"},
    {kCmBookmarkNext, "Go to Next Bookmark\tCtrl+."},
    {0, nullptr},
    {kCmBookmarkOpenList, "Open Bookmark List"},
};
// Help Contents has a null handler in kCommandTable, so OnCommand ignores it and EnableCommands
// keeps it disabled.
constexpr MenuItem kHelpMenu[] = {
    {kCmHelpContents, "&Help Contents\tF1"},
    {kCmAbout, "&About..."},
};
// The dictation list's right-click menu. CreateMenus adds these items with AddCommand directly
// rather than through AddItems, so they carry no key text and no shortcuts. kCmShowTypePadContext
// reaches the type-pad toggle in CmViewCommand.
constexpr MenuItem kContextMenu[] = {
    {kCmFileDispatch, "&Dispatch (Reply with Typing)"},
    {kCmFileDone, "Do&ne (No reply)"},
    {kCmFileDelete, "&Delete"},
    {kCmFileSave, "Save As..."},
    {kCmForward, "Forward to..."},
    {0, nullptr},
    {kCmAttachFiles, "Attach File(s)"},
    {kCmOpenAttachments, "Open Attachment List"},
    {0, nullptr},
    {kCmShowTypePadContext, "Show Typing Pad"},
};

// Toolbar buttons in their order, with the bit of "showbuttons" that shows each.
struct ToolbarButton {
    int id;
    const char* szText;
    const char* szTip;
    // Each bit is 1 << n for the "Show Buttons" entry kCmShowButtonFirst + n of the same button.
    // For example, Load Now is entry 7 and has bit 128, and Dock is entry 5 and has bit 32.
    unsigned uBit;
};
// The array order is the toolbar's display order, so Load Now sits third even though it has the
// highest bit. The null-text row adds a separator.
constexpr ToolbarButton kToolbarButtons[] = {
    {kCmLoadButton, "Load", "Load a file manually (Ctrl+L)", 1},
    {kCmLoadDeleteButton, "Load && Delete", "Load a file then delete the original (Ctrl+Shift+L)",
     2},
    {kCmLoadNow, "Load Now", "Load Next Dictation", 128},
    {kCmDispatchButton, "Dispatch", "Send the typed work and mark the file as done (Ctrl+D)", 4},
    {kCmDoneButton, "Done", "Mark the file as done and move it from the current list (Ctrl+N)", 8},
    {kCmWordButton, "Word", "Open or create wordprocessor document (Ctrl+W)", 16},
    {0, nullptr, nullptr, 0},
    {kCmForward, "Forward", "Forward Dictation", 64},
    {kCmDockButton, "Dock", "Dock a recording from a portable recorder (using default method)", 32},
};

// The count is passed separately so the template below can supply it from the array's size.
void AddItems(LDialog* pDialog, QMenu* pMenu, const MenuItem* pItems, size_t nItems) {
    for (size_t i = 0; i < nItems; ++i) {
        if (!pItems[i].szText) {
            pMenu->addSeparator();
            continue;
        }
        QString szText = QString::fromUtf8(pItems[i].szText);
        QAction* pAction = pDialog->AddCommand(pMenu, szText, pItems[i].id);
        // The text after the tab names the key that runs the command. The spool keys stay with
        // the window's key handling, which sees their release as well and lets go of the button.
        if (szText.contains('\t') && pItems[i].id != kCmRewind && pItems[i].id != kCmFastForward) {
            // section takes the text after the first tab, so "&Play\tF9" gives "F9" for
            // QKeySequence to parse.
            pAction->setShortcut(QKeySequence(szText.section('\t', 1)));
        }
    }
}

// N is deduced from the array, so callers cannot pass a count that disagrees with the table.
template <size_t N>
void AddItems(LDialog* pDialog, QMenu* pMenu, const MenuItem (&items)[N]) {
    AddItems(pDialog, pMenu, items, N);
}

// The item menus: one entry per item of kItemMenu, ids from the first id on.
QMenu* AddItemSubmenu(LDialog* pDialog, QMenu* pMenu, const char* szTitle, int idFirst) {
    QMenu* pSubmenu = pMenu->addMenu(QString::fromUtf8(szTitle));
    for (const MenuItem& item : kItemMenu) {
        // Only the offset and text of each kItemMenu entry are used; its id is added to idFirst.
        pDialog->AddCommand(pSubmenu, QString::fromUtf8(item.szText), idFirst + item.id);
    }
    return pSubmenu;
}

using Need = MainDialog::CommandNeed;

}  // namespace

// Ranges of ids, each with what it needs and its handler; none where the feature is not built.
const MainDialog::CommandEntry MainDialog::kCommandTable[] = {
    {kCmLoadButton, kCmLoadDeleteButton, Need::Nothing, &MainDialog::CmFileLoadCommand},
    {kCmDispatchButton, kCmDoneButton, Need::Selection, &MainDialog::CmFileCommand},
    {kCmWordButton, kCmWordButton, Need::Nothing, &MainDialog::CmPadCommand},
    {kCmDockButton, kCmDockButton, Need::Nothing, &MainDialog::CmDockCommand},
    {kCmFileDispatch, kCmFileDelete, Need::Selection, &MainDialog::CmFileCommand},
    {kCmFileLoad, kCmFileLoad, Need::Nothing, &MainDialog::CmFileLoadCommand},
    {kCmFileRecover, kCmFileRecover, Need::Nothing, &MainDialog::CmFileRecover},
    {kCmFileLoadDelete, kCmFileLoadDelete, Need::Nothing, &MainDialog::CmFileLoadCommand},
    {kCmFileSave, kCmFileSave, Need::Selection, &MainDialog::CmFileCommand},
    {kCmFileLoadCd, kCmFileLoadCd, Need::Nothing, &MainDialog::CmFileLoadCd},
    {kCmSettings, kCmSettings, Need::Nothing, &MainDialog::CmSettings},
    {kCmDockAudioCable, kCmDockFileTransfer, Need::Nothing, &MainDialog::CmDockCommand},
    {kCmOpenAttachments, kCmAttachFiles, Need::Selection, &MainDialog::CmAttachmentCommand},
    {kCmForward, kCmForward, Need::Selection, &MainDialog::CmForward},
    {kCmLoadNow, kCmLoadNow, Need::Nothing, &MainDialog::CmLoadNow},
    {kCmExit, kCmExit, Need::Nothing, &MainDialog::CmFileCommand},
    {kCmPlay, kCmPlay, Need::Nothing, &MainDialog::CmTransportCommand},
    {kCmStop, kCmStop, Need::Nothing, &MainDialog::CmTransportCommand},
    {kCmStart, kCmEnd, Need::Nothing, &MainDialog::CmTransportCommand},
    {kCmPlayReal, kCmPlaySlow, Need::Nothing, &MainDialog::CmTransportCommand},
    {kCmCut, kCmCopyAll, Need::Nothing, &MainDialog::CmPadCommand},
    {kCmInsertFirst, kCmInsertFirst + 3, Need::Nothing, &MainDialog::CmPadCommand},
    {kCmCopyItemFirst, kCmCopyItemFirst + 3, Need::Nothing, &MainDialog::CmPadCommand},
    {kCmWordDefault, kCmWordMenu, Need::Nothing, &MainDialog::CmPadCommand},
    {kCmShowTypePadContext, kCmShowTypePadContext, Need::Nothing, &MainDialog::CmViewCommand},
    {kCmBookmarkSet, kCmBookmarkGoto, Need::Nothing, &MainDialog::CmBookmarkCommand},
    {kCmBookmarkPrevious, kCmBookmarkNext, Need::Nothing, &MainDialog::CmBookmarkCommand},
    {kCmBookmarkOpenList, kCmBookmarkOpenList, Need::Selection, &MainDialog::CmBookmarkCommand},
    {kCmShowButtonFirst, kCmShowButtonFirst + 7, Need::Nothing, &MainDialog::CmViewCommand},
    {kCmShowTypePad, kCmShowTypePad, Need::Nothing, &MainDialog::CmViewCommand},
    {kCmTopMost, kCmTopMost, Need::Nothing, &MainDialog::CmViewCommand},
    {kCmShowMc, kCmShowMc, Need::Nothing, &MainDialog::CmViewCommand},
    {kCmHelpContents, kCmHelpContents, Need::Nothing, nullptr},
    {kCmAbout, kCmAbout, Need::Nothing, &MainDialog::CmAbout},
    {kCmInternetFirst, kCmInternetLast, Need::Nothing, nullptr},
    {kCmWordDocumentFirst, kCmWordDocumentLast, Need::Nothing, &MainDialog::CmPadCommand},
};

// This is a linear scan over inclusive ranges, and the first range that contains the id wins. An
// id that no range covers gives nullptr.
const MainDialog::CommandEntry* MainDialog::FindCommand(int id) {
    for (const CommandEntry& entry : kCommandTable) {
        if (id >= entry.idFirst && id <= entry.idLast) {
            return &entry;
        }
    }
    return nullptr;
}

MainDialog::CommandRule MainDialog::RuleOf(int id) {
    const CommandEntry* pEntry = FindCommand(id);
    if (!pEntry) {
        // An unknown id gets a default-constructed rule.
        return {};
    }
    // A known id with a null handler is reported with its second field false, which is what leaves
    // its items disabled.
    return {true, pEntry->pHandler != nullptr, pEntry->need};
}

// OnCommand does not check the command's need or enabled state; callers rely on disabled actions
// not triggering, or they check first.
void MainDialog::OnCommand(int id) {
    const CommandEntry* pEntry = FindCommand(id);
    if (!pEntry || !pEntry->pHandler) {
        DebugTrace("MainDialog::OnCommand %d not available", id);
        return;
    }
    (this->*pEntry->pHandler)(id);
}

// Every menu item and button runs when its command is built and what it needs is there.
void MainDialog::EnableCommands() {
    for (QAction* pAction : findChildren<QAction*>()) {
        // Only actions whose data holds a command id are considered. Menu and toolbar actions
        // created here carry one; actions without data are skipped.
        if (!pAction->data().isValid()) {
            continue;
        }
        const CommandRule rule = RuleOf(pAction->data().toInt());
        // For example, Dispatch needs a selection, so it is disabled while bDictationsSelected is
        // false, even though it has a handler.
        pAction->setEnabled(rule.bBuilt &&
                            (rule.need == CommandNeed::Nothing || bDictationsSelected));
    }
}

void MainDialog::EnableFileCommands(bool bEnable) {
    // The flag is stored before every action is re-evaluated, so commands that need a selection
    // follow the list's current state.
    bDictationsSelected = bEnable;
    EnableCommands();
}

void MainDialog::CreateMenus() {
    QMenuBar* pMenuBar = new QMenuBar(this);
    // This requires the dialog to already have a layout.
    layout()->setMenuBar(pMenuBar);

    QMenu* pFile = pMenuBar->addMenu(QStringLiteral("&File"));
    AddItems(this, pFile, kFileMenu);
    // pDockMenu is kept as a member. AttachDockMenu gives it to the dock toolbar button, and
    // CmDockCommand pops it up. CreateMenus must therefore run before CreateToolbar.
    pDockMenu = pFile->addMenu(QStringLiteral("Transfer from Portable (Dock)"));
    AddItems(this, pDockMenu, kDockMenu);
    AddItems(this, pFile, kFileMenuEnd);

    QMenu* pEdit = pMenuBar->addMenu(QStringLiteral("&Edit"));
    AddItems(this, pEdit, kEditMenu);
    pEdit->addSeparator();
    // The Insert and Copy to Clipboard submenus share kItemMenu and differ only in their first id.
    AddItemSubmenu(this, pEdit, "Insert", kCmInsertFirst);
    AddItemSubmenu(this, pEdit, "Copy to Clipboard", kCmCopyItemFirst);
    AddItems(this, pEdit, kWordMenu);

    QMenu* pView = pMenuBar->addMenu(QStringLiteral("&View"));
    AddItems(this, pView->addMenu(QStringLiteral("Show Buttons")), kShowButtonsMenu);
    AddItems(this, pView, kViewMenu);

    AddItems(this, pMenuBar->addMenu(QStringLiteral("&Control")), kControlMenu);
    AddItems(this, pMenuBar->addMenu(QStringLiteral("&Bookmark")), kBookmarkMenu);

    QMenu* pHelp = pMenuBar->addMenu(QStringLiteral("&Help"));
    AddItems(this, pHelp, kHelpMenu);

    // The context menu is not placed in the menu bar. Its object name is how ShowListMenu finds it
    // later.
    QMenu* pContext = new QMenu(this);
    pContext->setObjectName(QStringLiteral("FilesListMenu"));
    for (const MenuItem& item : kContextMenu) {
        if (item.szText) {
            AddCommand(pContext, QString::fromUtf8(item.szText), item.id);
        } else {
            pContext->addSeparator();
        }
    }
}

void MainDialog::CreateToolbar() {
    // The toolbar is registered as a control of pClient under kIdToolbar.
    pToolbar = LDialog::AddControl(pClient, kIdToolbar, new QToolBar());
    // A button whose icon the theme lacks shows its text instead.
    pToolbar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    pToolbar->setMovable(false);
    for (const ToolbarButton& button : kToolbarButtons) {
        if (!button.szText) {
            pToolbar->addSeparator();
            continue;
        }
        // Toolbar actions are made here rather than through AddCommand. The id stored with setData
        // lets EnableCommands, the dock button and the Load Now lookup find each one.
        QAction* pAction = pToolbar->addAction(QString::fromUtf8(button.szText));
        pAction->setToolTip(QString::fromUtf8(button.szTip));
        pAction->setIcon(MainButtonIcon(button.id));
        pAction->setData(button.id);
        // Each action keeps its show bit as a property, e.g. 16 for Word.
        pAction->setProperty("showBit", button.uBit);
        connect(pAction, &QAction::triggered, this, [this, id = button.id] { OnCommand(id); });
        // The button widget exists only after addAction, so the Word and Dock drop-down menus are
        // attached afterwards.
        if (button.id == kCmWordButton) {
            AttachWordMenu(qobject_cast<QToolButton*>(pToolbar->widgetForAction(pAction)));
        } else if (button.id == kCmDockButton) {
            AttachDockMenu(qobject_cast<QToolButton*>(pToolbar->widgetForAction(pAction)));
        }
    }
}

void MainDialog::ShowListMenu(const QPoint& at) {
    QMenu* pMenu = findChild<QMenu*>(QStringLiteral("FilesListMenu"));
    // "at" is in the dictation list's coordinates and is mapped to global coordinates for the
    // popup. The menu must already exist, since CreateMenus makes it.
    pMenu->popup(Control(kIdFilesList)->mapToGlobal(at));
}

void MainDialog::CmFileLoadCommand(int id) {
    // Both the menu item and the toolbar button for "Load and Delete" pass true, and every other
    // id routed here passes false.
    CmFileLoad(id == kCmFileLoadDelete || id == kCmLoadDeleteButton);
}

void MainDialog::CmFileLoadCd(int) {
    // The ripper gets a callback that queues each chosen drive and track with the subsystems and
    // returns their answer.
    CDRipperDlg(this, [this](int iDrive, int iTrack) {
        return pSubsystems->QueueCdTrack(iDrive, iTrack);
    }).Run();
}

void MainDialog::CmFileCommand(int id) {
    switch (id) {
        case kCmFileDispatch:
        case kCmDispatchButton:
            Dispatch();
            break;
        case kCmFileDone:
        case kCmDoneButton:
            Done();
            break;
        case kCmFileDelete:
            pFilesList->CmFileDelete(false);
            break;
        case kCmFileSave:
            pFilesList->CmFileSave();
            break;
        default:
            // kCmExit is the only other id that kCommandTable routes here.
            PostClose();
            break;
    }
}

void MainDialog::CmTransportCommand(int id) {
    pTransport->OnCommand(id);
}

void MainDialog::CmViewCommand(int id) {
    // The range of eight matches the eight kShowButtonsMenu entries and the kCommandTable range up
    // to kCmShowButtonFirst + 7.
    if (id >= kCmShowButtonFirst && id < kCmShowButtonFirst + 8) {
        ToggleShowButton(id - kCmShowButtonFirst);
    } else if (id == kCmTopMost) {
        ToggleViewOption(kTopMost);
    } else if (id == kCmShowMc) {
        ToggleViewOption(kShowMc);
        // The setting is read after the toggle, so the channels close only when Show Multichannel
        // Control has just been turned off.
        if (!ReadSetting(kShowMc)) {
            pTransport->CloseChannels();
        }
    } else {
        // This branch covers both the View menu item and the context menu's kCmShowTypePadContext.
        ToggleViewOption(kShowTypePad);
    }
}

void MainDialog::CmAbout(int) {
    QMessageBox::about(this, QStringLiteral("About Orvanta"),
                       QStringLiteral("Orvanta\nA transcription player for typists."));
}
