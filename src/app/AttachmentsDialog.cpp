/*
 * Dialog for the files attached to one record (szDat): list, add, remove, save a copy, open. Each
 * button reaches OnCommand through its id. Every change reloads the list through FillList, which
 * also refreshes the button states. The names vector filled there runs parallel to the list rows,
 * so row numbers from SelectedRows index it and go to RemoveAttachments. The folders last used for
 * adding and saving are kept through WriteRegistry under kAddAttachmentDir and kSaveAttachmentDir.
 */
#include "app/AttachmentsDialog.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QMessageBox>
#include <QPushButton>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

#include "app/ReportList.h"
#include "dictation/Attachments.h"
#include "dictation/RecordText.h"
#include "runtime/SettingsDefaults.h"

namespace {

const QString kAllFiles = QStringLiteral("All Files (*)");

// The folder that is remembered for the next file dialog.
QString FolderOf(const QString& szPath) {
    return QFileInfo(szPath).absolutePath();
}

// The folder used last, or the home folder the first time (not wherever the program started).
QString StartFolder(const RegistryStringValue& folder) {
    const QString szFolder = QString::fromStdString(ReadRegistry(folder));
    return szFolder.isEmpty() ? QDir::homePath() : szFolder;
}

}  // namespace

// The three buttons that need a selection are members so EvListSelChanged can enable and disable
// them; Add and Close are built locally.
AttachmentsDialog::AttachmentsDialog(QWidget* pParent, std::string szDatPath)
    : LDialog(pParent),
      szDat(std::move(szDatPath)),
      pList(new QTreeWidget()),
      pRemove(new QPushButton(QStringLiteral("Remove"))),
      pSaveAs(new QPushButton(QStringLiteral("Save as..."))),
      pOpen(new QPushButton(QStringLiteral("Open"))) {
    setWindowTitle(RecordWindowTitle("Attachments of", szDat));
    SetControlId(pList, kIdList);
    SetupReportList(pList, {{"File Path", 280}, {"Size", 0}});
    pList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    QPushButton* pAdd = new QPushButton(QStringLiteral("Add..."));
    QPushButton* pClose = new QPushButton(QStringLiteral("Close"));
    BindButton(pAdd, kIdAdd);
    BindButton(pRemove, kIdRemove);
    BindButton(pSaveAs, kIdSaveAs);
    BindButton(pOpen, kIdOpen);
    BindButton(pClose, kIdClose);
    pClose->setDefault(true);
    connect(pList, &QTreeWidget::itemSelectionChanged, this, &AttachmentsDialog::EvListSelChanged);
    connect(pList, &QTreeWidget::itemDoubleClicked, this, [this] { CmOpen(); });

    QGroupBox* pGroup = new QGroupBox(QStringLiteral("Attachment List"));
    QGridLayout* pGrid = new QGridLayout(pGroup);
    // The list spans rows 0 to 4, and the buttons take rows 0 to 3 beside it. The stretch on row 4
    // keeps the buttons at the top.
    pGrid->addWidget(pList, 0, 0, 5, 1);
    int iRow = 0;
    for (QPushButton* pButton : {pAdd, pRemove, pSaveAs, pOpen}) {
        pGrid->addWidget(pButton, iRow++, 1);
    }
    pGrid->setRowStretch(4, 1);
    QVBoxLayout* pLayout = new QVBoxLayout(this);
    pLayout->addWidget(pGroup);
    pLayout->addWidget(pClose, 0, Qt::AlignRight);
    // FillList also disables the selection buttons, since nothing is selected yet.
    FillList();
    WidenToColumns(pList);
}

// Needs only a parent and a record path, so it can run without the dialog being open. It returns
// false when the user picks nothing, and remembers the folder of the first chosen file.
bool AttachmentsDialog::AddFiles(QWidget* pParent, const std::string& szDat) {
    const QStringList files = QFileDialog::getOpenFileNames(
        pParent, QStringLiteral("Attach Files"), StartFolder(kAddAttachmentDir), kAllFiles);
    if (files.isEmpty()) {
        return false;
    }
    WriteRegistry(kAddAttachmentDir, FolderOf(files.front()).toStdString());
    for (const QString& szFile : files) {
        // encodeName turns each chosen name into the local file-system bytes.
        AddAttachment(szDat, QFile::encodeName(szFile).toStdString());
    }
    return true;
}

void AttachmentsDialog::FillList() {
    pList->clear();
    // The raw names are kept for file lookups. Only the displayed text goes through
    // TextFromRecordBytes, so names that are not valid UTF-8 still show.
    names = AttachmentNames(szDat);
    for (const std::string& szName : names) {
        const std::string szFile = AttachmentFile(szDat, szName);
        pList->addTopLevelItem(
            new QTreeWidgetItem({QString::fromStdString(TextFromRecordBytes(szName)),
                                 QString::fromStdString(AttachmentSizeText(szFile))}));
    }
    // clear() has dropped the selection, so the buttons are brought in line.
    EvListSelChanged();
}

