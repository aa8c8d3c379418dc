// poll: passes of the incoming loader in the foreground; status-files: the status rebuild.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cli/CliOutput.h"
#include "cli/Commands.h"
#include "dispatch/IncomingFtpClient.h"
#include "loading/BGLoad.h"
#include "loading/LoadList.h"
#include "loading/LoadListItem.h"
#include "loading/Status.h"
#include "platform/SingleInstance.h"
#include "runtime/DataFolders.h"
#include "runtime/FileHelpers.h"
#include "runtime/FilePaths.h"
#include "runtime/OfdLock.h"

namespace {

// The pause between passes when --wait is not given: 30000 ms is 30 seconds.
constexpr int kDefaultWaitMs = 30000;
// How often ReportLoads asks whether the load queue has drained.
constexpr int kLoadPollMs = 20;

// With no options there is one pass, and the loader keeps its own computer name.
struct PollArgs {
    int nPasses = 1;
    int nWaitMs = kDefaultWaitMs;
    std::string szComputer;
};

// Accepts only a whole decimal number from 0 to 1000000000, and leaves n untouched on failure. For
// example, "12x" fails because szEnd stops at 'x', and "" fails because szEnd stays at szText.
bool ParseCount(const char* szText, int& n) {
    char* szEnd = nullptr;
    long nValue = std::strtol(szText, &szEnd, 10);
    if (szEnd == szText || *szEnd != 0 || nValue < 0 || nValue > 1000000000) {
        return false;
    }
    // The upper bound keeps the value within int range.
    n = static_cast<int>(nValue);
    return true;
}

// Options may come in any order, and a repeated option overrides the earlier one. An option with
// no value after it, or any other word, fails the whole parse. --loop 0 is refused, but --wait 0
// is accepted.
bool ParsePollArgs(int argc, char** argv, PollArgs& args) {
    for (int i = 0; i < argc; i++) {
        bool bHasValue = i + 1 < argc;
        if (std::strcmp(argv[i], "--loop") == 0 && bHasValue) {
            if (!ParseCount(argv[++i], args.nPasses) || args.nPasses < 1) {
                return false;
            }
        } else if (std::strcmp(argv[i], "--wait") == 0 && bHasValue) {
            if (!ParseCount(argv[++i], args.nWaitMs)) {
                return false;
            }
        } else if (std::strcmp(argv[i], "--computer") == 0 && bHasValue) {
            args.szComputer = argv[++i];
        } else {
            return false;
        }
    }
    return true;
}

// A file the loader queued, with its last write as fetched: the record made from it.
struct Queued {
    std::string szPath;
    // Read before the file is queued and passed to LoadedRecordOf, so a record of an earlier
    // version of the file is not reported as this load.
    long long tWrite = -1;
};

// Waits for the load queue, then names the record made from each file (or says it was not).
int ReportLoads(std::vector<Queued>& queued) {
    // The empty body just spins: WaitEnded returns false until the queue ends, checking every
    // kLoadPollMs.
    while (!TheLoadList().WaitEnded(kLoadPollMs)) {
    }
    int nExit = 0;
    for (const Queued& file : queued) {
        std::string szRecord = LoadedRecordOf(file.szPath, file.tWrite);
        std::string szName = _GetFileFromPath(file.szPath);
        if (szRecord.empty()) {
            CliError(szName + " was not loaded");
            nExit = kExitUnusable;
        } else {
            std::printf("loaded %s -> %s\n", szName.c_str(), _GetFileFromPath(szRecord).c_str());
        }
    }
    std::fflush(stdout);
    // Cleared so that the next pass reports only the files it queued itself.
    queued.clear();
    return nExit;
}

int PollHere(const PollArgs& args) {
    std::vector<Queued> queued;
    // The loader calls this for each fetched file. Times are read first, and only files the load
    // list accepts are remembered. The true argument is the flag load passes for --delete.
    BGLoad loader(TheIncomingStatusState(), &IncomingFtpClient::Make,
                  [&queued](const std::string& szPath) {
                      InputTimes times;
                      ReadInputTimes(szPath, times);
                      if (!TheLoadList().AddFile(szPath, true)) {
                          return false;
                      }
                      queued.push_back({szPath, times.tWrite});
                      return true;
                  });
    // An empty --computer leaves the loader's own name in place.
    if (!args.szComputer.empty()) {
        loader.SetComputerName(args.szComputer);
    }
    LConsoleController controller("poll");
    // Started once for all passes and stopped after the last, as LoadHere does for a single batch.
    StartLoadLists();
    int nExit = 0;
    for (int nPass = 0; nPass < args.nPasses; ++nPass) {
        // The first pass runs at once; each later pass first waits on the shared state's wake with
        // --wait as the timeout.
        if (nPass > 0) {
            TheIncomingStatusState().wake.Wait(args.nWaitMs);
        }
        loader.LoadNow();
        loader.RunPass(controller);
        // std::max keeps the highest exit code seen over all passes, so a failed pass is not
        // hidden by a later clean one.
        nExit = std::max(nExit, ReportLoads(queued));
    }
    StopLoadLists();
    return nExit;
}

}  // namespace

int RunPoll(int argc, char** argv) {
    PollArgs args;
    if (!ParsePollArgs(argc, argv, args)) {
        CliError("usage: orvanta-cli poll [--loop N] [--wait MS] [--computer NAME]");
        return kExitUsage;
    }
    // Held while polling, so that an Orvanta started meanwhile waits: the load queue never has
    // two workers.
    OfdPathLock runLock(RunLockPath(DataFolder()));
    // The lock is taken before this check, so no instance can start between the check and the
    // polling.
    if (RunArgumentsListening(DataFolder())) {
        CliError("Orvanta is running on this data folder: its Load Now polls the sources");
        return kExitUnusable;
    }
    return PollHere(args);
}

// Takes no arguments. It rebuilds the status files, then prints the full path of each file in the
// status folder.
int RunStatusFiles(int argc, char**) {
    if (argc != 0) {
        CliError("usage: orvanta-cli status-files");
        return kExitUsage;
    }
    Status status(TheIncomingStatusState());
    status.Rebuild();
    std::vector<std::string> names = FolderFileNames(StatusFolder());
    // Sorted so the printed order does not depend on the order of the folder listing.
    std::sort(names.begin(), names.end());
    for (const std::string& szName : names) {
        std::printf("%s/%s\n", StatusFolder().c_str(), szName.c_str());
    }
    return 0;
}
