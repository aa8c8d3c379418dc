/*
 * Builds the main window and routes everything that drives it: the constructor creates the client
 * area, the dictation list with its window host, then menus, toolbar, controls and status bar,
 * while InitDialog restores placement and starts workers, pedals, hotkeys and the media-player
 * service. Arguments arrive twice: the process's own, once the event loop runs, and those of later
 * starts, accepted from the run-arguments socket. Worker threads report through notify events,
 * which EvNotify hands to the files list or the status bar. Transport commands from keys, hotkeys
 * and the media-player service all end in TransportView or its logic. Shutdown, reached from done
 * or the destructor, runs only once.
 */
#include "app/MainDialog.h"

#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QRubberBand>
#include <QScrollBar>
#include <QSocketNotifier>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>

#include "app/FilesListView.h"
#include "app/FilesListWindowHost.h"
#include "app/HotkeyHost.h"
#include "app/HotkeyQtKeys.h"
#include "app/LIconPushButton.h"
#include "app/LoadFileDlg.h"
#include "app/MainButtonIcons.h"
#include "app/MainCommands.h"
#include "app/TransportView.h"
#include "app/TypingPad.h"
#include "app/WindowPlacement.h"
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

// One transport button: its control id, which also picks its icon through MainButtonIcon, the text
// it shows, and its tooltip.
struct TransportButton {
    int id;
    const char* szText;
    const char* szTip;
};
// The same keys and defaults serve ReadPlacement in PlaceWindow and WritePlacement in
// StorePlacement, so what is stored is what is read back.
constexpr PlacementValues kMainWindowPlacement{kMainWindowMaximized, kMainWindowX, kMainWindowY,
                                               kMainWindowWidth, kMainWindowHeight};

// The buttons are created in this order, and each starts disabled.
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

}  // namespace

MainDialog::MainDialog(QWidget* pParent)
    : MainDialog(std::make_unique<LTransportSoundPlayer>(), pParent) {}

// pSoundPlayer is set in the initializer list because CreateControls builds the transport on
// *pSoundPlayer.
MainDialog::MainDialog(std::unique_ptr<TransportDevice> pDevice, QWidget* pParent)
    : LDialog(pParent), pSoundPlayer(std::move(pDevice)) {
    setWindowTitle(QStringLiteral("Orvanta"));
    setSizeGripEnabled(true);
    setWindowFlags(Qt::Window | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    QVBoxLayout* pLayout = new QVBoxLayout(this);
    pLayout->setContentsMargins(0, 0, 0, 0);
    pLayout->setSpacing(0);
    pClient = new QWidget(this);
    // The client's mouse tracking delivers moves with no button pressed. The application-wide
    // filter lets eventFilter see the events of every object, not only those of this window.
    pClient->installEventFilter(this);
    pClient->setMouseTracking(true);
    qApp->installEventFilter(this);
    setAcceptDrops(true);
    pLayout->addWidget(pClient);
    // The host must exist before FilesList, which keeps a reference to it.
    pListHost = std::make_unique<FilesListWindowHost>(this);
    pFilesList = std::make_unique<FilesList>(DataFilesListFolders(), *pListHost);
    ConnectDispatch();
    CreateMenus();
    CreateToolbar();
    CreateControls();
    CreateStatusBar();
    EnableCommands();
}

MainDialog::~MainDialog() {
    // A no-op when done has already shut down; bShutDown guards it.
    Shutdown();
    // The controls watch the dictation list and the transport, which are members: the controls
    // go while those still exist.
    delete pClient;
}

// Must be called before the event loop runs, because the single-shot queued in InitDialog walks
// ownArguments. With no listening server no notifier is made, and later starts go unheard.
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
    // Null falls back to the window's own defaultSubsystems, so pSubsystems is never null.
    pSubsystems = pNew ? pNew : &defaultSubsystems;
}

