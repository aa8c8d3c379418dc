#pragma once

#include "app/LSettingsPage.h"

class QTreeWidget;

// "Incoming": the shared folders and FTP servers dictations arrive from, with Add, Remove and
// Properties; every change is stored at once, not on OK.
class LIncomingPage : public LSettingsPage {
    Q_OBJECT

public:
    enum { kIdList = 200, kIdAdd = 201, kIdRemove = 202, kIdProperties = 203 };

    explicit LIncomingPage(QWidget* pParent = nullptr);
    bool StoreControls() override { return true; }

    void CmAdd();
    void CmRemove();
    void CmProperties();

protected:
    void LoadControls() override;
    // The properties dialog of source i; true for OK.
    virtual bool EditProperties(int i);
    virtual bool ConfirmRemove();

private:
    // The list again, with source iSelect selected when it is shown.
    void ShowSources(int iSelect);
    int SelectedSource() const;
    void EnableButtons();

    QTreeWidget* pList;
};
