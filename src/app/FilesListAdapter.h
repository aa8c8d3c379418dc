#pragma once

#include <QAbstractTableModel>
#include <QIcon>

#include "dictation/FilesList.h"

// Shows the dictation list to Qt's item views: the rows' column texts, the attachment icon
// and the grey of even rows. It holds no state of its own; the list is the model.
class FilesListAdapter : public QAbstractTableModel, public FilesListObserver {
    Q_OBJECT

public:
    explicit FilesListAdapter(FilesList& list, QObject* pParent = nullptr);
    ~FilesListAdapter() override;

    static const char* HeaderText(int column);
    static int ColumnWidth(int column);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    void RowsReset() override;
    void RowChanged(int row) override;
    void SelectionChanged() override;

signals:
    // The list's selection or order changed; views take them over.
    void ListSelectionChanged();
    void ListReset();

private:
    FilesList& list;
    QIcon images[2];
};
