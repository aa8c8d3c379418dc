/*
 * Keeps the rows of the dictation list for the records of the current folder, with their
 * selection, focus and sort column, and the one dictation made current for the player and the
 * notes editor. ReadRow reads each row from the record files, and rows are arranged by sort column
 * and arrival key. After a selection change, FileChanged makes the selected row current and every
 * row's status text goes to statusWriter. File commands follow one order: stop playback, save the
 * typed notes, move or delete files through one shared folder listing, drop the current dictation,
 * then rebuild from that listing. pPlayer and pObserver are checked for null before every use.
 */
#include "dictation/FilesList.h"

#include <algorithm>
#include <ctime>
#include <iterator>
#include <numeric>
#include <optional>
#include <string_view>
#include <unordered_set>
#include <utility>

#include "dictation/DictationAudio.h"
#include "dictation/DictationRecord.h"
#include "dictation/RecordText.h"
#include "runtime/DataFolders.h"
#include "runtime/FileHelpers.h"
#include "runtime/Settings.h"

namespace {

// Section of the settings file holding currentfile, currentfiletime, deletedays, playsnd and
// playsndwav.
constexpr const char* kSettingsSection = "settings";
constexpr const char* kDeleteQuestion =
    "Are you sure you want to delete the selected file(s)?\n\nOnce you have deleted a file is "
    "cannot be recovered. Use the Done button if you want to be able to recover the file.";

std::string RecoverQuestion(const std::string& sender, const std::string& name) {
    return "\"" + sender + "\" has sent a dictation cancel and recover notice for the file \"" +
           name + "\". Do you want to delete this file from the list?";
}

// Image 1 marks a record with attachments; a count of zero or less gives image 0.
int AttachmentImage(int attachments) {
    return attachments > 0 ? 1 : 0;
}

// Stable, moving each row once: rows are large, and a list of thousands is arranged at every
// file command.
template <class Before>
void StableArrange(std::vector<FilesListRow>& rows, Before before) {
    // Sorting a permutation of indices with stable_sort keeps equal rows in their present order,
    // and then each row is moved into place once. before must be a strict weak ordering.
    std::vector<size_t> order(rows.size());
    std::iota(order.begin(), order.end(), size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return before(rows[a], rows[b]); });
    std::vector<FilesListRow> arranged;
    arranged.reserve(rows.size());
    for (const size_t i : order) {
        arranged.push_back(std::move(rows[i]));
    }
    rows = std::move(arranged);
}

}  // namespace

FilesListFolders DataFilesListFolders() {
    return FilesListFolders{CurrentFolder(), DoneFolder(), SettingsFile()};
}

FilesList::FilesList(FilesListFolders folders, FilesListHost& host)
    : folders(std::move(folders)), host(host) {}

std::vector<int> FilesList::SelectedRows() const {
    std::vector<int> selected;
    // Rows are visited in order, so the first entry is the topmost selected row.
    for (int row = 0; row < RowCount(); ++row) {
        if (Row(row).bSelected) {
            selected.push_back(row);
        }
    }
    return selected;
}

int FilesList::FocusRow() const {
    const auto it = std::find_if(rows.begin(), rows.end(),
                                 [](const FilesListRow& row) { return row.bFocused; });
    return it == rows.end() ? -1 : static_cast<int>(it - rows.begin());
}

int FilesList::FindRow(const std::string& datPath) const {
    // Exact, case-sensitive match on the record path, spelled as FolderRecords built it; no match
    // gives -1.
    const auto it = std::find_if(rows.begin(), rows.end(), [&](const FilesListRow& row) {
        return row.szColumn[kColumnRecord] == datPath;
    });
    return it == rows.end() ? -1 : static_cast<int>(it - rows.begin());
}

int FilesList::FirstSelected() const {
    const std::vector<int> selected = SelectedRows();
    return selected.empty() ? -1 : selected.front();
}

