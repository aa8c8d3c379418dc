/*
 * Shows the dictation list in a tree view used as a table and keeps the view's selection and the
 * list's in step both ways. User selections go to the list through selectionChanged; the list's
 * changes come back through the adapter's signals into TakeSelectionFromList. bApplyingList stops
 * each direction from echoing into the other, and bResetting keeps a model reset from being taken
 * as the user clearing the selection.
 */
#include "app/FilesListView.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <algorithm>

#include "app/LDialog.h"

namespace {
constexpr int kListControlId = 100;
}

FilesListView::FilesListView(FilesList& list, QWidget* pParent)
    : QTreeView(pParent), list(list), adapter(list) {
    LDialog::SetControlId(this, kListControlId);
    setModel(&adapter);
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setContextMenuPolicy(Qt::CustomContextMenu);
    header()->setStretchLastSection(false);
    header()->setSectionsClickable(true);
    header()->setSortIndicatorShown(true);
    for (int column = 0; column < kColumnCount; ++column) {
        header()->resizeSection(column, FilesListAdapter::ColumnWidth(column));
    }
    // The record column stays in the model but is hidden from the view.
    setColumnHidden(kColumnRecord, true);
    ShowSortColumn();

    connect(header(), &QHeaderView::sectionClicked, this,
            [this](int column) { this->list.ClickColumn(column); });
    connect(&adapter, &QAbstractItemModel::modelAboutToBeReset, this,
            [this] { bResetting = true; });
    connect(&adapter, &FilesListAdapter::ListReset, this, [this] {
        bResetting = false;
        ShowSortColumn();
        TakeSelectionFromList();
    });
    connect(&adapter, &FilesListAdapter::ListSelectionChanged, this,
            &FilesListView::TakeSelectionFromList);
    connect(this, &QAbstractItemView::doubleClicked, this, [this] { emit PlayRequested(); });
}

void FilesListView::ShowSortColumn() {
    header()->setSortIndicator(list.SortColumn(),
                               list.SortAscending() ? Qt::AscendingOrder : Qt::DescendingOrder);
}

void FilesListView::TakeSelectionFromList() {
    if (bApplyingList) {
        return;
    }
    bApplyingList = true;
    QItemSelection selection;
    // Each selected row becomes one range across all columns; ClearAndSelect replaces whatever the
    // view had.
    for (const int row : list.SelectedRows()) {
        selection.select(adapter.index(row, 0), adapter.index(row, kColumnCount - 1));
    }
    selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    const int focus = list.FocusRow();
    // NoUpdate moves the current row without touching the selection just set; no focus row gives
    // no current index.
    selectionModel()->setCurrentIndex(focus >= 0 ? adapter.index(focus, 0) : QModelIndex(),
                                      QItemSelectionModel::NoUpdate);
    bApplyingList = false;
}

void FilesListView::selectionChanged(const QItemSelection& selected,
                                     const QItemSelection& deselected) {
    // The base call comes first so the view updates even when the change came from the list.
    QTreeView::selectionChanged(selected, deselected);
    if (bApplyingList || bResetting) {
        return;
    }
    std::vector<int> rows;
    for (const QModelIndex& index : selectionModel()->selectedRows()) {
        rows.push_back(index.row());
    }
    // The list gets the rows in ascending order whatever order Qt reports them in.
    std::sort(rows.begin(), rows.end());
    const QModelIndex focus = selectionModel()->currentIndex();
    // Guarded so the list's selection notice does not copy the same selection back into the view.
    bApplyingList = true;
    list.SelectRows(rows, focus.isValid() ? focus.row() : -1);
    bApplyingList = false;
}

void FilesListView::keyPressEvent(QKeyEvent* pEvent) {
    // Only a bare Delete goes to the list; with any modifier the key is the tree view's.
    if (pEvent->key() == Qt::Key_Delete && pEvent->modifiers() == Qt::NoModifier) {
        list.CmFileDelete(false);
        return;
    }
    QTreeView::keyPressEvent(pEvent);
}