void MainDialog::CreateControls() {
    FilesListView* pListView = AddControl(pClient, kIdFilesList, new FilesListView(*pFilesList));
    TypingPad* pPad = AddControl(pClient, kIdTypePad, new TypingPad());
    pListHost->SetWidgets(pListView, pPad);
    // The list host calls back here to enable or disable the file commands.
    pListHost->SetFileCommandsHandler([this](bool bEnable) { EnableFileCommands(bEnable); });
    connect(pListView, &FilesListView::PlayRequested, this, &MainDialog::Play);
    connect(pListView, &QWidget::customContextMenuRequested, this, &MainDialog::ShowListMenu);
    AddControl(pClient, kIdControlGroup, new QGroupBox(QStringLiteral(" Control")));
    for (const TransportButton& button : kTransportButtons) {
        QPushButton* pButton =
            AddControl(pClient, button.id, new LIconPushButton(QString::fromUtf8(button.szText)));
        pButton->setIcon(MainButtonIcon(button.id));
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
    // The transport needs the controls made above. The list then gets the transport's logic, so
    // pTransport must exist before SetPlayer.
    pTransport = std::make_unique<TransportView>(*this, *pSoundPlayer);
    pFilesList->SetPlayer(&pTransport->Logic());
    pMpris = new MprisService(*this, *this, this);
    // The media-player service hears of every state change and every seek the transport reports.
    pTransport->SetChangeHandlers([this] { pMpris->EvStateChanged(); },
                                  [this] { pMpris->EvSeeked(); });
}

void MainDialog::CreateStatusBar() {
    QStatusBar* pStatus = AddControl(pClient, kIdStatusBar, new QStatusBar());
    pStatus->setSizeGripEnabled(false);
    // The text takes the stretch. The progress label is permanent and of fixed width, so a
    // changing percentage does not shift the layout.
    pStatusText = new QLabel(pStatus);
    pStatus->addWidget(pStatusText, 1);
    pLoadProgress = AddControl(pStatus, kIdLoadProgress, new QLabel());
    pLoadProgress->setToolTip(QStringLiteral("Load file progress"));
    pLoadProgress->setFixedWidth(120);
    pStatus->addPermanentWidget(pLoadProgress);
    // InitDialog first starts it at 500 ms and EvStatusTimer restarts it at 5000 ms, so the first
    // text appears after half a second and each later one after five seconds.
    pStatusTimer = new QTimer(this);
    connect(pStatusTimer, &QTimer::timeout, this, &MainDialog::EvStatusTimer);
}

void MainDialog::InitDialog() {
    nDividerY = ReadRegistry(kNotesDividerY);
    ApplyViewOptions();
    PlaceWindow();
    // The target and the status updater are set before StartWorkers, so the workers' first reports
    // already have somewhere to go.
    MainNotify::Instance().SetTarget(&notifyTarget);
    pFilesList->SetStatusUpdater(pSubsystems->StatusUpdater());
    pFilesList->SetupFilesList();
    pSubsystems->StartWorkers();
    pStatusTimer->start(500);
    PedalsOn();
    StartHotkeys();
    // Without a session bus the media keys only work while the window has the focus.
    bMprisRegistered = pMpris->Register(QDBusConnection::sessionBus());
    // Timer 4: the own arguments once the loop runs and the window exists.
    QTimer::singleShot(0, this, &MainDialog::EvOwnArguments);
}

// Not brought to the front, unlike later starts. The run lock is held until the own arguments are
// worked off.
void MainDialog::EvOwnArguments() {
    DebugTrace("MainDialog::EvOwnArguments");
    EvRunArguments(ownArguments, false);
    DebugTrace("MainDialog::EvOwnArguments run lock released");
    pRunLock.reset();
}

void MainDialog::EvRunArgumentsArrived() {
    // Accepts every waiting request until Accept returns null. pServer is rechecked on each pass
    // because Shutdown clears it.
    while (pServer) {
        std::unique_ptr<LRunArgumentsRequest> pRequest = pServer->Accept();
        if (!pRequest) {
            return;
        }
        EvRunArguments(pRequest->Arguments(), true);
        // The request is acknowledged only after its arguments have been walked.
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
    // Queued, so the close runs after the current argument walk returns rather than inside it.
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
    // The dialog queues each chosen file through the subsystems, and its return value reports
    // whether queuing succeeded. exec blocks until the dialog closes.
    LoadFileDlg dialog(this, bDeleteOriginal, [this](const std::string& path, bool bDelete) {
        return pSubsystems->QueueLoad(path, bDelete);
    });
    dialog.exec();
}

void MainDialog::Minimise() {
    showMinimized();
}

void MainDialog::BringToFront() {
    // Keeps a maximized window maximized when it is restored from minimized.
    if (isMaximized()) {
        showMaximized();
    } else {
        showNormal();
    }
    raise();
    activateWindow();
}

bool MainDialog::event(QEvent* pEvent) {
    // Events other than notify events go to the base class. A notify event is unpacked into
    // message, wParam and lParam and taken as handled.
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
            // lParam carries a pointer to a C string with the path.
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
        case MAINNOTIFY_LOADNOWCOMPLETE:
            EvLoadNowComplete();
            break;
        case MAINNOTIFY_DOCK:
            UpdateDockButton();
            break;
        default:
            DebugTrace("MainDialog::EvNotify %d (%ld, %ld) not handled", message,
                       static_cast<long>(wParam), static_cast<long>(lParam));
            break;
    }
}

void MainDialog::EvError() {
    BringToFront();
    // The error text is read from MainNotify and then cleared, so the same error is not shown
    // twice.
    QMessageBox::critical(this, QStringLiteral("Error"),
                          QString::fromStdString(MainNotify::Instance().PendingError()));
    MainNotify::Instance().ClearError();
}

void MainDialog::EvStatusTimer() {
    pStatusText->setText(QString::fromUtf8(kStatusTexts[iStatusText]));
    // With six texts the index runs 0 to 5 and wraps to 0.
    iStatusText = (iStatusText + 1) % static_cast<int>(std::size(kStatusTexts));
    pStatusTimer->start(5000);
}

void MainDialog::EvProgress(int nPercent) {
    // Zero or less clears the label. For example, 42 shows "Loading 42%".
    pLoadProgress->setText(nPercent > 0 ? QStringLiteral("Loading %1%").arg(nPercent) : QString());
}

void MainDialog::PlaceWindow() {
    RestorePlacement(ReadPlacement(kMainWindowPlacement));
}

void MainDialog::StorePlacement() {
    WritePlacement(kMainWindowPlacement, PlacementToStore());
    WriteRegistry(kNotesDividerY, nDividerY);
}

void MainDialog::done(int nResult) {
    Shutdown();
    LDialog::done(nResult);
}

// The order matters: workers must stop posting before anything they report on goes away.
void MainDialog::Shutdown() {
    // Both done and the destructor call this, and the flag makes the second call return at once.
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
    // A hidden window that is not minimized keeps the placement stored before.
    if (isVisible() || isMinimized()) {
        StorePlacement();
    }
    pTransport->Logic().StorePosition();
    CloseDock();
    pSubsystems->StopPedals();
    PedalsOff();
    StopHotkeys();
    pSoundPlayer->Stop();
    // The last statuses reach the records before the threads that publish them stop.
    pFilesList->FinishStatusWrites();
    pSubsystems->StopWorkers();
    // Notes are saved only after the workers have stopped.
    pFilesList->SaveNotes();
    pStatusTimer->stop();
    // Releases the lock here as well, in case EvOwnArguments never ran.
    pRunLock.reset();
}

// The system-wide hotkeys need an X server; the media-player service is their stand-in
// elsewhere.
void MainDialog::StartHotkeys() {
    // Without an X server pHotkeys stays null, and StopHotkeys checks for that.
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
    // Unregisters only when Register succeeded in InitDialog.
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
    // The item index is an offset from kCmCopyItemFirst: item 0 gives 4031, and item 3 gives 4034.
    CmPadCommand(kCmCopyItemFirst + iItem);
}

void MainDialog::CmDone() {
    Done();
}

void MainDialog::CmVolumeUp() {
    pTransport->Logic().CmVolumeUp();
}

void MainDialog::CmVolumeDown() {
    pTransport->Logic().CmVolumeDown();
}

void MainDialog::CmStepBack() {
    pTransport->Logic().CmStepBack();
    // The step moves the position directly, so the media-player service is told of the jump here.
    pMpris->EvSeeked();
}

void MainDialog::CmStepForward() {
    pTransport->Logic().CmStepForward();
    pMpris->EvSeeked();
}

bool MainDialog::HasDictation() {
    // A dictation counts as present when the current WAV path is not empty.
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
    // Finds the current dictation's row by its szDat. A negative row means it is not listed, and
    // the result is then an empty string.
    const int iRow = pFilesList->FindRow(pFilesList->Current().szDat);
    if (iRow < 0) {
        return QString();
    }
    return QString::fromStdString(pFilesList->Row(iRow).szColumn[static_cast<size_t>(iColumn)]);
}

void MainDialog::SeekMs(long nMs) {
    pTransport->Logic().Seek(nMs);
}
