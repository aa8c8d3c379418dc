#pragma once

#include <vector>

#include "app/LDialog.h"

class LSettingsPage;
class QTabWidget;

// "Orvanta Settings": the pages Playback, Control, Incoming, Files and Other behind OK, Cancel
// and Help (no Apply), starting on the first. OK stores every page that was shown, in order,
// and stays open on a page that refuses; Cancel stores nothing more.
class LSettingsSheet : public LDialog {
    Q_OBJECT

public:
    enum { kIdOk = 1, kIdCancel = 2, kIdHelp = 9 };

    explicit LSettingsSheet(QWidget* pParent = nullptr);

    QTabWidget* Tabs() const { return pTabs; }
    // The page of that title, or null.
    LSettingsPage* Page(const QString& title) const;
    // Shows the page of that title.
    void ShowPage(const QString& title);

protected:
    void OnCommand(int id) override;

private:
    void AddPage(LSettingsPage* pPage);
    void CmOk();

    QTabWidget* pTabs;
    std::vector<LSettingsPage*> pages;
};
