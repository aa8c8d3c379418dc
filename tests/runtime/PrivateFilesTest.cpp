// What Orvanta keeps in the data folder and the user folder is the user's alone; what it writes
// elsewhere keeps the user's umask. Every writer of the runtime library is checked here; the
// loaders, the command line and the window check theirs in their own programs.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "DataFolderEnv.h"
#include "FileModes.h"
#include "RecordingController.h"
#include "TempFolder.h"
#include "runtime/DataFolders.h"
#include "runtime/FileHelpers.h"
#include "runtime/LFile.h"
#include "runtime/LLockFile.h"
#include "runtime/LProcessCopyFile.h"
#include "runtime/LReplacementFile.h"
#include "runtime/OfdLock.h"
#include "runtime/RegistryStore.h"
#include "runtime/Settings.h"

namespace fs = std::filesystem;

namespace {

class PrivateFilesTest : public ::testing::Test {
protected:
    ScopedUmask mask{022};
    DataFolderEnv env;
    TempFolder elsewhere;
};

TEST_F(PrivateFilesTest, FoldersAreCreatedForTheUserAlone) {
    CurrentFolder();
    DoneFolder();
    StatusFolder();
    SharedDataSubFolder("Rejected");
    UserDataSubFolder("run");
    EXPECT_EQ(NotPrivate(env.data()), std::vector<std::string>{});
    EXPECT_EQ(NotPrivate(env.user()), std::vector<std::string>{});
    // The parents made on the way belong to no dictation and keep the umask.
    EXPECT_EQ(FileMode(fs::path(env.user()).parent_path().string()), 0755u);
    EXPECT_TRUE(DataFoldersPrivacyWarning().empty());
}

TEST_F(PrivateFilesTest, CreationModesFollowWhereTheFileLies) {
    struct Case {
        std::string szPath;
        unsigned uFile;
        unsigned uFolder;
    };
    const Case cases[] = {
        {env.data(), 0600, 0700},
        {env.data() + "/Current/00000001.wav", 0600, 0700},
        {env.data() + "/./Done/../settings.ini", 0600, 0700},
        {env.user() + "/registry.ini", 0600, 0700},
        {env.data() + "2/settings.ini", 0666, 0777},  // a sibling whose name begins alike
        {env.data() + "/../saved.dct", 0666, 0777},
        {elsewhere / "letter.dct", 0666, 0777},
        {fs::path(env.user()).parent_path().string(), 0666, 0777},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FileCreationMode(c.szPath), c.uFile) << c.szPath;
        EXPECT_EQ(FolderCreationMode(c.szPath), c.uFolder) << c.szPath;
    }
    // A relative path counts from the current folder.
    const fs::path start = fs::current_path();
    fs::current_path(DataFolder());
    EXPECT_EQ(FileCreationMode("Current/00000002.dat"), 0600u);
    EXPECT_EQ(FileCreationMode("../elsewhere.wav"), 0666u);
    fs::current_path(start);
}

// Each writer of the runtime library, in the data folder and in the user folder.
TEST_F(PrivateFilesTest, EveryWriterCreatesPrivateFilesInTheDataFolders) {
    EXPECT_TRUE(SettingsWriteString(SettingsFile(), "settings", "currentfile", "x"));
    EXPECT_TRUE(RegistryWriteString(RegistryStore::Machine, "Send", "FtpPassword", "pw"));
    EXPECT_TRUE(RegistryWriteString(RegistryStore::User, "Send", "EmailTo", "a@b"));
    EXPECT_TRUE(SettingsWriteString(CurrentFolder() + "/00000001.dat", "file", "name", "Memo"));
    EXPECT_TRUE(FileWriteText(CurrentFolder() + "/00000001.txt", "notes"));
    LFile audio;
    ASSERT_TRUE(audio.Open(CurrentFolder() + "/00000001.wav", LFILE_WRITE, LFILE_SHARE_NONE,
                           LFileDisposition::CreateNew));
    std::FILE* pStream = FileOpenReadWriteStream(CurrentFolder() + "/00000002.wav", true);
    ASSERT_NE(pStream, nullptr);
    std::fclose(pStream);
    LReplacementFile replacement(StatusFolder() + "/s0000001.sta");
    ASSERT_TRUE(FileWriteText(replacement.TempPath(), "status"));
    EXPECT_EQ(FileMode(replacement.TempPath()), 0600u);
    ASSERT_TRUE(replacement.Commit(false));
    LLockFile lock;
    ASSERT_TRUE(lock.Lock(CurrentFolder() + "/00000001.dat"));
    OfdPathLock runLock(DataFolder() + "/orvanta.run");
    ASSERT_TRUE(runLock.Held());

    EXPECT_EQ(NotPrivate(env.data()), std::vector<std::string>{});
    EXPECT_EQ(NotPrivate(env.user()), std::vector<std::string>{});
    EXPECT_EQ(FileMode(CurrentFolder() + "/00000001.lck"), 0600u);
}

