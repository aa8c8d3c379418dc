/*
 * Helpers shared by list dialogs: flat tree widgets that select whole rows under fixed headers, a
 * minimum width that fits those headers, and a title built from a record's name.
 */
#include "app/ReportList.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QTreeWidget>

#include "dictation/DictationRecord.h"

void SetupReportList(QTreeWidget* pList,
                     std::initializer_list<std::pair<const char*, int>> columns) {
    pList->setRootIsDecorated(false);
    pList->setSelectionBehavior(QAbstractItemView::SelectRows);
    QStringList labels;
    for (const auto& [szText, nWidth] : columns) {
        labels << QString::fromUtf8(szText);
    }
    // The labels are set first because they create the columns that setColumnWidth then sizes.
    // Widths of 0 or less are skipped.
    pList->setHeaderLabels(labels);
    int iColumn = 0;
    for (const auto& column : columns) {
        if (column.second > 0) {
            pList->setColumnWidth(iColumn, column.second);
        }
        ++iColumn;
    }
}

void WidenToColumns(QTreeWidget* pList) {
    // The header length is the sum of the column widths. Frames on both sides and a vertical
    // scroll bar are added so the last column is not covered; RecoverDlg's columns give 420 plus
    // these.
    pList->setMinimumWidth(pList->header()->length() + 2 * pList->frameWidth() +
                           pList->verticalScrollBar()->sizeHint().width());
}

QString RecordWindowTitle(const char* szWords, const std::string& szDat) {
    return QStringLiteral("%1 \"%2\"")
        .arg(QString::fromUtf8(szWords),
             QString::fromStdString(ReadRecordString(szDat, kRecordName)));
}
