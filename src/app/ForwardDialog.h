#pragma once

#include <string>

#include "app/LDialog.h"
#include "dispatch/Forward.h"

class QCheckBox;
class QLineEdit;
class QRadioButton;

// "Forward Dictation": passes a dictation on as a container file by mail, into a folder or to
// an FTP server. Each method's controls are enabled only while its radio is checked; Forward
// checks the chosen method's fields, stores them and sends in the "Sending Dictation" progress
// window, closing once the dictation went out.
class ForwardDialog : public LDialog {
    Q_OBJECT

public:
    enum {
        kIdEmail = 101,
        kIdEmailLabel = 102,
        kIdEmailTo = 103,
        kIdEmailSettings = 104,
        kIdFolderMethod = 105,
        kIdFolderLabel = 106,
        kIdFolder = 107,
        kIdBrowse = 108,
        kIdFtp = 109,
        kIdServerLabel = 110,
        kIdServer = 111,
        kIdPasswordLabel = 112,
        kIdPassword = 113,
        kIdDirectoryLabel = 114,
        kIdDirectory = 115,
        kIdUserName = 116,
        kIdUserNameLabel = 117,
        kIdReencrypt = 118,
        kIdForward = 1,
        kIdCancel = 2,
        kIdHelp = 9,
    };

    // pStatus rebuilds the status files after the forward (none in tests that do not look).
    ForwardDialog(QWidget* pParent, std::string datPath, StatusFileUpdater* pStatus);

    // The method and fields the dialog holds now.
    ForwardSettings Settings() const;

protected:
    void InitDialog() override;
    void OnCommand(int id) override;

private:
    void CreateMethodRows();
    void EnableMethodControls();
    void CmForward();
    void CmBrowse();

    std::string szDatPath;
    StatusFileUpdater* pStatus;
    QRadioButton* pMethods[3] = {};
    QCheckBox* pReencrypt = nullptr;
};