FilesListRow FilesList::ReadRow(const std::string& datPath) const {
    // Asked before the record is read: a text that is not waiting now is not written later.
    const std::optional<std::string> waiting = statusWriter.Pending(datPath);
    const IniText record = SettingsLoad(datPath);
    // Missing date and priority fall back to kRecordMissingDate and 50, so such a record gets key
    // 259,200 - 50*864 = 216,000.
    const long date = RecordInt(record, kRecordDate, kRecordMissingDate);
    const int priority = RecordInt(record, kRecordPriority, kRecordDefaultPriority);
    FilesListRow row;
    row.nArrivalKey = ArrivalKey(date, priority);
    row.szColumn[kColumnRecording] = RecordString(record, kRecordName);
    row.szColumn[kColumnSender] = RecordString(record, kRecordSenderName);
    row.szColumn[kColumnDate] = RecordDateText(date);
    row.szColumn[kColumnTime] = RecordTimeText(date);
    row.szColumn[kColumnDuration] = DurationText(WavDurationMs(RecordCompanion(datPath, ".wav")));
    row.szColumn[kColumnPriority] = PriorityText(priority);
    row.szColumn[kColumnNotes] = NotesPreview(RecordCompanion(datPath, ".txt"));
    row.szColumn[kColumnRecord] = datPath;
    row.iImage = AttachmentImage(AttachmentCount(record));
    // A status still waiting in statusWriter takes precedence over the stored one, so the row
    // shows the text last posted for it.
    row.szStatus = waiting ? *waiting : RecordString(record, kRecordStatus);
    return row;
}

bool FilesList::ReadRows(const std::vector<std::string>& records) {
    // present holds views into records, which outlives the call, so the lookups need no copies of
    // the paths.
    const std::unordered_set<std::string_view> present(records.begin(), records.end());
    std::erase_if(rows, [&](const FilesListRow& row) {
        return !present.contains(row.szColumn[kColumnRecord]);
    });
    std::vector<std::string_view> fresh;
    {
        // listed holds views into the rows' own strings and is closed before rows grows, since a
        // reallocation moves the strings and can leave such views pointing at freed storage.
        std::unordered_set<std::string_view> listed;
        listed.reserve(rows.size());
        for (const auto& row : rows) {
            listed.insert(row.szColumn[kColumnRecord]);
        }
        // fresh keeps the order of records, which FolderRecordsAmong gives sorted by name.
        std::copy_if(records.begin(), records.end(), std::back_inserter(fresh),
                     [&](const std::string& datPath) { return !listed.contains(datPath); });
    }
    rows.reserve(rows.size() + fresh.size());
    for (const std::string_view datPath : fresh) {
        rows.push_back(ReadRow(std::string(datPath)));
    }
    // Only additions are reported, because removals leave the remaining rows in order and
    // RebuildFilesList can then skip the sort.
    return !fresh.empty();
}

int FilesList::InsertIndex(long arrivalKey) const {
    // The first row with a strictly greater key: keys 10, 20, 20, 30 and a new 20 give index 3,
    // after the rows with an equal key.
    const auto it = std::find_if(rows.begin(), rows.end(), [&](const FilesListRow& row) {
        return row.nArrivalKey > arrivalKey;
    });
    return static_cast<int>(it - rows.begin());
}

int FilesList::AddFile(const std::string& datPath) {
    FilesListRow row = ReadRow(datPath);
    // Placed by arrival key alone, whatever the sort column; EvAdd sorts afterwards.
    const int index = InsertIndex(row.nArrivalKey);
    rows.insert(rows.begin() + index, std::move(row));
    NotifyReset();
    return index;
}

void FilesList::UpdateFileAttachmentImage(const std::string& datPath, int row) {
    // A row outside the list is ignored; the attachment count is read from the record file again.
    if (row < 0 || row >= RowCount()) {
        return;
    }
    rows[static_cast<size_t>(row)].iImage = AttachmentImage(AttachmentCount(datPath));
    NotifyRowChanged(row);
}

