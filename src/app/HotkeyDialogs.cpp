/*
 * Provides three layers of hotkey editing. A capture dialog turns one key press into a hotkey
 * code. A per-entry dialog shows an entry's key, lets it be recaptured and picks its command. A
 * list widget covers the whole HotkeyStore. The list runs the other two through replaceable
 * function objects, capture first and then the command dialog, and rebuilds its rows from the
 * store in index order, so row n stands for entry n.
 */
#include "app/HotkeyDialogs.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "app/HotkeyQtKeys.h"
#include "transport/Commands.h"
#include "transport/HotkeyKeys.h"

namespace {

// Refused keys are ignored rather than cancelling, so the dialog keeps waiting for another key;
// Escape never reaches this test from keyPressEvent, which handles it first.
bool IsCapturable(uint32_t uVirtualKey) {
    switch (uVirtualKey) {
        case 0:
        case kVkReturn:
        case kVkShift:
        case kVkControl:
        case kVkMenu:
        case kVkEscape:
            return false;
        default:
            return true;
    }
}

bool RunCommandDialog(QWidget* pParent, const HotkeyStore& store, int i) {
    // The command dialog gets its own HotkeyStore object and always captures through CaptureKey,
    // not through the editor's replaceable capture.
    LKeyChangeCommandDialog dialog(store, i, CaptureKey, pParent);
    return dialog.exec() == QDialog::Accepted;
}

}  // namespace

