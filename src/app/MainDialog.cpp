#include "app/MainDialog.h"

#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QRubberBand>
#include <QScrollBar>
#include <QSocketNotifier>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include <utility>

#include "app/FilesListView.h"
#include "app/FilesListWindowHost.h"
#include "app/HotkeyHost.h"
#include "app/HotkeyQtKeys.h"
#include "app/LoadFileDlg.h"
#include "app/MainCommands.h"
#include "app/MainLayout.h"
#include "app/TransportView.h"
#include "app/TypingPad.h"
#include "dictation/FilesList.h"
#include "platform/SingleInstance.h"
#include "platform/X11Hotkeys.h"
#include "runtime/DataFolders.h"
#include "runtime/DebugLog.h"
#include "runtime/MainNotify.h"
#include "runtime/OfdLock.h"
#include "runtime/SettingsDefaults.h"
#include "transport/HotkeyStore.h"
#include "transport/LTransportSoundPlayer.h"

namespace {

struct MenuItem {
    int id;  // 0: separator
    const char* szText;
};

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
constexpr MenuItem kHelpMenu[] = {
    {kCmHelpContents, "&Help Contents\tF1"},
    {kCmAbout, "&About..."},
};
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
    unsigned uBit;
};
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
constexpr unsigned kLoadNowBit = 128;

struct TransportButton {
    int id;
    const char* szText;
    const char* szTip;
};
constexpr TransportButton kTransportButtons[] = {
    {201, "Play", "Play at current speed (F9)"},
    {203, "Stop", "Stop (F4)"},
    {211, "|<", "Go to the start of the recording (Ctrl+Home)"},
    {212, "<<", "Rewind (F7)"},
    {213, ">>", "Fast-forward (F8)"},
    {214, ">|", "Go to the end of the recording (Ctrl+End)"},
};

// The status bar's first part cycles through these.
const char* const kStatusTexts[] = {
    "Orvanta",
    "F9 plays, F4 stops",
    "F7 rewinds, F8 fast-forwards",
    "Ctrl+N marks the selected dictation done",
    "Ctrl+D sends the typed work back",
    "Right-click the list for more commands",
};

// Commands that work in this build; every other menu item is shown disabled.
constexpr int kWorkingCommands[] = {
    kCmExit,
    kCmPlay,
    kCmStop,
    kCmStart,
    kCmRewind,
    kCmFastForward,
    kCmEnd,
    kCmPlayReal,
    kCmPlaySlow,
    kCmPlayFast,
    kCmShowTypePad,
    kCmShowTypePadContext,
    kCmTopMost,
    kCmShowMc,
    kCmAbout,
    kCmCut,
    kCmCopy,
    kCmPaste,
    kCmCopyAll,
    kCmWordDefault,
    kCmWordMenu,
    kCmWordButton,
    kCmInsertFirst,
    kCmInsertFirst + 1,
    kCmInsertFirst + 2,
    kCmInsertFirst + 3,
    kCmCopyItemFirst,
    kCmCopyItemFirst + 1,
    kCmCopyItemFirst + 2,
    kCmCopyItemFirst + 3,
};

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
            pAction->setShortcut(QKeySequence(szText.section('\t', 1)));
        }
    }
}

template <size_t N>
void AddItems(LDialog* pDialog, QMenu* pMenu, const MenuItem (&items)[N]) {
    AddItems(pDialog, pMenu, items, N);
}

// The item menus: one entry per item of kItemMenu, ids from the first id on.
QMenu* AddItemSubmenu(LDialog* pDialog, QMenu* pMenu, const char* szTitle, int idFirst) {
    QMenu* pSubmenu = pMenu->addMenu(QString::fromUtf8(szTitle));
    for (const MenuItem& item : kItemMenu) {
        pDialog->AddCommand(pSubmenu, QString::fromUtf8(item.szText), idFirst + item.id);
    }
    return pSubmenu;
}

bool IncomingSourceConfigured() {
    int nCount = ReadRegistry(kIncomingCount);
    for (int i = 0; i < nCount; ++i) {
        if (ReadRegistryAt(kIncomingType, i) != -1 && ReadRegistryAt(kIncomingLoadMode, i) != -1) {
            return true;
        }
    }
    return false;
}

