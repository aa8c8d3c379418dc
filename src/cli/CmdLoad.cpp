#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "cli/CliOutput.h"
#include "cli/Commands.h"
#include "loading/LoadList.h"
#include "loading/LoadListItem.h"
#include "platform/SingleInstance.h"
#include "runtime/DataFolders.h"
#include "runtime/MainNotify.h"
#include "runtime/OfdLock.h"

namespace {

constexpr int kErrorPollMs = 20;

// The main window's part for a load from the command line: progress on standard error. An
// error is only flagged here (the notifier posts it under its own lock); the waiting loop
// prints it.
class ConsoleWindow : public MainNotifyTarget {
public:
    bool Send(int, intptr_t, intptr_t, int) override { return true; }
    void Post(int message, intptr_t, intptr_t lParam) override {
        if (message == MAINNOTIFY_PROGRESS) {
            progress.SetProgress(double(lParam) / 100.0);
        } else if (message == MAINNOTIFY_ERROR) {
            bErrorPending = true;
        }
    }
    void PrintPendingError() {
        if (bErrorPending.exchange(false)) {
            CliError(MainNotify::Instance().PendingError());
            MainNotify::Instance().ClearError();
        }
    }

private:
    LConsoleController progress{"load"};
    std::atomic<bool> bErrorPending{false};
};

struct LoadArgs {
    std::vector<std::string> files;
    bool bDelete = false;
};

bool ParseLoadArgs(int argc, char** argv, LoadArgs& args) {
    for (int i = 0; i < argc; i++) {
        if (std::strcmp(argv[i], "--delete") == 0) {
            args.bDelete = true;
        } else if (argv[i][0] == '-' && argv[i][1] == '-') {
            return false;
        } else {
            std::error_code error;
            args.files.push_back(std::filesystem::absolute(argv[i], error).lexically_normal());
        }
    }
    return !args.files.empty();
}

// Hands the files to an Orvanta running on the same data folder, as a second start would; a
// window that closes before taking them is asked once more, as a second start does. Without a
// running Orvanta nothing is sent (NoInstance) and the files are loaded here.
RunForward HandToRunningOrvanta(const std::vector<std::string>& files) {
    std::vector<std::string> arguments{"orvanta-cli"};
    arguments.insert(arguments.end(), files.begin(), files.end());
    RunForward forward = RunArgumentsForward(DataFolder(), arguments);
    return forward == RunForward::Broken ? RunArgumentsForward(DataFolder(), arguments) : forward;
}

int LoadHere(const LoadArgs& args) {
    ConsoleWindow window;
    MainNotify::Instance().SetTarget(&window);
    StartLoadLists();
    int nExit = 0;
    for (const std::string& szFile : args.files) {
        if (!TheLoadList().AddFile(szFile, args.bDelete)) {
            const char* szRefusal = LoadPathRefusal(szFile);
            CliError(szFile + (szRefusal ? std::string(" cannot be loaded: ") + szRefusal
                                         : std::string(" cannot be queued")));
            nExit = kExitUnusable;
        }
    }
    while (!TheLoadList().WaitEnded(kErrorPollMs)) {
        window.PrintPendingError();
    }
    window.PrintPendingError();
    StopLoadLists();
    MainNotify::Instance().Reset();
    return nExit;
}

// Each file's last write, taken before loading: the record to report is the one made from this
// version of the file (a record of an earlier version does not mean this load succeeded), and
// --delete removes the file.
std::vector<long long> WriteTimes(const std::vector<std::string>& files) {
    std::vector<long long> times;
    for (const std::string& szFile : files) {
        InputTimes input;
        times.push_back(ReadInputTimes(szFile, input) ? input.tWrite : -1);
    }
    return times;
}

// Each file's record, or a line saying it was not loaded.
int ReportRecords(const std::vector<std::string>& files, const std::vector<long long>& times) {
    int nExit = 0;
    for (size_t i = 0; i < files.size(); i++) {
        std::string szRecord = LoadedRecordOf(files[i], times[i]);
        if (szRecord.empty()) {
            CliError(files[i] + " was not loaded");
            nExit = kExitUnusable;
        } else {
            std::printf("%s\t%s\n", files[i].c_str(), szRecord.c_str());
        }
    }
    return nExit;
}

}  // namespace

int RunLoad(int argc, char** argv) {
    LoadArgs args;
    if (!ParseLoadArgs(argc, argv, args)) {
        CliError("usage: orvanta-cli load FILE... [--delete]");
        return kExitUsage;
    }
    // Held while loading here, so that an Orvanta started meanwhile waits: the load queue
    // never has two workers.
    OfdPathLock runLock(RunLockPath(DataFolder()));
    if (args.bDelete && RunArgumentsListening(DataFolder())) {
        // A start hands over paths only, not the permission to delete them.
        CliError(
            "Orvanta is running on this data folder: close it to load with --delete, or "
            "leave out --delete to hand the files to it");
        return kExitUnusable;
    }
    if (!args.bDelete) {
        RunForward forward = HandToRunningOrvanta(args.files);
        if (forward == RunForward::Delivered) {
            std::printf("handed to the running Orvanta\n");
            return 0;
        }
        if (forward == RunForward::Broken) {
            CliError("the running Orvanta did not take the files");
            return kExitUnusable;
        }
        if (forward == RunForward::Foreign) {
            CliError("another user's program holds " + RunSocketPath(DataFolder()) +
                     ": the files are not handed to it");
            return kExitUnusable;
        }
    }
    std::vector<long long> times = WriteTimes(args.files);
    int nQueued = LoadHere(args);
    int nReported = ReportRecords(args.files, times);
    return nQueued != 0 ? nQueued : nReported;
}
