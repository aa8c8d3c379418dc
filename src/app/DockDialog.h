#pragma once

#include <memory>

#include "app/LDialog.h"
#include "dock/DockSession.h"

class LDBDisplay;
class LDBEdit;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

// "Dock (Audio Cable)": records what a portable recorder plays into the sound input as a new
// dictation. Modeless; it finishes by "&Done", by closing, or by itself once the sound has
// stopped for long enough.
class DockDialog : public LDialog, private DockView {
    Q_OBJECT

public:
    enum {
        kIdDone = 1,
        kIdHelp = 9,
        kIdDevice = 100,
        kIdChannel = 101,
        kIdRecordLevel = 102,
        kIdActivateLevel = 103,
        kIdStatus = 104,
        kIdUseActivate = 105,
        kIdActivateLabel = 106,
        kIdRestart = 108,
        kIdTime = 109,
        kIdLevel = 110,
    };

    // Without a driver the sound system's own; without a dispatcher the process default.
    explicit DockDialog(QWidget* pParent = nullptr, LSoundInDriver* pDriver = nullptr,
                        LNotifyDispatcher* pDispatcher = nullptr);
    ~DockDialog() override;

    // Makes the dictation, shows the stored choices and starts listening; false (and nothing
    // made) when no record could be written.
    bool Begin();
    DockSession& Session() { return *pSession; }
    void done(int nResult) override;

protected:
    void OnCommand(int id) override;

private:
    void ShowStatus(const std::string& szText) override;
    void EnableRecording(bool bRestart, bool bTimeAndLevel) override;
    void ShowPosition(int32_t nMs) override;
    void ShowLevel(int nLevel) override;
    void PostDone() override;

    void FillChannels();
    DockOptions Options() const;
    void EvDeviceChanged();
    void EvActivationChanged();
    void Restart();

    QComboBox* pDevice;
    QComboBox* pChannel;
    LDBEdit* pRecordLevel;
    QCheckBox* pUseActivate;
    QLabel* pActivateLabel;
    LDBEdit* pActivateLevel;
    QLabel* pStatus;
    LDBDisplay* pLevel;
    QLabel* pTime;
    QPushButton* pRestart;
    std::unique_ptr<DockSession> pSession;
    bool bFilling = false;
};
