/*
 * Lists the dictation and audio files of a folder and queues the ones the user selects for
 * loading. ListLoadFiles builds one LoadFileRow per file: DCT files carry their header fields, and
 * audio files carry only name, date and time. The dialog keeps those rows, sorts them on header
 * clicks and rebuilds the tree from them, with each item carrying its row index. Load hands each
 * selected path to the queue callback, then reports refusals. Recent folders and the window
 * placement are kept in the registry store.
 */
#include "app/LoadFileDlg.h"

#include <sys/stat.h>

#include <strings.h>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTreeWidget>
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <iterator>

#include "app/LRawSettingsDialog.h"
#include "loading/LoadDCT.h"
#include "loading/LoadListItem.h"
#include "runtime/RegistryStore.h"

namespace fs = std::filesystem;

namespace {

enum {
    kColumnFile,
    kColumnRecording,
    kColumnSender,
    kColumnDate,
    kColumnTime,
    kColumnPriority,
    kColumnNotes
};

// Pixel widths in column order. The Notes width of 400 is only a start, since Layout recomputes it
// from the window width.
constexpr int kColumnWidths[kLoadFileColumns] = {105, 105, 95, 70, 70, 50, 400};
constexpr int kRecentMax = 9;
constexpr const char* kRecentKey = "RecentLoadFolders";
constexpr const char* kPlacementKey = "LoadDialog";

bool HasExtension(const fs::path& path, const char* szExtension) {
    std::string szExt = path.extension().string();
    // extension() keeps the dot, which is skipped before the case-blind compare: "a.DCT" gives
    // "DCT" and matches "dct", and a name with no extension never matches.
    return !szExt.empty() && strcasecmp(szExt.c_str() + 1, szExtension) == 0;
}

// Seconds since 1970 as local date and time texts.
void SetDateTime(LoadFileRow& row, time_t tSeconds) {
    struct tm at {};
    localtime_r(&tSeconds, &at);
    char szText[32];
    // The year-month-day and hour-minute-second texts are zero-padded, so the text sort in
    // SortLoadFileRows puts them in time order.
    std::snprintf(szText, sizeof szText, "%.4d-%.2d-%.2d", at.tm_year + 1900, at.tm_mon + 1,
                  at.tm_mday);
    row.szColumns[kColumnDate] = szText;
    std::snprintf(szText, sizeof szText, "%.2d:%.2d:%.2d", at.tm_hour, at.tm_min, at.tm_sec);
    row.szColumns[kColumnTime] = szText;
}

bool DctRow(const fs::path& path, LoadFileRow& row) {
    DCTHeaderSummary summary;
    // A file whose header cannot be read gets no row.
    if (!DCTLoadHeader(path.string(), summary)) {
        return false;
    }
    row.szPath = path.string();
    row.szColumns[kColumnFile] = path.filename().string();
    row.szColumns[kColumnRecording] = summary.szStrings[0];
    row.szColumns[kColumnSender] = summary.szStrings[1];
    SetDateTime(row, time_t(summary.uDate));
    row.szColumns[kColumnPriority] = std::to_string(summary.uPriority) + "%";
    std::string szNotes = summary.szNote;
    std::replace_if(
        szNotes.begin(), szNotes.end(), [](char c) { return (unsigned char)c < ' '; }, ' ');
    row.szColumns[kColumnNotes] = szNotes;
    return true;
}

// The regular files of the folder, read once; a read error ends the list where it happens.
std::vector<fs::path> FilesIn(const std::string& szFolder) {
    std::vector<fs::path> files;
    std::error_code error;
    // The error_code forms never throw; an error on opening or advancing stops the loop, keeping
    // the files found so far.
    for (fs::directory_iterator it(szFolder, error), end; !error && it != end;
         it.increment(error)) {
        std::error_code typeError;
        // An entry whose type cannot be read counts as not regular.
        if (it->is_regular_file(typeError)) {
            files.push_back(it->path());
        }
    }
    return files;
}

std::vector<fs::path> FilesOf(const std::vector<fs::path>& files, const char* szExtension) {
    std::vector<fs::path> matching;
    std::copy_if(files.begin(), files.end(), std::back_inserter(matching),
                 [&](const fs::path& path) { return HasExtension(path, szExtension); });
    return matching;
}

std::string Lower(std::string szText) {
    std::transform(szText.begin(), szText.end(), szText.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return szText;
}

}  // namespace

std::vector<LoadFileRow> ListLoadFiles(const std::string& szFolder) {
    const std::vector<fs::path> files = FilesIn(szFolder);
    std::vector<LoadFileRow> rows;
    // DCT rows come first, then each audio extension in table order. The sort below puts them in
    // file-name order, and its stability keeps this order among names that differ only in case.
    for (const fs::path& path : FilesOf(files, "dct")) {
        LoadFileRow row;
        if (DctRow(path, row)) {
            rows.push_back(row);
        }
    }
    for (const char* szExtension : kLoadAudioExtensions) {
        for (const fs::path& path : FilesOf(files, szExtension)) {
            LoadFileRow row;
            row.szPath = path.string();
            row.szColumns[kColumnFile] = path.filename().string();
            InputTimes times;
            // Only the creation time of the times read is shown.
            ReadInputTimes(path.string(), times);
            SetDateTime(row, time_t(times.tCreate));
            rows.push_back(row);
        }
    }
    SortLoadFileRows(rows, kColumnFile, true);
    return rows;
}

void SortLoadFileRows(std::vector<LoadFileRow>& rows, int iColumn, bool bAscending) {
    std::stable_sort(rows.begin(), rows.end(), [&](const LoadFileRow& a, const LoadFileRow& b) {
        const std::string szA = Lower(a.szColumns[iColumn]);
        const std::string szB = Lower(b.szColumns[iColumn]);
        // Compared case-blind. Swapping the operands for descending keeps the comparison strict,
        // so in either direction stable_sort leaves equal cells in their previous order, and a new
        // sort keeps the earlier column's order among ties.
        return bAscending ? szA < szB : szB < szA;
    });
}

std::vector<std::string> RecentLoadFolders() {
    std::vector<std::string> folders;
    // The stored count is capped at nine; zero or a negative count gives an empty list.
    int nCount = std::min(RegistryReadInt(RegistryStore::User, kRecentKey, "Count", 0), kRecentMax);
    for (int i = 1; i <= nCount; i++) {
        folders.push_back(
            RegistryReadString(RegistryStore::User, kRecentKey, "Item " + std::to_string(i)));
    }
    return folders;
}

void StoreRecentLoadFolder(const std::string& szFolder) {
    if (szFolder.empty()) {
        return;
    }
    std::vector<std::string> folders = RecentLoadFolders();
    // Removes an earlier copy, puts the folder first and keeps nine: with A, B, C stored, storing
    // B gives B, A, C, and a new tenth folder pushes the last one out.
    std::erase(folders, szFolder);
    folders.insert(folders.begin(), szFolder);
    folders.resize(std::min<size_t>(folders.size(), kRecentMax));
    for (size_t i = 0; i < folders.size(); i++) {
        RegistryWriteString(RegistryStore::User, kRecentKey, "Item " + std::to_string(i + 1),
                            folders[i]);
    }
    // Count is written last; items past it may stay in the store but are never read.
    RegistryWriteInt(RegistryStore::User, kRecentKey, "Count", int(folders.size()));
}

int LoadNotesColumnWidth(int nClientWidth) {
    int nOthers = 0;
    for (int i = 0; i < kColumnNotes; i++) {
        nOthers += kColumnWidths[i];
    }
    // The other six widths add to 495, so a 740-pixel window gives 740 - 495 - 8 = 237, and a
    // window narrower than 553 gets the 50-pixel floor.
    return std::max(nClientWidth - nOthers - 8, 50);
}

LoadFileDlg::LoadFileDlg(QWidget* pParent, bool bDeleteOriginal, QueueFn queueFn)
    : LDialog(pParent),
      queue(std::move(queueFn)),
      pLabel(new QLabel(QStringLiteral("Look in &Folder:"), this)),
      pFolder(new QComboBox(this)),
      pBrowse(new QPushButton(QStringLiteral("&Browse Folders"), this)),
      pList(new QTreeWidget(this)),
      pDelete(new QCheckBox(QStringLiteral("Delete file after loading"), this)),
      pLoad(new QPushButton(QStringLiteral("&Load"), this)),
      pCancel(new QPushButton(QStringLiteral("Cancel"), this)) {
    setWindowTitle(bDeleteOriginal ? QStringLiteral("Load and DELETE file(s)")
                                   : QStringLiteral("Load Dictation File(s)"));
    // The checkbox starts as the caller asked, but the user may change it.
    pDelete->setChecked(bDeleteOriginal);
    pFolder->setEditable(true);
    pLabel->setBuddy(pFolder);
    pList->setRootIsDecorated(false);
    pList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    pList->setSelectionBehavior(QAbstractItemView::SelectRows);
    pList->setHeaderLabels({"File", "Recording", "Sender", "Date", "Time", "Priority", "Notes"});
    for (int i = 0; i < kLoadFileColumns; i++) {
        pList->setColumnWidth(i, kColumnWidths[i]);
    }
    pList->header()->setSectionsClickable(true);
    SetControlId(pLabel, kIdLabel);
    SetControlId(pFolder, kIdFolder);
    SetControlId(pList, kIdList);
    SetControlId(pDelete, kIdDelete);
    BindButton(pBrowse, kIdBrowse);
    BindButton(pLoad, kIdLoad);
    BindButton(pCancel, kIdCancel);
    pLoad->setDefault(true);
    connect(pList->header(), &QHeaderView::sectionClicked, this, &LoadFileDlg::EvHeaderClicked);
    connect(pList, &QTreeWidget::itemSelectionChanged, this, &LoadFileDlg::EnableLoad);
    // A double-click runs the same Load as the button, on the current selection.
    connect(pList, &QTreeWidget::itemDoubleClicked, this, [this] { CmLoad(); });
    // Enter in the folder box sends both signals; the folder is listed once.
    connect(pFolder, &QComboBox::textActivated, this, &LoadFileDlg::FillListOnChange);
    connect(pFolder->lineEdit(), &QLineEdit::editingFinished, this, &LoadFileDlg::FillListOnChange);
}

void LoadFileDlg::InitDialog() {
    for (const std::string& szFolder : RecentLoadFolders()) {
        pFolder->addItem(QString::fromStdString(szFolder));
    }
    // The most recent folder is shown first; with none stored, the box stays empty.
    pFolder->setCurrentIndex(pFolder->count() > 0 ? 0 : -1);
    // Placement is read from the machine store, with 160, 80 and 740 by 627 pixels when nothing is
    // stored.
    RestorePlacement(
        {RegistryReadBool(RegistryStore::Machine, kPlacementKey, "Maximized", false),
         QRect(RegistryReadInt(RegistryStore::Machine, kPlacementKey, "X", 160),
               RegistryReadInt(RegistryStore::Machine, kPlacementKey, "Y", 80),
               RegistryReadInt(RegistryStore::Machine, kPlacementKey, "Width", 740),
               RegistryReadInt(RegistryStore::Machine, kPlacementKey, "Height", 627))});
    FillList();
}

void LoadFileDlg::FillList() {
    // Remembered so that FillListOnChange can tell whether the folder text really changed.
    szListedFolder = pFolder->currentText();
    rows = ListLoadFiles(szListedFolder.toStdString());
    // ListLoadFiles sorts by file name, so the column the user chose is applied again.
    SortLoadFileRows(rows, iSortColumn, bSortAscending);
    ShowRows();
}

void LoadFileDlg::FillListOnChange() {
    // Leaving the folder box without changing its text does not read the folder again.
    if (pFolder->currentText() != szListedFolder) {
        FillList();
    }
}

void LoadFileDlg::ShowRows() {
    pList->clear();
    for (size_t i = 0; i < rows.size(); i++) {
        QStringList texts;
        for (const std::string& szText : rows[i].szColumns) {
            texts << QString::fromStdString(szText);
        }
        // File names are bytes in the system's encoding, not necessarily UTF-8.
        texts[kColumnFile] = QFile::decodeName(rows[i].szColumns[kColumnFile].c_str());
        auto* pItem = new QTreeWidgetItem(texts);
        // The row index is kept on the item, so Load finds the row's path whatever text the tree
        // shows. The index stays valid because rows is only reordered or replaced together with a
        // rebuild here.
        pItem->setData(kColumnFile, Qt::UserRole, qulonglong(i));
        pList->addTopLevelItem(pItem);
    }
    // Clearing dropped the selection, so Load is disabled until a row is picked.
    EnableLoad();
}

void LoadFileDlg::EvHeaderClicked(int iColumn) {
    // Clicking the sorted column flips its direction, and another column starts ascending, so
    // clicking Date twice gives ascending, then descending.
    bSortAscending = iColumn == iSortColumn ? !bSortAscending : true;
    iSortColumn = iColumn;
    SortLoadFileRows(rows, iSortColumn, bSortAscending);
    ShowRows();
}

void LoadFileDlg::EnableLoad() {
    pLoad->setEnabled(!pList->selectedItems().isEmpty());
}

void LoadFileDlg::Layout() {
    const int nW = width();
    const int nH = height();
    const int nU = DialogUnitsY(10);
    // Pixel placement follows the window's size: Load and Cancel sit 94 pixels apart at the bottom
    // right, and the list fills the space between the folder row and the checkbox.
    pCancel->setGeometry(nW - 94, nH - 30 - 25, 90, 25);
    pLoad->setGeometry(nW - 94 - 94, nH - 30 - 25, 90, 25);
    pLabel->setGeometry(4, 10, 6 * nU, nU);
    pBrowse->setGeometry(nW - 93 - 4, 6, 93, 25);
    // The folder box fills the space from the label's right edge to the Browse button.
    pFolder->setGeometry(4 + 6 * nU + 4, 8, nW - 93 - 8 - (4 + 6 * nU + 4), 24);
    pList->setGeometry(4, 37, nW - 8, nH - 74 - 37);
    pDelete->setGeometry(4, nH - 74 + 6, nW - 8, 20);
    pList->setColumnWidth(kColumnNotes, LoadNotesColumnWidth(nW));
}

void LoadFileDlg::OnCommand(int id) {
    switch (id) {
        case kIdLoad:
            CmLoad();
            break;
        case kIdCancel:
            reject();
            break;
        case kIdBrowse: {
            QString szChosen = ChooseFolder(pFolder->currentText());
            // An empty answer means the folder dialog was cancelled, and the box keeps its text.
            if (!szChosen.isEmpty()) {
                pFolder->setCurrentText(szChosen);
                // The folder is listed even when the chosen folder equals the one shown.
                FillList();
            }
            break;
        }
        default:
            break;
    }
}

QString LoadFileDlg::ChooseFolder(const QString& szStart) {
    return QFileDialog::getExistingDirectory(this, QStringLiteral("Locate Folder"), szStart);
}

void LoadFileDlg::AskRawSettings() {
    LRawSettingsDialog(this).exec();
}

void LoadFileDlg::CmLoad() {
    const std::string szFolder = pFolder->currentText().toStdString();
    // Stored before the loop, whether or not any row is selected.
    StoreRecentLoadFolder(szFolder);
    const bool bDeleteOriginal = pDelete->isChecked();
    bool bAskedRaw = false;
    std::vector<std::string> refused;
    for (int i = 0; i < pList->topLevelItemCount(); i++) {
        QTreeWidgetItem* pItem = pList->topLevelItem(i);
        if (!pItem->isSelected()) {
            continue;
        }
        // Not rebuilt from the text shown, which need not hold the name's bytes, nor cut to the
        // request's length: either would name another file.
        const std::string& szPath =
            rows[pItem->data(kColumnFile, Qt::UserRole).toULongLong()].szPath;
        // The raw settings are asked for at most once per Load, before the first .vox file is
        // queued; later .vox files do not ask again.
        if (!bAskedRaw && HasExtension(szPath, "vox")) {
            bAskedRaw = true;
            AskRawSettings();
        }
        // A refused path is collected, and the remaining paths are still queued.
        if (!queue(szPath, bDeleteOriginal)) {
            refused.push_back(szPath);
        }
    }
    ShowLoadRefusals(this, refused);
    // The dialog closes even when some files were refused.
    accept();
}

void ShowLoadRefusals(QWidget* pParent, const std::vector<std::string>& refused) {
    if (refused.empty()) {
        return;
    }
    QString szText = QStringLiteral("These files could not be queued for loading:");
    for (const std::string& szPath : refused) {
        // A null reason from LoadPathRefusal falls back to the text about the load list.
        const char* szReason = LoadPathRefusal(szPath);
        szText += QStringLiteral("\n\n") + QFile::decodeName(szPath.c_str()) +
                  QStringLiteral(": ") +
                  (szReason ? QString::fromUtf8(szReason)
                            : QStringLiteral("the load list could not be written"));
    }
    QMessageBox::warning(pParent, QStringLiteral("Orvanta"), szText);
}

void LoadFileDlg::done(int nResult) {
    // done is the exit for Load, Cancel and closing the window, so the placement is stored on each
    // of them; when there is no placement to store, nothing is written.
    if (std::optional<Placement> stored = PlacementToStore()) {
        RegistryWriteBool(RegistryStore::Machine, kPlacementKey, "Maximized", stored->bMaximized);
        // A maximized window leaves the previously stored normal rectangle in place.
        if (!stored->bMaximized) {
            RegistryWriteInt(RegistryStore::Machine, kPlacementKey, "X", stored->rect.x());
            RegistryWriteInt(RegistryStore::Machine, kPlacementKey, "Y", stored->rect.y());
            RegistryWriteInt(RegistryStore::Machine, kPlacementKey, "Width", stored->rect.width());
            RegistryWriteInt(RegistryStore::Machine, kPlacementKey, "Height",
                             stored->rect.height());
        }
    }
    LDialog::done(nResult);
}
