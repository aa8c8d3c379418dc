#pragma once

#include <QWidget>

#include "app/LDialog.h"

// One page of the settings sheet. It reads its controls from the settings the first time it is
// shown, and only a page that was shown stores them when the sheet closes with OK, so a page
// the typist never opened leaves its settings alone. Its controls carry the page's own ids,
// which other pages reuse.
class LSettingsPage : public QWidget {
    Q_OBJECT

public:
    explicit LSettingsPage(const QString& title, QWidget* pParent = nullptr);

    const QString& Title() const { return title; }
    bool Loaded() const { return bLoaded; }
    // False keeps the sheet open on this page (the page has said why).
    virtual bool StoreControls() = 0;

    QWidget* Control(int id) const;
    template <class T>
    T* ControlAs(int id) const {
        return qobject_cast<T*>(Control(id));
    }

protected:
    virtual void LoadControls() = 0;
    void showEvent(QShowEvent* pEvent) override;

    template <class T>
    T* Add(int id, T* pControl) {
        return LDialog::AddControl(this, id, pControl);
    }

private:
    QString title;
    bool bLoaded = false;
};
