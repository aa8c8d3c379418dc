#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "app/LDialog.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QTreeWidget;

// What the load dialog lists: one row per dictation file of a folder, in the columns "File",
// "Recording", "Sender", "Date", "Time", "Priority", "Notes".
inline constexpr int kLoadFileColumns = 7;
struct LoadFileRow {
    // The file's own path, byte for byte: its name need not be valid in any encoding.
    std::string szPath;
    std::array<std::string, kLoadFileColumns> szColumns;
};

// The .dct files whose header can be read, with their details, then the files of the other
// dictation types with their creation time. Extensions are compared without regard to case.
std::vector<LoadFileRow> ListLoadFiles(const std::string& szFolder);
// Texts compared without regard to case.
void SortLoadFileRows(std::vector<LoadFileRow>& rows, int iColumn, bool bAscending);

// The recently used folders, most recent first (per-user "RecentLoadFolders", at most 9).
std::vector<std::string> RecentLoadFolders();
// The folder becomes the first; an older entry with the same text is dropped, a tenth one too.
void StoreRecentLoadFolder(const std::string& szFolder);

// The "Notes" column takes what the other columns leave of the client width, at least 50.
int LoadNotesColumnWidth(int nClientWidth);

// Names the files that could not be queued for loading, each with the reason, in one message.
void ShowLoadRefusals(QWidget* pParent, const std::vector<std::string>& refused);

// Picks dictation files of one folder and queues them for loading.
class LoadFileDlg : public LDialog {
    Q_OBJECT

public:
    enum {
        kIdFolder = 101,
        kIdBrowse = 102,
        kIdList = 103,
        kIdDelete = 104,
        kIdLabel = 105,
        kIdLoad = 1,
        kIdCancel = 2
    };
    // False when the file could not be queued.
    using QueueFn = std::function<bool(const std::string& szPath, bool bDeleteOriginal)>;

    LoadFileDlg(QWidget* pParent, bool bDeleteOriginal, QueueFn queue);

    void FillList();

protected:
    void InitDialog() override;
    void Layout() override;
    void OnCommand(int id) override;
    void done(int nResult) override;
    // The codec settings for the .vox files of this load, asked once.
    virtual void AskRawSettings();
    virtual QString ChooseFolder(const QString& szStart);

private:
    void CmLoad();
    // FillList unless the folder is the one listed last.
    void FillListOnChange();
    void ShowRows();
    void EvHeaderClicked(int iColumn);
    void EnableLoad();

    QueueFn queue;
    std::vector<LoadFileRow> rows;
    QString szListedFolder;
    int iSortColumn = 0;
    bool bSortAscending = true;
    QLabel* pLabel;
    QComboBox* pFolder;
    QPushButton* pBrowse;
    QTreeWidget* pList;
    QCheckBox* pDelete;
    QPushButton* pLoad;
    QPushButton* pCancel;
};
