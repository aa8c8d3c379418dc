#pragma once

#include <QDialog>
#include <QList>
#include <QRect>
#include <QString>
#include <optional>

class QAbstractButton;
class QAction;
class QMenu;

// Base of every dialog. Controls keep the numeric ids the system is built around (a "controlId"
// property, found again with Control), and every command - menu item, shortcut or button -
// arrives at one OnCommand(id), so code and tests address them by id.
class LDialog : public QDialog {
    Q_OBJECT

public:
    explicit LDialog(QWidget* pParent = nullptr);

    static void SetControlId(QWidget* pControl, int id);
    // Gives pControl its id and puts it into pParent; answers pControl.
    template <class T>
    static T* AddControl(QWidget* pParent, int id, T* pControl) {
        SetControlId(pControl, id);
        pControl->setParent(pParent);
        return pControl;
    }
    static int ControlId(const QObject* pControl);
    // The first child with this id, or null.
    QWidget* Control(int id) const;
    template <class T>
    T* ControlAs(int id) const {
        return qobject_cast<T*>(Control(id));
    }

    // Puts pControl in the place of the control with this id (same parent, geometry and
    // visibility), gives it the id and deletes the old control. Answers pControl.
    QWidget* ReplaceControl(int id, QWidget* pControl);

    // A menu item that sends id to OnCommand; the id travels as the action's data.
    QAction* AddCommand(QMenu* pMenu, const QString& text, int id);
    // A push button that sends its own id to OnCommand.
    void BindButton(QAbstractButton* pButton, int id);
    // Every action carrying id (a command may sit in several menus).
    QList<QAction*> Commands(int id) const;
    // Enables or checks every action and control with this id.
    void EnableCommand(int id, bool bEnable);
    void CheckCommand(int id, bool bCheck);
    // Runs a command as if the user had chosen it.
    void Command(int id) { OnCommand(id); }

    // Dialog units of the dialog's font, in pixels.
    int DialogUnitsX(int nUnits) const;
    int DialogUnitsY(int nUnits) const;

    void setVisible(bool bVisible) override;

    // A window placement as stored between runs: the frame's top-left corner and the client
    // size, which is what pos() and size() give and what move() and resize() take back.
    struct Placement {
        bool bMaximized = false;
        QRect rect;  // the restored window; kept when maximised
    };
    // Shows the window at a stored placement, pulled inside the desktop it is on.
    void RestorePlacement(const Placement& placement);
    // The placement to store, its right edge kept inside the desktop; none while minimised,
    // so that the last one stays. When maximised, rect is empty.
    std::optional<Placement> PlacementToStore() const;
    // The available area of the screen the window is on.
    QRect Desktop() const;

protected:
    // Runs once, just before the dialog is first shown.
    virtual void InitDialog() {}
    // Places the controls for the current client size; runs on every resize.
    virtual void Layout() {}
    virtual void OnCommand(int id);

    void resizeEvent(QResizeEvent* pEvent) override;

private:
    bool bInitialised = false;
};
