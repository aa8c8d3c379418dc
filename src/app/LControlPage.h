#pragma once

#include "app/LSettingsPage.h"
#include "app/SettingsPageValues.h"

class HotkeyListEditor;
class QCheckBox;
class QComboBox;
class QLineEdit;

// "Control": the foot pedals (on or off, port, two or three pedals, tap lock, the wizard) and
// the system-wide hotkey table, whose changes are stored as they are made.
class LControlPage : public LSettingsPage {
    Q_OBJECT

public:
    enum {
        kIdHotkeys = 101,
        kIdPedals = 200,
        kIdPort = 202,
        kIdNumber = 204,
        kIdWizard = 205,
        kIdTapLock = 206,
        kIdDevice = 207,
    };

    explicit LControlPage(QWidget* pParent = nullptr);
    bool StoreControls() override;
    HotkeyListEditor* Hotkeys() const { return pHotkeys; }

protected:
    void LoadControls() override;

private:
    // What the controls hold now, stored or not.
    ControlValues Shown() const;
    QWidget* CreatePedalsGroup();
    // The device name belongs to the keyboard-type pedal alone.
    void EnableDevice();

    QCheckBox* pPedals;
    QComboBox* pPort;
    QLineEdit* pDevice;
    QComboBox* pNumber;
    QCheckBox* pTapLock;
    HotkeyListEditor* pHotkeys;
};
