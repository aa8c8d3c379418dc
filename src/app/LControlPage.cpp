/*
 * Builds the Control settings page. It holds a foot pedal group (checkbox, port list, device name,
 * pedal count, tap lock and wizard button) above a hotkey list editor. LoadControls copies the
 * stored ControlValues into the controls, Shown reads them back and StoreControls writes them. The
 * device box is enabled only while the port list points at the keyboard-type port. Each control is
 * registered with Add under its page id as it is made.
 */
#include "app/LControlPage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/HotkeyDialogs.h"
#include "app/PedalsWizard.h"
#include "platform/PedalDevices.h"
#include "runtime/DataFolders.h"

LControlPage::LControlPage(QWidget* pParent)
    : LSettingsPage(QStringLiteral("Control"), pParent),
      pPedals(Add(kIdPedals, new QCheckBox(QStringLiteral("Use Foot Pedal Playback Control")))),
      pPort(Add(kIdPort, new QComboBox)),
      pDevice(Add(kIdDevice, new QLineEdit)),
      pNumber(Add(kIdNumber, new QComboBox)),
      pTapLock(
          Add(kIdTapLock, new QCheckBox(QStringLiteral("Quick tap on play pedal locks play on.")))),
      pHotkeys(Add(kIdHotkeys, new HotkeyListEditor(HotkeyStore(SettingsFile())))) {
    // Items follow the order of kPedalPortNames, so a combo index is the index of the port name;
    // EnableDevice and Shown both rely on that.
    for (const char* szName : kPedalPortNames) {
        pPort->addItem(QString::fromUtf8(szName));
    }
    // Index 0 is two pedals and index 1 three; iNumber is stored as this index.
    pNumber->addItems({QStringLiteral("2-Pedals"), QStringLiteral("3-Pedals")});
    pDevice->setPlaceholderText(QStringLiteral("input device name"));
    auto* pKeys = new QGroupBox(QStringLiteral("Hotkeys"), this);
    (new QVBoxLayout(pKeys))->addWidget(pHotkeys);
    auto* pLayout = new QVBoxLayout(this);
    pLayout->addWidget(CreatePedalsGroup());
    pLayout->addWidget(pKeys);
    // Keeps the device box in step while the user changes the port. LoadControls calls
    // EnableDevice itself, because setting the index that is already current emits no signal.
    connect(pPort, &QComboBox::currentIndexChanged, this, &LControlPage::EnableDevice);
}

QWidget* LControlPage::CreatePedalsGroup() {
    auto* pGroup = new QGroupBox(QStringLiteral("Foot Pedals"), this);
    auto* pWizard =
        Add(kIdWizard, new QPushButton(QStringLiteral("Foot Pedal Control Setup Wizard")));
    // The typist picks the port and then tries the pedals on it, before OK stores the port.
    // The sheet has closed the window's own pedals, so the port is free.
    connect(pWizard, &QPushButton::clicked, this,
            [this] { PedalsWizard::Run(this, Shown().Pedals()); });
    auto* pForm = new QFormLayout(pGroup);
    pForm->addRow(pPedals);
    pForm->addRow(QStringLiteral("Port:"), pPort);
    pForm->addRow(QStringLiteral("Device:"), pDevice);
    pForm->addRow(QStringLiteral("No."), pNumber);
    pForm->addRow(pTapLock);
    pForm->addRow(pWizard);
    return pGroup;
}

void LControlPage::EnableDevice() {
    // The combo index is compared after adding one, so the ports are counted from one here: index
    // 2 enables the box only when kPedalPortKeyboard is 3.
    pDevice->setEnabled(pPort->currentIndex() + 1 == kPedalPortKeyboard);
}

void LControlPage::LoadControls() {
    const ControlValues values = ControlValues::Load();
    pPedals->setChecked(values.bPedals);
    pPort->setCurrentIndex(values.iPort);
    pDevice->setText(QString::fromStdString(values.szDevice));
    pNumber->setCurrentIndex(values.iNumber);
    pTapLock->setChecked(values.bTapLock);
    EnableDevice();
}

ControlValues LControlPage::Shown() const {
    ControlValues values;
    values.bPedals = pPedals->isChecked();
    values.iPort = pPort->currentIndex();
    // Surrounding spaces are dropped before the name is stored or handed to the wizard.
    values.szDevice = pDevice->text().trimmed().toStdString();
    values.iNumber = pNumber->currentIndex();
    values.bTapLock = pTapLock->isChecked();
    return values;
}

bool LControlPage::StoreControls() {
    Shown().Store();
    // Nothing on this page is refused, so storing always succeeds.
    return true;
}