void AttachmentsDialog::OnCommand(int id) {
    switch (id) {
        case kIdAdd:
            // The list is reloaded even when nothing was added.
            AddFiles(this, szDat);
            FillList();
            break;
        case kIdRemove:
            CmRemove();
            break;
        case kIdSaveAs:
            CmSaveAs();
            break;
        case kIdOpen:
            CmOpen();
            break;
        case kIdClose:
            accept();
            break;
        default:
            break;
    }
}

void AttachmentsDialog::EvListSelChanged() {
    const bool bSelected = !pList->selectedItems().isEmpty();
    for (QPushButton* pButton : {pRemove, pSaveAs, pOpen}) {
        pButton->setEnabled(bSelected);
    }
}

// Rows come back in ascending order.
std::vector<int> AttachmentsDialog::SelectedRows() const {
    std::vector<int> rows;
    for (int i = 0; i < pList->topLevelItemCount(); ++i) {
        if (pList->topLevelItem(i)->isSelected()) {
            rows.push_back(i);
        }
    }
    return rows;
}

std::string AttachmentsDialog::SelectedFile() const {
    const std::vector<int> rows = SelectedRows();
    // Only the first selected row counts; no selection gives an empty string, which callers check.
    return rows.empty() ? std::string() : AttachmentFile(szDat, names[size_t(rows.front())]);
}

void AttachmentsDialog::CmRemove() {
    const std::vector<int> positions = SelectedRows();
    // Cancel, or closing the question, removes nothing. After a removal the rows shift, hence the
    // reload.
    if (positions.empty() ||
        QMessageBox::question(this, QStringLiteral("Orvanta"),
                              QStringLiteral("Are you sure you want to remove the selected "
                                             "attachments(s)?"),
                              QMessageBox::Ok | QMessageBox::Cancel) != QMessageBox::Ok) {
        return;
    }
    RemoveAttachments(szDat, positions);
    FillList();
}

void AttachmentsDialog::CmSaveAs() {
    const std::string szFile = SelectedFile();
    if (szFile.empty()) {
        return;
    }
    // The attachment's own name is proposed, in the folder last saved to.
    const QString szName = pList->topLevelItem(SelectedRows().front())->text(0);
    const std::optional<QString> szTarget =
        AskSaveTarget(StartFolder(kSaveAttachmentDir) + "/" + szName);
    // A cancelled save shows nothing; the warning is only for a copy that fails.
    if (szTarget && !SaveAttachmentCopy(szFile, QFile::encodeName(*szTarget).toStdString())) {
        QMessageBox::warning(
            this, QStringLiteral("Orvanta"),
            QStringLiteral("The attachment could not be saved as %1.").arg(*szTarget));
    }
}

// "No" to replacing a file offers the save dialog again, so the question is asked here rather
// than by the file dialog.
std::optional<QString> AttachmentsDialog::AskSaveTarget(QString szProposed) {
    // Loops until the user gives a new file, agrees to replace one, or cancels.
    for (;;) {
        QFileDialog dialog(this, QStringLiteral("Save Attachment As"), szProposed, kAllFiles);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        // A name typed without a suffix gets ".txt".
        dialog.setDefaultSuffix(QStringLiteral("txt"));
        // Without this the dialog would ask on its own, and its "No" could not bring the dialog
        // back.
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
            return std::nullopt;
        }
        szProposed = dialog.selectedFiles().front();
        // The folder is remembered even if the replace question below is then cancelled.
        WriteRegistry(kSaveAttachmentDir, FolderOf(szProposed).toStdString());
        if (!QFileInfo::exists(szProposed)) {
            return szProposed;
        }
        const auto answer = QMessageBox::question(
            this, QStringLiteral("Orvanta"),
            QStringLiteral("Another file with the same name already exists. Do you want to "
                           "replace it?"),
            QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        // "No" goes round again with the chosen path proposed; "Yes" returns it and "Cancel"
        // returns nothing.
        if (answer != QMessageBox::No) {
            return answer == QMessageBox::Yes ? std::optional(szProposed) : std::nullopt;
        }
    }
}

void AttachmentsDialog::CmOpen() {
    const std::string szFile = SelectedFile();
    if (!szFile.empty()) {
        // decodeName turns the stored bytes back into a QString path for the desktop's own
        // handler.
        QDesktopServices::openUrl(QUrl::fromLocalFile(QFile::decodeName(szFile.c_str())));
    }
}
