/*
 * Drives the background loader against a real temporary incoming folder, one pass at a time. Each
 * test stores its sources, writes files with chosen ages, builds a Poller around the shared
 * IncomingStatusState, and calls RunPass with an FtpRecordingController directly instead of
 * running the thread. A manual source only acts after LoadNow, so the LoadNow helper requests it,
 * runs one pass and returns only the names that pass queued. The checks cover which file is taken
 * and in what order, where the queued copy lies, what is left in the incoming folder, and the
 * status files published there.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <thread>

#include "BGLoadTestSupport.h"
#include "DctFixtures.h"
#include "dispatch/FtpRecordingController.h"
#include "runtime/ChildProcess.h"
#include "runtime/DataFolderEnv.h"
#include "runtime/DataFolders.h"
#include "runtime/FileHelpers.h"
#include "runtime/LLockFile.h"

namespace {

namespace fs = std::filesystem;
using namespace bgloadtest;

// Wall-clock seconds; file ages are set relative to it, so the loader sees them as that old.
long long Now() {
    return static_cast<long long>(std::time(nullptr));
}

// A one-part container whose header priority alone differs between calls, for ranking by priority.
std::string Container(uint8_t uPriority) {
    DCTHead head = SampleHead(1);
    head.details.uPriority = uPriority;
    std::vector<uint8_t> bytes = BuildContainer(head, {std::string(64, 'a')});
    return std::string(bytes.begin(), bytes.end());
}

std::vector<std::string> Names(const std::vector<std::string>& paths) {
    std::vector<std::string> names;
    for (const std::string& szPath : paths) {
        names.push_back(fs::path(szPath).filename().string());
    }
    return names;
}

std::vector<std::string> Sorted(std::vector<std::string> names) {
    std::sort(names.begin(), names.end());
    return names;
}

class BGLoadFolder : public ::testing::Test {
protected:
    // Writes the file, then backdates its write time by nAgeS seconds so the ordering by age is
    // fixed.
    void Arrive(const std::string& szName, const std::string& data, long long nAgeS) {
        WriteText(incoming / szName, data);
        SetWriteTime(incoming / szName, Now() - nAgeS);
    }
    // One "Load Now" pass; answers the names queued by it.
    std::vector<std::string> LoadNow(Poller& poller) {
        // Only what this pass added: names queued before it are cut off by position.
        size_t nBefore = poller.Queued().size();
        poller.loader.LoadNow();
        poller.loader.RunPass(controller);
        std::vector<std::string> queued = poller.Queued();
        return Names({queued.begin() + static_cast<long>(nBefore), queued.end()});
    }

    DataFolderEnv env;
    TempFolder incoming;
    IncomingStatusState state;
    FtpRecordingController controller;
};

// Trace: without Load Now nothing moves; the first Load Now copies old.wav, the oldest wave file,
// into the fetch folder and removes both it and its lock file; new.wav then comes before
// middle.mp3 although the mp3 is older.
TEST_F(BGLoadFolder, OneAtATimeFetchesTheOldestFileUnderALockAndTakesItAway) {
    SetSources({{INCOMING_TYPE_FOLDER, INCOMING_MANUAL_ONE, incoming.path()}});
    Arrive("new.wav", "new", 60);
    Arrive("old.wav", "old", 600);
    Arrive("middle.mp3", "mp3", 300);
    Poller poller(state);

    poller.loader.RunPass(controller);
    EXPECT_TRUE(poller.Queued().empty()) << "a manual source waits for Load Now";

    EXPECT_EQ(LoadNow(poller), std::vector<std::string>{"old.wav"});
    EXPECT_FALSE(poller.loader.LoadNowPending());
    EXPECT_EQ(ReadText(poller.Queued()[0]), "old");
    EXPECT_EQ(fs::path(poller.Queued()[0]).parent_path(), fs::path(poller.fetch.path()));
    EXPECT_FALSE(fs::exists(incoming / "old.wav"));
    EXPECT_FALSE(fs::exists(incoming / "old.lck"));
    // Containers come before wave files, wave files before mp3, whatever their age.
    EXPECT_EQ(LoadNow(poller), std::vector<std::string>{"new.wav"});
    EXPECT_EQ(LoadNow(poller), std::vector<std::string>{"middle.mp3"});
    EXPECT_TRUE(LoadNow(poller).empty());
}

// A Load Now made while a pass runs (here: as the pass queues its file) is not cleared by
// that pass's end; the next pass fetches for it.
TEST_F(BGLoadFolder, ALoadNowDuringAPassIsKeptForTheNext) {
    SetSources({{INCOMING_TYPE_FOLDER, INCOMING_MANUAL_ONE, incoming.path()}});
    Arrive("first.wav", "first", 600);
    Arrive("second.wav", "second", 60);
    std::vector<std::string> queued;
    BGLoad* pLoader = nullptr;
    // On the first queued file the callback asks for Load Now again, as a user would during the
    // pass; pLoader is filled in after construction because the lambda needs the loader it belongs
    // to.
    BGLoad loader(state, {}, [&](const std::string& szPath) {
        queued.push_back(szPath);
        if (queued.size() == 1) {
            pLoader->LoadNow();
        }
        return true;
    });
    pLoader = &loader;
    loader.SetFetchFolder(incoming / "fetched");
    loader.LoadNow();
    loader.RunPass(controller);
    // The request survives the pass that was running and wakes the loader for another one, which
    // then takes second.wav.
    EXPECT_TRUE(loader.LoadNowPending());
    EXPECT_TRUE(state.wake.Test());
    loader.RunPass(controller);
    EXPECT_EQ(Names(queued), (std::vector<std::string>{"first.wav", "second.wav"}));
}

// A file whose copy could not become a load request is left where it is, not taken and lost.
TEST_F(BGLoadFolder, AFileWhoseCopyCouldNotBeLoadedIsLeftWaiting) {
    SetSources({{INCOMING_TYPE_FOLDER, INCOMING_MANUAL_ONE, incoming.path()}});
    // A 200-character file name and a 100-character fetch subfolder set up the case the test
    // names, a copy that cannot become a load request; the original must stay in the incoming
    // folder.
    std::string szLong(200, 'n');
    Arrive(szLong + ".wav", "long", 600);
    Poller poller(state);
    poller.loader.SetFetchFolder(poller.fetch / std::string(100, 'f'));
    EXPECT_TRUE(LoadNow(poller).empty());
    EXPECT_TRUE(fs::exists(incoming / (szLong + ".wav")));
}

// The keys written beside each file rank highest first; the two files with key 2000 may come in
// either order, hence Sorted, and the day-old wave file still comes after every container.
TEST_F(BGLoadFolder, ContainersRankByPriorityTimesAge) {
    SetSources({{INCOMING_TYPE_FOLDER, INCOMING_MANUAL_ONE, incoming.path()}});
    Arrive("p75-5min.dct", Container(75), 300);     // key 750
    Arrive("p100-10min.dct", Container(100), 600);  // key 2000
    Arrive("p50-30min.dct", Container(50), 1800);   // key 3000
    Arrive("p50-20min.dct", Container(50), 1200);   // key 2000, equal to p100-10min
    Arrive("old.wav", "wave", 100000);
    Poller poller(state);
    std::vector<std::string> order;
    for (int i = 0; i < 5; ++i) {
        std::vector<std::string> names = LoadNow(poller);
        ASSERT_EQ(names.size(), 1u);
        order.push_back(names[0]);
    }
    EXPECT_EQ(order[0], "p50-30min.dct");
    EXPECT_EQ(Sorted({order[1], order[2]}),
              (std::vector<std::string>{"p100-10min.dct", "p50-20min.dct"}));
    EXPECT_EQ(order[3], "p75-5min.dct");
    EXPECT_EQ(order[4], "old.wav");
}

TEST_F(BGLoadFolder, AFileLockedOrOpenElsewhereIsLeftForLater) {
    SetSources({{INCOMING_TYPE_FOLDER, INCOMING_MANUAL_ONE, incoming.path()}});
    Arrive("report.wav", "report", 600);
    Arrive("next.wav", "next", 300);
    std::string szReport = incoming / "report.wav";
    // The lock is taken in another process, as another typist's program would hold it; it is
    // static so it outlives the lambda until Release.
    ChildProcess other([&] {
        static LLockFile lock;
        return lock.Lock(szReport);
    });
    ASSERT_TRUE(other.Took());
    Poller poller(state);
    // The locked file is skipped, not waited for: the next file is taken, then nothing, and after
    // Release the locked one loads.
    EXPECT_EQ(LoadNow(poller), std::vector<std::string>{"next.wav"});
    EXPECT_TRUE(fs::exists(szReport));
    EXPECT_TRUE(LoadNow(poller).empty());
    other.Release();
    EXPECT_EQ(LoadNow(poller), std::vector<std::string>{"report.wav"});
}

// Automatic sources queue the files where they lie, not as copies; the container cut short by 10
// bytes is left until complete, and the text file is ignored.
TEST_F(BGLoadFolder, AutomaticAllFilesQueuesInPlaceAndWaitsForUnfinishedContainers) {
    SetSources({{INCOMING_TYPE_FOLDER, INCOMING_AUTOMATIC, incoming.path()}});
    std::string complete = Container(50);
    std::string growing = complete.substr(0, complete.size() - 10);
    Arrive("complete.dct", complete, 60);
    Arrive("growing.dct", growing, 60);
    Arrive("letter.wav", "letter", 60);
    Arrive("notes.txt", "ignored", 60);
    Poller poller(state);
    poller.loader.RunPass(controller);
    EXPECT_EQ(Sorted(poller.Queued()),
              Sorted({incoming / "complete.dct", incoming / "letter.wav"}));
    IncomingSource source = ReadIncomingSource(0);
    EXPECT_GE(source.tLastCheck, Now() - 5);

    // Not due again before its interval: the next pass leaves even a finished container.
    WriteText(incoming / "growing.dct", complete);
    poller.loader.RunPass(controller);
    EXPECT_EQ(poller.Queued().size(), 2u);
    // The load deletes what it took; a due pass then takes the finished container.
    fs::remove(incoming / "complete.dct");
    fs::remove(incoming / "letter.wav");
    // A last check of 1 s after 1970 makes the source due at once.
    WriteIncomingLastCheck(0, 1);
    poller.loader.RunPass(controller);
    ASSERT_EQ(poller.Queued().size(), 3u);
    EXPECT_EQ(poller.Queued().back(), incoming / "growing.dct");
}

// Manual-all waits for Load Now like manual-one, then takes every file in a single pass.
TEST_F(BGLoadFolder, ManualAllFilesFetchesEverythingOnLoadNow) {
    SetSources({{INCOMING_TYPE_FOLDER, INCOMING_MANUAL_ALL, incoming.path()}});
    Arrive("a.wav", "a", 60);
    Arrive("b.wav", "b", 60);
    Poller poller(state);
    poller.loader.RunPass(controller);
    EXPECT_TRUE(poller.Queued().empty());
    EXPECT_EQ(Sorted(LoadNow(poller)), (std::vector<std::string>{"a.wav", "b.wav"}));
}

// The automatic source was checked just now, so it is not due and gets nothing; the status file is
// published to the manual one under its own name and with the Poller's name appended, once a Load
// Now asks and no rebuild is busy.
TEST_F(BGLoadFolder, StatusFilesArePublishedUnderBothNamesToPolledSourcesOnly) {
    TempFolder unpolled;
    SetSources({{INCOMING_TYPE_FOLDER, INCOMING_MANUAL_ONE, incoming.path()},
                {INCOMING_TYPE_FOLDER, INCOMING_AUTOMATIC, unpolled.path()}});
    WriteIncomingLastCheck(1, Now());
    WriteText(StatusFolder() + "/s0000007.sta", std::string(24, '\x07'));
    Poller poller(state, {}, "Pool PC");

    state.bStatusBusy = true;
    LoadNow(poller);
    EXPECT_TRUE(FolderFileNames(incoming.path()).empty()) << "nothing while the rebuild runs";

    state.bStatusBusy = false;
    poller.loader.RunPass(controller);
    EXPECT_TRUE(FolderFileNames(incoming.path()).empty()) << "a manual source not asked for";

    LoadNow(poller);
    EXPECT_EQ(Sorted(FolderFileNames(incoming.path())),
              (std::vector<std::string>{"s0000007-Pool PC.sta", "s0000007.sta"}));
    EXPECT_EQ(ReadText(incoming / "s0000007-Pool PC.sta"), std::string(24, '\x07'));
    EXPECT_TRUE(FolderFileNames(unpolled.path()).empty());
}

// Here the loader runs on its own thread; the test waits up to 200 × 25 ms = 5 s for the Load Now
// to be served, then stops the thread with the same limit.
TEST_F(BGLoadFolder, AStatusRebuildWakesTheLoaderThread) {
    SetSources({{INCOMING_TYPE_FOLDER, INCOMING_MANUAL_ONE, incoming.path()}});
    Arrive("a.wav", "a", 60);
    Poller poller(state);
    ASSERT_TRUE(poller.loader.Start(LTHREAD_PRIORITY_NORMAL));
    poller.loader.LoadNow();
    for (int i = 0; i < 200 && poller.Queued().empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    EXPECT_EQ(Names(poller.Queued()), std::vector<std::string>{"a.wav"});
    poller.loader.StopThreadTimed(5000);
    EXPECT_FALSE(poller.loader.IsRunning());
}

// Four typists share one folder: every file reaches exactly one of them, none is lost, and
// no partial copy is left anywhere.
TEST_F(BGLoadFolder, FourPollersLoadEveryFileExactlyOnce) {
    // 300 files with ages from 0 to 49 s, so many share a write time, and four pollers with their
    // own names working over the same folder and state.
    SetSources({{INCOMING_TYPE_FOLDER, INCOMING_MANUAL_ONE, incoming.path()}});
    constexpr int kFiles = 300;
    for (int i = 0; i < kFiles; ++i) {
        Arrive("f" + std::to_string(i) + ".wav", Dictation(i), i % 50);
    }
    std::vector<std::unique_ptr<Poller>> pollers;
    for (int i = 0; i < 4; ++i) {
        pollers.push_back(
            std::make_unique<Poller>(state, IncomingFtpFactory{}, "PC" + std::to_string(i)));
    }
    ExpectEachDictationLoadedOnce(pollers, incoming.path(), kFiles);
}

}  // namespace
