#pragma once

#include <QPointer>
#include <memory>
#include <string>
#include <vector>

#include "app/ArgumentWalker.h"
#include "app/LDialog.h"
#include "app/MainSubsystems.h"
#include "app/MprisService.h"
#include "app/QtMainNotifyTarget.h"
#include "transport/CommandKeys.h"
#include "transport/Commands.h"

class DockDialog;
class FilesList;
class FilesListWindowHost;
class HotkeyHost;
class LRunArgumentsServer;
class TransportDevice;
struct BoolSetting;
struct MainLayout;
class OfdPathLock;
class PedalsHost;
class QDragEnterEvent;
class QDropEvent;
class QLabel;
class QMenu;
class QRubberBand;
class QSocketNotifier;
class QTimer;
class QToolBar;
class TransportView;
class QToolButton;

// The program's only top-level window: toolbar, dictation list, typing pad, transport controls
// and status bar. It runs as a modal dialog whose loop is the program's message loop. Keys,
// hotkeys and the desktop's media-player service all drive its transport.
class MainDialog : public LDialog,
                   public RunArgumentsActions,
                   public CommandTarget,
                   public MprisPlayer {
    Q_OBJECT

public:
    // Plays on the sound system's devices.
    explicit MainDialog(QWidget* pParent = nullptr);
    explicit MainDialog(std::unique_ptr<TransportDevice> pDevice, QWidget* pParent = nullptr);
    ~MainDialog() override;

    // What the entry hands over: the process's own arguments, worked off once the window is
    // up; the run lock, released after them; and the socket on which later starts arrive.
    void SetStart(std::vector<std::string> ownArguments, std::unique_ptr<OfdPathLock> pRunLock,
                  LRunArgumentsServer* pServer);
    // Later subsystems plug in here; the window does not own them.
    void SetSubsystems(MainSubsystems* pSubsystems);

    void EvRunArguments(const std::vector<std::string>& arguments, bool bBringToFront);
    // Loading progress in the status bar's second part.
    void EvProgress(int nPercent);

    // The area below the menu bar that holds every control.
    QWidget* Client() const { return pClient; }
    int DividerY() const { return nDividerY; }
    bool RunLockHeld() const { return pRunLock != nullptr; }
    FilesList& List() { return *pFilesList; }
    TransportView& Transport() { return *pTransport; }
    MprisService& Mpris() const { return *pMpris; }

    // RunArgumentsActions
    void Play() override;
    void PostClose() override;
    void Done() override;
    void Dispatch() override;
    void Delete() override;
    bool SelectByLoadFile(const std::string& path) override;
    void QueueLoad(const std::string& path) override;
    // The load dialog, for "Load" and "Load && Delete".
    void CmFileLoad(bool bDeleteOriginal);
    void Minimise() override;
    void BringToFront() override;

    // CommandTarget
    void CmOpen() override;
    void CmMinimize() override;
    void CmPlay() override;
    void CmPlayReal() override;
    void CmPlaySlow() override;
    void CmPlayFast() override;
    void CmStop() override;
    void CmStart() override;
    void CmEnd() override;
    void RewindButton(bool bDown) override;
    void FastForwardButton(bool bDown) override;
    void CmCopyItem(int iItem) override;
    void CmDone() override;
    void CmSetBookmark() override;
    void CmGoToBookmark() override;
    void CmPreviousBookmark() override;
    void CmNextBookmark() override;
    void CmVolumeUp() override;
    void CmVolumeDown() override;
    void CmStepBack() override;
    void CmStepForward() override;

    // MprisPlayer
    bool HasDictation() override;
    bool IsPlaying() override;
    long PositionMs() override;
    long DurationMs() override;
    QString Title() override;
    QString Artist() override;
    void SeekMs(long nMs) override;

    void done(int nResult) override;

    // When a command of the window can run.
    enum class CommandNeed { Nothing, Selection };
    // What the window's command table says of a command id.
    struct CommandRule {
        bool bKnown = false;  // the id is one of the window's commands
        bool bBuilt = false;  // its feature is part of this build, so the command runs
        CommandNeed need = CommandNeed::Nothing;
    };
    static CommandRule RuleOf(int id);

protected:
    void InitDialog() override;
    void Layout() override;
    void OnCommand(int id) override;
    bool eventFilter(QObject* pWatched, QEvent* pEvent) override;
    void keyPressEvent(QKeyEvent* pEvent) override;
    void dragEnterEvent(QDragEnterEvent* pEvent) override;
    void dropEvent(QDropEvent* pEvent) override;
    bool event(QEvent* pEvent) override;

private:
    using CommandHandler = void (MainDialog::*)(int id);
    struct CommandEntry {
        int idFirst;
        int idLast;
        CommandNeed need;
        CommandHandler pHandler;  // null while the feature is not built
    };
    static const CommandEntry kCommandTable[];
    static const CommandEntry* FindCommand(int id);

    void CreateMenus();
    void CreateToolbar();
    void CreateControls();
    void CreateStatusBar();
    void EnableCommands();
    void EnableFileCommands(bool bEnable);
    void ShowListMenu(const QPoint& at);

    void CmFileLoadCommand(int id);
    void CmFileLoadCd(int id);
    // Dispatch, done, delete, save and exit.
    void CmFileCommand(int id);
    void CmTransportCommand(int id);
    void CmViewCommand(int id);
    // The typing pad's clipboard, item and word-processor commands.
    void CmPadCommand(int id);
    void CmAbout(int id);
    // Bookmarks: set, go to, previous and next, and the list (MainDialogBookmarks.cpp).
    void CmBookmarkCommand(int id);
    void CmBookmarkSet();
    void CmBookmarkGoto();
    void CmBookmarkCurrentGo(bool bNext);
    void CmBookmarkOpenList();
    // Attach files and the attachment list (MainDialogAttachments.cpp).
    void CmAttachmentCommand(int id);
    // The recover dialog (MainDialogRecover.cpp).
    void CmFileRecover(int id);
    // The dispatch dialog, opened by the list for each dictation, and the forward dialog for the
    // first selected one (MainDialogDispatch.cpp).
    void ConnectDispatch();
    void CmForward(int id);
    // "Load Now" and its button while the incoming loader's pass runs (MainDialogIncoming.cpp).
    void CmLoadNow(int id);
    void EvLoadNowComplete();
    // The settings sheet (MainDialogSettings.cpp).
    void CmSettings(int id);
    // Docking a portable recorder by audio cable or file transfer (MainDialogDock.cpp).
    void CmDockCommand(int id);
    void CmDockCable();
    void CmDockFileTransfer(bool bAsk);
    void AttachDockMenu(QToolButton* pButton);
    void UpdateDockButton();
    void CloseDock();

    void ApplyViewOptions();
    void ToggleViewOption(const BoolSetting& option);
    void ToggleShowButton(int iBit);
    unsigned ButtonsToShow() const;
    void ShowToolbarButtons(unsigned uButtons);
    void PlaceTransportControls(const MainLayout& layout);
    void PlaceWindow();
    void StorePlacement();
    void Shutdown();
    void StartHotkeys();
    void StopHotkeys();
    // Timer 2 polls the pedals between these two (MainDialogPedals.cpp).
    void PedalsOn();
    void PedalsOff();

    // True when the window took the key before the control with the focus.
    bool EvWindowKey(QObject* pWatched, QEvent* pEvent);
    MainKeyState KeyState(const QKeyEvent* pEvent) const;
    // False when the key has nothing to do in this window (or its command is disabled).
    bool EvKeyAction(MainKeyAction action, const QKeyEvent* pEvent);
    bool RunEnabledCommand(int id);
    void ForwardKeyToList(const QKeyEvent* pEvent, Qt::Key key);
    QString CurrentColumn(int iColumn) const;

    void EvOwnArguments();
    void EvRunArgumentsArrived();
    void EvStatusTimer();
    bool EvDividerMouse(QEvent* pEvent);
    // Messages from worker threads (MainNotify).
    void EvNotify(int message, intptr_t wParam, intptr_t lParam);
    void EvError();
    QString PadItemText(int item) const;
    void CmWordDefault();
    void CmWordMenu();
    bool FillWordMenu(QMenu* pMenu);
    void AttachWordMenu(QToolButton* pButton);
    void OpenWordDocument(int i);

    QWidget* pClient = nullptr;
    std::unique_ptr<FilesListWindowHost> pListHost;
    std::unique_ptr<FilesList> pFilesList;
    // The player outlives the transport that listens to it.
    std::unique_ptr<TransportDevice> pSoundPlayer;
    std::unique_ptr<TransportView> pTransport;
    // Null when there is no X server to grab keys on.
    HotkeyHost* pHotkeys = nullptr;
    PedalsHost* pPedals = nullptr;
    MprisService* pMpris = nullptr;
    QToolBar* pToolbar = nullptr;
    QLabel* pStatusText = nullptr;
    QLabel* pLoadProgress = nullptr;
    QRubberBand* pDividerBar = nullptr;
    QMenu* pDockMenu = nullptr;
    QPointer<DockDialog> pDock;
    QTimer* pStatusTimer = nullptr;
    QSocketNotifier* pArgumentsNotifier = nullptr;
    QtMainNotifyTarget notifyTarget{this};
    MainSubsystems defaultSubsystems;
    MainSubsystems* pSubsystems = &defaultSubsystems;
    LRunArgumentsServer* pServer = nullptr;
    std::unique_ptr<OfdPathLock> pRunLock;
    std::vector<std::string> ownArguments;
    int nDividerY = 200;
    int nLastClientHeight = 0;
    int iStatusText = 0;
    bool bDraggingDivider = false;
    bool bShutDown = false;
    bool bMprisRegistered = false;
    bool bDictationsSelected = false;
    bool bForwardingKey = false;
};
