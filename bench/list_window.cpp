// The main window with the dictations of the data folder that ORVANTA_DATA_DIR names, offscreen.
// Prints one line of figures in milliseconds:
//   start=       construction of the window until the list view holds every row and the window
//                has painted once
//   done_hold=   how long marking the selected dictation done holds the window's thread
//   next_input=  from the start of that command until an input posted meanwhile is handled
//   later_max=   the longest wait of inputs posted every 10 ms during the two seconds after it,
//                while any work the done left behind runs
// Usage: list_window ROWS    (ROWS: the dictations expected in "Current"; 0 skips the done)
#include <QAbstractItemModel>
#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QTimer>
#include <QTreeView>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <thread>

#include "app/MainDialog.h"
#include "platform/PortAudioDevice.h"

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

    Probe probe(clock);
    qint64 doneStart = 0;
    qint64 doneEnd = 0;
    QTimer::singleShot(0, &dialog, [&] {
        probe.Post();
        doneStart = clock.nsecsElapsed();
        dialog.Done();
        doneEnd = clock.nsecsElapsed();
    });
    RunUntil([&] { return probe.nHandled == 1; });
    const double nextInput = Ms(probe.nHandledAt - doneStart);
    if (pModel->rowCount() != rows - 1) {
        std::fprintf(stderr, "the done left %d rows of %d\n", pModel->rowCount(), rows);
        return 1;
    }

    probe.nLongest = 0;
    std::thread input([&] {
        for (int i = 0; i < 200; ++i) {
            probe.Post();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });
    RunUntil([&] { return probe.nHandled == 201; });
    input.join();
    std::printf(" done_hold=%.1f next_input=%.1f later_max=%.1f\n", Ms(doneEnd - doneStart),
                nextInput, Ms(probe.nLongest));
    dialog.done(0);
    return 0;
}
