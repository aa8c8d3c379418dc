/*
 * Shows the incoming sources as a three-column list. Each row carries its source index in
 * Qt::UserRole, and SelectedSource reads that index back for the Remove and Properties commands.
 * Each add, edit or removal goes through the properties dialog or RemoveIncomingSource, and then
 * ShowSources rebuilds the whole list from IncomingRows. Remove and Properties are enabled only
 * while a row is selected.
 */
#include "app/LIncomingPage.h"

#include <QHBoxLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "app/IncomingSourceList.h"
#include "app/LIncomingPropertiesDlg.h"

LIncomingPage::LIncomingPage(QWidget* pParent)
    : LSettingsPage(QStringLiteral("Incoming"), pParent), pList(Add(kIdList, new QTreeWidget)) {
    pList->setColumnCount(3);
    pList->setHeaderLabels(
        {QStringLiteral("Incoming"), QStringLiteral("Load Mode"), QStringLiteral("File Type(s)")});
    pList->setRootIsDecorated(false);
    connect(pList, &QTreeWidget::itemSelectionChanged, this, &LIncomingPage::EnableButtons);
    // Double-clicking a row opens its properties, the same as the Properties button.
    connect(pList, &QTreeWidget::itemDoubleClicked, this, &LIncomingPage::CmProperties);
    auto* pButtons = new QHBoxLayout;
    const std::pair<int, const char*> buttons[] = {
        {kIdAdd, "&Add"}, {kIdRemove, "&Remove"}, {kIdProperties, "&Properties"}};
    for (const auto& [id, szText] : buttons) {
        pButtons->addWidget(Add(id, new QPushButton(QString::fromUtf8(szText))));
    }
    pButtons->addStretch();
    connect(ControlAs<QPushButton>(kIdAdd), &QPushButton::clicked, this, &LIncomingPage::CmAdd);
    connect(ControlAs<QPushButton>(kIdRemove), &QPushButton::clicked, this,
            &LIncomingPage::CmRemove);
    connect(ControlAs<QPushButton>(kIdProperties), &QPushButton::clicked, this,
            &LIncomingPage::CmProperties);
    auto* pLayout = new QVBoxLayout(this);
    pLayout->addWidget(pList);
    pLayout->addLayout(pButtons);
}

void LIncomingPage::LoadControls() {
    ShowSources(-1);
}

void LIncomingPage::ShowSources(int iSelect) {
    pList->clear();
    for (const IncomingRow& row : IncomingRows()) {
        auto* pItem = new QTreeWidgetItem(
            pList, {QString::fromStdString(row.szIncoming), QString::fromStdString(row.szLoadMode),
                    QString::fromStdString(row.szFileTypes)});
        // The commands read this index back, not the row number, so they act on row.i whatever the
        // row's position in the list.
        pItem->setData(0, Qt::UserRole, row.i);
        if (row.i == iSelect) {
            pList->setCurrentItem(pItem);
        }
    }
    // Called here as well as on selection changes, so the buttons match the rebuilt list; for
    // example, both are disabled after ShowSources(-1).
    EnableButtons();
}

int LIncomingPage::SelectedSource() const {
    const QList<QTreeWidgetItem*> selected = pList->selectedItems();
    // Takes the first selected row. With none selected it returns -1, which every caller treats as
    // no source.
    return selected.isEmpty() ? -1 : selected.front()->data(0, Qt::UserRole).toInt();
}

void LIncomingPage::EnableButtons() {
    const bool bSelected = SelectedSource() >= 0;
    for (int id : {kIdRemove, kIdProperties}) {
        Control(id)->setEnabled(bSelected);
    }
}

void LIncomingPage::CmAdd() {
    // If the dialog is cancelled, ShowSources is not called and the list keeps its rows.
    const int i = IncomingSlotForAdd();
    if (EditProperties(i)) {
        ShowSources(i);
    }
}

void LIncomingPage::CmRemove() {
    const int i = SelectedSource();
    // With nothing selected, or with the question answered Cancel, the source is left untouched.
    if (i < 0 || !ConfirmRemove()) {
        return;
    }
    RemoveIncomingSource(i);
    // The removed row is gone, so nothing is reselected, and Remove and Properties end up
    // disabled.
    ShowSources(-1);
}

void LIncomingPage::CmProperties() {
    const int i = SelectedSource();
    if (i >= 0 && EditProperties(i)) {
        ShowSources(i);
    }
}

bool LIncomingPage::EditProperties(int i) {
    return LIncomingPropertiesDlg(i, this).exec() == QDialog::Accepted;
}

bool LIncomingPage::ConfirmRemove() {
    return QMessageBox::question(this, QStringLiteral("Confirm Delete"),
                                 QStringLiteral("Are you sure you want to remove this item?"),
                                 QMessageBox::Ok | QMessageBox::Cancel) == QMessageBox::Ok;
}