// Copies into the data folder are private whatever the original's mode.
TEST_F(PrivateFilesTest, ACopyIntoTheDataFolderIsPrivate) {
    const std::string szOriginal = elsewhere / "dictation.wav";
    ASSERT_TRUE(FileWriteText(szOriginal, "RIFF"));
    ASSERT_EQ(FileMode(szOriginal), 0644u);
    LProcessCopyFile copy{szOriginal, CurrentFolder() + "/00000001.wav"};
    RecordingController controller;
    ASSERT_EQ(Process(controller, copy), LPROCESS_SUCCEEDED);
    EXPECT_EQ(FileMode(CurrentFolder() + "/00000001.wav"), 0600u);
}

// Files the user saves elsewhere are the user's to share: the umask decides.
TEST_F(PrivateFilesTest, FilesWrittenElsewhereKeepTheUmask) {
    EXPECT_TRUE(FileWriteText(elsewhere / "saved.txt", "text"));
    EXPECT_TRUE(SettingsWriteString(elsewhere / "exported.ini", "file", "name", "x"));
    std::FILE* pStream = FileOpenReadWriteStream(elsewhere / "converted.wav", true);
    ASSERT_NE(pStream, nullptr);
    std::fclose(pStream);
    EXPECT_TRUE(CreateFolderPath(elsewhere / "out/deeper"));
    EXPECT_EQ(FileMode(elsewhere / "saved.txt"), 0644u);
    EXPECT_EQ(FileMode(elsewhere / "exported.ini"), 0644u);
    EXPECT_EQ(FileMode(elsewhere / "converted.wav"), 0644u);
    EXPECT_EQ(FileMode(elsewhere / "out/deeper"), 0755u);
}

// An existing folder is reported, not changed: it may be shared on purpose.
TEST(DataFoldersPrivacy, FoldersOpenToOthersAreReportedAndLeftAlone) {
    DataFolderEnv env;
    ASSERT_TRUE(CreateFolderPath(env.data()));
    ASSERT_EQ(chmod(env.data().c_str(), 0775), 0);
    ASSERT_TRUE(CreateFolderPath(env.user()));
    ASSERT_EQ(chmod(env.user().c_str(), 0701), 0);
    DataFoldersReset();

    EXPECT_EQ(DataFoldersOpenToOthers(), (std::vector<std::string>{env.data(), env.user()}));
    const std::string szWarning = DataFoldersPrivacyWarning();
    EXPECT_NE(szWarning.find("\n    " + env.data() + "\n"), std::string::npos) << szWarning;
    EXPECT_NE(szWarning.find("chmod 700 '" + env.data() + "' '" + env.user() + "'"),
              std::string::npos)
        << szWarning;
    EXPECT_EQ(FileMode(env.data()), 0775u);
    EXPECT_EQ(FileMode(env.user()), 0701u);

    // A subfolder made now is private all the same.
    EXPECT_EQ(FileMode(CurrentFolder()), 0700u);
    ASSERT_EQ(chmod(env.user().c_str(), 0700), 0);
    EXPECT_EQ(DataFoldersOpenToOthers(), std::vector<std::string>{env.data()});
}

TEST(DataFoldersPrivacy, TheFixCommandQuotesAFolderForTheShell) {
    DataFolderEnv env;
    TempFolder root;
    const std::string szData = root / "it's data";
    setenv("ORVANTA_DATA_DIR", szData.c_str(), 1);  // the environment puts the old value back
    DataFoldersReset();
    ASSERT_TRUE(CreateFolderPath(szData));
    ASSERT_EQ(chmod(szData.c_str(), 0755), 0);
    const std::string szWarning = DataFoldersPrivacyWarning();
    EXPECT_NE(szWarning.find("chmod 700 '" + root.path() + "/it'\\''s data'"), std::string::npos)
        << szWarning;
}

}  // namespace
