#pragma once

#include "app/LSettingsPage.h"
#include "app/SettingsPageValues.h"

class LDBEdit;
class QComboBox;
class QLineEdit;

// "Playback": sound device and volume, slow and fast speeds, the low-cut filter, the back-step on
// stop, how rewind and fast forward run, and how times are shown. Numbers are stored as typed.
class LPlaybackPage : public LSettingsPage {
    Q_OBJECT

public:
    enum {
        kIdDevice = 101,
        kIdVolume = 102,
        kIdHighPass = 122,
        kIdBackStep = 123,
        kIdSlow = 130,
        kIdFast = 131,
        kIdTimeMode = 210,
        kIdMode = 301,
        kIdRwdStep = 311,
        kIdRwdSpeed = 313,
        kIdRwdToLabel = 314,
        kIdRwdSpeedMax = 315,
        kIdFwdStep = 321,
        kIdFwdSpeed = 323,
        kIdFwdToLabel = 324,
        kIdFwdSpeedMax = 325,
    };

    explicit LPlaybackPage(QWidget* pParent = nullptr);
    bool StoreControls() override;

protected:
    void LoadControls() override;

private:
    QLineEdit* AddNumber(int id);
    QWidget* CreateSpoolGroup();
    // The "to (%)" fields only mean something while the speed increases.
    void EnableSpoolMaxima();

    QComboBox* pDevice;
    LDBEdit* pVolume;
    QComboBox* pMode;
    QComboBox* pTimeMode;
};
