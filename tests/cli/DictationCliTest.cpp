// orvanta-cli bookmarks, attachments and recover as an administrator's script runs them: the
// built binary on a private data folder, its lines, exit codes and the files it leaves.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "cli/CliCommand.h"
#include "dictation/Bookmarks.h"
#include "dictation/DictationRecord.h"
#include "dictation/ListFixture.h"
#include "runtime/TempFolder.h"

namespace {

namespace fs = std::filesystem;
using listtest::FileNames;
using listtest::ReadBytes;
using listtest::WriteBytes;
using listtest::WriteRecord;

struct Result {
    int nExit;
    std::string szOut;
    std::string szErr;
};

class DictationCli : public ::testing::Test {
protected:
    DictationCli() {
        fs::create_directories(szCurrent);
        fs::create_directories(szDone);
    }

    Result Run(const std::string& szArgs) {
        const std::string szErrFile = folder / "stderr.txt";
        const CommandOutput output = RunCommandLine(
            "env ORVANTA_DATA_DIR=" + szData + " XDG_CONFIG_HOME=" + (folder / "config") + " " +
            ORVANTA_BINARY_DIR "/src/cli/orvanta-cli " + szArgs + " 2>" + szErrFile);
        return {output.nExit, output.szOut, ReadBytes(szErrFile)};
    }

