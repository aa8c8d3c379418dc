#pragma once

#include <array>
#include <string>
#include <vector>

#include "dictation/FilesListHost.h"
#include "dictation/RecordStatusWriter.h"

// Columns of the dictation list, left to right.
enum FilesListColumn {
    kColumnRecording,
    kColumnSender,
    kColumnDate,
    kColumnTime,
    kColumnDuration,
    kColumnPriority,
    kColumnNotes,
    kColumnRecord,  // full path of the record; hidden, it finds the record of a row
    kColumnCount
};

struct FilesListRow {
    std::array<std::string, kColumnCount> szColumn;
    long nArrivalKey = 0;
    int iImage = 0;        // 1 when the dictation has attachments
    std::string szStatus;  // "status" as the record holds it, or as the list last asked for it
    bool bSelected = false;
    bool bFocused = false;
};

// Where the list lives: the folder of the dictations, the Done folder and "settings.ini".
struct FilesListFolders {
    std::string szCurrent;
    std::string szDone;
    std::string szSettings;
};
// The folders of the data folder: "Current", "Done" and "settings.ini".
FilesListFolders DataFilesListFolders();

// The list of dictations in the "Current" folder: its rows, order, selection and statuses, the
// current dictation, and the file commands. All of it runs on the user-interface thread, but
// for the writing of the statuses into the records: that has a thread of its own.
class FilesList {
public:
    FilesList(FilesListFolders folders, FilesListHost& host);

    void SetPlayer(DictationPlayer* pNewPlayer) { pPlayer = pNewPlayer; }
    // Started on the status writer's thread once the records hold their new statuses.
    void SetStatusUpdater(StatusFileUpdater* pUpdater) { statusWriter.SetStatusUpdater(pUpdater); }
    void SetObserver(FilesListObserver* pNewObserver) { pObserver = pNewObserver; }

    int RowCount() const { return static_cast<int>(rows.size()); }
    const FilesListRow& Row(int row) const { return rows[static_cast<size_t>(row)]; }
    // Even rows are drawn on a light grey background.
    static bool IsShaded(int row) { return row % 2 == 0; }
    int SortColumn() const { return iSortColumn; }
    bool SortAscending() const { return bSortAscending; }
    std::vector<int> SelectedRows() const;
    int FocusRow() const;
    int FindRow(const std::string& datPath) const;
    const CurrentDictation& Current() const { return current; }

    // Rebuilds the rows from the records in the folder and makes the remembered one current.
    // A record already listed keeps its row: the list reads a record when it first sees it
    // and when a loader announces it complete, and keeps its row up to date itself.
    void SetupFilesList();
    // After dictations came back into the folder: saves the notes, drops the current
    // dictation and rebuilds the list.
    void ReloadFilesList();
    // Inserts the row of a record in arrival order; answers its index.
    int AddFile(const std::string& datPath);
    void SortFilesList();
    // A click on a column header: sorts by it, or reverses the order of the sort column.
    void ClickColumn(int column);
    // Asks the status writer for the texts that differ from what the records hold.
    void UpdateFilesListStatus();
    // Waits up to ms (LWAIT_INFINITE: without limit) until the statuses asked for are in the
    // records and the status files' rebuild has been started.
    bool WaitStatusWrites(int ms) { return statusWriter.WaitWritten(ms); }
    // At shutdown, before the status-file thread stops: the last statuses reach the records.
    void FinishStatusWrites() { statusWriter.Finish(); }
    void UpdateFileAttachmentImage(const std::string& datPath, int row);

    // The user selected these rows (a list view's selection); runs FileChanged and updates the
    // statuses when the selection differs from the list's.
    void SelectRows(const std::vector<int>& chosen, int focusRow);
    void FileChanged();
    // Selects the rows loaded from path (compared without regard to case) and deselects every
    // other; answers whether any matched.
    bool SelectByLoadFile(const std::string& path);
    // Writes the typing pad into the current dictation's notes.
    void SaveNotes();

    void CmFileDispatch(bool dispatch);
    void CmFileDelete(bool noConfirm);
    void CmFileSave();

    void EvAdd(const std::string& datPath);
    void EvLoadComplete(const std::string& datPath);
    void EvRecoverNotice(long creatorId, long number);

private:
    FilesListRow ReadRow(const std::string& datPath) const;
    // Drops the rows whose records are not among these and reads a row for each record not
    // listed yet, after the others; answers whether there were such.
    bool ReadRows(const std::vector<std::string>& records);
    void RebuildFilesList(const std::vector<std::string>& records);
    int InsertIndex(long arrivalKey) const;
    // Negative when row a comes before row b by the sort column.
    int ColumnOrder(const FilesListRow& a, const FilesListRow& b) const;
    void SelectOnly(int row);
    bool ApplySelection(const std::vector<bool>& selected, int focusRow);
    void AfterSelectionChange();
    void StopPlayback();
    void DropCurrent();
    int FirstSelected() const;
    void MakeCurrent(const std::string& datPath);
    // currentNames: the listing of the current folder, kept up to date.
    bool DispatchRow(bool dispatch, const std::string& datPath,
                     std::vector<std::string>& currentNames);
    bool RecoverNoticeFor(const std::string& datPath, long creatorId, long number);
    void NotifyReset();
    void NotifyRowChanged(int row);

    FilesListFolders folders;
    FilesListHost& host;
    DictationPlayer* pPlayer = nullptr;
    FilesListObserver* pObserver = nullptr;
    std::vector<FilesListRow> rows;
    int iSortColumn = kColumnRecording;
    bool bSortAscending = true;
    CurrentDictation current;
    RecordStatusWriter statusWriter;
};
