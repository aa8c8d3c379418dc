/*
 * Shows the Done folder's dictations in a sortable list whose rows carry their record paths, and
 * lets the user play or recover the selected one. Playback goes through the shared
 * TransportDevice, whose OnPlay and OnStop relabel the Play button. The dialog stops the device
 * before recovering, on closing and when destroyed. Layout places the list and buttons by hand,
 * and the window placement is read on open and written in done.
 */
#include "app/RecoverDlg.h"

#include <QHeaderView>
#include <QMessageBox>
#include <QPushButton>
#include <QTreeWidget>
#include <algorithm>

#include "app/ReportList.h"
#include "app/WindowPlacement.h"
#include "codecs/OpenSoundFile.h"
#include "dictation/DictationRecord.h"
#include "dictation/Recovery.h"
#include "runtime/DataFolders.h"
#include "runtime/SettingsDefaults.h"

namespace {

constexpr int kButtonHeight = 24;
constexpr int kButtonWidthMax = 100;
// The settings the window placement is read from in InitDialog and written to in done.
constexpr PlacementValues kPlacement{kRecoverDialogMaximized, kRecoverDialogX, kRecoverDialogY,
                                     kRecoverDialogWidth, kRecoverDialogHeight};

}  // namespace

RecoverDlg::RecoverDlg(QWidget* pParent, TransportDevice& playDevice)
    : LDialog(pParent),
      device(playDevice),
      pList(new QTreeWidget(this)),
      pRecover(new QPushButton(QStringLiteral("&Recover"), this)),
      pPlay(new QPushButton(QStringLiteral("&Play"), this)),
      pClose(new QPushButton(QStringLiteral("Close"), this)) {
    setWindowTitle(QStringLiteral("Recover Old Files"));
    setSizeGripEnabled(true);
    SetControlId(pList, kIdList);
    // Widths are in pixels; the column order must match kColumnRecording through kColumnNotes.
    SetupReportList(pList, {{"Recording", 100}, {"Date", 100}, {"Sender", 120}, {"Notes", 100}});
    // A click on a header sorts by that column; a second click on it reverses the order.
    pList->setSortingEnabled(true);
    pList->sortByColumn(kColumnRecording, Qt::AscendingOrder);
    BindButton(pRecover, kIdRecover);
    // The OK button: Enter recovers the selected dictation.
    pRecover->setDefault(true);
    BindButton(pPlay, kIdPlay);
    BindButton(pClose, kIdClose);
    connect(pList, &QTreeWidget::itemSelectionChanged, this, &RecoverDlg::EvListSelChanged);
    connect(pList, &QTreeWidget::itemDoubleClicked, this, [this] { CmRecover(); });
    // Paired with SetListener(nullptr) in the destructor, after the device is stopped.
    device.SetListener(this);
    FillList();
}

RecoverDlg::~RecoverDlg() {
    device.Stop();
    device.SetListener(nullptr);
}

void RecoverDlg::InitDialog() {
    RestorePlacement(ReadPlacement(kPlacement));
}

void RecoverDlg::FillList() {
    pList->clear();
    for (const DoneDictation& dictation : ListDoneDictations(DoneFolder())) {
        auto* pItem = new QTreeWidgetItem({QString::fromStdString(dictation.szName),
                                           QString::fromStdString(DoneDateText(dictation.nDate)),
                                           QString::fromStdString(dictation.szSender),
                                           QString::fromStdString(dictation.szNotes)});
        // The record path rides on the row itself, so sorting or two same-named rows cannot change
        // which record a row stands for.
        pItem->setData(kColumnRecording, Qt::UserRole, QString::fromStdString(dictation.szDat));
        pList->addTopLevelItem(pItem);
    }
    // Clearing drops the selection, so the buttons are set to match; an empty folder leaves
    // Recover and Play disabled.
    EvListSelChanged();
}

// The buttons sit along the bottom edge, right-aligned: Recover, Play, Close.
void RecoverDlg::Layout() {
    const int nW = width();
    const int nH = height();
    // For a width of 400, nButton is 100 and Close, Play and Recover start at x 296, 195 and 94,
    // one pixel apart. Below 300 pixels the buttons shrink to a third of the width.
    const int nButton = std::min(kButtonWidthMax, nW / 3);
    const int y = nH - kButtonHeight;
    pClose->setGeometry(nW - 4 - nButton, y, nButton, kButtonHeight);
    pPlay->setGeometry(nW - 4 - 2 * nButton - 1, y, nButton, kButtonHeight);
    pRecover->setGeometry(nW - 4 - 3 * nButton - 2, y, nButton, kButtonHeight);
    pList->setGeometry(0, 0, nW, y);
}

void RecoverDlg::OnCommand(int id) {
    switch (id) {
        case kIdRecover:
            CmRecover();
            break;
        case kIdPlay:
            CmPlay();
            break;
        case kIdClose:
            reject();
            break;
        default:
            break;
    }
}

std::string RecoverDlg::SelectedRecord() const {
    const QList<QTreeWidgetItem*> selected = pList->selectedItems();
    return selected.isEmpty()
               ? std::string()
               : selected.front()->data(kColumnRecording, Qt::UserRole).toString().toStdString();
}

void RecoverDlg::EvListSelChanged() {
    // A row whose stored record is empty counts as no selection.
    const bool bSelected = !SelectedRecord().empty();
    pRecover->setEnabled(bSelected);
    pPlay->setEnabled(bSelected);
}

void RecoverDlg::CmPlay() {
    // While playing, the Play button works as Stop and does nothing else.
    if (device.IsPlaying()) {
        device.Stop();
        return;
    }
    const std::string szDat = SelectedRecord();
    if (szDat.empty()) {
        return;
    }
    // Device and volume are read from the settings on each play, so changes made elsewhere take
    // effect.
    const int32_t iDevice = ReadSetting(kSoundOutDevice);
    device.SetDevice(iDevice);
    device.SetOutputVolume(iDevice, ReadSetting(kSoundOutVolume));
    // Plays the record's companion ".wav" file.
    if (!device.Start(OpenSoundFile(RecordCompanion(szDat, ".wav")))) {
        QMessageBox::warning(this, QString::fromUtf8(LSOUNDPLAYER_START_ERROR_CAPTION),
                             QString::fromUtf8(LSOUNDPLAYER_START_ERROR_TEXT));
    }
}

void RecoverDlg::CmRecover() {
    // Playback stops before the record's files are moved.
    device.Stop();
    const std::string szDat = SelectedRecord();
    if (szDat.empty()) {
        return;
    }
    // An empty result means the recovery failed. front() is valid because SelectedRecord found a
    // selected row. The list is then refilled from the folder and the dialog stays open.
    if (RecoverDictation(szDat, CurrentFolder()).empty()) {
        QMessageBox::warning(this, QStringLiteral("Orvanta"),
                             QStringLiteral("\"%1\" could not be moved back into the list. Its "
                                            "files stay with the old files.")
                                 .arg(pList->selectedItems().front()->text(kColumnRecording)));
        FillList();
        return;
    }
    // OK tells the caller that a dictation came back into the list.
    accept();
}

void RecoverDlg::OnPlay(int32_t) {
    pPlay->setText(QStringLiteral("&Stop"));
}

void RecoverDlg::OnStop(int32_t) {
    pPlay->setText(QStringLiteral("&Play"));
}

void RecoverDlg::done(int nResult) {
    // accept and reject both pass through here, so every close stops playback and saves the
    // placement.
    device.Stop();
    WritePlacement(kPlacement, PlacementToStore());
    LDialog::done(nResult);
}