    TempFolder folder;
    const std::string szData = folder / "data";
    const std::string szCurrent = szData + "/Current";
    const std::string szDone = szData + "/Done";
    const std::string szDat = szCurrent + "/00000001.dat";
};

TEST_F(DictationCli, MalformedCommandLinesAreUsageErrors) {
    for (const char* szArgs :
         {"bookmarks", "bookmarks a.dat b.dat", "attachments", "attachments a.dat file.doc",
          "attachments a.dat --add x --bogus", "recover a.dat b.dat"}) {
        const Result result = Run(szArgs);
        EXPECT_EQ(result.nExit, 2) << szArgs;
        EXPECT_NE(result.szErr.find("usage: orvanta-cli"), std::string::npos) << szArgs;
    }
}

TEST_F(DictationCli, BookmarksAreListedInOrderWithTimeCreationAndDescription) {
    WriteRecord(szCurrent, {"00000001", {{"name", "Letter"}}, 8000, "", {}});
    const std::string szSettings = szData + "/settings.ini";
    SetBookmark(szDat, szSettings, 2500, 86400, nullptr);
    SetBookmark(szDat, szSettings, 3723004, 86400 + 61,
                [] { return std::optional<std::string>("check the name"); });
    const Result result = Run("bookmarks " + szDat);
    EXPECT_EQ(result.nExit, 0) << result.szErr;
    EXPECT_EQ(result.szOut, "1\t0:00:02.500\t" + BookmarkCreatedText(86400) + "\t\n" +
                                "2\t1:02:03.004\t" + BookmarkCreatedText(86461) +
                                "\tcheck the name\n");

    WriteRecord(szCurrent, {"00000002", {{"name", "Memo"}}, 8000, "", {}});
    EXPECT_EQ(Run("bookmarks " + szCurrent + "/00000002.dat").szOut, "") << "none set";
    const Result missing = Run("bookmarks " + szCurrent + "/00000009.dat");
    EXPECT_EQ(missing.nExit, 1);
    EXPECT_EQ(missing.szOut, "");
}

TEST_F(DictationCli, AttachmentsAreAddedRemovedAndListedAsTheDialogDoes) {
    WriteRecord(szCurrent, {"00000001", {{"name", "Letter"}}, 8000, "typed", {}});
    const std::string szFrom = folder / "from";
    fs::create_directories(szFrom);
    WriteBytes(szFrom + "/letter.doc", std::string(1500, 'L'));
    WriteBytes(szFrom + "/.wav", "an attachment named like the audio");
    WriteBytes(szFrom + "/notes.txt", "notes");

    Result result = Run("attachments " + szDat + " --add " + szFrom + "/letter.doc " + szFrom +
                        "/.wav " + szFrom + "/notes.txt");
    EXPECT_EQ(result.nExit, 0) << result.szErr;
    EXPECT_EQ(result.szOut, "0\tletter.doc\t2 KB\n1\tDefault.wav\t1 KB\n2\tnotes.txt\t1 KB\n");
    EXPECT_EQ(ReadBytes(szCurrent + "/00000001Default.wav"), "an attachment named like the audio");

    // The same name again keeps the attached copy; a file that cannot be read is not listed.
    WriteBytes(szFrom + "/letter.doc", "a newer letter");
    result =
        Run("attachments " + szDat + " --add " + szFrom + "/letter.doc " + szFrom + "/missing.doc");
    EXPECT_EQ(result.nExit, 1);
    EXPECT_NE(result.szErr.find("letter.doc is attached already"), std::string::npos);
    EXPECT_NE(result.szErr.find("cannot attach " + szFrom + "/missing.doc"), std::string::npos);
    EXPECT_EQ(ReadBytes(szCurrent + "/00000001letter.doc"), std::string(1500, 'L'));
    EXPECT_EQ(result.szOut, "0\tletter.doc\t2 KB\n1\tDefault.wav\t1 KB\n2\tnotes.txt\t1 KB\n");

    // Removing renumbers the rest in order; a name that is not attached fails the command.
    result = Run("attachments " + szDat + " --remove letter.doc notes.txt --remove memo.doc");
    EXPECT_EQ(result.nExit, 1);
    EXPECT_NE(result.szErr.find("memo.doc is not attached"), std::string::npos);
    EXPECT_EQ(result.szOut, "0\tDefault.wav\t1 KB\n");
    EXPECT_EQ(FileNames(szCurrent),
              (std::vector<std::string>{"00000001.dat", "00000001.txt", "00000001.wav",
                                        "00000001Default.wav"}));

    result = Run("attachments " + szDat + " --remove Default.wav");
    EXPECT_EQ(result.nExit, 0);
    EXPECT_EQ(result.szOut, "");
    EXPECT_EQ(FileNames(szCurrent),
              (std::vector<std::string>{"00000001.dat", "00000001.txt", "00000001.wav"}));
    EXPECT_EQ(Run("attachments " + szCurrent + "/00000009.dat").nExit, 1);
}

TEST_F(DictationCli, DoneDictationsAreListedAndOneIsRecoveredByItsRecordName) {
    WriteRecord(szDone, {"00000001",
                         {{"name", "Letter"}, {"date", "0"}, {"sendername", "Ann Smith"}},
                         8000,
                         "typed",
                         {"letter.doc"}});
    // Same name, and a base name that begins with the first one's.
    WriteRecord(szDone, {"000000012", {{"name", "Letter"}, {"date", "86400"}}, 8000, "", {}});
    WriteBytes(szCurrent + "/00000001.txt", "left behind");

    Result result = Run("recover");
    EXPECT_EQ(result.nExit, 0) << result.szErr;
    EXPECT_EQ(result.szOut, "00000001.dat\tLetter\t\tAnn Smith\n000000012.dat\tLetter\t" +
                                RecordDateText(86400) + "\t\n");

    result = Run("recover 00000001.dat");
    EXPECT_EQ(result.nExit, 0) << result.szErr;
    EXPECT_EQ(result.szOut, szDat + "\n");
    EXPECT_EQ(FileNames(szCurrent),
              (std::vector<std::string>{"00000001.dat", "00000001.txt", "00000001.wav",
                                        "00000001letter.doc"}));
    EXPECT_EQ(ReadBytes(szCurrent + "/00000001.txt"), "typed") << "the old copy replaces it";
    EXPECT_EQ(FileNames(szDone), (std::vector<std::string>{"000000012.dat", "000000012.wav"}));
    EXPECT_EQ(Run("recover").szOut, "000000012.dat\tLetter\t" + RecordDateText(86400) + "\t\n");

    for (const std::string& szName :
         std::vector<std::string>{"00000001.dat", "000000012.wav", "../Current/00000001.dat",
                                  szDone + "/000000012.dat"}) {
        result = Run("recover " + szName);
        EXPECT_EQ(result.nExit, 1) << szName;
        EXPECT_EQ(result.szOut, "") << szName;
    }
    EXPECT_EQ(FileNames(szDone), (std::vector<std::string>{"000000012.dat", "000000012.wav"}));
}

}  // namespace
