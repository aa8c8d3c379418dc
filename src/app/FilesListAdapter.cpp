/*
 * Serves the dictation list to Qt views and passes the list's change notices on as model signals.
 * Cells are read from the list each time a view asks, so text, icon and shading follow the list;
 * the adapter is the list's observer from construction until it is destroyed.
 */
#include "app/FilesListAdapter.h"

#include <QColor>
#include <QPainter>
#include <QPixmap>

namespace {

constexpr int kImageSize = 16;

// One title and one width per column; the last column has no title and zero width.
const char* const kHeaders[kColumnCount] = {"Recording", "Sender",   "Date",  "Time",
                                            "Dur",       "Priority", "Notes", ""};
const int kWidths[kColumnCount] = {105, 95, 80, 70, 50, 60, 800, 0};

// A sheet of paper; with a paper clip when the dictation has attachments.
QIcon RowImage(bool attachment) {
    // Drawn at run time on a transparent 16 by 16 pixmap: the sheet is a 10 by 13 rectangle from
    // (3,1) with two text lines, the clip a blue rounded rectangle over its top right.
    QPixmap pixmap(kImageSize, kImageSize);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setPen(QColor(90, 90, 90));
    painter.setBrush(Qt::white);
    painter.drawRect(3, 1, 10, 13);
    painter.drawLine(5, 5, 11, 5);
    painter.drawLine(5, 8, 11, 8);
    if (attachment) {
        painter.setPen(QPen(QColor(30, 80, 200), 1.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(9, 0, 5, 11, 2, 2);
    }
    return QIcon(pixmap);
}

}  // namespace

FilesListAdapter::FilesListAdapter(FilesList& list, QObject* pParent)
    : QAbstractTableModel(pParent), list(list), images{RowImage(false), RowImage(true)} {
    list.SetObserver(this);
}

FilesListAdapter::~FilesListAdapter() {
    list.SetObserver(nullptr);
}

const char* FilesListAdapter::HeaderText(int column) {
    // A column out of range gives an empty title instead of reading past the table.
    return column >= 0 && column < kColumnCount ? kHeaders[column] : "";
}

int FilesListAdapter::ColumnWidth(int column) {
    return column >= 0 && column < kColumnCount ? kWidths[column] : 0;
}

int FilesListAdapter::rowCount(const QModelIndex& parent) const {
    // A flat table: only the root has rows and columns.
    return parent.isValid() ? 0 : list.RowCount();
}

int FilesListAdapter::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumnCount;
}

QVariant FilesListAdapter::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= list.RowCount()) {
        return {};
    }
    const FilesListRow& row = list.Row(index.row());
    switch (role) {
        case Qt::DisplayRole:
            return QString::fromStdString(row.szColumn[static_cast<size_t>(index.column())]);
        case Qt::DecorationRole:
            // Only the Recording column has an icon, the one with the clip when iImage is
            // non-zero.
            return index.column() == kColumnRecording ? QVariant(images[row.iImage ? 1 : 0])
                                                      : QVariant();
        case Qt::BackgroundRole:
            // Shading depends on the row number alone, through FilesList::IsShaded, not on the
            // row's data.
            return FilesList::IsShaded(index.row()) ? QVariant(QColor(245, 245, 245)) : QVariant();
        default:
            return {};
    }
}

QVariant FilesListAdapter::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) {
        return {};
    }
    return QString::fromLatin1(HeaderText(section));
}

void FilesListAdapter::RowsReset() {
    // Begin and end together make views drop their indexes and reread every row; ListReset follows
    // so the view can take the sort mark and the selection from the list again.
    beginResetModel();
    endResetModel();
    emit ListReset();
}

void FilesListAdapter::RowChanged(int row) {
    // Rows outside the list are ignored; a valid row repaints all its columns.
    if (row >= 0 && row < rowCount()) {
        emit dataChanged(index(row, 0), index(row, kColumnCount - 1));
    }
}

void FilesListAdapter::SelectionChanged() {
    emit ListSelectionChanged();
}
