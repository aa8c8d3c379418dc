#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/LDialog.h"

class QPushButton;
class QTreeWidget;

// The files attached to one dictation: added, removed, saved elsewhere and opened with the
// desktop's program for their type.
class AttachmentsDialog : public LDialog {
    Q_OBJECT

public:
    enum {
        kIdClose = 1,
        kIdList = 101,
        kIdAdd = 102,
        kIdRemove = 103,
        kIdSaveAs = 104,
        kIdOpen = 105,
    };

    AttachmentsDialog(QWidget* pParent, std::string szDat);

    // Asks for files and attaches copies of them to the record; false when the typist
    // cancelled. The main window's attach command and "Add..." both run this.
    static bool AddFiles(QWidget* pParent, const std::string& szDat);

    void FillList();

protected:
    void OnCommand(int id) override;

private:
    void CmRemove();
    void CmSaveAs();
    // The file to save to, asked for until the typist agrees to replace it or it is new;
    // nothing when cancelled.
    std::optional<QString> AskSaveTarget(QString szProposed);
    void CmOpen();
    void EvListSelChanged();
    std::vector<int> SelectedRows() const;
    // The file of the first selected row; empty without one, or when it is not the
    // dictation's to hand out.
    std::string SelectedFile() const;

    std::string szDat;
    // The names the record lists, row by row, as stored: they need not be UTF-8.
    std::vector<std::string> names;
    QTreeWidget* pList;
    QPushButton* pRemove;
    QPushButton* pSaveAs;
    QPushButton* pOpen;
};
