/*
 * Builds the Playback page and copies PlaybackValues to and from its controls. The ten plain
 * number edits are listed once in kNumberFields, so LoadControls and StoreControls walk the same
 * table, and each edit maps to one member of PlaybackValues. The spool mode combo decides, through
 * EnableSpoolMaxima, whether the rewind and fast-forward maximum fields can be used. The device,
 * volume, mode and time-mode controls are handled one by one outside the table.
 */
#include "app/LPlaybackPage.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "app/LDBEdit.h"
#include "platform/SoundDevice.h"

namespace {

// The edits of the page and the value each one holds.
struct NumberField {
    int id;
    // A pointer to member, so one loop can read or write values.*pValue for any field.
    int PlaybackValues::*pValue;
};
// An edit listed here and placed in the layout through AddNumber is loaded and stored with no
// further code.
constexpr NumberField kNumberFields[] = {
    {LPlaybackPage::kIdSlow, &PlaybackValues::nSlowSpeed},
    {LPlaybackPage::kIdFast, &PlaybackValues::nFastSpeed},
    {LPlaybackPage::kIdHighPass, &PlaybackValues::nHighPass},
    {LPlaybackPage::kIdBackStep, &PlaybackValues::nBackStep},
    {LPlaybackPage::kIdRwdStep, &PlaybackValues::nRwdStep},
    {LPlaybackPage::kIdRwdSpeed, &PlaybackValues::nRwdSpeed},
    {LPlaybackPage::kIdRwdSpeedMax, &PlaybackValues::nRwdSpeedMax},
    {LPlaybackPage::kIdFwdStep, &PlaybackValues::nFwdStep},
    {LPlaybackPage::kIdFwdSpeed, &PlaybackValues::nFwdSpeed},
    {LPlaybackPage::kIdFwdSpeedMax, &PlaybackValues::nFwdSpeedMax},
};

}  // namespace

LPlaybackPage::LPlaybackPage(QWidget* pParent)
    : LSettingsPage(QStringLiteral("Playback"), pParent),
      pDevice(Add(kIdDevice, new QComboBox)),
      pVolume(Add(kIdVolume, new LDBEdit)),
      pMode(Add(kIdMode, new QComboBox)),
      pTimeMode(Add(kIdTimeMode, new QComboBox)) {
    // Entry 0 is the default device, so output device k lands at combo index k + 1. iDevice stores
    // that combo index.
    pDevice->addItem(QStringLiteral("Default Sound Device"));
    for (const LSoundDeviceInfo& device : LListSoundDevices(LSoundDirection::Output)) {
        pDevice->addItem(QString::fromStdString(device.szName));
    }
    pMode->addItems({QStringLiteral("Increasing Speed"), QStringLiteral("Constant Speed")});
    pTimeMode->addItems({QStringLiteral("Audio Time"), QStringLiteral("Recording Time")});
    auto* pSound = new QFormLayout;
    pSound->addRow(QStringLiteral("Sound Device"), pDevice);
    pSound->addRow(QStringLiteral("Volume Level"), pVolume);
    pSound->addRow(QStringLiteral("Slow (%)"), AddNumber(kIdSlow));
    pSound->addRow(QStringLiteral("Fast (%)"), AddNumber(kIdFast));
    pSound->addRow(QStringLiteral("Tone Low Frequency Cut Filter (0 - 1500Hz)"),
                   AddNumber(kIdHighPass));
    pSound->addRow(QStringLiteral("Auto-Backstep on Stop (0 - 5000ms)"), AddNumber(kIdBackStep));
    pSound->addRow(QStringLiteral("Display time as"), pTimeMode);
    auto* pLayout = new QVBoxLayout(this);
    pLayout->addLayout(pSound);
    pLayout->addWidget(CreateSpoolGroup());
    pLayout->addStretch();
    // Connected last, because adding the first item already changes the current index, and the
    // maximum fields this slot reaches are created only in CreateSpoolGroup.
    connect(pMode, &QComboBox::currentIndexChanged, this, &LPlaybackPage::EnableSpoolMaxima);
}

