/*
 * Checks the two registry stores, each an ini file named registry.ini: Machine in the data folder
 * and User in the user folder. Each test builds its own DataFolderEnv, which supplies both
 * folders. The tests cover case-insensitive names, the integer, boolean and string formats with
 * their limits, deletion, and component paths kept in the Machine store.
 */
#include "runtime/RegistryStore.h"

#include <gtest/gtest.h>

#include "DataFolderEnv.h"
#include "TempFolder.h"
#include "runtime/SettingsDefaults.h"

namespace {

TEST(RegistryStore, TheTwoStoresAreFilesInTheirFolders) {
    DataFolderEnv env;
    EXPECT_EQ(RegistryStoreFile(RegistryStore::Machine), env.data() + "/registry.ini");
    EXPECT_EQ(RegistryStoreFile(RegistryStore::User), env.user() + "/registry.ini");
    ASSERT_TRUE(RegistryWriteString(RegistryStore::Machine, "MainWindow", "X", "12"));
    ASSERT_TRUE(RegistryWriteString(RegistryStore::User, "MainWindow", "X", "34"));
    EXPECT_EQ(ReadText(env.data() + "/registry.ini"), "[MainWindow]\nX=12\n");
    EXPECT_EQ(ReadText(env.user() + "/registry.ini"), "[MainWindow]\nX=34\n");
}

TEST(RegistryStore, NamesAreComparedWithoutRegardToCase) {
    DataFolderEnv env;
    ASSERT_TRUE(RegistryWriteString(RegistryStore::User, "Send", "FtpServer", "ftp.example.com"));
    EXPECT_EQ(RegistryReadString(RegistryStore::User, "SEND", "FTPServer"), "ftp.example.com");
    // Writing under other letter cases replaces the value but keeps the spelling first stored,
    // [Send] and FtpServer.
    ASSERT_TRUE(RegistryWriteString(RegistryStore::User, "send", "FTPSERVER", "other"));
    EXPECT_EQ(ReadText(env.user() + "/registry.ini"), "[Send]\nFtpServer=other\n");
}

TEST(RegistryStore, ValueFormats) {
    DataFolderEnv env;
    const RegistryStore m = RegistryStore::Machine;
    EXPECT_EQ(RegistryReadInt(m, "k", "i", 160), 160);
    ASSERT_TRUE(RegistryWriteInt(m, "k", "i", -5));
    EXPECT_EQ(RegistryReadString(m, "k", "i"), "-5");
    EXPECT_EQ(RegistryReadInt(m, "k", "i", 0), -5);
    // Integers read the leading number, so 12px gives 12; an empty value gives the default.
    ASSERT_TRUE(RegistryWriteString(m, "k", "i", "12px"));
    EXPECT_EQ(RegistryReadInt(m, "k", "i", 0), 12);
    ASSERT_TRUE(RegistryWriteString(m, "k", "i", ""));
    EXPECT_EQ(RegistryReadInt(m, "k", "i", 7), 7);

    struct BoolCase {
        const char* stored;
        bool def;
        bool expected;
    };
    // In these cases an empty value gives the default, values beginning with 0 read false, and
    // everything else, the word false included, reads true.
    const BoolCase cases[] = {
        {"1", false, true}, {"0", true, false},     {"", true, true},    {"", false, false},
        {"2", false, true}, {"false", false, true}, {"0x", true, false},
    };
    for (const BoolCase& c : cases) {
        ASSERT_TRUE(RegistryWriteString(m, "k", "b", c.stored));
        EXPECT_EQ(RegistryReadBool(m, "k", "b", c.def), c.expected) << c.stored;
    }
    ASSERT_TRUE(RegistryWriteBool(m, "k", "b", true));
    EXPECT_EQ(RegistryReadString(m, "k", "b"), "1");
    ASSERT_TRUE(RegistryWriteBool(m, "k", "b", false));
    EXPECT_EQ(RegistryReadString(m, "k", "b"), "0");
    EXPECT_TRUE(RegistryReadBool(m, "k", "missing", true));

    // A 300-byte value reads back as 259 bytes, and a value holding a line break is refused.
    ASSERT_TRUE(RegistryWriteString(m, "k", "s", std::string(300, 'p')));
    EXPECT_EQ(RegistryReadString(m, "k", "s").size(), 259u);
    EXPECT_EQ(RegistryReadString(m, "nokey", "s", "dflt"), "dflt");
    EXPECT_FALSE(RegistryWriteString(m, "k", "s", "two\nlines"));
}

TEST(RegistryStore, DeleteValue) {
    DataFolderEnv env;
    const RegistryStore u = RegistryStore::User;
    ASSERT_TRUE(RegistryWriteString(u, "Settings", "WordDir", "/home/w"));
    EXPECT_TRUE(RegistryHasValue(u, "Settings", "WordDir"));
    ASSERT_TRUE(RegistryDeleteValue(u, "settings", "worddir"));
    EXPECT_FALSE(RegistryHasValue(u, "Settings", "WordDir"));
    EXPECT_EQ(RegistryReadString(u, "Settings", "WordDir", "d"), "d");
    // Deleting a value that was never stored still succeeds.
    EXPECT_TRUE(RegistryDeleteValue(u, "Settings", "never"));
}

TEST(RegistryStore, ComponentsLiveInTheMachineStore) {
    DataFolderEnv env;
    // kComponentPath turns a component name into the section Components\<name> with the value Path
    // in the Machine store; lookups by name ignore case, and an unknown name gives an empty
    // string.
    ASSERT_TRUE(WriteRegistryAt(kComponentPath, "oggdec", "/usr/bin/oggdec"));
    EXPECT_EQ(RegistryReadString(RegistryStore::Machine, "Components\\oggdec", "Path"),
              "/usr/bin/oggdec");
    EXPECT_EQ(ReadRegistryAt(kComponentPath, "OGGDEC"), "/usr/bin/oggdec");
    EXPECT_EQ(ReadRegistryAt(kComponentPath, "flacdec"), "");
    EXPECT_EQ(ReadText(env.data() + "/registry.ini"),
              "[Components\\oggdec]\nPath=/usr/bin/oggdec\n");
}

}  // namespace
