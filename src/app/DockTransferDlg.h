#pragma once

#include "app/LDialog.h"

class QCheckBox;
class QLineEdit;

// "Dock (Audio File Transfer)": the folder a portable recorder shows up as, and what loading it
// does with its files. OK stores the choices; the main window then loads the folder.
class DockTransferDlg : public LDialog {
    Q_OBJECT

public:
    enum {
        kIdOk = 1,
        kIdCancel = 2,
        kIdHelp = 9,
        kIdFolder = 101,
        kIdBrowse = 102,
        kIdDelete = 103,
        kIdOnlyNew = 104,
    };

    explicit DockTransferDlg(QWidget* pParent = nullptr);

protected:
    void OnCommand(int id) override;

private:
    void Browse();

    QLineEdit* pFolder;
    QCheckBox* pDelete;
    QCheckBox* pOnlyNew;
};
