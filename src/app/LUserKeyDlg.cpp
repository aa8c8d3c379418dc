/*
 * Stores an encryption key under a numeric user id, through a dialog whose Set Key button stays
 * disabled until both fields hold text. A successful store closes the dialog as accepted.
 */
#include "app/LUserKeyDlg.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <charconv>

#include "runtime/SettingsDefaults.h"

bool StoreUserKey(const std::string& szUserId, const std::string& szKey) {
    unsigned long uId = 0;
    const char* pEnd = szUserId.data() + szUserId.size();
    // The whole text must be digits: "42" writes the key at index 42, while "42a", a sign, or a
    // number too large for unsigned long fail.
    auto [pStop, error] = std::from_chars(szUserId.data(), pEnd, uId);
    if (szUserId.empty() || error != std::errc() || pStop != pEnd) {
        return false;
    }
    return WriteSettingAt(kEncryptKey, static_cast<long long>(uId), szKey);
}

LUserKeyDlg::LUserKeyDlg(QWidget* pParent)
    : LDialog(pParent),
      pUserId(AddControl(this, kIdUserId, new QLineEdit)),
      pKey(AddControl(this, kIdKey, new QLineEdit)),
      pSetKey(new QPushButton(QStringLiteral("Set Key"), this)) {
    setWindowTitle(QStringLiteral("User Encryption Key"));
    pUserId->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9]{1,10}")), pUserId));
    pKey->setEchoMode(QLineEdit::Password);
    BindButton(pSetKey, kIdSetKey);
    auto* pCancel = new QPushButton(QStringLiteral("Cancel"), this);
    BindButton(pCancel, kIdCancel);
    auto* pForm = new QFormLayout(this);
    pForm->addRow(QStringLiteral("For User ID"), pUserId);
    pForm->addRow(QStringLiteral("use key..."), pKey);
    pForm->addRow(pSetKey, pCancel);
    for (QLineEdit* pEdit : {pUserId, pKey}) {
        connect(pEdit, &QLineEdit::textChanged, this, &LUserKeyDlg::EnableSetKey);
    }
    // Sets the starting state, which is disabled while both fields are empty.
    EnableSetKey();
}

void LUserKeyDlg::EnableSetKey() {
    pSetKey->setEnabled(!pUserId->text().isEmpty() && !pKey->text().isEmpty());
}

void LUserKeyDlg::OnCommand(int id) {
    // If the store fails, the dialog stays open without a message.
    if (id == kIdSetKey && pSetKey->isEnabled() &&
        StoreUserKey(pUserId->text().toStdString(), pKey->text().toStdString())) {
        accept();
    } else if (id == kIdCancel) {
        reject();
    }
}
