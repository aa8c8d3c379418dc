/*
 * Tests forwarding one dictation record, a .dat text file and its .wav, as a .dct container to a
 * folder, by email or to an FTP server. The method and its fields are chosen through the "Send"
 * values in the user store. Each forward test runs ForwardSendProcess through Process, then checks
 * four things: the destination, the record's status field, the status file rebuilt through
 * StatusNow, and that the Forward working folder is empty again. Two tests check and store
 * ForwardSettings without any transfer.
 */
#include "dispatch/Forward.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "FtpTestServer.h"
#include "SmtpTestServer.h"
#include "dictation/DictationRecord.h"
#include "loading/Status.h"
#include "runtime/DataFolderEnv.h"
#include "runtime/DataFolders.h"
#include "runtime/FileHelpers.h"
#include "runtime/RegistryStore.h"
#include "runtime/SettingsDefaults.h"

namespace {

// Rebuilds the status files on the caller's thread when the forward asks for it.
class StatusNow : public StatusFileUpdater {
public:
    // Counts the calls and rebuilds at once on the caller's thread, so PublishedStatus can read
    // the file as soon as Forward returns.
    void StartStatusUpdate() override {
        ++nStarts;
        status.Rebuild();
    }
    // state is declared before status, so it is constructed before it is handed to status.
    IncomingStatusState state;
    Status status{state};
    int nStarts = 0;
};

// What the author's side reads: the status text published for dictation 34 of sender 12.
std::string PublishedStatus() {
    // The file is named from the sender id padded to seven digits: sender 12 gives s0000012.sta.
    const std::string bytes = ReadText(StatusFolder() + "/s0000012.sta");
    // Any size other than 24 bytes comes back as "(n bytes)" so a failed check shows it. Otherwise
    // the text runs from offset 8 up to its NUL.
    if (bytes.size() != 4 + 20) {
        return "(" + std::to_string(bytes.size()) + " bytes)";
    }
    return bytes.substr(8, bytes.find('\0', 8) - 8);
}

class ForwardTest : public ::testing::Test {
protected:
    ForwardTest() {
        // The record is sender 12, number 34, so every container is named dctfwd12-34.dct. "List 1
        // of 1" is the status that failed forwards must leave in place.
        datPath = CurrentFolder() + "/00000007.dat";
        WriteText(datPath,
                  "[file]\nname=Letter\nsenderid=12\nnumber=34\nsendername=Dr Smith\n"
                  "senderemail=smith@example.org\nstatus=List 1 of 1\n");
        WriteText(CurrentFolder() + "/00000007.wav", "RIFF wave bytes");
    }
    void Choose(ForwardMethod method,
                const std::vector<std::pair<const char*, std::string>>& values) {
        // The method is written as an int and each field as a string, all under "Send", where the
        // forward reads them.
        RegistryWriteInt(RegistryStore::User, "Send", "SendMethod", static_cast<int>(method));
        for (const auto& [name, value] : values) {
            RegistryWriteString(RegistryStore::User, "Send", name, value);
        }
    }
    int Forward() { return Process(controller, ForwardSendProcess{datPath, &status}); }
    std::string RecordStatus() const { return ReadRecordString(datPath, kRecordStatus); }
    void ExpectNoContainerLeft() const {
        // The container is built under the user data "Forward" folder and must be gone whether the
        // forward succeeded or failed.
        EXPECT_TRUE(FolderFileNames(UserDataSubFolder("Forward")).empty());
    }

