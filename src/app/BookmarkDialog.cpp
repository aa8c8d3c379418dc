/*
 * Shows the bookmarks of one dictation record in a list, where the typist can remove one or pick
 * one to go to, and keeps the "ask for a description" choice. SetupList rebuilds the list from
 * ReadBookmarks each time the bookmarks change, and stores each bookmark's number in its row.
 * SelectedNumber reads that number back, and Remove, OK and the buttons' enabled state all go
 * through it. Choosing a bookmark writes its time to the settings file and accepts. The checkbox
 * is written back in done, which runs whether the dialog ends with OK or Cancel.
 */
#include "app/BookmarkDialog.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMessageBox>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "app/ReportList.h"
#include "dictation/Bookmarks.h"
#include "runtime/SettingsDefaults.h"

BookmarkDialog::BookmarkDialog(QWidget* pParent, std::string szDatPath)
    : LDialog(pParent),
      szDat(std::move(szDatPath)),
      pList(new QTreeWidget()),
      pPrompt(new QCheckBox(QStringLiteral("Ask for a description when a bookmark is set"))),
      pRemove(new QPushButton(QStringLiteral("Remove"))),
      pOk(new QPushButton(QStringLiteral("OK"))) {
    setWindowTitle(RecordWindowTitle("Bookmarks of", szDat));
    SetControlId(pList, kIdList);
    SetControlId(pPrompt, kIdPrompt);
    SetupReportList(pList, {{"Bookmark Time", 90}, {"Create Date", 115}, {"Description", 120}});
    // The box starts from the stored setting; done writes it back.
    pPrompt->setChecked(ReadRegistry(kBookmarkPromptDescription));
    QPushButton* pCancel = new QPushButton(QStringLiteral("Cancel"));
    BindButton(pRemove, kIdRemove);
    BindButton(pOk, kIdOk);
    BindButton(pCancel, kIdCancel);
    pOk->setDefault(true);
    connect(pList, &QTreeWidget::itemSelectionChanged, this, &BookmarkDialog::EvListSelChanged);
    connect(pList, &QTreeWidget::itemDoubleClicked, this, [this] { CmGoto(); });
    QHBoxLayout* pButtons = new QHBoxLayout();
    pButtons->addWidget(pRemove);
    pButtons->addStretch();
    pButtons->addWidget(pOk);
    pButtons->addWidget(pCancel);
    QVBoxLayout* pLayout = new QVBoxLayout(this);
    pLayout->addWidget(pList);
    pLayout->addWidget(pPrompt);
    pLayout->addLayout(pButtons);
    // Runs after the buttons exist, because SetupList ends in EvListSelChanged, which enables or
    // disables pRemove and pOk.
    SetupList();
    WidenToColumns(pList);
}

void BookmarkDialog::SetupList() {
    pList->clear();
    for (const Bookmark& bookmark : ReadBookmarks(szDat)) {
        auto* pItem = new QTreeWidgetItem({QString::fromStdString(BookmarkTimeText(bookmark.nMs)),
                                           QString::fromStdString(bookmark.szCreated),
                                           QString::fromStdString(bookmark.szDescription)});
        // The bookmark's own number travels in column 0's user data, so a selected row maps back
        // to the record's bookmark. After a removal, SetupList reads the renumbered bookmarks
        // afresh.
        pItem->setData(0, Qt::UserRole, bookmark.iNumber);
        pList->addTopLevelItem(pItem);
    }
    for (int i = 0; i < pList->columnCount(); ++i) {
        pList->resizeColumnToContents(i);
    }
    // The list was just cleared and refilled with nothing selected, so Remove and OK start
    // disabled until a row is picked.
    EvListSelChanged();
}

void BookmarkDialog::OnCommand(int id) {
    switch (id) {
        case kIdOk:
            CmGoto();
            break;
        case kIdRemove:
            CmRemove();
            break;
        case kIdCancel:
            reject();
            break;
        default:
            break;
    }
}

int BookmarkDialog::SelectedNumber() const {
    const QList<QTreeWidgetItem*> selected = pList->selectedItems();
    // Only the first selected row counts; 0 stands for "nothing chosen" to every caller.
    return selected.isEmpty() ? 0 : selected.front()->data(0, Qt::UserRole).toInt();
}

void BookmarkDialog::CmRemove() {
    const int iNumber = SelectedNumber();
    // With no selection the question is never asked, because the || stops at the first test.
    if (iNumber == 0 ||
        QMessageBox::question(this, QStringLiteral("Orvanta"),
                              QStringLiteral("Are you sure you want to remove the selected "
                                             "bookmark?"),
                              QMessageBox::Ok | QMessageBox::Cancel) != QMessageBox::Ok) {
        return;
    }
    RemoveBookmark(szDat, iNumber);
    // The list is rebuilt from the record, not edited in place, so the rows show the numbers the
    // bookmarks have after the removal.
    SetupList();
}

void BookmarkDialog::CmGoto() {
    const int iNumber = SelectedNumber();
    // The bookmarks are read again to find the time for the selected number; when no bookmark
    // matches, the dialog stays open.
    for (const Bookmark& bookmark : ReadBookmarks(szDat)) {
        if (bookmark.iNumber == iNumber) {
            // The time goes to the settings file, not to the dictation record; it is the time "Go
            // to Bookmark" returns to.
            WriteBookmarkTime(SettingsFile(), bookmark.nMs);
            accept();
            return;
        }
    }
}

void BookmarkDialog::EvListSelChanged() {
    const bool bSelected = SelectedNumber() != 0;
    pRemove->setEnabled(bSelected);
    pOk->setEnabled(bSelected);
}

void BookmarkDialog::done(int nResult) {
    // The choice is saved on every close, OK or Cancel, before the base class ends the dialog.
    WriteRegistry(kBookmarkPromptDescription, pPrompt->isChecked());
    LDialog::done(nResult);
}
