// The main window with the dictations of the data folder that ORVANTA_DATA_DIR names, offscreen.
// Prints one line of figures in milliseconds:
//   start=       construction of the window until the list view holds every row and the window
//                has painted once
//   then for a done of the selected dictation, a delete of the next one and a new arrival:
//   X_hold=      how long the action holds the window's thread
//   X_next=      from the start of the action until an input posted meanwhile is handled
//   X_later=     the longest wait of inputs posted every 10 ms during the two seconds after it,
//                while any work the action left behind runs
// Usage: list_window ROWS    (ROWS: the dictations expected in "Current"; 0 skips the actions)
#include <QAbstractItemModel>
#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QTimer>
#include <QTreeView>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "app/MainDialog.h"
#include "dictation/FilesList.h"
#include "platform/PortAudioDevice.h"
#include "runtime/DataFolders.h"

namespace {

constexpr int kListControl = 100;

// An input stand-in: an event that carries when it was posted.
class InputEvent : public QEvent {
public:
    explicit InputEvent(qint64 postedAt) : QEvent(QEvent::User), nPostedAt(postedAt) {}
    const qint64 nPostedAt;
};

// Answers inputs and notes how long each waited in the queue.
class Probe : public QObject {
public:
    explicit Probe(const QElapsedTimer& clock) : clock(clock) {}
    // Any thread may post, as the window system delivers input whatever the window is doing.
    void Post() {
        nPosted.fetch_add(1);
        QApplication::postEvent(this, new InputEvent(clock.nsecsElapsed()));
    }
    bool event(QEvent* pEvent) override {
        if (pEvent->type() != QEvent::User) {
            return QObject::event(pEvent);
        }
        nHandledAt = clock.nsecsElapsed();
        const qint64 waited = nHandledAt - static_cast<InputEvent*>(pEvent)->nPostedAt;
        nLongest = waited > nLongest ? waited : nLongest;
        ++nHandled;
        return true;
    }

    const QElapsedTimer& clock;
    std::atomic<int> nPosted{0};
    int nHandled = 0;
    qint64 nHandledAt = 0;
    qint64 nLongest = 0;
};

double Ms(qint64 ns) {
    return static_cast<double>(ns) / 1e6;
}

void RunUntil(const std::function<bool()>& reached) {
    while (!reached()) {
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}

struct Figures {
    double hold;      // the action on the window's thread
    double next;      // from its start until an input posted meanwhile is handled
    double laterMax;  // the longest wait of inputs posted every 10 ms in the two seconds after
};

Figures Measure(const QElapsedTimer& clock, const std::function<void()>& action) {
    Probe probe(clock);
    qint64 actionStart = 0;
    qint64 actionEnd = 0;
    QTimer::singleShot(0, [&] {
        probe.Post();
        actionStart = clock.nsecsElapsed();
        action();
        actionEnd = clock.nsecsElapsed();
    });
    RunUntil([&] { return probe.nHandled == 1; });
    const double next = Ms(probe.nHandledAt - actionStart);
    probe.nLongest = 0;
    std::thread input([&] {
        for (int i = 0; i < 200; ++i) {
            probe.Post();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });
    RunUntil([&] { return probe.nHandled == 201; });
    input.join();
    return {Ms(actionEnd - actionStart), next, Ms(probe.nLongest)};
}

// A dictation the load queue has just finished, as its worker announces it: a record and a
// tenth of a second of silence.
void ArriveOne(MainDialog& dialog, int number) {
    const std::string szBase = CurrentFolder() + "/" + std::to_string(number);
    const uint32_t nData = 1600;
    std::ofstream wav(szBase + ".wav", std::ios::binary);
    const auto put32 = [&wav](uint32_t n) { wav.write(reinterpret_cast<const char*>(&n), 4); };
    wav.write("RIFF", 4);
    put32(36 + nData);
    wav.write("WAVEfmt ", 8);
    const uint16_t format[] = {1, 1};  // PCM, mono
    put32(16);
    wav.write(reinterpret_cast<const char*>(format), sizeof(format));
    put32(8000);
    put32(16000);
    const uint16_t block[] = {2, 16};
    wav.write(reinterpret_cast<const char*>(block), sizeof(block));
    wav.write("data", 4);
    put32(nData);
    wav << std::string(nData, '\0');
    wav.close();
    std::ofstream(szBase + ".dat") << "[file]\nname=Arrival\ndate=1800000000\nloadcomplete=true\n";
    dialog.List().EvAdd(szBase + ".dat");
    dialog.List().EvLoadComplete(szBase + ".dat");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: list_window ROWS\n");
        return 2;
    }
    const int rows = std::atoi(argv[1]);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/orvanta-bench-bus");
    QApplication app(argc, argv);
    // The sound system starts once per process; it is no part of the list's cost.
    PortAudioReady();

    QElapsedTimer clock;
    clock.start();
    MainDialog dialog;
    dialog.show();
    QAbstractItemModel* pModel = dialog.ControlAs<QTreeView>(kListControl)->model();
    // The window lists the folder before it shows; what follows is its first paint.
    QApplication::processEvents();
    dialog.repaint();
    if (pModel->rowCount() != rows) {
        std::fprintf(stderr, "the window lists %d rows, not %d\n", pModel->rowCount(), rows);
        return 1;
    }
    const double start = Ms(clock.nsecsElapsed());
    std::printf("start=%.1f", start);
    if (rows == 0) {
        std::printf("\n");
        return 0;
    }

    // A done, a delete and a new arrival, one after the other, each as the window meets it.
    const std::pair<const char*, std::function<void()>> actions[] = {
        {"done", [&dialog] { dialog.Done(); }},
        {"delete", [&dialog] { dialog.Delete(); }},
        {"arrival", [&dialog, rows] { ArriveOne(dialog, 90000000 + rows); }},
    };
    int expected = rows;
    for (const auto& [szName, action] : actions) {
        const Figures figures = Measure(clock, action);
        expected += std::strcmp(szName, "arrival") == 0 ? 1 : -1;
        if (pModel->rowCount() != expected) {
            std::fprintf(stderr, "after the %s the window lists %d rows, not %d\n", szName,
                         pModel->rowCount(), expected);
            return 1;
        }
        std::printf(" %s_hold=%.1f %s_next=%.1f %s_later=%.1f", szName, figures.hold, szName,
                    figures.next, szName, figures.laterMax);
    }
    std::printf("\n");
    dialog.done(0);
    return 0;
}
