#pragma once

#include <QString>
#include <initializer_list>
#include <string>
#include <utility>

class QTreeWidget;

// A list of rows and columns, selected a whole row at a time: header texts with their widths in
// pixels (0 leaves the width to the list).
void SetupReportList(QTreeWidget* pList,
                     std::initializer_list<std::pair<const char*, int>> columns);

// Makes a list in a laid-out dialog at least as wide as its columns, so that the dialog opens
// with every column in view.
void WidenToColumns(QTreeWidget* pList);

// A dictation's dialog title: the words, a blank and the record's "name" in double quotation
// marks.
QString RecordWindowTitle(const char* szWords, const std::string& szDat);
