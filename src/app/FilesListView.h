#pragma once

#include <QTreeView>

#include "app/FilesListAdapter.h"

// The dictation list on screen (control 100): full-row selection of several rows, the column
// header that sorts, even rows shaded. Selections, header clicks and the delete key go to the
// list; the list's changes come back through the adapter.
class FilesListView : public QTreeView {
    Q_OBJECT

public:
    explicit FilesListView(FilesList& list, QWidget* pParent = nullptr);

    FilesListAdapter& Adapter() { return adapter; }

signals:
    // A double click on a row: play it.
    void PlayRequested();

protected:
    void keyPressEvent(QKeyEvent* pEvent) override;
    void selectionChanged(const QItemSelection& selected,
                          const QItemSelection& deselected) override;

private:
    void TakeSelectionFromList();
    void ShowSortColumn();

    FilesList& list;
    FilesListAdapter adapter;
    bool bApplyingList = false;
    // Qt clears a view's selection when its model resets; that is no choice of the user's.
    bool bResetting = false;
};