LKeyChangeDlg::LKeyChangeDlg(QWidget* pParent) : LDialog(pParent) {
    setWindowTitle(tr("Change Key"));
    auto* pLayout = new QVBoxLayout(this);
    pLayout->addWidget(new QLabel(tr("Press the key for this command."), this));
    auto* pButtons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
    // The keyboard belongs to the capture: no button may take Space or Enter.
    pButtons->button(QDialogButtonBox::Cancel)->setFocusPolicy(Qt::NoFocus);
    connect(pButtons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    pLayout->addWidget(pButtons);
    // The dialog itself takes focus so that key presses arrive at keyPressEvent.
    setFocusPolicy(Qt::StrongFocus);
}

void LKeyChangeDlg::keyPressEvent(QKeyEvent* pEvent) {
    // Only the first press of a held key counts; its repeats are dropped.
    if (pEvent->isAutoRepeat()) {
        return;
    }
    const uint32_t uVirtualKey = EventVirtualKey(pEvent);
    if (uVirtualKey == kVkEscape) {
        // Escape goes to the base handling instead of being captured, which is how the dialog is
        // cancelled from the keyboard.
        LDialog::keyPressEvent(pEvent);
        return;
    }
    if (!IsCapturable(uVirtualKey)) {
        return;
    }
    // The stored code carries the modifiers held with the key: Ctrl+F5 gives the F5 code with
    // kHotkeyCtrl set.
    uCode = EventHotkeyCode(pEvent);
    accept();
}

bool CaptureKey(QWidget* pParent, uint32_t& uCode) {
    LKeyChangeDlg dialog(pParent);
    // On cancel uCode is left untouched, so the caller keeps the value it passed in.
    if (dialog.exec() != QDialog::Accepted) {
        return false;
    }
    uCode = dialog.Code();
    return true;
}

LKeyChangeCommandDialog::LKeyChangeCommandDialog(HotkeyStore store, int i, KeyCapture capture,
                                                 QWidget* pParent)
    : LDialog(pParent),
      store(std::move(store)),
      i(i),
      capture(std::move(capture)),
      pKeyName(new QLineEdit(this)),
      pCommand(new QComboBox(this)) {
    setWindowTitle(tr("Hotkey"));
    pKeyName->setReadOnly(true);
    SetControlId(pKeyName, kIdKeyName);
    SetControlId(pCommand, kIdCommand);
    // Items are added in command id order, so a combo index is the command id.
    for (int id = 0; id < kCommandCount; ++id) {
        pCommand->addItem(QString::fromUtf8(CommandName(id)));
    }
    // this->store, not store: the parameter of the same name has already been moved into the
    // member.
    const int iCommand = this->store.Command(i);
    // A command id outside the list leaves the combo with no selection.
    pCommand->setCurrentIndex(iCommand >= 0 && iCommand < kCommandCount ? iCommand : -1);
    auto* pChange = new QPushButton(tr("Change Key..."), this);
    BindButton(pChange, kIdChangeKey);
    auto* pButtons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    BindButton(pButtons->button(QDialogButtonBox::Ok), kIdOk);
    connect(pButtons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* pKeyRow = new QHBoxLayout;
    pKeyRow->addWidget(pKeyName);
    pKeyRow->addWidget(pChange);
    auto* pLayout = new QVBoxLayout(this);
    pLayout->addWidget(new QLabel(tr("Key:"), this));
    pLayout->addLayout(pKeyRow);
    pLayout->addWidget(new QLabel(tr("Command:"), this));
    pLayout->addWidget(pCommand);
    pLayout->addWidget(pButtons);
    ShowKey();
}

void LKeyChangeCommandDialog::ShowKey() {
    pKeyName->setText(QString::fromStdString(KeyName(store.Key(i))));
}

void LKeyChangeCommandDialog::OnCommand(int id) {
    if (id == kIdChangeKey) {
        uint32_t uCode = 0;
        // The new key is written to the dialog's store straight away, before OK; cancelling
        // afterwards does not undo it.
        if (capture(this, uCode)) {
            store.SetKey(i, uCode);
            ShowKey();
        }
        return;
    }
    if (id == kIdOk) {
        // With no selection currentIndex is -1, and that is what gets stored as the command.
        store.SetCommand(i, pCommand->currentIndex());
        accept();
        return;
    }
    // Other ids go to the base class.
    LDialog::OnCommand(id);
}

HotkeyListEditor::HotkeyListEditor(HotkeyStore store, QWidget* pParent)
    : QWidget(pParent),
      store(std::move(store)),
      capture(CaptureKey),
      edit(RunCommandDialog),
      pList(new QTreeWidget(this)) {
    pList->setColumnCount(2);
    pList->setHeaderLabels({tr("Key"), tr("Command")});
    pList->setRootIsDecorated(false);
    pList->header()->setSectionResizeMode(QHeaderView::Stretch);
    connect(pList, &QTreeWidget::itemDoubleClicked, this, [this] { Change(); });
    auto* pAdd = new QPushButton(tr("Add..."), this);
    auto* pRemove = new QPushButton(tr("Remove"), this);
    connect(pAdd, &QPushButton::clicked, this, [this] { Add(); });
    connect(pRemove, &QPushButton::clicked, this, [this] { Remove(); });
    auto* pButtons = new QHBoxLayout;
    pButtons->addWidget(pAdd);
    pButtons->addWidget(pRemove);
    pButtons->addStretch();
    auto* pLayout = new QVBoxLayout(this);
    pLayout->setContentsMargins(0, 0, 0, 0);
    pLayout->addWidget(pList);
    pLayout->addLayout(pButtons);
    Refresh();
}

void HotkeyListEditor::SetDialogs(KeyCapture newCapture, CommandEdit newEdit) {
    capture = std::move(newCapture);
    edit = std::move(newEdit);
}

void HotkeyListEditor::Refresh() {
    pList->clear();
    const int nCount = store.Count();
    for (int i = 0; i < nCount; ++i) {
        const char* szCommand = CommandName(store.Command(i));
        pList->addTopLevelItem(
            new QTreeWidgetItem({QString::fromStdString(KeyName(store.Key(i))),
                                 szCommand != nullptr ? QString::fromUtf8(szCommand) : QString()}));
    }
}

void HotkeyListEditor::Add() {
    // The new entry goes in the slot just past the count; its key is read first so the capture
    // starts from whatever that slot already holds.
    const int i = store.Count();
    uint32_t uCode = store.Key(i);
    if (!capture(this, uCode)) {
        return;
    }
    // The key is written before the command dialog runs, but the count grows only on OK. A
    // cancelled add leaves the key in a slot past the count, which Refresh does not show.
    store.SetKey(i, uCode);
    if (edit(this, store, i)) {
        store.SetCount(i + 1);
    }
    Refresh();
}

void HotkeyListEditor::Remove() {
    // Rows match store indices, so the row index names the entry; with no current item it is -1
    // and nothing is removed.
    const int i = pList->indexOfTopLevelItem(pList->currentItem());
    if (i < 0) {
        return;
    }
    store.Remove(i);
    Refresh();
}

void HotkeyListEditor::Change() {
    const int i = pList->indexOfTopLevelItem(pList->currentItem());
    // The list is rebuilt only when the dialog ended with OK.
    if (i >= 0 && edit(this, store, i)) {
        Refresh();
    }
}
