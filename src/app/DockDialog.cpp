/*
 * Records from an audio cable. The typist picks the device, the input channel, the record level
 * and level-activated start and stop; the window shows status, a meter and the time. The dialog is
 * the DockView that a DockSession drives: the session is created in the constructor, and Begin
 * opens it, fills the controls from the stored DockOptions, connects the change handlers and
 * starts a transfer. The session reports back through ShowStatus, ShowPosition, ShowLevel,
 * EnableRecording and PostDone. bFilling holds Restart off while the combos are refilled. done
 * hands the current options to Finish on every close.
 */
#include "app/DockDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/LDBDisplay.h"
#include "app/LDBEdit.h"
#include "audio/LSoundRecordDevice.h"
#include "audio/LSoundTime.h"
#include "platform/LMixer.h"
#include "runtime/MainNotify.h"

namespace {

// A stored choice that names no entry any more (a device unplugged since) falls back to the
// first entry: the default device, or leaving the mixer alone.
void SelectStored(QComboBox* pList, int iStored) {
    // For example, a stored 5 with 3 entries selects 0, and so does -1.
    pList->setCurrentIndex(iStored >= 0 && iStored < pList->count() ? iStored : 0);
}

}  // namespace

DockDialog::DockDialog(QWidget* pParent, LSoundInDriver* pDriver, LNotifyDispatcher* pDispatcher)
    : LDialog(pParent),
      pDevice(AddControl(this, kIdDevice, new QComboBox)),
      pChannel(AddControl(this, kIdChannel, new QComboBox)),
      pRecordLevel(AddControl(this, kIdRecordLevel, new LDBEdit)),
      pUseActivate(AddControl(
          this, kIdUseActivate,
          new QCheckBox(QStringLiteral("Use audio level activated recording start and stop")))),
      pActivateLabel(
          AddControl(this, kIdActivateLabel, new QLabel(QStringLiteral("Activate Level")))),
      pActivateLevel(AddControl(this, kIdActivateLevel, new LDBEdit)),
      pStatus(AddControl(this, kIdStatus, new QLabel)),
      pLevel(AddControl(this, kIdLevel, new LDBDisplay)),
      pTime(AddControl(this, kIdTime, new QLabel)),
      pRestart(AddControl(this, kIdRestart, new QPushButton(QStringLiteral("Restart")))),
      pSession(std::make_unique<DockSession>(static_cast<DockView&>(*this), pDriver, pDispatcher)) {
    setWindowTitle(QStringLiteral("Dock (Audio Cable)"));
    setModal(false);
    pStatus->setWordWrap(true);
    pStatus->setMinimumHeight(DialogUnitsY(24));
    auto* pDone = new QPushButton(QStringLiteral("&Done"));
    auto* pHelp = new QPushButton(QStringLiteral("Help"));
    pHelp->setEnabled(false);  // no help pages are installed
    BindButton(pDone, kIdDone);
    BindButton(pHelp, kIdHelp);
    BindButton(pRestart, kIdRestart);
    auto* pForm = new QFormLayout;
    pForm->addRow(QStringLiteral("Sound Record Device"), pDevice);
    pForm->addRow(QStringLiteral("Audio Input Channel"), pChannel);
    pForm->addRow(QStringLiteral("Record Volume Level"), pRecordLevel);
    pForm->addRow(pUseActivate);
    pForm->addRow(pActivateLabel, pActivateLevel);
    auto* pMeter = new QHBoxLayout;
    pMeter->addWidget(pLevel, 1);
    pMeter->addWidget(pTime);
    auto* pButtons = new QHBoxLayout;
    pButtons->addWidget(pRestart);
    pButtons->addStretch();
    pButtons->addWidget(pDone);
    pButtons->addWidget(pHelp);
    auto* pLayout = new QVBoxLayout(this);
    pLayout->addLayout(pForm);
    pLayout->addWidget(pStatus);
    pLayout->addLayout(pMeter);
    pLayout->addLayout(pButtons);
    pTime->setText(QStringLiteral("0:00:00.0"));
}

DockDialog::~DockDialog() = default;

