#pragma once

#include <functional>

#include "app/LDialog.h"
#include "loading/CDROM.h"

class QComboBox;
class QTreeWidget;

// "Load Audio CD Track(s)": lists the CD drives and the tracks of the disc in the chosen one;
// each selected track becomes a load request.
class CDRipperDlg : public LDialog {
    Q_OBJECT

public:
    enum {
        kIdLoad = 1,
        kIdCancel = 2,
        kIdHelp = 9,
        kIdDrives = 101,
        kIdTracks = 102,
        kIdRefresh = 103
    };
    // Queues the track of the drive (indexes 0-based); false when it was not queued.
    using QueueTrack = std::function<bool(int iDrive, int iTrack)>;

    CDRipperDlg(QWidget* pParent, QueueTrack queue);

    // Reads the drives, then runs the dialog; without a drive it says so and answers Rejected.
    int Run();

protected:
    void OnCommand(int id) override;

private:
    // Reads the drives and their discs and shows them; false when there is no drive.
    bool Scan();
    void EvDriveChanged();
    void CmLoad();

    QueueTrack queue;
    LCDROMInfo info;
    QComboBox* pDrives;
    QTreeWidget* pTracks;
};
