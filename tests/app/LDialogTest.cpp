/*
 * Tests the LDialog base class through a probe subclass. Controls and menu actions are registered
 * under integer ids, and every action or bound button sends its id to OnCommand. EnableCommand and
 * CheckCommand reach every copy of an id. InitDialog runs once before the first show, and Layout
 * runs again on resize. Dialog units are measured from the current font.
 */
#include "app/LDialog.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <vector>

#include "AppTestMain.h"

namespace {

class ProbeDialog : public LDialog {
public:
    ProbeDialog() {
        pMenu = new QMenu(this);
        // Id 1002 is added to this menu and to the context menu, so the command has two copies.
        AddCommand(pMenu, "Done", 1002);
        AddCommand(pMenu, "Show Typing Pad", 6021);
        QMenu* pContext = new QMenu(this);
        AddCommand(pContext, "Done", 1002);
        // BindButton makes the button findable by id and a source of that id for OnCommand.
        BindButton(new QPushButton("Done", this), 104);
        QLabel* pLabel = new QLabel("status", this);
        // The label gets an id for lookup only; it raises no command.
        SetControlId(pLabel, 800);
    }
    QMenu* pMenu;
    std::vector<int> commands;
    int nInits = 0;
    int nLayouts = 0;

protected:
    void InitDialog() override { ++nInits; }
    void Layout() override { ++nLayouts; }
    void OnCommand(int id) override { commands.push_back(id); }
};

TEST(LDialog, ControlsAreFoundByTheirIds) {
    TestApplication();
    ProbeDialog dialog;
    EXPECT_EQ(dialog.ControlAs<QLabel>(800)->text(), "status");
    EXPECT_EQ(dialog.ControlAs<QPushButton>(104)->text(), "Done");
    EXPECT_EQ(LDialog::ControlId(dialog.Control(104)), 104);
    EXPECT_EQ(dialog.Control(999), nullptr);
    // ControlAs gives null both for an unknown id and for a control of another type.
    EXPECT_EQ(dialog.ControlAs<QPushButton>(800), nullptr);
}

TEST(LDialog, MenuItemsAndButtonsReachOnCommandWithTheirIds) {
    TestApplication();
    ProbeDialog dialog;
    dialog.Commands(6021).front()->trigger();
    dialog.ControlAs<QPushButton>(104)->click();
    for (QAction* pAction : dialog.Commands(1002)) {
        pAction->trigger();
    }
    // Commands arrive in trigger order, and each copy of 1002 raises its own call.
    EXPECT_EQ(dialog.commands, (std::vector<int>{6021, 104, 1002, 1002}));
}

TEST(LDialog, EnableAndCheckReachEveryCopyOfACommand) {
    TestApplication();
    ProbeDialog dialog;
    ASSERT_EQ(dialog.Commands(1002).size(), 2);
    dialog.EnableCommand(1002, false);
    // EnableCommand reaches a bound button as well as the menu actions.
    dialog.EnableCommand(104, false);
    for (QAction* pAction : dialog.Commands(1002)) {
        EXPECT_FALSE(pAction->isEnabled());
    }
    EXPECT_FALSE(dialog.Control(104)->isEnabled());
    EXPECT_TRUE(dialog.Commands(6021).front()->isEnabled());
    dialog.CheckCommand(6021, true);
    EXPECT_TRUE(dialog.Commands(6021).front()->isChecked());
    dialog.CheckCommand(6021, false);
    EXPECT_FALSE(dialog.Commands(6021).front()->isChecked());
}

TEST(LDialog, InitialisesOnceBeforeFirstShowAndLaysOutOnResize) {
    TestApplication();
    ProbeDialog dialog;
    EXPECT_EQ(dialog.nInits, 0);
    dialog.show();
    dialog.hide();
    dialog.show();
    // Hiding and showing again does not call InitDialog a second time.
    EXPECT_EQ(dialog.nInits, 1);
    int nBefore = dialog.nLayouts;
    dialog.resize(dialog.width() + 40, dialog.height() + 30);
    QApplication::processEvents();
    EXPECT_GT(dialog.nLayouts, nBefore);
}

TEST(LDialog, DialogUnitsFollowTheFont) {
    TestApplication();
    ProbeDialog dialog;
    QFont font = dialog.font();
    font.setPixelSize(16);
    dialog.setFont(font);
    int nSmall = dialog.DialogUnitsY(80);
    font.setPixelSize(32);
    dialog.setFont(font);
    EXPECT_GT(dialog.DialogUnitsY(80), nSmall);
    // Eight vertical units equal one line of the font's height, so 80 units is ten lines.
    EXPECT_EQ(dialog.DialogUnitsY(8), QFontMetrics(dialog.font()).height());
    EXPECT_GT(dialog.DialogUnitsX(4), 0);
}

}  // namespace