bool DockDialog::Begin() {
    // When the session cannot open, nothing is filled or connected and the caller gets false.
    if (!pSession->Open()) {
        return false;
    }
    const DockOptions options = ReadDockOptions();
    bFilling = true;
    // Entry 0 comes from GetText(0), then devices 1..GetCount follow, so the combo index is the
    // device number LMixer receives.
    pDevice->addItem(QString::fromStdString(LSoundRecordDevice::GetText(0)));
    for (int i = 1; i <= LSoundRecordDevice::GetCount(); ++i) {
        pDevice->addItem(QString::fromStdString(LSoundRecordDevice::GetText(i)));
    }
    SelectStored(pDevice, options.iDevice);
    FillChannels();
    // Channel entry 0 is the "no change" entry, so a stored channel of -1 selects 0 and channel 0
    // selects 1. Options subtracts the 1 back.
    SelectStored(pChannel, options.iChannel + 1);
    pRecordLevel->SetValue(options.nRecordLevel);
    pUseActivate->setChecked(options.bUseActivate);
    pActivateLevel->SetValue(options.nActivateLevel);
    bFilling = false;
    // Sets the activation controls and the session from the loaded values by hand, because the
    // toggled signal is not connected yet.
    EvActivationChanged();
    EnableRecording(false, false);
    // The handlers are connected only after filling, so loading the stored values starts no
    // transfer.
    connect(pDevice, &QComboBox::currentIndexChanged, this, &DockDialog::EvDeviceChanged);
    connect(pChannel, &QComboBox::currentIndexChanged, this, [this] { Restart(); });
    connect(pRecordLevel, &LDBEdit::Changed, this, [this](int nDB) {
        // A level change goes straight to the mixer for the selected device, leaving the channel
        // unchanged, without restarting the transfer.
        LMixer::SetInputChannel(pDevice->currentIndex(), LMixer::kNoChange, nDB);
    });
    connect(pUseActivate, &QCheckBox::toggled, this, &DockDialog::EvActivationChanged);
    connect(pActivateLevel, &LDBEdit::Changed, this, &DockDialog::EvActivationChanged);
    MainNotify::Instance().NotifyDock();
    // One transfer starts with the loaded options.
    Restart();
    return true;
}

void DockDialog::FillChannels() {
    // The previous channel index survives when the new device has that entry. For example, index 3
    // on a device with 3 entries falls back to 0, and -1 becomes 0.
    const int iKept = pChannel->currentIndex();
    const int iDevice = pDevice->currentIndex();
    // Clearing and adding entries emit currentIndexChanged. The callers set bFilling, so the
    // connected Restart does nothing during the refill.
    pChannel->clear();
    pChannel->addItem(
        QString::fromStdString(LMixer::GetInputChannelName(iDevice, LMixer::kNoChange)));
    for (int i = 0; i < LMixer::GetInputChannelCount(iDevice); ++i) {
        pChannel->addItem(QString::fromStdString(LMixer::GetInputChannelName(iDevice, i)));
    }
    pChannel->setCurrentIndex(iKept < pChannel->count() ? std::max(iKept, 0) : 0);
}

DockOptions DockDialog::Options() const {
    // The channel goes back to its stored form, where -1 means "no change".
    return {pDevice->currentIndex(), pChannel->currentIndex() - 1, pRecordLevel->Value(),
            pUseActivate->isChecked(), pActivateLevel->Value()};
}

void DockDialog::EvDeviceChanged() {
    bFilling = true;
    FillChannels();
    bFilling = false;
    // One restart follows the whole refill instead of one per index change.
    Restart();
}

void DockDialog::EvActivationChanged() {
    pActivateLabel->setEnabled(pUseActivate->isChecked());
    pActivateLevel->setEnabled(pUseActivate->isChecked());
    pSession->SetActivation(pUseActivate->isChecked(), pActivateLevel->Value());
}

void DockDialog::Restart() {
    if (!bFilling) {
        // While the combos are being filled, index changes start no transfer.
        pSession->StartTransfer(Options());
    }
}

void DockDialog::OnCommand(int id) {
    if (id == kIdDone) {
        accept();
    } else if (id == kIdRestart) {
        Restart();
    }
}

// However the window goes (Done, the close box, Escape, the main window shutting down), the
// dictation is completed or removed.
void DockDialog::done(int nResult) {
    // The session finishes with the options as shown, before the base class closes the dialog.
    pSession->Finish(Options());
    LDialog::done(nResult);
}

void DockDialog::ShowStatus(const std::string& szText) {
    pStatus->setText(QString::fromStdString(szText));
}

void DockDialog::EnableRecording(bool bRestart, bool bTimeAndLevel) {
    pRestart->setEnabled(bRestart);
    pTime->setEnabled(bTimeAndLevel);
    pLevel->setEnabled(bTimeAndLevel);
}

void DockDialog::ShowPosition(int32_t nMs) {
    // Tenths, the same form as the opening "0:00:00.0".
    pTime->setText(QString::fromStdString(LSoundTime(nMs).Format(LSoundTimeFormat::Tenths)));
}

void DockDialog::ShowLevel(int nLevel) {
    // A one-element list gives the meter a single channel.
    pLevel->SetLevels({static_cast<int8_t>(nLevel)});
}

void DockDialog::PostDone() {
    // Queued, so done and the session's Finish run after the session's current call has returned,
    // not inside it.
    QMetaObject::invokeMethod(
        this, [this] { OnCommand(kIdDone); }, Qt::QueuedConnection);
}
