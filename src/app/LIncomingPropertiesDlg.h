#pragma once

#include "app/IncomingSourceList.h"
#include "app/LDialog.h"

class QCheckBox;
class QLineEdit;
class QRadioButton;

// The properties of incoming source i: a shared folder or an FTP server (a bare name,
// host:port or an ftp://, ftps:// or sftp:// URL), how its files are loaded, how often it is
// checked and which file types it takes.
class LIncomingPropertiesDlg : public LDialog {
    Q_OBJECT

public:
    enum {
        kIdOk = 1,
        kIdCancel = 2,
        kIdFolderRadio = 300,
        kIdFolder = 302,
        kIdBrowse = 303,
        kIdFtpRadio = 304,
        kIdServer = 306,
        kIdUser = 308,
        kIdPassword = 310,
        kIdDir = 312,
        kIdManualOne = 313,
        kIdManualAll = 314,
        kIdAutomatic = 315,
        kIdInterval = 317,
        kIdDct = 318,
        kIdWav = 319,
        kIdMp3 = 320,
        kIdAif = 321,
    };

    LIncomingPropertiesDlg(int i, QWidget* pParent = nullptr);

protected:
    void InitDialog() override;
    void OnCommand(int id) override;
    // The folder chooser, which tests answer in place of the typist; empty when cancelled.
    virtual QString ChooseFolder(const QString& szStart);
    virtual void ShowError(const QString& text, const QString& caption);

private:
    QWidget* CreateSourceGroup();
    QWidget* CreateModeGroup();
    QLineEdit* AddEdit(int id);
    void EnableControls();
    void CmBrowse();
    void CmOk();
    IncomingProperties Properties() const;

    int i;
};
