// How quickly playing starts: from a play request (open the file, build nothing more, Start)
// to the first buffer handed to the sound device, and to the first audible sample recorded from
// the null sink's monitor. Run inside scripts/pulse-null-sink; see bench/player.sh.
//
// Usage: player_start FILE.wav ROUNDS

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "audio/LSoundPlayer.h"
#include "codecs/OpenSoundFile.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point start, Clock::time_point end) {
    return std::chrono::duration<double, std::milli>(end - start).count();
}

// The real device, noting when the first buffer reaches it.
class TimingDevice : public LSoundOutDevice {
public:
    TimingDevice(std::unique_ptr<LSoundOutDevice> pInnerDevice, Clock::time_point& firstWrite)
        : pInner(std::move(pInnerDevice)), first(firstWrite) {}
    bool Prepare(LSoundBuffer& buffer) override { return pInner->Prepare(buffer); }
    LSoundUnprepare Unprepare(LSoundBuffer& buffer) override { return pInner->Unprepare(buffer); }
    bool Write(LSoundBuffer& buffer) override {
        if (first == Clock::time_point{}) {
            first = Clock::now();
        }
        return pInner->Write(buffer);
    }
    void Reset() override { pInner->Reset(); }

private:
    std::unique_ptr<LSoundOutDevice> pInner;
    Clock::time_point& first;
};

class TimingDriver : public LSoundOutDriver {
public:
    std::unique_ptr<LSoundOutDevice> Open(int iDevice, const LSoundFormat& format, bool bMapped,
                                          LSoundReturnCallback onReturn) override {
        auto pDevice = LDefaultSoundOutDriver().Open(iDevice, format, bMapped, std::move(onReturn));
        if (!pDevice) {
            return nullptr;
        }
        return std::make_unique<TimingDevice>(std::move(pDevice), firstWrite);
    }
    Clock::time_point firstWrite{};
};

// parec on the monitor, writing 16-bit mono samples to a file that is read as it grows.
class Monitor {
public:
    explicit Monitor(const std::string& path) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, path.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const char* argv[] = {"parec",        "-d",           "test.monitor", "--format=s16le",
                              "--rate=44100", "--channels=1", "--raw",        "--latency-msec=5",
                              nullptr};
        posix_spawnp(&pid, "parec", &actions, nullptr, const_cast<char**>(argv), environ);
        posix_spawn_file_actions_destroy(&actions);
        fd = open(path.c_str(), O_RDONLY | O_CREAT, 0644);
    }
    ~Monitor() {
        kill(pid, SIGINT);
        waitpid(pid, nullptr, 0);
        close(fd);
    }
    // Skips what was recorded so far.
    void CatchUp() {
        int16_t a[4096];
        while (read(fd, a, sizeof a) > 0) {
        }
    }
    // Waits up to 5 s for a loud sample; answers when it was seen.
    Clock::time_point WaitForSound() {
        const Clock::time_point deadline = Clock::now() + std::chrono::seconds(5);
        int16_t a[4096];
        while (Clock::now() < deadline) {
            const ssize_t n = read(fd, a, sizeof a);
            if (n <= 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                continue;
            }
            for (ssize_t i = 0; i < n / 2; ++i) {
                if (std::abs(a[i]) > 1000) {
                    return Clock::now();
                }
            }
        }
        return {};
    }

private:
    pid_t pid = -1;
    int fd = -1;
};

void Report(const char* szWhat, std::vector<double> times) {
    std::printf("%-44s first %7.1f ms", szWhat, times.front());
    times.erase(times.begin());
    std::sort(times.begin(), times.end());
    if (!times.empty()) {
        std::printf("   later: median %7.1f ms, max %7.1f ms", times[times.size() / 2],
                    times.back());
    }
    std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: player_start FILE.wav ROUNDS\n");
        return 2;
    }
    const int nRounds = std::max(std::atoi(argv[2]), 1);
    // The program creates its player at start-up, well before the first play request.
    TimingDriver driver;
    LNotifyQueue queue;
    LSoundPlayer player(&driver, &queue);
    LDefaultSoundOutDriver();
    Monitor monitor(std::string(argv[1]) + ".monitor.raw");
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    std::vector<double> toDevice, toSink;
    for (int i = 0; i < nRounds; ++i) {
        monitor.CatchUp();
        driver.firstWrite = {};
        const Clock::time_point request = Clock::now();
        if (!player.Start(OpenSoundFile(argv[1]))) {
            std::fprintf(stderr, "player_start: %s\n", LSOUNDPLAYER_START_ERROR_TEXT);
            return 1;
        }
        const Clock::time_point heard = monitor.WaitForSound();
        toDevice.push_back(MsSince(request, driver.firstWrite));
        toSink.push_back(heard == Clock::time_point{} ? -1 : MsSince(request, heard));
        player.Stop();
        queue.RunPending();
        std::this_thread::sleep_for(std::chrono::milliseconds(700));
    }
    Report("play request -> first buffer at the device:", toDevice);
    Report("play request -> audible at the null sink:", toSink);
    return 0;
}
