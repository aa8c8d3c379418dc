/*
 * Builds the Files page: a checkable list with one item per associable file type, a box for the
 * days after which done files are deleted, and a button that opens the user key dialog.
 * LoadControls and StoreAssociations address list items by their position in AssociableFileTypes,
 * so the list must be built in that same order. Associations are kept per MIME type, not per
 * extension.
 */
#include "app/LFilesPage.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <map>

#include "app/FileAssociations.h"
#include "app/LUserKeyDlg.h"
#include "app/SettingsPageValues.h"
#include "runtime/SettingsDefaults.h"

LFilesPage::LFilesPage(QWidget* pParent)
    : LSettingsPage(QStringLiteral("Files"), pParent),
      pTypes(Add(kIdTypes, new QListWidget)),
      pDeleteDays(Add(kIdDeleteDays, new QLineEdit)) {
    for (const FileType& type : AssociableFileTypes()) {
        auto* pItem = new QListWidgetItem(QString::fromLatin1(type.szExtension), pTypes);
        pItem->setFlags(pItem->flags() | Qt::ItemIsUserCheckable);
        // Items start unchecked; LoadControls sets their real state.
        pItem->setCheckState(Qt::Unchecked);
    }
    auto* pKey = Add(kIdUserKey, new QPushButton(QStringLiteral(
                                     "Set User's Decryption Key (to accept encrypted files)...")));
    connect(pKey, &QPushButton::clicked, this, [this] { LUserKeyDlg(this).exec(); });
    auto* pForm = new QFormLayout;
    pForm->addRow(QStringLiteral("Delete old 'Done' files after number of days"), pDeleteDays);
    auto* pLayout = new QVBoxLayout(this);
    pLayout->addWidget(pTypes);
    pLayout->addLayout(pForm);
    pLayout->addWidget(pKey, 0, Qt::AlignLeft);
}

void LFilesPage::LoadControls() {
    const std::vector<FileType>& types = AssociableFileTypes();
    std::map<std::string, bool> associated;
    for (size_t i = 0; i < types.size(); i++) {
        // try_emplace asks IsAssociated only once for each MIME type, so extensions that share a
        // type always show the same state.
        auto [it, bNew] = associated.try_emplace(types[i].szMimeType, false);
        if (bNew) {
            it->second = IsAssociated(types[i].szMimeType);
        }
        pTypes->item(int(i))->setCheckState(it->second ? Qt::Checked : Qt::Unchecked);
    }
    pDeleteDays->setText(QString::number(ReadSetting(kDeleteDays)));
}

bool LFilesPage::StoreControls() {
    StoreAssociations();
    // Whatever number ParseTypedInt makes of the typed text is written, and the page never refuses
    // to store.
    WriteSetting(kDeleteDays, ParseTypedInt(pDeleteDays->text().toStdString()));
    return true;
}

// Extensions that share a MIME type are taken together: the type is wanted when any is checked.
void LFilesPage::StoreAssociations() {
    const std::vector<FileType>& types = AssociableFileTypes();
    std::map<std::string, bool> wanted;
    for (size_t i = 0; i < types.size(); i++) {
        // The map starts each type at false, and the OR makes one checked extension enough to want
        // the type.
        wanted[types[i].szMimeType] |= pTypes->item(int(i))->checkState() == Qt::Checked;
    }
    for (const auto& [szMimeType, bWanted] : wanted) {
        // Only differences are acted on, so a type whose state already matches is left alone.
        const bool bAssociated = IsAssociated(szMimeType);
        if (bWanted && !bAssociated) {
            Associate(szMimeType);
        } else if (!bWanted && bAssociated) {
            RemoveAssociation(szMimeType);
        }
    }
}