QLineEdit* LPlaybackPage::AddNumber(int id) {
    return Add(id, new QLineEdit);
}

QWidget* LPlaybackPage::CreateSpoolGroup() {
    auto* pGroup = new QGroupBox(QStringLiteral("Rewind / Fast Forward"), this);
    auto* pGrid = new QGridLayout(pGroup);
    pGrid->addWidget(new QLabel(QStringLiteral("Mode:")), 0, 0);
    // The mode combo spans the three value columns of the grid.
    pGrid->addWidget(pMode, 0, 1, 1, 3);
    const QString headers[] = {QStringLiteral("Step (ms)"), QStringLiteral("Speed (%)"),
                               QStringLiteral("to (%)")};
    for (int i = 0; i < 3; i++) {
        pGrid->addWidget(new QLabel(headers[i]), 1, i + 1);
    }
    struct Row {
        const char* szName;
        int idStep;
        int idSpeed;
        int idToLabel;
        int idSpeedMax;
    };
    const Row rows[] = {{"Rewind", kIdRwdStep, kIdRwdSpeed, kIdRwdToLabel, kIdRwdSpeedMax},
                        {"Fast Forward", kIdFwdStep, kIdFwdSpeed, kIdFwdToLabel, kIdFwdSpeedMax}};
    for (int i = 0; i < 2; i++) {
        pGrid->addWidget(new QLabel(QString::fromUtf8(rows[i].szName)), i + 2, 0);
        pGrid->addWidget(AddNumber(rows[i].idStep), i + 2, 1);
        pGrid->addWidget(AddNumber(rows[i].idSpeed), i + 2, 2);
        // The label and the maximum edit share one grid cell inside a plain container, and both
        // keep their own ids so EnableSpoolMaxima can disable them.
        auto* pMax = new QWidget;
        auto* pMaxRow = new QHBoxLayout(pMax);
        pMaxRow->setContentsMargins(0, 0, 0, 0);
        pMaxRow->addWidget(Add(rows[i].idToLabel, new QLabel(QStringLiteral("to (%)"))));
        pMaxRow->addWidget(AddNumber(rows[i].idSpeedMax));
        pGrid->addWidget(pMax, i + 2, 3);
    }
    return pGroup;
}

void LPlaybackPage::EnableSpoolMaxima() {
    // Index 0 is Increasing Speed, in the order the constructor added the modes.
    const bool bIncreasing = pMode->currentIndex() == 0;
    for (int id : {kIdRwdToLabel, kIdRwdSpeedMax, kIdFwdToLabel, kIdFwdSpeedMax}) {
        Control(id)->setEnabled(bIncreasing);
    }
}

void LPlaybackPage::LoadControls() {
    const PlaybackValues values = PlaybackValues::Load();
    // A stored index outside the list falls back to the default device. For example, with two
    // devices the count is 3, so a stored 3 becomes 0.
    pDevice->setCurrentIndex(
        values.iDevice >= 0 && values.iDevice < pDevice->count() ? values.iDevice : 0);
    pVolume->SetValue(values.nVolumeDB);
    for (const NumberField& field : kNumberFields) {
        ControlAs<QLineEdit>(field.id)->setText(QString::number(values.*field.pValue));
    }
    pMode->setCurrentIndex(values.iSpoolMode);
    pTimeMode->setCurrentIndex(values.iTimeMode);
    // Called explicitly because setCurrentIndex emits no change when the loaded mode equals the
    // current one, which would leave the maximum fields' enabling unset.
    EnableSpoolMaxima();
}

bool LPlaybackPage::StoreControls() {
    PlaybackValues values;
    values.iDevice = pDevice->currentIndex();
    values.nVolumeDB = pVolume->Value();
    for (const NumberField& field : kNumberFields) {
        // Each edit's text is parsed as typed and written through the same member pointer used
        // when loading.
        values.*field.pValue = ParseTypedInt(ControlAs<QLineEdit>(field.id)->text().toStdString());
    }
    values.iSpoolMode = pMode->currentIndex();
    values.iTimeMode = pTimeMode->currentIndex();
    values.Store();
    return true;
}
