/*
 * Drives PedalsWizard with scripted pedal states and checks the settings it leaves. QueuedPedals
 * hands out one state per Scan, so the wizard sees exactly the presses and releases the test
 * lists. Each test pumps the event loop until the wizard closes or reaches a state, then reads the
 * left and right pedal settings in a DataFolderEnv data folder.
 */
#include <QElapsedTimer>
#include <QLabel>
#include <deque>
#include <filesystem>

#include "AppTestMain.h"
#include "app/PedalsWizard.h"
#include "runtime/DataFolderEnv.h"
#include "runtime/SettingsDefaults.h"

namespace {

// So many pedals: the idle state, then each queued state once per scan; the last one stays.
class QueuedPedals : public PedalSource {
public:
    // Only the pedal count is set; the other layout fields keep their defaults.
    QueuedPedals(int nPedals, std::deque<uint16_t> scans) : scans(std::move(scans)) {
        layout.nPedals = nPedals;
    }
    bool Open() override { return true; }
    void Close() override {}
    // scans must hold at least one state. The last one is never popped, so later scans keep
    // returning it.
    uint16_t Scan() override {
        const uint16_t u = scans.front();
        if (scans.size() > 1) {
            scans.pop_front();
        }
        return u;
    }
    const PedalLayout& Layout() const override { return layout; }

private:
    std::deque<uint16_t> scans;
    PedalLayout layout;
};

class PedalsWizardTest : public AppTest {
protected:
    // The data folder must exist before the wizard writes its settings.
    PedalsWizardTest() { std::filesystem::create_directories(env.data()); }
    DataFolderEnv env;
};

TEST_F(PedalsWizardTest, LearnsTwoPedalsAndClosesAsWithOk) {
    PedalsWizard wizard(nullptr, std::make_unique<QueuedPedals>(
                                     2, std::deque<uint16_t>{0, 0, 0x2, 0x2, 0, 0x8, 0}));
    wizard.show();
    EXPECT_EQ(wizard.ControlAs<QLabel>(PedalsWizard::kIdPrompt)->text(), "Press the rewind pedal.");
    QElapsedTimer elapsed;
    elapsed.start();
    // The wizard closes itself after the second pedal; 5 s bounds the wait.
    while (wizard.isVisible() && elapsed.elapsed() < 5000) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    EXPECT_EQ(wizard.result(), QDialog::Accepted);
    EXPECT_EQ(ReadSetting(kPedalsLeft), 0x2);
    EXPECT_EQ(ReadSetting(kPedalsRight), 0x8);
}

TEST_F(PedalsWizardTest, CancelKeepsTheSettings) {
    PedalsWizard wizard(nullptr,
                        std::make_unique<QueuedPedals>(3, std::deque<uint16_t>{0, 0x1, 0}));
    wizard.show();
    QElapsedTimer elapsed;
    elapsed.start();
    // Runs until the wizard's state reaches 2, after the 0x1 press.
    while (wizard.Logic().State() < 2 && elapsed.elapsed() < 5000) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    EXPECT_EQ(wizard.ControlAs<QLabel>(PedalsWizard::kIdPrompt)->text(),
              "Press the fast-forward pedal.");
    wizard.Command(PedalsWizard::kIdCancel);
    EXPECT_EQ(wizard.result(), QDialog::Rejected);
    // Still 2, not the 0x1 pressed, so cancelling stored nothing.
    EXPECT_EQ(ReadSetting(kPedalsLeft), 2);
}

}  // namespace