int FilesList::ColumnOrder(const FilesListRow& a, const FilesListRow& b) const {
    const auto column = static_cast<size_t>(iSortColumn);
    // Compares without letter case; descending negates the result, so equal texts give 0 either
    // way. iSortColumn must be a valid index, which ClickColumn keeps.
    const int order = CompareNoCase(a.szColumn[column], b.szColumn[column]);
    return bSortAscending ? order : -order;
}

void FilesList::SortFilesList() {
    // Stable, so rows with equal texts keep their arrival order.
    StableArrange(rows, [this](const FilesListRow& a, const FilesListRow& b) {
        return ColumnOrder(a, b) < 0;
    });
    NotifyReset();
}

void FilesList::ClickColumn(int column) {
    if (column < 0 || column >= kColumnCount) {
        return;
    }
    // Clicking the sort column again flips the direction; another column starts ascending.
    if (column == iSortColumn) {
        bSortAscending = !bSortAscending;
    } else {
        iSortColumn = column;
        bSortAscending = true;
    }
    SortFilesList();
}

void FilesList::SetupFilesList() {
    RebuildFilesList(FolderRecords(folders.szCurrent));
}

void FilesList::RebuildFilesList(const std::vector<std::string>& records) {
    // Rows that only went away leave the rest in list order: after a done in a long list, the
    // sort is skipped.
    if (ReadRows(records)) {
        // New rows follow the listed ones in the folder's order, by name. One sort gives the
        // list order: by the sort column, and in arrival order where its texts are equal, and
        // by name where arrivals are.
        StableArrange(rows, [this](const FilesListRow& a, const FilesListRow& b) {
            const int order = ColumnOrder(a, b);
            return order != 0 ? order < 0 : a.nArrivalKey < b.nArrivalKey;
        });
    }
    // Observers are reset even when rows only went away.
    NotifyReset();
    // The record that MakeCurrent remembered is selected again when it is still listed; otherwise
    // row 0 is selected, or nothing when the list is empty.
    const std::string remembered =
        SettingsReadString(folders.szSettings, kSettingsSection, "currentfile");
    const int found = FindRow(remembered);
    SelectOnly(found >= 0 ? found : 0);
    // Callers drop the current dictation before rebuilding, so FileChanged's early return for an
    // unchanged audio path cannot keep the old state.
    FileChanged();
    // The saved play position is restored only for the remembered record, and only after
    // FileChanged has handed that record to the player.
    if (found >= 0 && pPlayer) {
        pPlayer->SetPosition(
            SettingsReadPosition(folders.szSettings, kSettingsSection, "currentfiletime", 0));
    }
    UpdateFilesListStatus();
}

void FilesList::ReloadFilesList() {
    StopPlayback();
    // Notes are saved before DropCurrent clears the record they belong to.
    SaveNotes();
    DropCurrent();
    SetupFilesList();
}

void FilesList::UpdateFilesListStatus() {
    const int count = RowCount();
    std::vector<RecordStatus> changed;
    for (int i = 0; i < count; ++i) {
        FilesListRow& row = rows[static_cast<size_t>(i)];
        // Selected rows read "Current"; the others are numbered among all rows, so with three rows
        // and the second selected they read "List 1 of 3", "Current", "List 3 of 3".
        std::string status = row.bSelected ? kStatusCurrent : StatusListText(i + 1, count);
        // Only texts that differ are posted, so a rebuild of thousands of rows writes few records.
        if (status != row.szStatus) {
            row.szStatus = status;
            changed.push_back(RecordStatus{row.szColumn[kColumnRecord], std::move(status)});
        }
    }
    statusWriter.Post(std::move(changed));
}

void FilesList::SelectOnly(int row) {
    // An out-of-range row selects nothing. Unlike SelectRows, this does not call FileChanged;
    // callers do that when they need it.
    std::vector<bool> selected(rows.size(), false);
    if (row >= 0 && row < RowCount()) {
        selected[static_cast<size_t>(row)] = true;
    }
    ApplySelection(selected, row);
}

