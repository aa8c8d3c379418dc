#pragma once

#include <string>

#include "app/LDialog.h"

class QLineEdit;
class QPushButton;

// The key text of an author's encrypted containers, stored as "key<id>" in section "encrypt".
// False when the user id is not a whole number.
bool StoreUserKey(const std::string& szUserId, const std::string& szKey);

// "User Encryption Key": the user id and the key that opens that author's encrypted files. Set
// Key is enabled only while both are filled in.
class LUserKeyDlg : public LDialog {
    Q_OBJECT

public:
    enum { kIdSetKey = 1, kIdCancel = 2, kIdUserId = 101, kIdKey = 102 };

    explicit LUserKeyDlg(QWidget* pParent = nullptr);

protected:
    void OnCommand(int id) override;

private:
    void EnableSetKey();

    QLineEdit* pUserId;
    QLineEdit* pKey;
    QPushButton* pSetKey;
};
