// The file-transfer dock over a real folder standing in for a recorder's memory card.

#include "dock/DockTransfer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "runtime/DataFolderEnv.h"
#include "runtime/SettingsDefaults.h"

namespace fs = std::filesystem;

namespace {

// The card is a folder inside the test's data folder, so it goes away with the environment.
class DockTransferTest : public ::testing::Test {
protected:
    DockTransferTest() : szCard(env.data() + "/card") { fs::create_directories(szCard); }

    // A file on the card written at tWrite (seconds since 1970).
    std::string Put(const std::string& szName, long long tWrite) {
        // Parent folders are made for nested names; the write time goes from time_t through the
        // system clock into the file clock with from_sys, so tWrite 300 is 300 s after 1970 on the
        // file.
        const std::string szPath = szCard + "/" + szName;
        fs::create_directories(fs::path(szPath).parent_path());
        std::ofstream(szPath) << "audio";
        fs::last_write_time(szPath, fs::file_time_type::clock::from_sys(
                                        std::chrono::system_clock::from_time_t(tWrite)));
        return szPath;
    }

    // Paths relative to the card, so expectations need not spell out the temporary folder.
    std::vector<std::string> Names(const std::vector<DockFile>& files) const {
        std::vector<std::string> names;
        for (const DockFile& file : files) {
            names.push_back(fs::relative(file.szPath, szCard).string());
        }
        return names;
    }

    // Loads the card as the dock command does, recording what was queued.
    DockTransferResult Dock(bool bRefuseAll = false) {
        queued.clear();
        // The callback stands in for queueing a load: it records each path relative to the card
        // with its delete flag and answers whether the load was taken; bRefuseAll refuses every
        // file.
        return DockLoadFiles([&](const std::string& szPath, bool bDelete) {
            queued.emplace_back(fs::relative(szPath, szCard).string(), bDelete);
            return !bRefuseAll;
        });
    }

    DataFolderEnv env;
    std::string szCard;
    std::vector<std::pair<std::string, bool>> queued;
};

TEST_F(DockTransferTest, ListsTheLoadableFilesOfTheCardOldestFirst) {
    Put("DSS_FLDA/DS400012.DSS", 300);
    Put("DSS_FLDB/memo.mp3", 100);
    Put("notes.txt", 50);
    Put(".Trash/old.wav", 10);
    Put(".hidden.wav", 10);
    Put("a/b/c/d/too-deep.wav", 10);
    Put("a/b/c/deep.wav", 200);
    Put("letter.dct", 250);
    EXPECT_EQ(Names(DockFilesToLoad(szCard, 0)),
              (std::vector<std::string>{"DSS_FLDB/memo.mp3", "a/b/c/deep.wav", "letter.dct",
                                        "DSS_FLDA/DS400012.DSS"}));
    EXPECT_EQ(Names(DockFilesToLoad(szCard, 250)),
              (std::vector<std::string>{"letter.dct", "DSS_FLDA/DS400012.DSS"}));
}

// Options are folder, delete, only-new: the first dock queues both files without delete and
// remembers 2000, the newest write time.
TEST_F(DockTransferTest, QueuesWithTheDeleteOptionAndOnlyNewRemembersTheNewestFile) {
    Put("one.wav", 1000);
    Put("two.wav", 2000);
    StoreDockTransferOptions({szCard, false, true});
    DockTransferResult result = Dock();
    EXPECT_EQ(result.nQueued, 2);
    EXPECT_TRUE(result.szError.empty());
    EXPECT_EQ(queued,
              (std::vector<std::pair<std::string, bool>>{{"one.wav", false}, {"two.wav", false}}));
    EXPECT_EQ(ReadSetting(kDockTnfDate), 2000);

    Put("three.wav", 3000);
    result = Dock();
    // The newest file of the last dock comes again: the loader knows it, and a file written in
    // the same second after the last dock is not lost.
    EXPECT_EQ(queued, (std::vector<std::pair<std::string, bool>>{{"two.wav", false},
                                                                 {"three.wav", false}}));
    EXPECT_EQ(ReadSetting(kDockTnfDate), 3000);

    // With only-new off every file is queued again, with delete set, and the remembered time stays
    // at 3000.
    StoreDockTransferOptions({szCard, true, false});
    result = Dock();
    EXPECT_EQ(result.nQueued, 3);
    EXPECT_TRUE(queued.front().second) << "delete after loading";
    EXPECT_EQ(ReadSetting(kDockTnfDate), 3000) << "kept while only-new is off";
}

// A refused file is reported by its full path, and the remembered time is not advanced, so it will
// be offered again.
TEST_F(DockTransferTest, RefusedFilesAreNamedAndNotRemembered) {
    Put("one.wav", 1000);
    StoreDockTransferOptions({szCard, true, true});
    const DockTransferResult result = Dock(true);
    EXPECT_EQ(result.nQueued, 0);
    EXPECT_EQ(result.refused, std::vector<std::string>{szCard + "/one.wav"});
    EXPECT_EQ(ReadSetting(kDockTnfDate), 0);
}

// An empty folder setting and a folder that does not exist each give their own message, and
// neither queues anything.
TEST_F(DockTransferTest, AMissingOrUnsetFolderIsAnErrorAndQueuesNothing) {
    const std::pair<std::string, const char*> cases[] = {
        {"", "Please choose the folder"}, {szCard + "/unplugged", "cannot be found"}};
    for (const auto& [szFolder, szSays] : cases) {
        SCOPED_TRACE(szFolder);
        StoreDockTransferOptions({szFolder, true, false});
        const DockTransferResult result = Dock();
        EXPECT_NE(result.szError.find(szSays), std::string::npos) << result.szError;
        EXPECT_TRUE(queued.empty());
    }
}

// Defaults are no folder, delete after loading, and all files rather than only new ones.
TEST_F(DockTransferTest, OptionsComeBackAsStored) {
    const DockTransferOptions defaults = ReadDockTransferOptions();
    EXPECT_TRUE(defaults.szFolder.empty());
    EXPECT_TRUE(defaults.bDelete);
    EXPECT_FALSE(defaults.bOnlyNew);
    StoreDockTransferOptions({"/media/card", false, true});
    const DockTransferOptions stored = ReadDockTransferOptions();
    EXPECT_EQ(stored.szFolder, "/media/card");
    EXPECT_FALSE(stored.bDelete);
    EXPECT_TRUE(stored.bOnlyNew);
}

}  // namespace
