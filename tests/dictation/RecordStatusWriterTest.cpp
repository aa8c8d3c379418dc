/*
 * Tests RecordStatusWriter, which takes batches of record paths with status texts, writes each
 * text as the status key of its record on the writer's thread, and then starts a list rebuild
 * through the updater that SetUp installs. Each entry of the updater's Seen list holds the
 * statuses it read from the records at one rebuild, so the tests can tell whether texts were on
 * disk before that rebuild. HoldWriter parks the thread in the first rebuild, so later posts pile
 * up and coalescing can be checked through Pending, Forget and Finish. TearDown calls Finish
 * before it deletes the folder.
 */
#include "dictation/RecordStatusWriter.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "dictation/DictationRecord.h"
#include "dictation/ListFixture.h"
#include "runtime/Settings.h"

namespace {

namespace fs = std::filesystem;
using listtest::kStatusWaitMs;
using listtest::ReadBytes;
using listtest::ReadingUpdater;
using listtest::WriteBytes;

class RecordStatusWriterTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The process id and the test name keep parallel runs and tests out of each other's
        // folders. The remove_all that follows clears anything a crashed run left under the same
        // name.
        folder = fs::temp_directory_path() /
                 ("orvanta-statuswriter-" + std::to_string(getpid()) + "-" + info->name());
        fs::remove_all(folder);
        fs::create_directories(folder);
        // The updater has to be set before the first Post, or the first rebuild would go
        // unrecorded.
        writer.SetStatusUpdater(&updater);
    }
    void TearDown() override {
        // Finish comes before remove_all so that the writer thread has stopped writing records
        // before their folder disappears.
        writer.Finish();
        fs::remove_all(folder);
    }

    // Records "00000000.dat" ... with a name each; answers their paths.
    std::vector<std::string> MakeRecords(int count) {
        std::vector<std::string> paths;
        for (int i = 0; i < count; ++i) {
            paths.push_back((folder / RecordFileName(i)).string());
            WriteBytes(paths.back(), "[file]\nname=dictation " + std::to_string(i) + "\n");
        }
        // Tells the updater which records to read at each rebuild.
        updater.records = paths;
        return paths;
    }
    static std::vector<RecordStatus> Texts(const std::vector<std::string>& records,
                                           const std::string& prefix) {
        std::vector<RecordStatus> statuses;
        for (size_t i = 0; i < records.size(); ++i) {
            // Record i gets the prefix followed by its index, so with the prefix "List " the first
            // record gets "List 0".
            statuses.push_back({records[i], prefix + std::to_string(i)});
        }
        return statuses;
    }
    // Holds the writer's thread in the rebuild that follows a first write, until release is
    // set or the writer is told to stop; whatever is posted meanwhile waits.
    void HoldWriter(const std::string& record) {
        // onStart runs at the start of every rebuild, but only the first one blocks. Waiting on
        // the stop signal as well as release lets Finish end a test that never sets release;
        // without it, TearDown would hang.
        updater.onStart = [this] {
            if (!held.Test()) {
                held.Set();
                release.WaitSignalDual(writer.StopSignal().Handle(), LWAIT_INFINITE);
            }
        };
        writer.Post({{record, "before the hold"}});
        // Waits until the thread is really blocked, so texts posted after this are sure to queue
        // and not be written at once.
        ASSERT_TRUE(held.Wait(kStatusWaitMs));
    }

    fs::path folder;
    ReadingUpdater updater;
    LSignalObject held;
    LSignalObject release;
    RecordStatusWriter writer;
};

TEST_F(RecordStatusWriterTest, TextsAreInTheRecordsWhenTheRebuildStarts) {
    const std::vector<std::string> records = MakeRecords(40);
    // With 40 records, the last rebuild must already see every text. That proves all writes
    // finished before the rebuild read the records.
    writer.Post(Texts(records, "List "));
    ASSERT_TRUE(writer.WaitWritten(kStatusWaitMs));

    const auto seen = updater.Seen();
    ASSERT_FALSE(seen.empty());
    for (size_t i = 0; i < records.size(); ++i) {
        EXPECT_EQ(seen.back()[i], "List " + std::to_string(i));
        // The rest of the record stays as it was.
        EXPECT_EQ(ReadBytes(records[i]), "[file]\nname=dictation " + std::to_string(i) +
                                             "\nstatus=List " + std::to_string(i) + "\n");
    }
}

