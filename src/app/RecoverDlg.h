#pragma once

#include <string>

#include "app/LDialog.h"
#include "transport/TransportInterfaces.h"

class QPushButton;
class QTreeWidget;

// Lists the dictations in the "Done" folder, plays one to tell them apart, and brings the
// selected one back into "Current". Each row stands for its own record, so two dictations of
// the same name are told apart too. Ends with OK once a dictation came back.
class RecoverDlg : public LDialog, private LSoundPlayerListener {
    Q_OBJECT

public:
    enum { kIdRecover = 1, kIdClose = 2, kIdList = 101, kIdPlay = 102 };
    enum { kColumnRecording, kColumnDate, kColumnSender, kColumnNotes };

    // Plays on device, which it leaves stopped when it closes.
    RecoverDlg(QWidget* pParent, TransportDevice& device);
    ~RecoverDlg() override;

protected:
    void InitDialog() override;
    void Layout() override;
    void OnCommand(int id) override;
    void done(int nResult) override;

private:
    void FillList();
    void CmPlay();
    void CmRecover();
    void EvListSelChanged();
    // The record of the selected row; empty without one.
    std::string SelectedRecord() const;

    // LSoundPlayerListener: the "&Play" button reads "&Stop" while the dictation plays.
    void OnPlay(int32_t) override;
    void OnStop(int32_t) override;

    TransportDevice& device;
    QTreeWidget* pList;
    QPushButton* pRecover;
    QPushButton* pPlay;
    QPushButton* pClose;
};
