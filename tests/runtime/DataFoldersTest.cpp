/*
 * Checks where the data folders come from and when they appear. Paths follow environment
 * variables, and each folder is created on the first call that returns it. Results are cached per
 * process until DataFoldersReset is called. CreateFolderPath builds any missing parents.
 * DataFolderEnv gives each test its own data and user roots, and the fallback test runs in a child
 * through RunInChild so its environment changes never reach this process.
 */
#include "runtime/DataFolders.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "DataFolderEnv.h"
#include "TempFolder.h"

namespace fs = std::filesystem;

namespace {

TEST(DataFolders, FollowTheEnvironmentAndAreCreatedOnFirstUse) {
    DataFolderEnv env;
    // The root does not exist yet; the DataFolder() call on the next line creates it, which the
    // check after it confirms.
    EXPECT_FALSE(fs::exists(env.data()));
    EXPECT_EQ(DataFolder(), env.data());
    EXPECT_TRUE(fs::is_directory(env.data()));
    // Current is made only when CurrentFolder() is first called, not as a side effect of
    // DataFolder().
    EXPECT_FALSE(fs::exists(env.data() + "/Current"));
    EXPECT_EQ(CurrentFolder(), env.data() + "/Current");
    EXPECT_EQ(DoneFolder(), env.data() + "/Done");
    EXPECT_EQ(StatusFolder(), env.data() + "/Status");
    EXPECT_TRUE(fs::is_directory(env.data() + "/Current"));
    EXPECT_TRUE(fs::is_directory(env.data() + "/Done"));
    EXPECT_TRUE(fs::is_directory(env.data() + "/Status"));
    EXPECT_EQ(SettingsFile(), env.data() + "/settings.ini");
    EXPECT_EQ(UserDataFolder(), env.user());
    EXPECT_TRUE(fs::is_directory(env.user()));
    EXPECT_EQ(SharedDataSubFolder("Temp"), env.data() + "/Temp");
    EXPECT_TRUE(fs::is_directory(env.data() + "/Temp"));
    EXPECT_EQ(UserDataSubFolder("Cache"), env.user() + "/Cache");
    EXPECT_TRUE(fs::is_directory(env.user() + "/Cache"));
}

TEST(DataFolders, AreComputedOncePerProcess) {
    DataFolderEnv env;
    TempFolder other;
    std::string first = DataFolder();
    // The first result is cached, so changing ORVANTA_DATA_DIR alone does not change DataFolder();
    // only DataFoldersReset makes the next call read the environment again.
    setenv("ORVANTA_DATA_DIR", other.path().c_str(), 1);
    EXPECT_EQ(DataFolder(), first);
    DataFoldersReset();
    EXPECT_EQ(DataFolder(), other.path());
}

TEST(DataFolders, FallBackToTheXdgAndHomeFolders) {
    TempFolder dir;
    // In a child so the process's own environment stays as it is.
    int result = RunInChild([&] {
        unsetenv("ORVANTA_DATA_DIR");
        // With ORVANTA_DATA_DIR unset, the data root becomes XDG_DATA_HOME plus Brannoch/Orvanta,
        // and with XDG_CONFIG_HOME unset the user folder falls back to HOME/.config.
        setenv("XDG_DATA_HOME", (dir / "xdgdata").c_str(), 1);
        unsetenv("XDG_CONFIG_HOME");
        setenv("HOME", (dir / "home").c_str(), 1);
        DataFoldersReset();
        if (DataFolder() != dir / "xdgdata/Brannoch/Orvanta")
            return 1;
        if (UserDataFolder() != dir / "home/.config/Brannoch/Orvanta")
            return 2;
        unsetenv("XDG_DATA_HOME");
        // A relative XDG_CONFIG_HOME is ignored, so the user folder stays under HOME/.config; with
        // XDG_DATA_HOME gone the data root falls back to HOME/.local/share.
        setenv("XDG_CONFIG_HOME", "relative/is/ignored", 1);
        DataFoldersReset();
        if (DataFolder() != dir / "home/.local/share/Brannoch/Orvanta")
            return 3;
        if (UserDataFolder() != dir / "home/.config/Brannoch/Orvanta")
            return 4;
        if (!fs::is_directory(dir / "home/.local/share/Brannoch/Orvanta"))
            return 5;
        // The child reports only through its result, so each failing check returns its own code
        // and the parent compares against 0.
        return 0;
    });
    EXPECT_EQ(result, 0);
}

TEST(DataFolders, CreateFolderPathMakesParents) {
    TempFolder dir;
    EXPECT_TRUE(CreateFolderPath(dir / "a/b/c"));
    EXPECT_TRUE(fs::is_directory(dir / "a/b/c"));
    // A second call on a folder that already exists still succeeds.
    EXPECT_TRUE(CreateFolderPath(dir / "a/b/c"));
    WriteText(dir / "file", "x");
    // A path that is a regular file, or that lies below one, fails.
    EXPECT_FALSE(CreateFolderPath(dir / "file"));
    EXPECT_FALSE(CreateFolderPath(dir / "file/sub"));
}

}  // namespace
