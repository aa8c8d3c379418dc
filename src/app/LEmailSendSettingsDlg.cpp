/*
 * Builds the Email Settings dialog. Each control gets its id through AddControl, and OK and Cancel
 * are bound through BindButton to OnCommand. InitDialog fills the controls from ReadEmailSettings
 * before the first show. CmOk gathers them into an EmailSettings and passes it, with the
 * availability check, to StoreEmailSettings. A problem it answers is shown in a message box and
 * the dialog stays open; otherwise the dialog is accepted. Changing the SMTP choice enables or
 * disables the controls listed in kServerControls.
 */
#include "app/LEmailSendSettingsDlg.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QMessageBox>
#include <QRadioButton>

#include "platform/DesktopMail.h"

namespace {

// The labels are listed too, so that they grey out with their fields; each id here must belong to
// a control made in the constructor, since EnableServerControls uses Control(id) without a null
// check.
constexpr int kServerControls[] = {
    LEmailSendSettingsDlg::kIdHost,      LEmailSendSettingsDlg::kIdReplyTo,
    LEmailSendSettingsDlg::kIdHostLabel, LEmailSendSettingsDlg::kIdReplyToLabel,
    LEmailSendSettingsDlg::kIdPort,      LEmailSendSettingsDlg::kIdSecurity,
    LEmailSendSettingsDlg::kIdPortLabel, LEmailSendSettingsDlg::kIdSecurityLabel,
};

QLabel* WrappedLabel(const char* szText) {
    QLabel* pLabel = new QLabel(QString::fromUtf8(szText));
    pLabel->setWordWrap(true);
    return pLabel;
}

}  // namespace

LEmailSendSettingsDlg::LEmailSendSettingsDlg(QWidget* pParent, std::function<bool()> available)
    : LDialog(pParent),
      desktopMailAvailable(available ? std::move(available) : DesktopMailAvailable),
      pUseMail(AddControl(
          this, kIdUseMail,
          new QRadioButton(QStringLiteral("Use MAPI to send email with email software (eg. Eudora, "
                                          "Outlook, etc)")))),
      pUseSmtp(AddControl(
          this, kIdUseSmtp,
          new QRadioButton(QStringLiteral("Use SMTP to send email directly to the mail server")))),
      pHost(AddControl(this, kIdHost, new QLineEdit())),
      pPort(AddControl(this, kIdPort, new QLineEdit())),
      pSecurity(AddControl(this, kIdSecurity, new QComboBox())),
      pReplyTo(AddControl(this, kIdReplyTo, new QLineEdit())) {
    setWindowTitle(QStringLiteral("Email Settings"));
    // The item order must match the MailSecurity values, because the index is cast to and from
    // that type in InitDialog and CmOk.
    pSecurity->addItems({QStringLiteral("None"), QStringLiteral("STARTTLS"),
                         QStringLiteral("TLS from the start (SSL)")});
    auto* pLayout = new QFormLayout(this);
    pLayout->addRow(pUseMail);
    pLayout->addRow(pUseSmtp);
    pLayout->addRow(AddControl(this, kIdHostLabel,
                               WrappedLabel("Enter your SMTP mail host (eg. mail.example.com).\n"
                                            "If authentication is required, append :user:pass "
                                            "(eg. mail.example.com:user:pass).")));
    pLayout->addRow(pHost);
    pLayout->addRow(AddControl(this, kIdPortLabel, new QLabel(QStringLiteral("Port:"))), pPort);
    pLayout->addRow(AddControl(this, kIdSecurityLabel, new QLabel(QStringLiteral("Security:"))),
                    pSecurity);
    pLayout->addRow(
        AddControl(this, kIdReplyToLabel,
                   WrappedLabel("Enter your reply-to email address (eg. typist@example.com).")));
    pLayout->addRow(pReplyTo);
    auto* pButtons = new QDialogButtonBox(this);
    BindButton(pButtons->addButton(QDialogButtonBox::Ok), kIdOk);
    BindButton(pButtons->addButton(QDialogButtonBox::Cancel), kIdCancel);
    pLayout->addRow(pButtons);
    // toggled fires both when SMTP is chosen and when it is left, so one connection covers both
    // radio buttons.
    connect(pUseSmtp, &QRadioButton::toggled, this, [this] { EnableServerControls(); });
}

void LEmailSendSettingsDlg::InitDialog() {
    const EmailSettings settings = ReadEmailSettings();
    (settings.bUseMAPI ? pUseMail : pUseSmtp)->setChecked(true);
    pHost->setText(QString::fromStdString(settings.szMailHost));
    pPort->setText(QString::number(settings.nPort));
    pSecurity->setCurrentIndex(static_cast<int>(settings.security));
    pReplyTo->setText(QString::fromStdString(settings.szReplyTo));
    EnableServerControls();
}

void LEmailSendSettingsDlg::EnableServerControls() {
    for (const int id : kServerControls) {
        Control(id)->setEnabled(pUseSmtp->isChecked());
    }
}

void LEmailSendSettingsDlg::OnCommand(int id) {
    if (id == kIdOk) {
        // Ids other than OK and Cancel are ignored.
        CmOk();
    } else if (id == kIdCancel) {
        reject();
    }
}

void LEmailSendSettingsDlg::CmOk() {
    EmailSettings settings;
    settings.bUseMAPI = !pUseSmtp->isChecked();
    // The host is taken as typed, including any appended :user:pass.
    settings.szMailHost = pHost->text().toStdString();
    bool bNumber = false;
    settings.nPort = pPort->text().trimmed().toInt(&bNumber);
    // Text that is not a whole number stores port 0: "587 " becomes 587 after trimming, while
    // "abc" becomes 0.
    settings.nPort = bNumber ? settings.nPort : 0;
    settings.security = static_cast<MailSecurity>(pSecurity->currentIndex());
    settings.szReplyTo = pReplyTo->text().toStdString();
    if (const auto problem = StoreEmailSettings(settings, desktopMailAvailable)) {
        QMessageBox::information(this, QString::fromStdString(problem->szCaption),
                                 QString::fromStdString(problem->szText));
        return;
    }
    // Reached only when StoreEmailSettings reported no problem.
    accept();
}
