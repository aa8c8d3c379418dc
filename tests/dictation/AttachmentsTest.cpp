/*
 * Tests attaching files to a dictation record. AddAttachment copies a file beside the record's
 * .dat, under the record's base name followed by a stored name, and lists that name in the
 * record's "attachments" section. AttachmentNames and AttachmentFile read the list back,
 * RemoveAttachments deletes entries and their copies, and SaveAttachmentCopy writes a copy
 * elsewhere. Each test starts from record 00000001 with its own audio and notes, so the checks can
 * also confirm those files survive. The stored names show how a file's own name is changed so the
 * copy cannot land on any record's files.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

#include "dictation/Attachments.h"
#include "dictation/DictationRecord.h"
#include "dictation/ListFixture.h"
#include "runtime/Settings.h"
#include "runtime/TempFolder.h"

namespace {

namespace fs = std::filesystem;
using listtest::ReadBytes;
using listtest::WriteBytes;

// The "Current" folder with record 00000001 (audio and notes of its own) and a folder of files
// the typist attaches from.
class AttachmentsTest : public ::testing::Test {
protected:
    // Members are set before this body runs, so the paths used here are filled in. The .dat holds
    // only a [file] section, so the record starts with no attachments.
    AttachmentsTest() {
        fs::create_directories(szCurrent);
        fs::create_directories(szSources);
        WriteBytes(szDat, "[file]\nname=Letter\n");
        WriteBytes(Current("00000001.wav"), "audio");
        WriteBytes(Current("00000001.txt"), "notes");
    }

    std::string Current(const std::string& szName) { return szCurrent + "/" + szName; }
    // A file to attach, holding its own name.
    std::string Source(const std::string& szName) {
        // Writing "content of <name>" lets each test check which source a stored copy came from.
        const std::string szPath = szSources + "/" + szName;
        WriteBytes(szPath, "content of " + szName);
        return szPath;
    }

    // Members are built in the order declared. folder must come first, and szCurrent must come
    // before szDat, since szDat is built through Current().
    TempFolder folder;
    const std::string szCurrent = folder / "Current";
    const std::string szSources = folder / "from";
    const std::string szDat = Current("00000001.dat");
};

TEST_F(AttachmentsTest, AddedFilesAreCopiedBesideTheRecordAndListedOnce) {
    EXPECT_EQ(AddAttachment(szDat, Source("letter.doc")), AttachResult::Added);
    EXPECT_EQ(AddAttachment(szDat, Source("notes.txt")), AttachResult::Added);
    EXPECT_EQ(AttachmentNames(szDat), (std::vector<std::string>{"letter.doc", "notes.txt"}));
    EXPECT_EQ(ReadBytes(Current("00000001letter.doc")), "content of letter.doc");
    EXPECT_EQ(SettingsReadString(szDat, "attachments", "count"), "2");
    struct stat info {};
    // The low six mode bits are the group and other permissions, and all of them must be clear on
    // the copy.
    ASSERT_EQ(stat(Current("00000001letter.doc").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 077, 0u) << "dictation files are private";

    // The same name again: the copy and the record stay as they are.
    WriteBytes(szSources + "/letter.doc", "a newer letter");
    // The newer source is ignored: an already listed name gives AlreadyAttached, and neither the
    // copy nor the count changes.
    EXPECT_EQ(AddAttachment(szDat, szSources + "/letter.doc"), AttachResult::AlreadyAttached);
    EXPECT_EQ(ReadBytes(Current("00000001letter.doc")), "content of letter.doc");
    EXPECT_EQ(AttachmentNames(szDat).size(), 2u);

    // A source that cannot be read gives Failed, leaves no copy in the folder and adds no entry.
    EXPECT_EQ(AddAttachment(szDat, szSources + "/missing.doc"), AttachResult::Failed);
    EXPECT_FALSE(fs::exists(Current("00000001missing.doc")));
    EXPECT_EQ(AttachmentNames(szDat).size(), 2u);
}

// Before, the record's base name followed by the file's own name could be the dictation's
// audio, notes, record or track file.
TEST_F(AttachmentsTest, AnAddedFileNeverTakesTheRecordsOwnFiles) {
    // Each source name is paired with the name it is stored and listed under. ".dat" in any case
    // turns into "_dat", the dot in "_1.owf" and both dots in "a..doc" become "_", a control byte
    // becomes "_", and a name with nothing before its dot is stored under "Default".
    const struct {
        const char* szName;
        const char* szStored;
    } cases[] = {
        {".wav", "Default.wav"},
        {".txt", "Default.txt"},
        {".dat", "Default_dat"},
        {"_1.owf", "_1_owf"},
        {"memo.DAT", "memo_DAT"},
        {"a..doc", "a__doc"},
        {"a\x01"
         "b.doc",
         "a_b.doc"},
    };
    std::vector<std::string> stored;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.szName);
        EXPECT_EQ(AddAttachment(szDat, Source(c.szName)), AttachResult::Added);
        EXPECT_EQ(ReadBytes(Current("00000001" + std::string(c.szStored))),
                  "content of " + std::string(c.szName));
        stored.push_back(c.szStored);
    }
    // The list keeps the order in which the files were added.
    EXPECT_EQ(AttachmentNames(szDat), stored);
    EXPECT_EQ(ReadBytes(Current("00000001.wav")), "audio");
    EXPECT_EQ(ReadBytes(Current("00000001.txt")), "notes");
    // FolderRecords still finds only the one .dat, so no stored name became a second record.
    EXPECT_EQ(FolderRecords(szCurrent), std::vector<std::string>{szDat});
}

// Record names need not all be eight digits: "0001" is a prefix of "00012", and "0001" with
// "2.wav" attached would have written the other dictation's audio.
TEST_F(AttachmentsTest, AnAddedFileNeverTakesAnotherRecordsFiles) {
    // "0001" and "00012" share a prefix. A stored name that begins with a digit gets a leading "_"
    // ("2.wav" becomes "_2.wav"), so the copy cannot become the longer record's audio.
    const std::string szShort = Current("0001.dat");
    WriteBytes(szShort, "[file]\nname=Short\n");
    WriteBytes(Current("00012.dat"), "[file]\nname=Long\n");
    WriteBytes(Current("00012.wav"), "long audio");

    EXPECT_EQ(AddAttachment(szShort, Source("2.wav")), AttachResult::Added);
    EXPECT_EQ(AttachmentNames(szShort), std::vector<std::string>{"_2.wav"});
    EXPECT_EQ(ReadBytes(Current("0001_2.wav")), "content of 2.wav");
    EXPECT_EQ(ReadBytes(Current("00012.wav")), "long audio");
    // Each dictation's files are its own when they are moved or deleted.
    EXPECT_EQ(RecordFiles(szShort),
              (std::vector<std::string>{Current("0001.dat"), Current("0001_2.wav")}));

    // The longer record attaching "letter.doc" and the shorter one "2letter.doc" no longer
    // share one file.
    EXPECT_EQ(AddAttachment(Current("00012.dat"), Source("letter.doc")), AttachResult::Added);
    // Without the "_", this copy and record 00012's "letter.doc" would both be "00012letter.doc";
    // with it the two stay apart.
    EXPECT_EQ(AddAttachment(szShort, Source("2letter.doc")), AttachResult::Added);
    EXPECT_EQ(ReadBytes(Current("00012letter.doc")), "content of letter.doc");
    EXPECT_EQ(ReadBytes(Current("0001_2letter.doc")), "content of 2letter.doc");
}

TEST_F(AttachmentsTest, RemovingRenumbersTheRestInOrderAndDeletesOnlyTheirFiles) {
    // Return values are not checked here; the first test covers adding.
    for (const char* szName : {"a.doc", "b.doc", "c.doc"}) {
        AddAttachment(szDat, Source(szName));
    }
    // Indexes are positions in the list counted from 0. The rest move down, so the list again runs
    // from 0 with no gap, and the key "2" past the new count is removed.
    EXPECT_TRUE(RemoveAttachments(szDat, {0}));
    EXPECT_EQ(AttachmentNames(szDat), (std::vector<std::string>{"b.doc", "c.doc"}));
    EXPECT_EQ(SettingsReadString(szDat, "attachments", "count"), "2");
    EXPECT_EQ(SettingsReadString(szDat, "attachments", "2"), "");
    EXPECT_FALSE(fs::exists(Current("00000001a.doc")));
    EXPECT_TRUE(fs::exists(Current("00000001b.doc")));

    // After one call the list is empty, so both indexes refer to the list as it was before the
    // call.
    EXPECT_TRUE(RemoveAttachments(szDat, {0, 1}));
    EXPECT_TRUE(AttachmentNames(szDat).empty());
    EXPECT_EQ(SettingsReadString(szDat, "attachments", "count"), "0");
    EXPECT_FALSE(fs::exists(Current("00000001b.doc")));
    EXPECT_FALSE(fs::exists(Current("00000001c.doc")));
    EXPECT_EQ(ReadBytes(Current("00000001.wav")), "audio");
}

// Records written elsewhere may list names that stand for the record's own files, another
// record's or a place outside the folder: removing such an item must not delete them.
TEST_F(AttachmentsTest, ListedNamesOfOtherFilesAreNeverTouched) {
    // The .dat is overwritten with a list naming the record's own audio, record 000000012's audio,
    // a path leaving the folder and a notes name in another case. Only "old.doc" names a real
    // attachment.
    WriteBytes(Current("000000012.dat"), "[file]\n");
    WriteBytes(Current("000000012.wav"), "other audio");
    WriteBytes(folder / "outside.doc", "outside");
    WriteBytes(Current("00000001old.doc"), "old attachment");
    WriteBytes(szDat,
               "[file]\nname=Letter\n[attachments]\ncount=5\n0=.wav\n1=2.wav\n2=/../outside.doc\n"
               "3=old.doc\n4=.TXT\n");
    for (const char* szName : {".wav", "2.wav", "/../outside.doc", ".TXT"}) {
        // Each of these names resolves to an empty path instead of the file it would reach.
        EXPECT_EQ(AttachmentFile(szDat, szName), "") << szName;
    }
    EXPECT_EQ(AttachmentFile(szDat, "old.doc"), Current("00000001old.doc"));
    // A 14-byte file already shows as "1 KB", and an empty path gives "0 KB".
    EXPECT_EQ(AttachmentSizeText(AttachmentFile(szDat, "old.doc")), "1 KB");
    EXPECT_EQ(AttachmentSizeText(AttachmentFile(szDat, ".wav")), "0 KB");

    // Removing all five entries deletes only the copy that "old.doc" resolves to, since the others
    // have no path to delete.
    EXPECT_TRUE(RemoveAttachments(szDat, {0, 1, 2, 3, 4}));
    EXPECT_TRUE(AttachmentNames(szDat).empty());
    EXPECT_EQ(ReadBytes(Current("00000001.wav")), "audio");
    EXPECT_EQ(ReadBytes(Current("00000001.txt")), "notes");
    EXPECT_EQ(ReadBytes(Current("000000012.wav")), "other audio");
    EXPECT_EQ(ReadBytes(folder / "outside.doc"), "outside");
    EXPECT_FALSE(fs::exists(Current("00000001old.doc")));
}

TEST_F(AttachmentsTest, SavingACopyReplacesTheTargetWhole) {
    AddAttachment(szDat, Source("letter.doc"));
    const std::string szTarget = folder / "saved.doc";
    WriteBytes(szTarget, "an older file that is longer than the attachment");
    // The target is longer than the attachment, so any tail of the older file left behind would
    // show in the read-back.
    EXPECT_TRUE(SaveAttachmentCopy(AttachmentFile(szDat, "letter.doc"), szTarget));
    EXPECT_EQ(ReadBytes(szTarget), "content of letter.doc");
    // A failed copy leaves the target as it was.
    EXPECT_FALSE(SaveAttachmentCopy(Current("00000001gone.doc"), szTarget));
    EXPECT_EQ(ReadBytes(szTarget), "content of letter.doc");
    // The temp folder holds only "Current", "from" and the target, so no other file was created
    // there.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 3)
        << "no partial file is left beside the target";
}

}  // namespace