bool FilesList::ApplySelection(const std::vector<bool>& selected, int focusRow) {
    bool changed = false;
    for (size_t i = 0; i < rows.size(); ++i) {
        // A selection vector shorter than the rows leaves the remaining rows unselected.
        const bool select = i < selected.size() && selected[i];
        // Focus moves too but does not count as a change.
        changed = changed || rows[i].bSelected != select;
        rows[i].bSelected = select;
        rows[i].bFocused = static_cast<int>(i) == focusRow;
    }
    // The observer hears of every call, whether or not anything changed.
    if (pObserver) {
        pObserver->SelectionChanged();
    }
    return changed;
}

void FilesList::SelectRows(const std::vector<int>& chosen, int focusRow) {
    std::vector<bool> selected(rows.size(), false);
    for (const int row : chosen) {
        if (row >= 0 && row < RowCount()) {
            selected[static_cast<size_t>(row)] = true;
        }
    }
    // The current dictation and the statuses are redone only when the selection really changed.
    if (ApplySelection(selected, focusRow)) {
        AfterSelectionChange();
    }
}

// A list view reports every change of its selection, and the window answers each one by
// making the selected row current; the statuses follow so the author sees what is typed now.
void FilesList::AfterSelectionChange() {
    FileChanged();
    UpdateFilesListStatus();
}

bool FilesList::SelectByLoadFile(const std::string& path) {
    std::vector<bool> selected(rows.size(), false);
    int focusRow = -1;
    for (int row = 0; row < RowCount(); ++row) {
        // Each row's record file is read for its loadfile value, compared without letter case; the
        // first match takes the focus, and the answer is whether any row matched.
        const std::string loadFile =
            SettingsReadString(Row(row).szColumn[kColumnRecord], kRecordSection, kRecordLoadFile);
        if (EqualsNoCase(loadFile, path)) {
            selected[static_cast<size_t>(row)] = true;
            focusRow = focusRow < 0 ? row : focusRow;
        }
    }
    if (ApplySelection(selected, focusRow)) {
        AfterSelectionChange();
    }
    return focusRow >= 0;
}

void FilesList::StopPlayback() {
    if (pPlayer) {
        pPlayer->Stop();
    }
}

void FilesList::SaveNotes() {
    // The text comes from the host's editor, so this must run before the current dictation changes
    // or is dropped; otherwise the notes would land beside another record or be lost.
    if (current.szDat.empty()) {
        return;
    }
    const std::string notesPath = RecordCompanion(current.szDat, ".txt");
    WriteNotes(notesPath, host.NotesText());
    // The "Notes" column shows what was just typed, not what the file held at the last rebuild.
    const int row = FindRow(current.szDat);
    if (row >= 0) {
        rows[static_cast<size_t>(row)].szColumn[kColumnNotes] = NotesPreview(notesPath);
        NotifyRowChanged(row);
    }
}

void FilesList::DropCurrent() {
    current = CurrentDictation{};
    if (pPlayer) {
        pPlayer->SetDictation(current);
    }
}

void FilesList::MakeCurrent(const std::string& datPath) {
    current.szDat = datPath;
    current.szWav = RecordCompanion(datPath, ".wav");
    current.nDurationMs = WavDurationMs(current.szWav);
    // A record without a date reads 0 here, not kRecordMissingDate as in the list.
    current.nRecordingStart = RecordingStartTenths(ReadRecordInt(datPath, kRecordDate, 0));
    // currentfile lets RebuildFilesList select this record again.
    SettingsWriteString(folders.szSettings, kSettingsSection, "currentfile", datPath);
    host.SetNotesText(ReadNotes(RecordCompanion(datPath, ".txt")));
    if (pPlayer) {
        pPlayer->SetDictation(current);
    }
}

