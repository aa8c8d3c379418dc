/*
 * Lets the typist pick a CD drive and some of its tracks, and hands each selected track to the
 * QueueTrack callback. Run calls Scan first; Scan reads the drives and discs into info inside a
 * progress window, and the dialog is shown only when a drive was found. Changing the drive refills
 * the track list from info.tracks. Refresh scans again. Load walks the rows and calls queue with
 * the drive index and row index, then accepts.
 */
#include "app/CDRipperDlg.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "app/ProcessProgress.h"
#include "app/ReportList.h"
#include "runtime/DebugLog.h"

namespace {

constexpr const char* kNoDrivesText =
    "No CD-ROM drives have been detected. If you do have a CD-ROM drive installed but see this "
    "message please read the Help topic relating to Loading CD Tracks.";

// The & in the caption gives a mnemonic that moves focus to pBuddy.
QLabel* Caption(const char* szText, QWidget* pBuddy) {
    auto* pLabel = new QLabel(QString::fromUtf8(szText));
    pLabel->setBuddy(pBuddy);
    return pLabel;
}

}  // namespace

CDRipperDlg::CDRipperDlg(QWidget* pParent, QueueTrack queueTrack)
    : LDialog(pParent),
      queue(std::move(queueTrack)),
      pDrives(new QComboBox),
      pTracks(new QTreeWidget) {
    setWindowTitle(QStringLiteral("Load Audio CD Track(s)"));
    SetControlId(pDrives, kIdDrives);
    SetControlId(pTracks, kIdTracks);
    SetupReportList(pTracks, {{"Track", 120}, {"Duration", 80}});
    // Shift and Ctrl selection let several tracks be loaded in one go.
    pTracks->setSelectionMode(QAbstractItemView::ExtendedSelection);
    auto* pButtons = new QDialogButtonBox;
    auto* pLoad = pButtons->addButton(QStringLiteral("Load"), QDialogButtonBox::AcceptRole);
    pLoad->setDefault(true);
    BindButton(pLoad, kIdLoad);
    BindButton(pButtons->addButton(QDialogButtonBox::Cancel), kIdCancel);
    BindButton(pButtons->addButton(QStringLiteral("Refresh"), QDialogButtonBox::ActionRole),
               kIdRefresh);
    BindButton(pButtons->addButton(QDialogButtonBox::Help), kIdHelp);
    auto* pLayout = new QVBoxLayout(this);
    pLayout->addWidget(Caption("CD-ROM &Drive", pDrives));
    pLayout->addWidget(pDrives);
    pLayout->addWidget(Caption("Select &Track(s)", pTracks));
    pLayout->addWidget(pTracks);
    pLayout->addWidget(pButtons);
    // This also fires during Scan's clear and refill. EvDriveChanged checks the index against
    // info.nDrives, so the -1 that clear sends only empties the track list.
    connect(pDrives, &QComboBox::currentIndexChanged, this, [this] { EvDriveChanged(); });
    connect(pTracks, &QTreeWidget::itemDoubleClicked, this, [this] { CmLoad(); });
}

int CDRipperDlg::Run() {
    // The scan runs before exec, so without a drive the dialog never appears and the caller sees
    // Rejected, as for Cancel.
    return Scan() ? exec() : QDialog::Rejected;
}

bool CDRipperDlg::Scan() {
    ProcessProgress progress(
        QStringLiteral("Load CD Drives"),
        [this](LProcessController& controller) { return Process(controller, info); });
    // Before exec the dialog is hidden, so the progress window and the error go over the parent.
    // On Refresh they go over the dialog itself.
    progress.RunProcess(isVisible() ? this : parentWidget());
    // The drive count read into info is the only thing that decides the outcome.
    if (info.nDrives == 0) {
        QMessageBox::critical(isVisible() ? this : parentWidget(), QStringLiteral("Error"),
                              QString::fromUtf8(kNoDrivesText));
        return false;
    }
    pDrives->clear();
    for (int i = 0; i < info.nDrives; i++) {
        // Drives are named by their 1-based position: index 0 shows "CD-ROM 1".
        pDrives->addItem(QStringLiteral("CD-ROM %1").arg(i + 1));
    }
    pDrives->setCurrentIndex(0);
    // Makes sure the track list shows drive 0 from the fresh info, whatever the refill's signals
    // did before.
    EvDriveChanged();
    return true;
}

void CDRipperDlg::EvDriveChanged() {
    pTracks->clear();
    const int iDrive = pDrives->currentIndex();
    // Covers the -1 after clear and any index beyond the drives in info.
    if (iDrive < 0 || iDrive >= info.nDrives) {
        return;
    }
    int iTrack = 0;
    // Row i is info.tracks[iDrive][i]; CmLoad passes the row index as the track index. Labels are
    // 1-based, so row 0 shows "Track 1".
    for (const LCDROMTrack& track : info.tracks[iDrive]) {
        auto* pItem = new QTreeWidgetItem({QStringLiteral("Track %1").arg(++iTrack),
                                           QString::fromStdString(CdDurationText(track.nSeconds))});
        pTracks->addTopLevelItem(pItem);
    }
}

void CDRipperDlg::CmLoad() {
    const int iDrive = pDrives->currentIndex();
    for (int i = 0; i < pTracks->topLevelItemCount(); i++) {
        // For example, a selected row 2 becomes queue(iDrive, 2) and is traced as track 3. A
        // refused track is only traced; the other tracks are still queued and the dialog still
        // accepts.
        if (pTracks->topLevelItem(i)->isSelected() && !queue(iDrive, i)) {
            DebugTrace("CDRipperDlg::CmLoad track %d not queued", i + 1);
        }
    }
    accept();
}

void CDRipperDlg::OnCommand(int id) {
    switch (id) {
        case kIdLoad:
            CmLoad();
            break;
        case kIdCancel:
            reject();
            break;
        case kIdRefresh:
            // A rescan that finds no drive has already shown the error, so the dialog closes as
            // Rejected.
            if (!Scan()) {
                reject();
            }
            break;
        case kIdHelp:
            // The help pages are not part of this build yet.
            DebugTrace("CDRipperDlg::OnCommand help topic on loading CD tracks");
            break;
        default:
            break;
    }
}