TEST_F(RecordStatusWriterTest, AnUpdateWithoutChangesStillRebuilds) {
    // An empty batch writes nothing but still causes exactly one rebuild.
    writer.Post({});
    ASSERT_TRUE(writer.WaitWritten(kStatusWaitMs));
    EXPECT_EQ(updater.Seen().size(), 1u);
}

TEST_F(RecordStatusWriterTest, TextsWaitingAtFinishAreWrittenOnlyTheLatestOfEach) {
    const std::vector<std::string> records = MakeRecords(200);
    HoldWriter(records[0]);
    // Both batches queue behind the held write. The second replaces the first for each record,
    // which is why Pending already answers "List 199".
    writer.Post(Texts(records, "stale "));
    writer.Post(Texts(records, "List "));
    EXPECT_EQ(writer.Pending(records[199]), "List 199");

    // release is never set here. Finish fires the stop signal, which frees the hold, and the
    // queued texts are still written before the thread ends.
    writer.Finish();
    for (size_t i = 0; i < records.size(); ++i) {
        EXPECT_EQ(SettingsReadString(records[i], "file", "status"), "List " + std::to_string(i));
    }
    // The last rebuild came after the last write.
    const auto seen = updater.Seen();
    // One rebuild is the held one and the other follows the single coalesced write. The stale
    // batch never gets a rebuild of its own.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen.back()[199], "List 199");
    EXPECT_FALSE(writer.Pending(records[199]));
}

TEST_F(RecordStatusWriterTest, RecordsThatAreGoneAreNeverCreated) {
    const std::vector<std::string> records = MakeRecords(3);
    const std::string never = (folder / "00000009.dat").string();
    const std::string emptied = records[2];
    // A record cut down to zero bytes must stay empty; it must not gain a file section with a
    // status.
    WriteBytes(emptied, "");
    HoldWriter(records[0]);
    // The four entries cover a normal record, one forgotten and then moved, one that never
    // existed, and one that is empty.
    writer.Post({{records[0], "List 1 of 2"},
                 {records[1], "Current"},
                 {never, "List 2 of 2"},
                 {emptied, "List 3 of 3"}});
    // Done while its text waits: the list forgets it before the record moves away.
    writer.Forget(records[1]);
    EXPECT_FALSE(writer.Pending(records[1]));
    fs::rename(records[1], folder / "moved.dat");
    release.Set();
    ASSERT_TRUE(writer.WaitWritten(kStatusWaitMs));

    EXPECT_EQ(SettingsReadString(records[0], "file", "status"), "List 1 of 2");
    EXPECT_FALSE(fs::exists(records[1]));
    // The moved record has no status, because Forget dropped its text before the writer was
    // released.
    EXPECT_EQ(SettingsReadString((folder / "moved.dat").string(), "file", "status"), "");
    EXPECT_FALSE(fs::exists(never));
    EXPECT_EQ(ReadBytes(emptied), "");
}

TEST_F(RecordStatusWriterTest, PostsAfterFinishStartTheWriterAgain) {
    const std::vector<std::string> records = MakeRecords(2);
    writer.Post({{records[0], "Current"}});
    writer.Finish();
    // Finish already wrote the first text. This second Post has to start a new thread, or
    // WaitWritten would time out.
    writer.Post({{records[1], "List 2 of 2"}});
    ASSERT_TRUE(writer.WaitWritten(kStatusWaitMs));
    EXPECT_EQ(SettingsReadString(records[0], "file", "status"), "Current");
    EXPECT_EQ(SettingsReadString(records[1], "file", "status"), "List 2 of 2");
}

}  // namespace