void FilesList::FileChanged() {
    // Playback state is taken before StopPlayback, so playback resumes on the newly current
    // dictation.
    const bool wasPlaying = pPlayer && pPlayer->IsPlaying();
    StopPlayback();
    SaveNotes();
    const int selected = FirstSelected();
    if (selected < 0) {
        DropCurrent();
        host.SetNotesText("");
    } else {
        const std::string datPath = Row(selected).szColumn[kColumnRecord];
        // Reselecting the dictation that is already current keeps it and returns before the
        // command state and focus are touched.
        if (RecordCompanion(datPath, ".wav") == current.szWav) {
            return;
        }
        MakeCurrent(datPath);
        if (wasPlaying && pPlayer) {
            pPlayer->Play();
        }
    }
    host.EnableFileCommands(selected >= 0);
    host.FocusList();
}

bool FilesList::DispatchRow(bool dispatch, const std::string& datPath,
                            std::vector<std::string>& currentNames) {
    // Only a dispatch shows the dialog, with the notes path and the last attachment; a cancelled
    // dialog answers false and nothing is written.
    if (dispatch) {
        DispatchRequest request;
        request.szDat = datPath;
        request.szSenderEmail = ReadRecordString(datPath, kRecordSenderEmail);
        request.szName = ReadRecordString(datPath, kRecordName);
        request.szNotesPath = RecordCompanion(datPath, ".txt");
        const int attachments = AttachmentCount(datPath);
        if (attachments > 0) {
            request.szAttachmentPath = AttachmentPath(datPath, attachments - 1);
        }
        if (!host.RunDispatchDialog(request)) {
            return false;
        }
        // Dictations may have arrived while the dialog was open.
        currentNames = FolderFileNames(folders.szCurrent);
    }
    // The status is written and flushed while the record still lies at datPath; MoveRecordFiles
    // then takes it and its files to Done and drops their names from currentNames.
    statusWriter.Forget(datPath);
    SettingsWriteString(datPath, kRecordSection, kRecordStatus,
                        dispatch ? kStatusDispatched : kStatusDone);
    SettingsFlush(datPath);
    MoveRecordFiles(datPath, folders.szDone, currentNames);
    return true;
}

void FilesList::CmFileDispatch(bool dispatch) {
    StopPlayback();
    SaveNotes();
    host.ShowBusy(true);
    // Files in Done older than deletedays, 30 when unset, are purged first.
    PurgeDoneFolder(folders.szDone,
                    SettingsReadInt(folders.szSettings, kSettingsSection, "deletedays", 30),
                    std::time(nullptr));
    host.ShowBusy(false);
    const std::vector<int> selected = SelectedRows();
    // One listing of a folder of thousands serves every row and the rebuild.
    std::vector<std::string> names = FolderFileNames(folders.szCurrent);
    // Rows are taken in order until a dialog is cancelled; their indices stay valid because the
    // list is not rebuilt inside the loop.
    size_t moved = 0;
    while (moved < selected.size() &&
           DispatchRow(dispatch, Row(selected[moved]).szColumn[kColumnRecord], names)) {
        ++moved;
    }
    // A dialog cancelled at the first row changes nothing; cancelled later, the rows already
    // moved to Done must leave the list, or their statuses would be written into records
    // that are no longer there.
    if (moved == 0 && !selected.empty()) {
        return;
    }
    // With nothing selected, the loop does nothing but the list is still rebuilt.
    DropCurrent();
    RebuildFilesList(FolderRecordsAmong(folders.szCurrent, names));
}

void FilesList::CmFileDelete(bool noConfirm) {
    StopPlayback();
    // A refused confirmation leaves everything but the stopped playback as it was.
    if (!noConfirm && host.Ask(kDeleteQuestion, "Confirm Delete") != ListAnswer::Yes) {
        return;
    }
    // The notes of a current dictation that stays in the list would be lost with the rebuild.
    SaveNotes();
    std::vector<std::string> names = FolderFileNames(folders.szCurrent);
    // For each selected record, statusWriter forgets it and the record is flushed before its files
    // go; the shared listing loses the names deleted.
    for (const int row : SelectedRows()) {
        const std::string& datPath = Row(row).szColumn[kColumnRecord];
        statusWriter.Forget(datPath);
        SettingsFlush(datPath);
        DeleteRecordFiles(datPath, names);
    }
    DropCurrent();
    RebuildFilesList(FolderRecordsAmong(folders.szCurrent, names));
}