template <class T>
T* AddControl(QWidget* pParent, int id, T* pControl) {
    LDialog::SetControlId(pControl, id);
    pControl->setParent(pParent);
    return pControl;
}

}  // namespace

MainDialog::MainDialog(QWidget* pParent)
    : MainDialog(std::make_unique<LTransportSoundPlayer>(), pParent) {}

MainDialog::MainDialog(std::unique_ptr<TransportDevice> pDevice, QWidget* pParent)
    : LDialog(pParent), pSoundPlayer(std::move(pDevice)) {
    setWindowTitle(QStringLiteral("Orvanta"));
    setSizeGripEnabled(true);
    setWindowFlags(Qt::Window | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    QVBoxLayout* pLayout = new QVBoxLayout(this);
    pLayout->setContentsMargins(0, 0, 0, 0);
    pLayout->setSpacing(0);
    pClient = new QWidget(this);
    pClient->installEventFilter(this);
    pClient->setMouseTracking(true);
    pLayout->addWidget(pClient);
    pListHost = std::make_unique<FilesListWindowHost>(this);
    pFilesList = std::make_unique<FilesList>(DataFilesListFolders(), *pListHost);
    CreateMenus();
    CreateToolbar();
    CreateControls();
    CreateStatusBar();
    EnableWorkingCommands();
}

MainDialog::~MainDialog() {
    Shutdown();
    // The controls watch the dictation list and the transport, which are members: the controls
    // go while those still exist.
    delete pClient;
}

void MainDialog::SetStart(std::vector<std::string> arguments, std::unique_ptr<OfdPathLock> pLock,
                          LRunArgumentsServer* pRunServer) {
    ownArguments = std::move(arguments);
    pRunLock = std::move(pLock);
    pServer = pRunServer;
    if (pServer && pServer->IsListening()) {
        pArgumentsNotifier =
            new QSocketNotifier(pServer->ListenHandle(), QSocketNotifier::Read, this);
        connect(pArgumentsNotifier, &QSocketNotifier::activated, this,
                &MainDialog::EvRunArgumentsArrived);
    }
}

void MainDialog::SetSubsystems(MainSubsystems* pNew) {
    pSubsystems = pNew ? pNew : &defaultSubsystems;
}

void MainDialog::CreateMenus() {
    QMenuBar* pMenuBar = new QMenuBar(this);
    layout()->setMenuBar(pMenuBar);

    QMenu* pFile = pMenuBar->addMenu(QStringLiteral("&File"));
    AddItems(this, pFile, kFileMenu);
    AddItems(this, pFile->addMenu(QStringLiteral("Transfer from Portable (Dock)")), kDockMenu);
    AddItems(this, pFile, kFileMenuEnd);

    QMenu* pEdit = pMenuBar->addMenu(QStringLiteral("&Edit"));
    AddItems(this, pEdit, kEditMenu);
    pEdit->addSeparator();
    AddItemSubmenu(this, pEdit, "Insert", kCmInsertFirst);
    AddItemSubmenu(this, pEdit, "Copy to Clipboard", kCmCopyItemFirst);
    AddItems(this, pEdit, kWordMenu);

    QMenu* pView = pMenuBar->addMenu(QStringLiteral("&View"));
    AddItems(this, pView->addMenu(QStringLiteral("Show Buttons")), kShowButtonsMenu);
    AddItems(this, pView, kViewMenu);

    AddItems(this, pMenuBar->addMenu(QStringLiteral("&Control")), kControlMenu);

    QMenu* pHelp = pMenuBar->addMenu(QStringLiteral("&Help"));
    AddItems(this, pHelp, kHelpMenu);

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
    pToolbar = AddControl(pClient, kIdToolbar, new QToolBar());
    pToolbar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    pToolbar->setMovable(false);
    for (const ToolbarButton& button : kToolbarButtons) {
        if (!button.szText) {
            pToolbar->addSeparator();
            continue;
        }
        QAction* pAction = pToolbar->addAction(QString::fromUtf8(button.szText));
        pAction->setToolTip(QString::fromUtf8(button.szTip));
        pAction->setData(button.id);
        pAction->setProperty("showBit", button.uBit);
        connect(pAction, &QAction::triggered, this, [this, id = button.id] { OnCommand(id); });
        if (button.id == kCmWordButton) {
            AttachWordMenu(qobject_cast<QToolButton*>(pToolbar->widgetForAction(pAction)));
        }
    }
}

void MainDialog::CreateControls() {
    FilesListView* pListView = AddControl(pClient, kIdFilesList, new FilesListView(*pFilesList));
    TypingPad* pPad = AddControl(pClient, kIdTypePad, new TypingPad());
    pListHost->SetWidgets(pListView, pPad);
    pListHost->SetFileCommandsHandler([this](bool bEnable) { EnableFileCommands(bEnable); });
    connect(pListView, &FilesListView::PlayRequested, this, &MainDialog::Play);
    connect(pListView, &QWidget::customContextMenuRequested, this, &MainDialog::ShowListMenu);
    AddControl(pClient, kIdControlGroup, new QGroupBox(QStringLiteral(" Control")));
    for (const TransportButton& button : kTransportButtons) {
        QPushButton* pButton =
            AddControl(pClient, button.id, new QPushButton(QString::fromUtf8(button.szText)));
        pButton->setToolTip(QString::fromUtf8(button.szTip));
        pButton->setEnabled(false);
    }
    AddControl(pClient, kIdLevel, new QLabel())->setEnabled(false);
    QLabel* pTime = AddControl(pClient, kIdTime, new QLabel(QStringLiteral("0:00:00")));
    QFont timeFont(QStringLiteral("Monospace"));
    timeFont.setStyleHint(QFont::TypeWriter);
    timeFont.setPixelSize(16);
    pTime->setFont(timeFont);
    AddControl(pClient, kIdPosition, new QScrollBar(Qt::Horizontal))->setRange(0, 100);
    AddControl(pClient, kIdVolumeGroup, new QGroupBox(QStringLiteral(" Volume")));
    AddControl(pClient, kIdVolume, new QLabel(QStringLiteral("0dB")))
        ->setToolTip(QStringLiteral("Playback volume"));
    AddControl(pClient, kIdSpeedLabel, new QLabel(QStringLiteral("Speed 100%")));
    QScrollBar* pSpeed = AddControl(pClient, kIdSpeed, new QScrollBar(Qt::Horizontal));
    pSpeed->setRange(0, 100);
    pSpeed->setToolTip(QStringLiteral("Playback Speed"));
    pDividerBar = new QRubberBand(QRubberBand::Line, pClient);
    pTransport = std::make_unique<TransportView>(*this, *pSoundPlayer);
    pFilesList->SetPlayer(&pTransport->Logic());
    pMpris = new MprisService(*this, *this, this);
    pTransport->SetChangeHandlers([this] { pMpris->EvStateChanged(); },
                                  [this] { pMpris->EvSeeked(); });
}

void MainDialog::CreateStatusBar() {
    QStatusBar* pStatus = AddControl(pClient, kIdStatusBar, new QStatusBar());
    pStatus->setSizeGripEnabled(false);
    pStatusText = new QLabel(pStatus);
    pStatus->addWidget(pStatusText, 1);
    pLoadProgress = AddControl(pStatus, kIdLoadProgress, new QLabel());
    pLoadProgress->setToolTip(QStringLiteral("Load file progress"));
    pLoadProgress->setFixedWidth(120);
    pStatus->addPermanentWidget(pLoadProgress);
    pStatusTimer = new QTimer(this);
    connect(pStatusTimer, &QTimer::timeout, this, &MainDialog::EvStatusTimer);
}

void MainDialog::EnableWorkingCommands() {
    for (QAction* pAction : findChildren<QAction*>()) {
        if (pAction->data().isValid()) {
            pAction->setEnabled(false);
        }
    }
    for (int id = kCmShowButtonFirst; id < kCmShowButtonFirst + 8; ++id) {
        EnableCommand(id, true);
    }
    for (int id : kWorkingCommands) {
        EnableCommand(id, true);
    }
}

// The commands that act on the selected dictations.
void MainDialog::EnableFileCommands(bool bEnable) {
    for (int id : {kCmFileDispatch, kCmDispatchButton, kCmFileDone, kCmDoneButton, kCmFileDelete,
                   kCmFileSave}) {
        EnableCommand(id, bEnable);
    }
}

void MainDialog::ShowListMenu(const QPoint& at) {
    QMenu* pMenu = findChild<QMenu*>(QStringLiteral("FilesListMenu"));
    pMenu->popup(Control(kIdFilesList)->mapToGlobal(at));
}

void MainDialog::InitDialog() {
    nDividerY = ReadRegistry(kNotesDividerY);
    ApplyViewOptions();
    PlaceWindow();
    MainNotify::Instance().SetTarget(&notifyTarget);
    pFilesList->SetupFilesList();
    pSubsystems->StartWorkers();
    pStatusTimer->start(500);
    StartHotkeys();
    // Without a session bus the media keys only work while the window has the focus.
    bMprisRegistered = pMpris->Register(QDBusConnection::sessionBus());
    // Timer 4: the own arguments once the loop runs and the window exists.
    QTimer::singleShot(0, this, &MainDialog::EvOwnArguments);
}

void MainDialog::EvOwnArguments() {
    DebugTrace("MainDialog::EvOwnArguments");
    EvRunArguments(ownArguments, false);
    DebugTrace("MainDialog::EvOwnArguments run lock released");
    pRunLock.reset();
}

void MainDialog::EvRunArgumentsArrived() {
    while (pServer) {
        std::unique_ptr<LRunArgumentsRequest> pRequest = pServer->Accept();
        if (!pRequest) {
            return;
        }
        EvRunArguments(pRequest->Arguments(), true);
        pRequest->Acknowledge();
    }
}

void MainDialog::EvRunArguments(const std::vector<std::string>& arguments, bool bBringToFront) {
    DebugTrace("MainDialog::EvRunArguments %zu arguments", arguments.size());
    ArgumentWalker(*this).Walk(arguments, bBringToFront);
}

void MainDialog::Play() {
    pTransport->Logic().CmPlay();
}

void MainDialog::PostClose() {
    QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
}

void MainDialog::Done() {
    pFilesList->CmFileDispatch(false);
}

void MainDialog::Dispatch() {
    pFilesList->CmFileDispatch(true);
}

void MainDialog::Delete() {
    pFilesList->CmFileDelete(true);
}

bool MainDialog::SelectByLoadFile(const std::string& path) {
    return pFilesList->SelectByLoadFile(path);
}

void MainDialog::QueueLoad(const std::string& path) {
    pSubsystems->QueueLoad(path, false);
}

void MainDialog::CmFileLoad(bool bDeleteOriginal) {
    LoadFileDlg dialog(this, bDeleteOriginal, [this](const std::string& path, bool bDelete) {
        return pSubsystems->QueueLoad(path, bDelete);
    });
    dialog.exec();
}

void MainDialog::Minimise() {
    showMinimized();
}

void MainDialog::BringToFront() {
    if (isMaximized()) {
        showMaximized();
    } else {
        showNormal();
    }
    raise();
    activateWindow();
}

void MainDialog::OnCommand(int id) {
    if (OnPadCommand(id) || pTransport->OnCommand(id)) {
        return;
    }
    if (id >= kCmShowButtonFirst && id < kCmShowButtonFirst + 8) {
        ToggleShowButton(id - kCmShowButtonFirst);
        return;
    }
    switch (id) {
        case kCmExit:
            PostClose();
            break;
        case kCmFileDispatch:
        case kCmDispatchButton:
            Dispatch();
            break;
        case kCmFileDone:
        case kCmDoneButton:
            Done();
            break;
        case kCmFileLoad:
        case kCmLoadButton:
        case kCmFileLoadDelete:
        case kCmLoadDeleteButton:
            CmFileLoad(id == kCmFileLoadDelete || id == kCmLoadDeleteButton);
            break;
        case kCmFileDelete:
            pFilesList->CmFileDelete(false);
            break;
        case kCmFileSave:
            pFilesList->CmFileSave();
            break;
        case kCmShowTypePad:
        case kCmShowTypePadContext:
            ToggleViewOption(kShowTypePad);
            break;
        case kCmTopMost:
            ToggleViewOption(kTopMost);
            break;
        case kCmShowMc:
            ToggleViewOption(kShowMc);
            if (!ReadSetting(kShowMc)) {
                pTransport->CloseChannels();
            }
            break;
        case kCmAbout:
            QMessageBox::about(this, QStringLiteral("About Orvanta"),
                               QStringLiteral("Orvanta\nA transcription player for typists."));
            break;
        default:
            DebugTrace("MainDialog::OnCommand %d not available", id);
            break;
    }
}

// View options are stored the moment they are toggled.
void MainDialog::ToggleViewOption(const BoolSetting& option) {
    WriteSetting(option, !ReadSetting(option));
    ApplyViewOptions();
}

void MainDialog::ToggleShowButton(int iBit) {
    WriteSetting(kShowButtons, ReadSetting(kShowButtons) ^ (1 << iBit));
    Layout();
}

unsigned MainDialog::ButtonsToShow() const {
    unsigned uButtons = static_cast<unsigned>(ReadSetting(kShowButtons));
    if (!IncomingSourceConfigured()) {
        uButtons &= ~kLoadNowBit;
    }
    return uButtons;
}

void MainDialog::ApplyViewOptions() {
    bool bShowTypePad = ReadSetting(kShowTypePad);
    CheckCommand(kCmShowTypePad, bShowTypePad);
    CheckCommand(kCmShowTypePadContext, bShowTypePad);
    bool bTopMost = ReadSetting(kTopMost);
    CheckCommand(kCmTopMost, bTopMost);
    if (bTopMost != bool(windowFlags() & Qt::WindowStaysOnTopHint)) {
        bool bVisible = isVisible();
        setWindowFlag(Qt::WindowStaysOnTopHint, bTopMost);
        if (bVisible) {
            show();
        }
    }
    CheckCommand(kCmShowMc, ReadSetting(kShowMc));
    Layout();
}

void MainDialog::Layout() {
    if (!pClient) {
        return;
    }
    unsigned uButtons = ButtonsToShow();
    ShowToolbarButtons(uButtons);
    QStatusBar* pStatus = ControlAs<QStatusBar>(kIdStatusBar);
    MainLayoutInput input;
    input.nWidth = pClient->width();
    input.nHeight = pClient->height();
    input.nUnit = DialogUnitsY(10);
    input.bShowTypePad = ReadSetting(kShowTypePad);
    input.bAnyButton = uButtons != 0;
    input.nToolbarHeight = pToolbar->sizeHint().height();
    input.nStatusHeight = pStatus->sizeHint().height();
    input.nDividerY = nDividerY;
    MainLayout layout = MainLayoutCompute(input);

    pToolbar->setVisible(layout.bToolbar);
    pToolbar->setGeometry(layout.toolbar);
    pStatus->setVisible(layout.bStatusBar);
    pStatus->setGeometry(layout.status);
    QWidget* pList = Control(kIdFilesList);
    pList->setGeometry(layout.list);
    if (QTreeView* pTree = qobject_cast<QTreeView*>(pList)) {
        pTree->setHeaderHidden(!layout.bListHeader);
    }
    QWidget* pPad = Control(kIdTypePad);
    pPad->setVisible(layout.bTypePad);
    pPad->setGeometry(layout.typePad);
    PlaceTransportControls(layout);
}

void MainDialog::ShowToolbarButtons(unsigned uButtons) {
    for (QAction* pAction : pToolbar->actions()) {
        unsigned uBit = pAction->property("showBit").toUInt();
        if (uBit) {
            pAction->setVisible(uButtons & uBit);
        }
    }
    for (int i = 0; i < 8; ++i) {
        CheckCommand(kCmShowButtonFirst + i, ReadSetting(kShowButtons) & (1 << i));
    }
}

void MainDialog::PlaceTransportControls(const MainLayout& layout) {
    Control(kIdControlGroup)->setGeometry(layout.controlGroup);
    Control(kIdControlGroup)->lower();
    for (int i = 0; i < 6; ++i) {
        Control(kTransportButtonIds[i])->setGeometry(layout.buttons[i]);
    }
    Control(kIdLevel)->setGeometry(layout.level);
    Control(kIdPosition)->setGeometry(layout.position);
    Control(kIdTime)->setGeometry(layout.time);
    const std::pair<int, QRect> volumeControls[] = {{kIdVolumeGroup, layout.volumeGroup},
                                                    {kIdVolume, layout.volume},
                                                    {kIdSpeedLabel, layout.speedLabel},
                                                    {kIdSpeed, layout.speed}};
    for (const auto& [id, rect] : volumeControls) {
        Control(id)->setVisible(!layout.bNarrow);
        Control(id)->setGeometry(rect);
    }
    Control(kIdVolumeGroup)->lower();
}

bool MainDialog::eventFilter(QObject* pWatched, QEvent* pEvent) {
    if (pWatched == pClient) {
        if (pEvent->type() == QEvent::Resize) {
            int nHeight = pClient->height();
            if (nLastClientHeight > 0 && nHeight != nLastClientHeight) {
                nDividerY = MainLayoutScaleDivider(nDividerY, nLastClientHeight, nHeight);
            }
            nLastClientHeight = nHeight;
            Layout();
        } else if (EvDividerMouse(pEvent)) {
            return true;
        }
    }
    return LDialog::eventFilter(pWatched, pEvent);
}

// The border between the list and the typing pad can be dragged; a thin bar follows the
// pointer and the new position is taken when the button is released.
bool MainDialog::EvDividerMouse(QEvent* pEvent) {
    if (pEvent->type() != QEvent::MouseButtonPress && pEvent->type() != QEvent::MouseMove &&
        pEvent->type() != QEvent::MouseButtonRelease) {
        return false;
    }
    QMouseEvent* pMouse = static_cast<QMouseEvent*>(pEvent);
    int y = static_cast<int>(pMouse->position().y());
    QWidget* pPad = Control(kIdTypePad);
    bool bOverDivider = pPad->isVisible() && y >= Control(kIdFilesList)->geometry().bottom() &&
                        y < pPad->geometry().top();
    pClient->setCursor(bOverDivider || bDraggingDivider ? Qt::SplitVCursor : Qt::ArrowCursor);
    if (pEvent->type() == QEvent::MouseButtonPress && pMouse->button() == Qt::LeftButton &&
        bOverDivider) {
        bDraggingDivider = true;
    } else if (!bDraggingDivider) {
        return false;
    }
    if (pEvent->type() == QEvent::MouseButtonRelease) {
        bDraggingDivider = false;
        pDividerBar->hide();
        nDividerY = y;
        Layout();
    } else {
        pDividerBar->setGeometry(0, y - 2, pClient->width(), 4);
        pDividerBar->show();
    }
    return true;
}

void MainDialog::keyPressEvent(QKeyEvent* pEvent) {
    const MainKeyAction action = MainKeyDown(EventVirtualKey(pEvent), KeyState(pEvent));
    // Escape would end the dialog, and with it the program.
    if (EvKeyAction(action, pEvent) || pEvent->key() == Qt::Key_Escape) {
        pEvent->accept();
        return;
    }
    LDialog::keyPressEvent(pEvent);
}

void MainDialog::keyReleaseEvent(QKeyEvent* pEvent) {
    // A held key repeats as release and press pairs; only the last release lets go.
    const bool bHotkeyHeld = pHotkeys && pHotkeys->HeldCommand() != -1;
    if (!pEvent->isAutoRepeat() &&
        EvKeyAction(MainKeyUp(EventVirtualKey(pEvent), KeyState(pEvent), bHotkeyHeld), pEvent)) {
        pEvent->accept();
        return;
    }
    LDialog::keyReleaseEvent(pEvent);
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

bool MainDialog::RunEnabledCommand(int id) {
    const QList<QAction*> actions = Commands(id);
    if (actions.isEmpty() || !actions.front()->isEnabled()) {
        return false;
    }
    OnCommand(id);
    return true;
}

// The list moves its selection as if it had the focus.
void MainDialog::ForwardKeyToList(const QKeyEvent* pEvent, Qt::Key key) {
    QKeyEvent forwarded(pEvent->type(), key, pEvent->modifiers());
    QApplication::sendEvent(Control(kIdFilesList), &forwarded);
}

bool MainDialog::event(QEvent* pEvent) {
    if (!LNotifyEvent::IsNotify(pEvent)) {
        return LDialog::event(pEvent);
    }
    static_cast<LNotifyEvent*>(pEvent)->Deliver(
        [this](int message, intptr_t wParam, intptr_t lParam) {
            EvNotify(message, wParam, lParam);
        });
    return true;
}

void MainDialog::EvNotify(int message, intptr_t wParam, intptr_t lParam) {
    switch (message) {
        case MAINNOTIFY_ADD:
            pFilesList->EvAdd(reinterpret_cast<const char*>(lParam));
            break;
        case MAINNOTIFY_LOADCOMPLETE:
            pFilesList->EvLoadComplete(reinterpret_cast<const char*>(lParam));
            break;
        case MAINNOTIFY_RECOVERNOTICE:
            pFilesList->EvRecoverNotice(static_cast<long>(wParam), static_cast<long>(lParam));
            break;
        case MAINNOTIFY_PROGRESS:
            EvProgress(static_cast<int>(lParam));
            break;
        case MAINNOTIFY_ERROR:
            EvError();
            break;
        default:
            DebugTrace("MainDialog::EvNotify %d (%ld, %ld) not handled", message,
                       static_cast<long>(wParam), static_cast<long>(lParam));
            break;
    }
}

void MainDialog::EvError() {
    BringToFront();
    QMessageBox::critical(this, QStringLiteral("Error"),
                          QString::fromStdString(MainNotify::Instance().PendingError()));
    MainNotify::Instance().ClearError();
}

void MainDialog::EvStatusTimer() {
    pStatusText->setText(QString::fromUtf8(kStatusTexts[iStatusText]));
    iStatusText = (iStatusText + 1) % static_cast<int>(std::size(kStatusTexts));
    pStatusTimer->start(5000);
}

void MainDialog::EvProgress(int nPercent) {
    pLoadProgress->setText(nPercent > 0 ? QStringLiteral("Loading %1%").arg(nPercent) : QString());
}

void MainDialog::PlaceWindow() {
    RestorePlacement({ReadRegistry(kMainWindowMaximized) != 0,
                      QRect(ReadRegistry(kMainWindowX), ReadRegistry(kMainWindowY),
                            ReadRegistry(kMainWindowWidth), ReadRegistry(kMainWindowHeight))});
}

void MainDialog::StorePlacement() {
    if (std::optional<Placement> stored = PlacementToStore()) {
        WriteRegistry(kMainWindowMaximized, stored->bMaximized);
        if (!stored->bMaximized) {
            WriteRegistry(kMainWindowX, stored->rect.x());
            WriteRegistry(kMainWindowY, stored->rect.y());
            WriteRegistry(kMainWindowWidth, stored->rect.width());
            WriteRegistry(kMainWindowHeight, stored->rect.height());
        }
    }
    WriteRegistry(kNotesDividerY, nDividerY);
}

void MainDialog::done(int nResult) {
    Shutdown();
    LDialog::done(nResult);
}

// The order matters: workers must stop posting before anything they report on goes away.
void MainDialog::Shutdown() {
    if (bShutDown) {
        return;
    }
    bShutDown = true;
    DebugTrace("MainDialog::Shutdown");
    MainNotify::Instance().Reset();
    delete pArgumentsNotifier;
    pArgumentsNotifier = nullptr;
    if (pServer) {
        pServer->Close();
        pServer = nullptr;
    }
    if (isVisible() || isMinimized()) {
        StorePlacement();
    }
    pTransport->Logic().StorePosition();
    pSubsystems->CloseDock();
    pSubsystems->StopPedals();
    StopHotkeys();
    pSoundPlayer->Stop();
    pSubsystems->StopWorkers();
    pFilesList->SaveNotes();
    pStatusTimer->stop();
    pRunLock.reset();
}

// The system-wide hotkeys need an X server; the media-player service is their stand-in
// elsewhere.
void MainDialog::StartHotkeys() {
    if (!GlobalHotkeysAvailable()) {
        return;
    }
    pHotkeys = new HotkeyHost(*this, HotkeyStore(SettingsFile()), "", this);
    pHotkeys->Start();
}

void MainDialog::StopHotkeys() {
    if (pHotkeys) {
        pHotkeys->Stop();
    }
    if (bMprisRegistered) {
        pMpris->Unregister();
        bMprisRegistered = false;
    }
}

void MainDialog::CmOpen() {
    BringToFront();
}

void MainDialog::CmMinimize() {
    Minimise();
}

void MainDialog::CmPlay() {
    pTransport->OnCommand(kCmPlay);
}

void MainDialog::CmPlayReal() {
    pTransport->OnCommand(kCmPlayReal);
}

void MainDialog::CmPlaySlow() {
    pTransport->OnCommand(kCmPlaySlow);
}

void MainDialog::CmPlayFast() {
    pTransport->OnCommand(kCmPlayFast);
}

void MainDialog::CmStop() {
    pTransport->OnCommand(kCmStop);
}

void MainDialog::CmStart() {
    pTransport->OnCommand(kCmStart);
}

void MainDialog::CmEnd() {
    pTransport->OnCommand(kCmEnd);
}

void MainDialog::RewindButton(bool bDown) {
    pTransport->HoldButton(TransportView::kIdRewind, bDown);
}

void MainDialog::FastForwardButton(bool bDown) {
    pTransport->HoldButton(TransportView::kIdFastForward, bDown);
}

void MainDialog::CmCopyItem(int iItem) {
    OnPadCommand(kCmCopyItemFirst + iItem);
}

void MainDialog::CmDone() {
    Done();
}

void MainDialog::CmSetBookmark() {
    DebugTrace("MainDialog::CmSetBookmark no bookmarks");
}

void MainDialog::CmGoToBookmark() {
    DebugTrace("MainDialog::CmGoToBookmark no bookmarks");
}

void MainDialog::CmPreviousBookmark() {
    DebugTrace("MainDialog::CmPreviousBookmark no bookmarks");
}

void MainDialog::CmNextBookmark() {
    DebugTrace("MainDialog::CmNextBookmark no bookmarks");
}

void MainDialog::CmVolumeUp() {
    pTransport->Logic().CmVolumeUp();
}

void MainDialog::CmVolumeDown() {
    pTransport->Logic().CmVolumeDown();
}

void MainDialog::CmStepBack() {
    pTransport->Logic().CmStepBack();
    pMpris->EvSeeked();
}

void MainDialog::CmStepForward() {
    pTransport->Logic().CmStepForward();
    pMpris->EvSeeked();
}

bool MainDialog::HasDictation() {
    return !pTransport->Logic().CurrentWav().empty();
}

bool MainDialog::IsPlaying() {
    return pTransport->Logic().IsPlaying();
}

long MainDialog::PositionMs() {
    return pTransport->Logic().Position();
}

long MainDialog::DurationMs() {
    return pTransport->Logic().Duration();
}

QString MainDialog::Title() {
    return CurrentColumn(kColumnRecording);
}

QString MainDialog::Artist() {
    return CurrentColumn(kColumnSender);
}

QString MainDialog::CurrentColumn(int iColumn) const {
    const int iRow = pFilesList->FindRow(pFilesList->Current().szDat);
    if (iRow < 0) {
        return QString();
    }
    return QString::fromStdString(pFilesList->Row(iRow).szColumn[static_cast<size_t>(iColumn)]);
}

void MainDialog::SeekMs(long nMs) {
    pTransport->Logic().Seek(nMs);
}