    DataFolderEnv env;
    TempFolder outside;
    std::string datPath;
    MailController controller;
    StatusNow status;
};

TEST_F(ForwardTest, ToAFolderCopiesTheContainerAndPublishesTheNewStatus) {
    Choose(ForwardMethod::Folder, {{"Folder", outside.path()}});
    ASSERT_EQ(Forward(), LPROCESS_SUCCEEDED);
    const std::string copied = ReadText(outside / "dctfwd12-34.dct");
    EXPECT_NE(copied.find("RIFF wave bytes"), std::string::npos);
    EXPECT_EQ(RecordStatus(), "Forwarded to " + outside.path());
    EXPECT_EQ(status.nStarts, 1);
    // The published text keeps only its first 15 characters. "Forwarded to " is 13 of them, so two
    // characters of the path remain.
    EXPECT_EQ(PublishedStatus(), ("Forwarded to " + outside.path()).substr(0, 15));
    ExpectNoContainerLeft();
}

TEST_F(ForwardTest, FolderThatCannotBeWrittenLeavesTheStatusAndNoContainer) {
    Choose(ForwardMethod::Folder, {{"Folder", outside / "missing"}});
    EXPECT_EQ(Forward(), LPROCESS_FAILED);
    EXPECT_EQ(controller.errors,
              std::vector<std::string>{"Unable to copy the file \"dctfwd12-34.dct\" into the "
                                       "send folder \"" +
                                       (outside / "missing") + "\"."});
    EXPECT_EQ(RecordStatus(), "List 1 of 1");
    // The status update still runs once after the failed copy, and it publishes the unchanged
    // status.
    EXPECT_EQ(status.nStarts, 1);
    EXPECT_EQ(PublishedStatus(), "List 1 of 1");
    ExpectNoContainerLeft();
}

TEST_F(ForwardTest, ByEmailSendsTheContainerFromTheAuthorsAddress) {
    // The test server refuses the "nobody" recipient, which the second forward below relies on.
    SmtpTestServer server({"--refuse", "nobody"});
    WriteRegistry(kEmailUseMapi, false);
    WriteRegistry(kEmailSmtpHost, "127.0.0.1");
    WriteRegistry(kEmailSmtpPort, server.Port());
    Choose(ForwardMethod::Email, {{"EmailTo", "typist2@example.org"}});
    ASSERT_EQ(Forward(), LPROCESS_SUCCEEDED);
    EXPECT_EQ(server.Read(0, "subject"), "Orvanta Forwarded Dictation");
    // The envelope sender comes from the record's senderemail.
    EXPECT_EQ(server.Read(0, "envelope-from"), "smith@example.org");
    EXPECT_EQ(server.Read(0, "att-0.name"), "dctfwd12-34.dct");
    EXPECT_NE(server.Read(0, "att-0.bin").find("RIFF wave bytes"), std::string::npos);
    const std::string body = server.Read(0, "body");
    // Body lines end in CRLF, with two spaces after each colon.
    EXPECT_NE(body.find(" File:  dctfwd12-34.dct\r\nFrom:  Dr Smith\r\nEmail:  smith@example.org"),
              std::string::npos)
        << body;
    EXPECT_EQ(RecordStatus(), "Forwarded to typist2@example.org");
    EXPECT_EQ(PublishedStatus(), "Forwarded to ty");

    Choose(ForwardMethod::Email, {{"EmailTo", "nobody@example.org"}});
    // A refused recipient fails the forward and leaves the status written by the earlier
    // successful one.
    EXPECT_EQ(Forward(), LPROCESS_FAILED);
    EXPECT_EQ(RecordStatus(), "Forwarded to typist2@example.org");
    ExpectNoContainerLeft();
}

TEST_F(ForwardTest, ToAnFtpServerUploadsIntoTheDirectory) {
    TempFolder root;
    // The target directory must already exist. On success the status names the URL with "/typing"
    // appended.
    std::filesystem::create_directories(root / "typing");
    FtpTestServer server(root.path(), {"--user", "pool:secret"});
    ASSERT_GT(server.Port(), 0);
    Choose(ForwardMethod::Ftp, {{"FtpServer", server.Url()},
                                {"FtpUserName", "pool"},
                                {"FtpPassword", "secret"},
                                {"FtpDirectory", "typing"}});
    ASSERT_EQ(Forward(), LPROCESS_SUCCEEDED)
        << (controller.errors.empty() ? "" : controller.errors[0]);
    EXPECT_NE(ReadText(root / "typing/dctfwd12-34.dct").find("RIFF wave bytes"), std::string::npos);
    EXPECT_EQ(RecordStatus(), "Forwarded to " + server.Url() + "/typing");
    ExpectNoContainerLeft();
}

TEST_F(ForwardTest, FtpFailuresNameTheServerUserOrDirectory) {
    TempFolder root;
    FtpTestServer server(root.path(), {"--user", "pool:secret"});
    struct Case {
        const char* password;
        const char* directory;
        std::string error;
    } cases[] = {
        {"wrong", "typing",
         "Unable to logon to ftp server \"" + server.Url() +
             "\" with user name \"pool\" and the entered password."},
        {"secret", "missing",
         "Ftp upload failed because the directory \"missing\" was not found on the server \"" +
             server.Url() + "\"."},
    };
    // Rows run in order against one server. The root has no "typing" directory, but the wrong
    // password fails first, so the first row gives the logon message. No status updater is passed
    // (nullptr), and the record keeps its status each time.
    for (const Case& c : cases) {
        Choose(ForwardMethod::Ftp, {{"FtpServer", server.Url()},
                                    {"FtpUserName", "pool"},
                                    {"FtpPassword", c.password},
                                    {"FtpDirectory", c.directory}});
        MailController failing;
        EXPECT_EQ(Process(failing, ForwardSendProcess{datPath, nullptr}), LPROCESS_FAILED);
        EXPECT_EQ(failing.errors, std::vector<std::string>{c.error});
        EXPECT_EQ(RecordStatus(), "List 1 of 1");
    }
    ExpectNoContainerLeft();
}

TEST(ForwardSettingsCheck, EachMethodNeedsItsFields) {
    // In brace order the fields are method, email to, folder, FTP server, user, password,
    // directory, then the re-encrypt flag. An empty caption stands for the check returning
    // nothing.
    struct Case {
        ForwardSettings settings;
        const char* caption;
    } cases[] = {
        {{ForwardMethod::None}, "Method required"},
        {{ForwardMethod::Email}, "Email required"},
        {{ForwardMethod::Email, "a@x.org"}, ""},
        {{ForwardMethod::Folder, "a@x.org"}, "Folder location required"},
        {{ForwardMethod::Folder, "", "/srv/pool"}, ""},
        {{ForwardMethod::Ftp, "", "", "ftp.x.org", "u", "", "dir"}, "FTP Server Details Required."},
        {{ForwardMethod::Ftp, "", "", "ftp.x.org", "u", "p", "dir"}, ""},
    };
    for (const Case& c : cases) {
        const auto problem = CheckForwardSettings(c.settings);
        EXPECT_EQ(problem ? problem->szCaption : "", c.caption);
    }
}

TEST(ForwardSettingsStore, OnlyTheChosenMethodsFieldsAreStored) {
    DataFolderEnv env;
    ForwardSettings settings{
        ForwardMethod::Folder, "a@x.org", "/srv/pool", "ftp.x.org", "u", "p", "dir", true};
    // With Folder chosen, the folder is stored but the email and FTP fields are not.
    StoreForwardSettings(settings);
    ForwardSettings stored = ReadForwardSettings();
    EXPECT_EQ(stored.method, ForwardMethod::Folder);
    EXPECT_EQ(stored.szFolder, "/srv/pool");
    EXPECT_EQ(stored.szEmailTo, "");
    EXPECT_EQ(stored.szFtpServer, "");
    EXPECT_TRUE(stored.bReencrypt);

    settings.method = ForwardMethod::Ftp;
    settings.bReencrypt = false;
    // Storing the FTP fields leaves the folder stored earlier in place; the flag is stored for
    // either method.
    StoreForwardSettings(settings);
    stored = ReadForwardSettings();
    EXPECT_EQ(stored.method, ForwardMethod::Ftp);
    EXPECT_EQ(stored.szFtpPassword, "p");
    EXPECT_EQ(stored.szFolder, "/srv/pool");
    EXPECT_FALSE(stored.bReencrypt);
}

}  // namespace
