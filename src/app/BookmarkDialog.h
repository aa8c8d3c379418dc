#pragma once

#include <string>

#include "app/LDialog.h"

class QCheckBox;
class QPushButton;
class QTreeWidget;

// The bookmarks of one dictation: their times, when they were set and their descriptions. OK
// (or a double click) makes the selected bookmark the one "Go to Bookmark" returns to; Remove
// takes one away, the later ones moving down a number.
class BookmarkDialog : public LDialog {
    Q_OBJECT

public:
    enum { kIdOk = 1, kIdCancel = 2, kIdList = 101, kIdPrompt = 102, kIdRemove = 103 };

    BookmarkDialog(QWidget* pParent, std::string szDat);

    void SetupList();

protected:
    void OnCommand(int id) override;
    void done(int nResult) override;

private:
    void CmRemove();
    void CmGoto();
    void EvListSelChanged();
    // The bookmark number of the selected row; 0 without one.
    int SelectedNumber() const;

    std::string szDat;
    QTreeWidget* pList;
    QCheckBox* pPrompt;
    QPushButton* pRemove;
    QPushButton* pOk;
};
