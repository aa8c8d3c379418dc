/*
 * Tests hotkey capture and editing. LKeyChangeDlg accepts the first real key press together with
 * its modifiers, and EventHotkeyCode turns Qt key events into the stored key codes with modifier
 * flags ORed in. LKeyChangeCommandDialog and HotkeyListEditor work on a HotkeyStore backed by a
 * settings.ini in a temporary folder. Both take injected callbacks in place of their modal
 * dialogs, so every capture and command choice is decided by the test.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTreeWidget>

#include "AppTestMain.h"
#include "app/HotkeyDialogs.h"
#include "app/HotkeyQtKeys.h"
#include "runtime/TempFolder.h"
#include "transport/HotkeyKeys.h"

namespace {

// sendEvent delivers the key press synchronously, so the dialog has reacted before Press returns;
// bRepeat marks an auto-repeated press.
void Press(QWidget& widget, int iKey, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
           bool bRepeat = false) {
    QKeyEvent event(QEvent::KeyPress, iKey, modifiers, QString(), bRepeat);
    QCoreApplication::sendEvent(&widget, &event);
}

class HotkeyDialogsTest : public AppTest {
protected:
    TempFolder folder;
    HotkeyStore store{folder / "settings.ini"};
};

// Return, lone modifier presses and auto-repeats are all ignored, so the dialog stays in its
// initial Rejected result with code 0.
TEST_F(HotkeyDialogsTest, KeyCaptureTakesTheFirstRealKeyWithItsModifiers) {
    LKeyChangeDlg dialog;
    Press(dialog, Qt::Key_Return);
    Press(dialog, Qt::Key_Shift, Qt::ShiftModifier);
    Press(dialog, Qt::Key_Control, Qt::ControlModifier);
    Press(dialog, Qt::Key_F6, Qt::NoModifier, true);  // a repeat of a key held before
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_EQ(dialog.Code(), 0u);

    Press(dialog, Qt::Key_F5, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // The code is the key's code ORed with one flag per modifier.
    EXPECT_EQ(dialog.Code(), 0x74u | kHotkeyCtrl | kHotkeyShift);
    EXPECT_EQ(KeyName(dialog.Code()), "Ctrl+Shift+F5");
}

// Escape ends the capture as a cancel and hides the dialog without recording a key.
TEST_F(HotkeyDialogsTest, EscapeCancelsTheCapture) {
    LKeyChangeDlg dialog;
    dialog.show();
    Press(dialog, Qt::Key_Escape);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.Code(), 0u);
}

TEST(HotkeyQtKeys, QtKeysGiveTheStoredVirtualKeys) {
    struct Case {
        int iKey;
        Qt::KeyboardModifiers modifiers;
        uint32_t uCode;
    };
    // Keypad keys map by the keypad flag, so Key_4 and Key_Left both give 0x64 with
    // KeypadModifier, while Key_Left alone gives 0x25.
    const Case kCases[] = {
        {Qt::Key_A, Qt::ControlModifier, 0x41 | kHotkeyCtrl},
        {Qt::Key_7, Qt::AltModifier, 0x37 | kHotkeyAlt},
        {Qt::Key_4, Qt::KeypadModifier, 0x64},
        {Qt::Key_Left, Qt::KeypadModifier, 0x64},
        {Qt::Key_Left, Qt::NoModifier, 0x25},
        {Qt::Key_Delete, Qt::KeypadModifier, 0x6E},
        {Qt::Key_F12, Qt::NoModifier, 0x7B},
        {Qt::Key_MediaTogglePlayPause, Qt::NoModifier, 0xB3},
        {Qt::Key_Comma, Qt::ControlModifier, 0xBC | kHotkeyCtrl},
    };
    for (const Case& c : kCases) {
        const QKeyEvent event(QEvent::KeyPress, c.iKey, c.modifiers);
        // std::hex prints the failing Qt key in hexadecimal.
        EXPECT_EQ(EventHotkeyCode(&event), c.uCode) << std::hex << c.iKey;
    }
}

// The injected capture returns Ctrl+A. The key is written to the store as soon as Change Key runs,
// but the command is written only on OK.
TEST_F(HotkeyDialogsTest, ChangeCommandDialogStoresTheKeyAtOnceAndTheCommandOnOk) {
    store.SetKey(0, 0x78);
    store.SetCommand(0, 2);
    LKeyChangeCommandDialog dialog(store, 0, [](QWidget*, uint32_t& uCode) {
        uCode = 0x41 | kHotkeyCtrl;
        return true;
    });
    auto* pKeyName = dialog.ControlAs<QLineEdit>(LKeyChangeCommandDialog::kIdKeyName);
    auto* pCommand = dialog.ControlAs<QComboBox>(LKeyChangeCommandDialog::kIdCommand);
    ASSERT_NE(pKeyName, nullptr);
    ASSERT_NE(pCommand, nullptr);
    EXPECT_EQ(pKeyName->text(), "F9");
    // The combo lists 24 commands, and stored command 2 shows as "Play".
    EXPECT_EQ(pCommand->count(), 24);
    EXPECT_EQ(pCommand->currentText(), "Play");

    dialog.Command(LKeyChangeCommandDialog::kIdChangeKey);
    EXPECT_EQ(store.Key(0), 0x41u | kHotkeyCtrl);
    EXPECT_EQ(pKeyName->text(), "Ctrl+A");

    pCommand->setCurrentIndex(22);
    // Changing the combo selection alone does not touch the store.
    EXPECT_EQ(store.Command(0), 2);
    dialog.Command(LKeyChangeCommandDialog::kIdOk);
    EXPECT_EQ(store.Command(0), 22);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST_F(HotkeyDialogsTest, ListShowsAddsAndRemovesEntries) {
    // The defaults give 11 entries, with F7 bound to Rewind in row 5.
    store.WriteDefaultsIfNew();
    HotkeyListEditor editor(store);
    bool bCommandOk = true;
    // Add calls the key capture first and then the command dialog on the new index. Here that
    // gives Alt+B with command 16, which lists as "Set Bookmark".
    editor.SetDialogs(
        [](QWidget*, uint32_t& uCode) {
            uCode = 0x42 | kHotkeyAlt;
            return true;
        },
        [&bCommandOk](QWidget*, const HotkeyStore& edited, int i) {
            edited.SetCommand(i, 16);
            return bCommandOk;
        });
    QTreeWidget* pList = editor.List();
    ASSERT_EQ(pList->topLevelItemCount(), 11);
    EXPECT_EQ(pList->topLevelItem(5)->text(0), "F7");
    EXPECT_EQ(pList->topLevelItem(5)->text(1), "Rewind");

    editor.Add();
    ASSERT_EQ(pList->topLevelItemCount(), 12);
    EXPECT_EQ(pList->topLevelItem(11)->text(0), "Alt+B");
    EXPECT_EQ(pList->topLevelItem(11)->text(1), "Set Bookmark");

    // A cancelled command leaves the key stored beyond the count, unused.
    bCommandOk = false;
    editor.Add();
    EXPECT_EQ(pList->topLevelItemCount(), 12);
    EXPECT_EQ(store.Count(), 12);
    EXPECT_EQ(store.Key(12), 0x42u | kHotkeyAlt);

    pList->setCurrentItem(pList->topLevelItem(1));
    // Removing row 1 shifts the later rows up, so the former row 2, F4, becomes row 1 and the
    // count drops to 11.
    editor.Remove();
    ASSERT_EQ(pList->topLevelItemCount(), 11);
    EXPECT_EQ(pList->topLevelItem(1)->text(0), "F4");
    EXPECT_EQ(store.Count(), 11);
}

}  // namespace
