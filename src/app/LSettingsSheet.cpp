/*
 * Builds the tabbed settings dialog from five pages, kept in pages in tab order. OK walks that
 * list and asks each page that has been shown to store its controls. Help only writes a trace.
 */
#include "app/LSettingsSheet.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "app/LControlPage.h"
#include "app/LFilesPage.h"
#include "app/LIncomingPage.h"
#include "app/LOtherPage.h"
#include "app/LPlaybackPage.h"
#include "runtime/DebugLog.h"

LSettingsSheet::LSettingsSheet(QWidget* pParent) : LDialog(pParent), pTabs(new QTabWidget(this)) {
    setWindowTitle(QStringLiteral("Orvanta Settings"));
    AddPage(new LPlaybackPage);
    AddPage(new LControlPage);
    AddPage(new LIncomingPage);
    AddPage(new LFilesPage);
    AddPage(new LOtherPage);
    auto* pButtons = new QDialogButtonBox(this);
    BindButton(pButtons->addButton(QDialogButtonBox::Ok), kIdOk);
    BindButton(pButtons->addButton(QDialogButtonBox::Cancel), kIdCancel);
    BindButton(pButtons->addButton(QDialogButtonBox::Help), kIdHelp);
    auto* pLayout = new QVBoxLayout(this);
    pLayout->addWidget(pTabs);
    pLayout->addWidget(pButtons);
}

void LSettingsSheet::AddPage(LSettingsPage* pPage) {
    pages.push_back(pPage);
    pTabs->addTab(pPage, pPage->Title());
}

LSettingsPage* LSettingsSheet::Page(const QString& title) const {
    // The first page with that title wins; titles are compared exactly.
    for (LSettingsPage* pPage : pages) {
        if (pPage->Title() == title) {
            return pPage;
        }
    }
    return nullptr;
}

void LSettingsSheet::ShowPage(const QString& title) {
    // An unknown title leaves the current tab showing.
    if (LSettingsPage* pPage = Page(title)) {
        pTabs->setCurrentWidget(pPage);
    }
}

void LSettingsSheet::OnCommand(int id) {
    if (id == kIdOk) {
        CmOk();
    } else if (id == kIdCancel) {
        reject();
    } else if (id == kIdHelp) {
        // The help pages are not part of this build yet.
        DebugTrace("LSettingsSheet::OnCommand help");
    }
}

void LSettingsSheet::CmOk() {
    for (LSettingsPage* pPage : pages) {
        // Pages never shown are skipped, so their settings stay as stored. On a refusal, the pages
        // before it have already stored, and the sheet stays open on the refusing page.
        if (pPage->Loaded() && !pPage->StoreControls()) {
            pTabs->setCurrentWidget(pPage);
            return;
        }
    }
    accept();
}
