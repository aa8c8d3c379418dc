#include <QElapsedTimer>
#include <QPushButton>
#include <filesystem>
#include <fstream>
#include <functional>

#include "AppTestMain.h"
#include "app/MainDialog.h"
#include "app/PedalsHost.h"
#include "app/TransportView.h"
#include "runtime/DataFolderEnv.h"
#include "runtime/SettingsDefaults.h"
#include "transport/TransportFakes.h"

namespace {

// Pedals whose state the test sets, on three pedals: left 2, right 1, middle 4.
class SetPedals : public PedalSource {
public:
    explicit SetPedals(uint16_t& uState) : uState(uState) {}
    bool Open() override { return true; }
    void Close() override {}
    uint16_t Scan() override { return uState; }
    const PedalLayout& Layout() const override { return layout; }

private:
    uint16_t& uState;
    PedalLayout layout{3, 2, 1, 4};
};

// The main window with one 5-second dictation, its pedals polled by their own timer.
class PedalsHostTest : public AppTest {
protected:
    PedalsHostTest() {
        const std::string szCurrent = env.data() + "/Current";
        std::filesystem::create_directories(szCurrent);
        std::ofstream(szCurrent + "/00000001.dat") << "[file]\nname=Letter\ndate=0\n";
        WriteTestWav(szCurrent + "/00000001.wav", 5000);
    }

    // Runs the window's loop until the condition holds, for at most two seconds.
    static bool Within2s(const std::function<bool()>& condition) {
        QElapsedTimer elapsed;
        elapsed.start();
        while (!condition() && elapsed.elapsed() < 2000) {
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        return condition();
    }

    DataFolderEnv env;
    uint16_t uState = 0;
};

TEST_F(PedalsHostTest, PedalsHoldTheSpoolButtonsAndPlay) {
    MainDialog dialog(std::make_unique<FakeTransportDevice>());
    dialog.show();
    QApplication::processEvents();
    Transport& transport = dialog.Transport().Logic();
    QPushButton* pRewind = dialog.ControlAs<QPushButton>(TransportView::kIdRewind);
    // The play pedal's press is shorter than a tap here.
    WriteSetting(kPedalsTapLock, false);
    PedalsHost host(dialog.Transport(), std::make_unique<SetPedals>(uState), &dialog);
    host.PedalsOn();

    uState = 0x4;
    EXPECT_TRUE(Within2s([&] { return transport.IsPlaying(); }));
    uState = 0x6;
    EXPECT_TRUE(Within2s([&] { return transport.Rewinding(); }));
    EXPECT_TRUE(pRewind->isDown());
    // Letting go of the rewind pedal plays on from where the spool went.
    uState = 0x4;
    EXPECT_TRUE(Within2s([&] { return !transport.Rewinding(); }));
    EXPECT_FALSE(pRewind->isDown());
    EXPECT_TRUE(transport.IsPlaying());
    uState = 0;
    EXPECT_TRUE(Within2s([&] { return !transport.IsPlaying(); }));
    host.PedalsOff();
}

// Both spool pedals at once: each button comes up with its own pedal.
TEST_F(PedalsHostTest, EachSpoolPedalLetsGoOfItsOwnButton) {
    MainDialog dialog(std::make_unique<FakeTransportDevice>());
    dialog.show();
    QApplication::processEvents();
    QPushButton* pRewind = dialog.ControlAs<QPushButton>(TransportView::kIdRewind);
    QPushButton* pForward = dialog.ControlAs<QPushButton>(TransportView::kIdFastForward);
    PedalsHost host(dialog.Transport(), std::make_unique<SetPedals>(uState), &dialog);
    host.PedalsOn();
    uState = 0x3;
    EXPECT_TRUE(Within2s([&] { return pRewind->isDown() && pForward->isDown(); }));
    uState = 0x1;
    EXPECT_TRUE(Within2s([&] { return !pRewind->isDown(); }));
    EXPECT_TRUE(pForward->isDown());
    uState = 0;
    EXPECT_TRUE(Within2s([&] { return !pForward->isDown(); }));
    EXPECT_FALSE(dialog.Transport().Logic().FastForwarding());
}

}  // namespace
