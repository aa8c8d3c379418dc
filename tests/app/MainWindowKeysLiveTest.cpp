#include <gtest/gtest.h>

#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeView>
#include <filesystem>
#include <fstream>

#include "XcbTestApplication.h"
#include "app/MainCommands.h"
#include "app/MainDialog.h"
#include "app/TransportView.h"
#include "dictation/FilesList.h"
#include "runtime/DataFolderEnv.h"
#include "transport/TransportFakes.h"

namespace {

using std::chrono::milliseconds;

// The main window on a private X server over a fake device, with two 10-second dictations, the
// first selected; keys and clicks arrive through the server. The hotkeys are grabbed on it.
class MainWindowKeysTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!x.Running()) {
            GTEST_SKIP() << "Xvfb does not start here";
        }
        const std::string szCurrent = env.data() + "/Current";
        std::filesystem::create_directories(szCurrent);
        for (const char* szName : {"00000001", "00000002"}) {
            std::ofstream(szCurrent + "/" + szName + ".dat")
                << "[file]\nname=" << szName << "\ndate=0\n";
            WriteTestWav(szCurrent + "/" + szName + ".wav", 10000);
        }
        auto pFake = std::make_unique<FakeTransportDevice>();
        pDevice = pFake.get();
        pDialog = std::make_unique<MainDialog>(std::move(pFake));
        pDialog->show();
        pDialog->activateWindow();
        ASSERT_TRUE(XcbTestServer::WaitFor([this] { return pDialog->isActiveWindow(); }));
        ASSERT_EQ(pDialog->List().SelectedRows(), std::vector<int>{0});
    }
    void TearDown() override { pDialog.reset(); }

    Transport& Logic() { return pDialog->Transport().Logic(); }
    QWidget* Control(int id) { return pDialog->Control(id); }
    bool Selected(int row) { return pDialog->List().SelectedRows() == std::vector<int>{row}; }
    void Focus(int id) {
        Control(id)->setFocus();
        ASSERT_TRUE(XcbTestServer::WaitFor([&] { return Control(id)->hasFocus(); }));
    }
    // Keys go to the window under the pointer, as they would to the window the typist uses.
    bool Key(const std::string& szKey) { return x.XDoTool({"key", szKey}); }

    XcbTestServer& x = XcbTestServer::Instance();
    DataFolderEnv env;
    FakeTransportDevice* pDevice = nullptr;
    std::unique_ptr<MainDialog> pDialog;
};

TEST_F(MainWindowKeysTest, UpAndDownMoveTheListWhereverTheFocusIs) {
    // A click on Stop leaves the focus on the button; the arrows still move the list.
    ASSERT_TRUE(x.Click(Control(TransportView::kIdStop)));
    ASSERT_TRUE(
        XcbTestServer::WaitFor([&] { return Control(TransportView::kIdStop)->hasFocus(); }));
    ASSERT_TRUE(Key("Down"));
    EXPECT_TRUE(XcbTestServer::WaitFor([&] { return Selected(1); })) << "Down on the Stop button";
    ASSERT_TRUE(Key("Up"));
    EXPECT_TRUE(XcbTestServer::WaitFor([&] { return Selected(0); })) << "Up on the Stop button";

    // Keypad 2 and 8 move it too, with the focus in the list itself.
    Focus(kIdFilesList);
    ASSERT_TRUE(Key("Num_Lock"));
    ASSERT_TRUE(Key("KP_Down"));
    EXPECT_TRUE(XcbTestServer::WaitFor([&] { return Selected(1); })) << "keypad 2 in the list";
    ASSERT_TRUE(Key("KP_Up"));
    EXPECT_TRUE(XcbTestServer::WaitFor([&] { return Selected(0); })) << "keypad 8 in the list";
    EXPECT_TRUE(pDialog->isVisible());
}

TEST_F(MainWindowKeysTest, HeldRewindHotkeySpoolsUntilReleasedAfterAClickOnTheRewindButton) {
    Logic().CmPlay();
    // The click spools for as long as the button is down, then playback goes on.
    QWidget* pRewind = Control(TransportView::kIdRewind);
    ASSERT_TRUE(x.Click(pRewind));
    ASSERT_TRUE(
        XcbTestServer::WaitFor([&] { return pRewind->hasFocus() && !Logic().Rewinding(); }));
    ASSERT_TRUE(Logic().IsPlaying());

    TestProcess hold(
        x.Server().OnDisplay({"xdotool", "keydown", "F7", "sleep", "1.5", "keyup", "F7"}));
    ASSERT_TRUE(XcbTestServer::WaitFor([&] { return Logic().Rewinding(); }))
        << "the hotkey did not rewind";
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(XcbTestServer::WaitFor([&] { return !Logic().Rewinding(); }))
        << "the rewind did not end";
    const auto nHeldMs =
        std::chrono::duration_cast<milliseconds>(std::chrono::steady_clock::now() - start).count();
    // Held for 1.5 s: the spool lasts as long, not the fraction of a second the button kept
    // its down state after it lost the focus to the key grab.
    EXPECT_GE(nHeldMs, 1300);
    EXPECT_TRUE(hold.Wait());
    // Playback that the spool interrupted goes on after the release, and stays on.
    XcbTestServer::Settle(milliseconds(700));
    EXPECT_TRUE(Logic().IsPlaying());
    EXPECT_FALSE(Logic().Rewinding());
}

TEST_F(MainWindowKeysTest, KeypadTransportKeysWorkInTheListAndThePadWithoutTypingDigits) {
    ASSERT_TRUE(Key("Num_Lock"));
    auto* pPad = pDialog->ControlAs<QPlainTextEdit>(kIdTypePad);
    for (int idFocus : {int(kIdFilesList), int(kIdTypePad)}) {
        SCOPED_TRACE(idFocus == kIdTypePad ? "focus in the typing pad" : "focus in the list");
        Focus(idFocus);
        Logic().SetPosition(4000);
        ASSERT_TRUE(Key("KP_Insert"));  // keypad 0 with NumLock on
        EXPECT_TRUE(XcbTestServer::WaitFor([&] { return Logic().IsPlaying(); })) << "keypad 0";
        ASSERT_TRUE(Key("KP_Begin"));  // keypad 5
        EXPECT_TRUE(XcbTestServer::WaitFor([&] { return !Logic().IsPlaying(); })) << "keypad 5";
        ASSERT_TRUE(Key("KP_End"));  // keypad 1
        EXPECT_TRUE(XcbTestServer::WaitFor([&] { return Logic().Position() == 10000; }))
            << "keypad 1";
        ASSERT_TRUE(Key("KP_Home"));  // keypad 7
        EXPECT_TRUE(XcbTestServer::WaitFor([&] { return Logic().Position() == 0; })) << "keypad 7";
        EXPECT_EQ(pPad->toPlainText().toStdString(), "");
    }
    // Other keys still type into the pad.
    ASSERT_TRUE(x.XDoTool({"type", "ok 5"}));
    EXPECT_TRUE(XcbTestServer::WaitFor([&] { return pPad->toPlainText() == "ok 5"; }))
        << pPad->toPlainText().toStdString();
}

}  // namespace
