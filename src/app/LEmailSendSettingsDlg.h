#pragma once

#include <functional>

#include "app/LDialog.h"
#include "dispatch/EmailSettings.h"

class QComboBox;
class QLineEdit;
class QRadioButton;

// "Email Settings": whether mail goes out through the desktop's email software or straight to
// the mail server by SMTP, and then the server, its port and security, and the typist's own
// address. The server's controls are enabled only while SMTP is chosen.
class LEmailSendSettingsDlg : public LDialog {
    Q_OBJECT

public:
    enum {
        kIdUseMail = 101,
        kIdUseSmtp = 102,
        kIdHost = 103,
        kIdReplyTo = 104,
        kIdHostLabel = 105,
        kIdReplyToLabel = 106,
        kIdPort = 107,
        kIdSecurity = 108,
        kIdPortLabel = 109,
        kIdSecurityLabel = 110,
        kIdOk = 1,
        kIdCancel = 2,
    };

    // available answers whether the desktop's mail program can be used (tests stand in for it).
    explicit LEmailSendSettingsDlg(QWidget* pParent = nullptr,
                                   std::function<bool()> available = {});

protected:
    void InitDialog() override;
    void OnCommand(int id) override;

private:
    void EnableServerControls();
    void CmOk();

    std::function<bool()> desktopMailAvailable;
    QRadioButton* pUseMail;
    QRadioButton* pUseSmtp;
    QLineEdit* pHost;
    QLineEdit* pPort;
    QComboBox* pSecurity;
    QLineEdit* pReplyTo;
};
