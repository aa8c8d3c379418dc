#pragma once

#include <cstdint>
#include <functional>

#include "app/LDialog.h"
#include "transport/HotkeyStore.h"

class QComboBox;
class QLineEdit;
class QTreeWidget;

// Waits for one key and answers its code (virtual key plus Ctrl, Alt and Shift bits). Enter,
// the modifier keys alone and auto-repeats are not taken; Escape cancels.
class LKeyChangeDlg : public LDialog {
    Q_OBJECT

public:
    explicit LKeyChangeDlg(QWidget* pParent = nullptr);
    uint32_t Code() const { return uCode; }

protected:
    void keyPressEvent(QKeyEvent* pEvent) override;
    // Tab is a key like any other here.
    bool focusNextPrevChild(bool) override { return false; }

private:
    uint32_t uCode = 0;
};

// Runs a key capture; true with the code when a key was taken.
using KeyCapture = std::function<bool(QWidget* pParent, uint32_t& uCode)>;
bool CaptureKey(QWidget* pParent, uint32_t& uCode);

// Entry i of the hotkey table: its key (changed at once when a new one is captured) and the
// command, stored on OK.
class LKeyChangeCommandDialog : public LDialog {
    Q_OBJECT

public:
    enum Control { kIdOk = 1, kIdKeyName = 101, kIdCommand = 102, kIdChangeKey = 103 };

    LKeyChangeCommandDialog(HotkeyStore store, int i, KeyCapture capture = CaptureKey,
                            QWidget* pParent = nullptr);

protected:
    void OnCommand(int id) override;

private:
    void ShowKey();

    HotkeyStore store;
    int i;
    KeyCapture capture;
    QLineEdit* pKeyName;
    QComboBox* pCommand;
};

// The hotkey list of the settings page: key and command of every entry, with Add, Remove and
// double-click to change.
class HotkeyListEditor : public QWidget {
    Q_OBJECT

public:
    // Runs the change-command dialog for entry i; true when it ended with OK.
    using CommandEdit = std::function<bool(QWidget* pParent, const HotkeyStore& store, int i)>;

    explicit HotkeyListEditor(HotkeyStore store, QWidget* pParent = nullptr);
    void SetDialogs(KeyCapture capture, CommandEdit edit);

    void Refresh();
    void Add();
    void Remove();
    void Change();
    QTreeWidget* List() { return pList; }

private:
    HotkeyStore store;
    KeyCapture capture;
    CommandEdit edit;
    QTreeWidget* pList;
};
