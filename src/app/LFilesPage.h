#pragma once

#include "app/LSettingsPage.h"

class QLineEdit;
class QListWidget;

// "Files": the file types the desktop opens with Orvanta, how long finished dictations are kept
// in "Done", and the keys of authors' encrypted files.
class LFilesPage : public LSettingsPage {
    Q_OBJECT

public:
    enum { kIdTypes = 101, kIdDeleteDays = 104, kIdUserKey = 105 };

    explicit LFilesPage(QWidget* pParent = nullptr);
    bool StoreControls() override;

protected:
    void LoadControls() override;

private:
    void StoreAssociations();

    QListWidget* pTypes;
    QLineEdit* pDeleteDays;
};