void FilesList::CmFileSave() {
    // With no current dictation there is nothing to save.
    if (current.szDat.empty()) {
        return;
    }
    StopPlayback();
    // The container carries the notes file; what was just typed belongs in it.
    SaveNotes();
    host.SaveDictationAs(current);
}

void FilesList::EvAdd(const std::string& datPath) {
    // A record already listed is ignored, so a repeated arrival adds no second row.
    if (FindRow(datPath) >= 0) {
        return;
    }
    AddFile(datPath);
    // The full sort moves the new row from its arrival place to where the sort column puts it.
    SortFilesList();
    // Only an empty selection is replaced, so an arrival does not take the current dictation away.
    if (FirstSelected() < 0 && RowCount() > 0) {
        SelectOnly(0);
        FileChanged();
    }
    UpdateFilesListStatus();
    // With playsnd off or unset, arrivals are silent.
    if (SettingsReadBool(folders.szSettings, kSettingsSection, "playsnd", false)) {
        host.PlayArrivalSound(
            SettingsReadString(folders.szSettings, kSettingsSection, "playsndwav"));
    }
}

void FilesList::EvLoadComplete(const std::string& datPath) {
    const int row = FindRow(datPath);
    // A record not yet listed is added as a new arrival.
    if (row < 0) {
        EvAdd(datPath);
        return;
    }
    // Read whole again: a list rebuilt while the loader was still writing the record lists
    // what it found then.
    FilesListRow& listed = rows[static_cast<size_t>(row)];
    FilesListRow fresh = ReadRow(datPath);
    // Selection and focus carry over; everything else is read anew.
    fresh.bSelected = listed.bSelected;
    fresh.bFocused = listed.bFocused;
    listed = std::move(fresh);
    NotifyRowChanged(row);
    // For the current dictation, the audio length is measured again and passed to the player.
    if (datPath == current.szDat) {
        current.nDurationMs = WavDurationMs(current.szWav);
        if (pPlayer) {
            pPlayer->SetDuration(current.nDurationMs);
        }
    }
}

bool FilesList::RecoverNoticeFor(const std::string& datPath, long creatorId, long number) {
    const IniText record = SettingsLoad(datPath);
    // Sender id and number must both match; a missing key reads -1, which only a notice carrying
    // -1 matches.
    if (RecordInt(record, kRecordSenderId, -1) != creatorId ||
        RecordInt(record, kRecordNumber, -1) != number) {
        return false;
    }
    host.BringToFront();
    const std::string question = RecoverQuestion(RecordString(record, kRecordSenderName, "Unknown"),
                                                 RecordString(record, kRecordName));
    // Declining leaves the record and its files untouched.
    if (host.Ask(question, "Orvanta") != ListAnswer::Yes) {
        return false;
    }
    // The current dictation is dropped before the files are deleted, so a later SaveNotes cannot
    // write notes back beside the deleted record.
    StopPlayback();
    SaveNotes();
    DropCurrent();
    statusWriter.Forget(datPath);
    SettingsFlush(datPath);
    DeleteRecordFiles(datPath);
    return true;
}

void FilesList::EvRecoverNotice(long creatorId, long number) {
    bool deleted = false;
    for (const auto& datPath : FolderRecords(folders.szCurrent)) {
        // The call comes first so that every record is asked even after one was deleted; with
        // deleted first, || would skip the rest.
        deleted = RecoverNoticeFor(datPath, creatorId, number) || deleted;
    }
    if (deleted) {
        // The list is read again only when a record was deleted.
        SetupFilesList();
    }
}

void FilesList::NotifyReset() {
    if (pObserver) {
        pObserver->RowsReset();
    }
}

void FilesList::NotifyRowChanged(int row) {
    if (pObserver) {
        pObserver->RowChanged(row);
    }
}
