/*
 * Checks the setting descriptors, each naming a section, key and default, through the typed
 * ReadSetting, ReadRegistry, WriteSetting and WriteRegistry helpers and their indexed At forms.
 * Missing keys must give the descriptor's default, and each typed write must store its own text
 * format.
 */
#include "runtime/SettingsDefaults.h"

#include <gtest/gtest.h>

#include "DataFolderEnv.h"
#include "TempFolder.h"

namespace {

TEST(SettingsDefaults, MissingKeysGiveTheTableDefaults) {
    DataFolderEnv env;
    EXPECT_EQ(ReadSetting(kSlowSpeed), 50);
    EXPECT_EQ(ReadSetting(kFastSpeed), 150);
    EXPECT_EQ(ReadSetting(kRwdSpeedMax), 800);
    EXPECT_EQ(ReadSetting(kNumber), 1);
    EXPECT_EQ(ReadSetting(kDeleteDays), 30);
    EXPECT_EQ(ReadSetting(kShowButtons), 45);
    EXPECT_EQ(ReadSetting(kDockMethod), -1);
    EXPECT_EQ(ReadSetting(kDockSoundInChan), -2);
    EXPECT_TRUE(ReadSetting(kPedals));
    EXPECT_EQ(ReadSetting(kPedalsDevice), "");
    EXPECT_TRUE(ReadRegistry(kEmailUseMapi));
    EXPECT_FALSE(ReadSetting(kTopMost));
    EXPECT_EQ(ReadSetting(kSoundOutVolume), 0);
    EXPECT_EQ(ReadSetting(kDockActivate), -15);
    EXPECT_EQ(ReadSetting(kCurrentFileTime), 0);
    EXPECT_EQ(ReadSetting(kCurrentFile), "");
    EXPECT_EQ(ReadRegistry(kMainWindowX), 160);
    EXPECT_EQ(ReadRegistry(kLoadDialogHeight), 627);
    EXPECT_EQ(ReadRegistry(kRecoverDialogWidth), 700);
    EXPECT_FALSE(ReadRegistry(kMainWindowMaximized));
    // The At forms fill the index into the descriptor's pattern; with nothing stored, the default
    // comes back for any index.
    EXPECT_EQ(ReadRegistryAt(kIncomingCheckInterval, 3), 30);
    EXPECT_EQ(ReadRegistryAt(kIncomingType, 0), -1);
    EXPECT_EQ(ReadRegistry(kVoxSampleRate), 8000);
    EXPECT_EQ(ReadRegistry(kNotesDividerY), 200);
    EXPECT_EQ(ReadRegistry(kWordDefault), -1);
}

// The settings file exists without a [keys] section; the 256 comes from the descriptor's def
// field, as the plain SettingsReadInt call shows, and a stored 0 is then read as 0 rather than
// replaced by the default.
TEST(SettingsDefaults, KeyCountWithoutAKeysSectionIs256) {
    DataFolderEnv env;
    WriteText(SettingsFile(), "[settings]\nslowspeed=40\n");
    EXPECT_EQ(ReadSetting(kKeyCount), 256);
    EXPECT_EQ(SettingsReadInt(SettingsFile(), kKeyCount.section, kKeyCount.key, kKeyCount.def),
              256);
    ASSERT_TRUE(WriteSetting(kKeyCount, 0));
    EXPECT_EQ(ReadSetting(kKeyCount), 0);
}

TEST(SettingsDefaults, TypedHelpersWriteTheStoredFormats) {
    DataFolderEnv env;
    ASSERT_TRUE(WriteSetting(kSoundOutVolume, -127));
    ASSERT_TRUE(WriteSetting(kPedals, false));
    ASSERT_TRUE(WriteSetting(kCurrentFileTime, 3723500L));
    ASSERT_TRUE(WriteSetting(kCurrentFile, "/data/Current/00000001.dat"));
    // 3723500 ms is stored as 1:02:03.500 and key item 0x20041 in decimal as 131137; an index past
    // the int range still forms key4000000000.
    ASSERT_TRUE(WriteSettingAt(kKeyItem, 3, 0x20041));
    ASSERT_TRUE(WriteSettingAt(kEncryptKey, 4000000000LL, "secret"));
    EXPECT_EQ(ReadText(SettingsFile()),
              "[settings]\nsoundoutvolume=--dB\npedals=false\ncurrentfiletime=1:02:03.500\n"
              "currentfile=/data/Current/00000001.dat\n[keys]\nkey3=131137\n"
              "[encrypt]\nkey4000000000=secret\n");
    EXPECT_EQ(ReadSettingAt(kKeyItem, 3), 0x20041);
    EXPECT_EQ(ReadSettingAt(kKeyCommand, 3), 0);

    // Registry descriptors choose their store: the recent load folders go to User under Item 1,
    // and the incoming settings go to Machine under the section Incoming2.
    ASSERT_TRUE(WriteRegistryAt(kRecentLoadFolderItem, 1, "/home/a"));
    EXPECT_EQ(RegistryReadString(RegistryStore::User, "RecentLoadFolders", "Item 1"), "/home/a");
    ASSERT_TRUE(WriteRegistryAt(kIncomingFtpServer, 2, "ftp.example.com"));
    EXPECT_EQ(RegistryReadString(RegistryStore::Machine, "Incoming2", "FtpServer"),
              "ftp.example.com");
    ASSERT_TRUE(DeleteRegistryAt(kRecentLoadFolderItem, 1));
    EXPECT_EQ(ReadRegistryAt(kRecentLoadFolderItem, 1), "");
}

TEST(SettingsDefaults, Patterns) {
    EXPECT_EQ(SettingsPattern("key%d", 7), "key7");
    EXPECT_EQ(SettingsPattern("key%lu", 4000000000LL), "key4000000000");
    EXPECT_EQ(SettingsPattern("Item %d", 9), "Item 9");
    EXPECT_EQ(SettingsPattern("Components\\%s", "vecusb"), "Components\\vecusb");
    // A pattern with no conversion comes back unchanged, and the argument is ignored.
    EXPECT_EQ(SettingsPattern("MainWindow", 3), "MainWindow");
}

}  // namespace
