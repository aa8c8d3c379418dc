/*
 * Tests the association side of the settings: plain text edits of a mimeapps.list, the settings
 * sheet's Files page run against xdg-mime in throwaway XDG folders, the MIME package and desktop
 * file shipped in resources, and the user encryption key dialog. XdgFolders saves each XDG
 * variable it changes, installs two desktop files in its own data home and points the search paths
 * at a folder that never exists; its destructor puts the saved values back. FilesPageTest builds
 * env first, then xdg, which lives under env's data folder, and the sheet last, after the folders
 * are in place.
 */
#include <gtest/gtest.h>
#include <strings.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

#include "AppTestMain.h"
#include "app/FileAssociations.h"
#include "app/LFilesPage.h"
#include "app/LSettingsSheet.h"
#include "app/LUserKeyDlg.h"
#include "loading/DctFixtures.h"
#include "loading/LoadListItem.h"
#include "runtime/DataFolderEnv.h"
#include "runtime/SettingsDefaults.h"

namespace {

// Only the line of the given type under [Default Applications] changes. A line holding nothing but
// our id goes, one listing others keeps them in order, [Added Associations] is left alone, and a
// type with no entry leaves the text as it was.
TEST(MimeAppsWithoutDefault, TakesOutOnlyOurDefaultOfThatType) {
    const std::string szText =
        "[Default Applications]\n"
        "audio/mpeg=orvanta.desktop\n"
        "audio/x-wav=vlc.desktop;orvanta.desktop;mpv.desktop;\n"
        "audio/ogg=orvanta.desktop\n"
        "[Added Associations]\n"
        "audio/mpeg=orvanta.desktop;\n";
    struct Case {
        const char* szType;
        const char* szExpected;
    } cases[] = {
        {"audio/mpeg",
         "[Default Applications]\naudio/x-wav=vlc.desktop;orvanta.desktop;mpv.desktop;\n"
         "audio/ogg=orvanta.desktop\n[Added Associations]\naudio/mpeg=orvanta.desktop;\n"},
        {"audio/x-wav",
         "[Default "
         "Applications]\naudio/mpeg=orvanta.desktop\naudio/x-wav=vlc.desktop;mpv.desktop;\n"
         "audio/ogg=orvanta.desktop\n[Added Associations]\naudio/mpeg=orvanta.desktop;\n"},
        {"audio/flac", nullptr}};
    // For audio/x-wav, "vlc.desktop;orvanta.desktop;mpv.desktop;" becomes
    // "vlc.desktop;mpv.desktop;"; audio/mpeg loses its whole default line.
    for (const Case& c : cases) {
        EXPECT_EQ(MimeAppsWithoutDefault(szText, c.szType, "orvanta.desktop"),
                  c.szExpected ? c.szExpected : szText)
            << c.szType;
    }
}

// With bRemoved true, our id is appended to the type's line under [Removed Associations], or a new
// line is added at the section's end; with false, it is taken out and an emptied line is dropped.
// Text already in the wanted state comes back unchanged.
TEST(MimeAppsWithRemoval, AddsAndTakesOutOurRemovedAssociationOnly) {
    const std::string szText =
        "[Default Applications]\n"
        "audio/mpeg=vlc.desktop\n"
        "[Removed Associations]\n"
        "audio/ogg=vlc.desktop\n"
        "audio/flac=orvanta.desktop;\n";
    struct Case {
        const char* szType;
        bool bRemoved;
        const char* szExpected;  // null: unchanged
    } cases[] = {
        {"audio/ogg", true,
         "[Default Applications]\naudio/mpeg=vlc.desktop\n[Removed Associations]\n"
         "audio/ogg=vlc.desktop;orvanta.desktop;\naudio/flac=orvanta.desktop;\n"},
        {"audio/mpeg", true,
         "[Default Applications]\naudio/mpeg=vlc.desktop\n[Removed Associations]\n"
         "audio/ogg=vlc.desktop\naudio/flac=orvanta.desktop;\naudio/mpeg=orvanta.desktop;\n"},
        {"audio/flac", false,
         "[Default Applications]\naudio/mpeg=vlc.desktop\n[Removed Associations]\n"
         "audio/ogg=vlc.desktop\n"},
        {"audio/flac", true, nullptr},
        {"audio/ogg", false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.szType) + (c.bRemoved ? " removed" : " kept"));
        EXPECT_EQ(MimeAppsWithRemoval(szText, c.szType, "orvanta.desktop", c.bRemoved),
                  c.szExpected ? c.szExpected : szText);
    }
    // Only our id under [Removed Associations] counts; the same line under [Default Applications]
    // does not.
    EXPECT_TRUE(MimeAppsRemoves(szText, "audio/flac", "orvanta.desktop"));
    EXPECT_FALSE(MimeAppsRemoves(szText, "audio/ogg", "orvanta.desktop"));
    EXPECT_FALSE(MimeAppsRemoves("[Default Applications]\naudio/flac=orvanta.desktop;\n",
                                 "audio/flac", "orvanta.desktop"));
    // Empty text gets the section created together with the line.
    EXPECT_EQ(MimeAppsWithRemoval("", "audio/flac", "orvanta.desktop", true),
              "[Removed Associations]\naudio/flac=orvanta.desktop;\n");
}

// xdg-mime in folders of the test's own: our desktop file and another program's are installed
// there, and nothing of the machine's own defaults is seen.
class XdgFolders {
public:
    // The old values are saved before anything changes. The desktop files run the true command, so
    // nothing would really open.
    explicit XdgFolders(const std::string& szRoot) : szDataHome(szRoot + "/share") {
        for (const char* szName : {"XDG_DATA_HOME", "XDG_DATA_DIRS", "XDG_CONFIG_DIRS",
                                   "XDG_CURRENT_DESKTOP", "DESKTOP_SESSION"}) {
            const char* szOld = std::getenv(szName);
            saved.emplace_back(szName, szOld ? std::optional<std::string>(szOld) : std::nullopt);
        }
        const std::string szApplications = szDataHome + "/applications";
        std::filesystem::create_directories(szApplications);
        for (const char* szDesktop : {"orvanta.desktop", "other.desktop"}) {
            std::ofstream(szApplications + "/" + szDesktop)
                << "[Desktop Entry]\nType=Application\nName=" << szDesktop << "\nExec=true %F\n";
        }
        setenv("XDG_DATA_HOME", (szRoot + "/share").c_str(), 1);
        // The system data and config paths point at a folder that is never created, so no desktop
        // files or defaults of the machine are found.
        setenv("XDG_DATA_DIRS", (szRoot + "/none").c_str(), 1);
        setenv("XDG_CONFIG_DIRS", (szRoot + "/none").c_str(), 1);
        // Without these, xdg-mime uses its generic way of answering instead of a desktop-specific
        // one.
        unsetenv("XDG_CURRENT_DESKTOP");
        unsetenv("DESKTOP_SESSION");
    }
    ~XdgFolders() {
        for (const auto& [szName, value] : saved) {
            value ? setenv(szName.c_str(), value->c_str(), 1) : unsetenv(szName.c_str());
        }
    }

    // Our shared-mime-info package as a package installs it, with the database built again.
    bool InstallMimePackage() const {
        // Copies the package into the data home and runs update-mime-database on it; true only
        // when that exits with 0.
        const std::string szMime = szDataHome + "/mime";
        std::filesystem::create_directories(szMime + "/packages");
        std::filesystem::copy_file(kResources + "/orvanta-mime.xml",
                                   szMime + "/packages/orvanta.xml");
        return QProcess::execute(QStringLiteral("update-mime-database"),
                                 {QString::fromStdString(szMime)}) == 0;
    }

    // The source tree's resources folder, from a compile-time definition.
    inline static const std::string kResources = ORVANTA_SOURCE_DIR "/resources";

private:
    std::string szDataHome;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved;
};

class FilesPageTest : public AppTest {
protected:
    FilesPageTest() : xdg(env.data() + "/xdg") {
        // The config folder has to exist before the associations list can be written into it.
        std::filesystem::create_directories(std::getenv("XDG_CONFIG_HOME"));
    }
    QListWidgetItem* Type(const char* szExtension) {
        auto* pList = sheet.Page("Files")->ControlAs<QListWidget>(LFilesPage::kIdTypes);
        // value(0) gives null when no item has exactly this text.
        return pList->findItems(QString::fromLatin1(szExtension), Qt::MatchExactly).value(0);
    }

    DataFolderEnv env;
    XdgFolders xdg;
    LSettingsSheet sheet;
};

TEST_F(FilesPageTest, ShowsTheTypesOpenedWithOrvantaAndChangesOnlyThoseTheTypistChanged) {
    // Written before the sheet shows: audio/mpeg is ours and audio/x-wav belongs to the other
    // program.
    std::ofstream(MimeAppsListPath()) << "[Default Applications]\n"
                                         "audio/mpeg=orvanta.desktop\n"
                                         "audio/x-wav=other.desktop\n";
    sheet.show();
    sheet.ShowPage("Files");
    auto* pList = sheet.Page("Files")->ControlAs<QListWidget>(LFilesPage::kIdTypes);
    ASSERT_EQ(pList->count(), 26);
    EXPECT_EQ(pList->item(0)->text(), ".aif");
    EXPECT_EQ(pList->item(19)->text(), ".wav");
    EXPECT_EQ(pList->item(25)->text(), ".caf");
    for (int i = 0; i < pList->count(); i++) {
        const QString ext = pList->item(i)->text();
        // .mp3 and .mpga are both checked while .mpeg has just one entry, so both extensions go by
        // audio/mpeg.
        const bool bOurs = ext == ".mp3" || ext == ".mpga";
        EXPECT_EQ(pList->item(i)->checkState() == Qt::Checked, bOurs) << ext.toStdString();
    }
    auto* pDays = sheet.Page("Files")->ControlAs<QLineEdit>(LFilesPage::kIdDeleteDays);
    EXPECT_EQ(pDays->text(), "30");

    Type(".dct")->setCheckState(Qt::Checked);
    Type(".mp3")->setCheckState(Qt::Unchecked);
    Type(".mpga")->setCheckState(Qt::Unchecked);
    pDays->setText("7");
    // Ok applies only what changed: .dct becomes ours, audio/mpeg loses its default, and the other
    // program keeps audio/x-wav.
    sheet.Command(LSettingsSheet::kIdOk);
    EXPECT_EQ(MimeDefaultApplication("application/x-orvanta-dictation"), "orvanta.desktop");
    EXPECT_EQ(MimeDefaultApplication("audio/mpeg"), "");
    EXPECT_EQ(MimeDefaultApplication("audio/x-wav"), "other.desktop");
    EXPECT_EQ(ReadSetting(kDeleteDays), 7);
}

// What phones and messaging apps record loads like the recorders' files, so the typist may have
// the desktop open those with Orvanta as well.
TEST_F(FilesPageTest, OffersEveryFileTheLoaderTakesAndTakesTheNewerOnes) {
    sheet.show();
    sheet.ShowPage("Files");
    EXPECT_NE(Type(".dct"), nullptr);
    for (const char* szExtension : kLoadAudioExtensions) {
        EXPECT_NE(Type(("." + std::string(szExtension)).c_str()), nullptr) << szExtension;
    }
    // Each newer extension takes its own type; checking .opus does not take the plain audio/ogg
    // type.
    for (const char* szExtension : {".m4a", ".opus", ".amr", ".3gp", ".webm", ".caf"}) {
        Type(szExtension)->setCheckState(Qt::Checked);
    }
    sheet.Command(LSettingsSheet::kIdOk);
    for (const char* szMimeType : {"audio/mp4", "audio/x-opus+ogg", "audio/AMR", "video/3gpp",
                                   "video/webm", "audio/x-caf"}) {
        EXPECT_EQ(MimeDefaultApplication(szMimeType), "orvanta.desktop") << szMimeType;
    }
    EXPECT_EQ(MimeDefaultApplication("audio/ogg"), "");
}

TEST_F(FilesPageTest, UncheckingLeavesAnotherProgramsDefaultAlone) {
    // Associated before the page opens, so the page starts with .flac checked.
    ASSERT_TRUE(Associate("audio/flac"));
    sheet.show();
    sheet.ShowPage("Files");
    ASSERT_EQ(Type(".flac")->checkState(), Qt::Checked);
    Type(".flac")->setCheckState(Qt::Unchecked);
    Type(".wav")->setCheckState(Qt::Unchecked);
    // Another program becomes the x-wav default after the page has loaded. .wav was never checked,
    // so unchecking it changes nothing and Ok must leave that default alone.
    std::ofstream(MimeAppsListPath(), std::ios::app) << "audio/x-wav=other.desktop\n";
    sheet.Command(LSettingsSheet::kIdOk);
    EXPECT_EQ(MimeDefaultApplication("audio/flac"), "");
    EXPECT_EQ(MimeDefaultApplication("audio/x-wav"), "other.desktop");
}

// An installed desktop file that claims a type makes xdg-mime answer it as the default even
// with no entry of the user's: unchecking must still give the type up, and checking take it back.
TEST_F(FilesPageTest, ATypeOurDesktopFileClaimsCanBeGivenUpAndTakenBack) {
    const std::string szApplications = std::string(std::getenv("XDG_DATA_HOME")) + "/applications";
    std::ofstream(szApplications + "/orvanta.desktop")
        << "[Desktop Entry]\nType=Application\nName=Orvanta\nExec=true %F\n"
           "MimeType=audio/flac;\n";
    // The desktop database cache makes xdg-mime treat our desktop file's MimeType claim as the
    // default, with no entry in the user's list.
    ASSERT_EQ(QProcess::execute(QStringLiteral("update-desktop-database"),
                                {QString::fromStdString(szApplications)}),
              0);
    ASSERT_EQ(MimeDefaultApplication("audio/flac"), "orvanta.desktop");
    sheet.show();
    sheet.ShowPage("Files");
    ASSERT_EQ(Type(".flac")->checkState(), Qt::Checked);
    Type(".flac")->setCheckState(Qt::Unchecked);
    sheet.Command(LSettingsSheet::kIdOk);
    // Taking the type back out of the user's list is not enough while the desktop file claims it;
    // after Ok it must no longer count as associated.
    EXPECT_FALSE(IsAssociated("audio/flac"));

    LSettingsSheet again;
    again.show();
    again.ShowPage("Files");
    auto* pList = again.Page("Files")->ControlAs<QListWidget>(LFilesPage::kIdTypes);
    QListWidgetItem* pFlac = pList->findItems(QStringLiteral(".flac"), Qt::MatchExactly).value(0);
    ASSERT_NE(pFlac, nullptr);
    EXPECT_EQ(pFlac->checkState(), Qt::Unchecked);
    pFlac->setCheckState(Qt::Checked);
    again.Command(LSettingsSheet::kIdOk);
    EXPECT_TRUE(IsAssociated("audio/flac"));
    std::ifstream list(MimeAppsListPath());
    const std::string szList{std::istreambuf_iterator<char>(list), {}};
    // Checking again must also take out the removal entry that unchecking left, or the type would
    // stay given up.
    EXPECT_FALSE(MimeAppsRemoves(szList, "audio/flac", "orvanta.desktop")) << szList;
}

TEST_F(FilesPageTest, CancelAssociatesNothing) {
    sheet.show();
    sheet.ShowPage("Files");
    Type(".dct")->setCheckState(Qt::Checked);
    sheet.Command(LSettingsSheet::kIdCancel);
    EXPECT_EQ(MimeDefaultApplication("application/x-orvanta-dictation"), "");
    EXPECT_FALSE(std::filesystem::exists(SettingsFile()));
}

// The type xdg-mime reports for the path, with the trailing newline trimmed; empty if it prints
// nothing.
std::string MimeTypeOf(const std::string& szPath) {
    QProcess process;
    process.start(QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("filetype"),
                                               QString::fromStdString(szPath)});
    process.waitForFinished();
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed().toStdString();
}

void WriteFile(const std::string& szPath, const std::vector<uint8_t>& bytes) {
    std::ofstream(szPath, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

TEST_F(FilesPageTest, TheMimePackageNamesDictationsByTheirNameAndByTheirHeader) {
    const std::string szFolder = env.data() + "/files";
    std::filesystem::create_directories(szFolder);
    WriteFile(szFolder + "/letter.dct", {});
    // Before the package is installed the name alone does not make the file ours, so the later
    // pass comes from the package.
    ASSERT_NE(MimeTypeOf(szFolder + "/letter.dct"), "application/x-orvanta-dictation");
    ASSERT_TRUE(xdg.InstallMimePackage());

    DCTKey key;
    ASSERT_TRUE(key.Set("s3cret"));
    DCTHead withAttachment = SampleHead(3);
    withAttachment.attachments = {{"a.txt", "attached"}};
    std::vector<uint8_t> newer = BuildContainer(SampleHead(3), {"RIFF"});
    // The first byte is set to 4, the case called version4; the package must not claim it.
    newer[0] = 4;
    const std::vector<uint8_t> text = {'D', 'e', 'a', 'r', ' ', 'S', 'i', 'r', '\n'};
    struct Case {
        const char* szName;
        std::vector<uint8_t> bytes;
        bool bOurs;
    } cases[] = {
        {"LETTER.DCT", {}, true},
        {"version0", BuildContainer(SampleHead(0), {"RIFF"}), true},
        {"version1", BuildContainer(SampleHead(1), {"RIFF"}), true},
        {"version2-encrypted", BuildContainer(SampleHead(2), {"RIFF"}, &key), true},
        {"version3-attachment", BuildContainer(withAttachment, {"RIFF"}), true},
        {"version4", newer, false},
        {"notes", text, false},
    };
    EXPECT_EQ(MimeTypeOf(szFolder + "/letter.dct"), "application/x-orvanta-dictation");
    // Apart from LETTER.DCT, the cases have no extension, so only their contents can name them;
    // the upper-case name is matched like the lower-case one.
    for (const Case& c : cases) {
        WriteFile(szFolder + "/" + c.szName, c.bytes);
        EXPECT_EQ(MimeTypeOf(szFolder + "/" + c.szName) == "application/x-orvanta-dictation",
                  c.bOurs)
            << c.szName;
    }
}

// A type the Files page associates means something only when the system names files by it: our
// package names the recorders' formats that the shared database does not know.
TEST_F(FilesPageTest, TheMimePackageNamesTheRecordersFormatsTheDatabaseLacks) {
    const std::string szFolder = env.data() + "/files";
    std::filesystem::create_directories(szFolder);
    ASSERT_TRUE(xdg.InstallMimePackage());
    for (const char* szExtension : {".dss", ".dvf", ".msv", ".sri", ".vox", ".caf", ".DSS"}) {
        const auto pType = std::find_if(
            AssociableFileTypes().begin(), AssociableFileTypes().end(),
            [&](const FileType& type) { return strcasecmp(type.szExtension, szExtension) == 0; });
        ASSERT_NE(pType, AssociableFileTypes().end()) << szExtension;
        const std::string szPath = szFolder + "/sample" + szExtension;
        // The same bytes for every extension, so each file's expected type can come only from its
        // name; .DSS finds its entry through a case-insensitive compare.
        WriteFile(szPath, {0x02, 0x64, 0x73, 0x73, 0x00, 0x01});
        EXPECT_EQ(MimeTypeOf(szPath), std::string(pType->szMimeType)) << szExtension;
    }
}

// The desktop lists Orvanta under "Open With" only for the types its desktop file names.
TEST(DesktopFile, NamesEveryTypeTheFilesPageOffers) {
    std::ifstream in(XdgFolders::kResources + "/orvanta.desktop");
    std::string szLine;
    std::string szTypes;
    while (std::getline(in, szLine)) {
        if (szLine.starts_with("MimeType=")) {
            // A leading ";" puts a semicolon on both sides of every listed type, the first one
            // included, given the list ends each type with ";". If there are several MimeType
            // lines, the last one wins.
            szTypes = ";" + szLine.substr(9);
        }
    }
    ASSERT_FALSE(szTypes.empty());
    for (const FileType& type : AssociableFileTypes()) {
        EXPECT_NE(szTypes.find(";" + std::string(type.szMimeType) + ";"), std::string::npos)
            << type.szExtension;
    }
}

class UserKeyTest : public AppTest {
protected:
    DataFolderEnv env;
};

TEST_F(UserKeyTest, SetKeyNeedsBothFieldsAndStoresTheKeyUnderTheUserId) {
    LUserKeyDlg dialog;
    dialog.show();
    auto* pSetKey = dialog.ControlAs<QPushButton>(LUserKeyDlg::kIdSetKey);
    auto* pUserId = dialog.ControlAs<QLineEdit>(LUserKeyDlg::kIdUserId);
    auto* pKey = dialog.ControlAs<QLineEdit>(LUserKeyDlg::kIdKey);
    EXPECT_EQ(dialog.windowTitle(), "User Encryption Key");
    EXPECT_EQ(pKey->echoMode(), QLineEdit::Password);
    // Set Key is enabled only while both the user id and the key are filled in.
    EXPECT_FALSE(pSetKey->isEnabled());
    pUserId->setText("4711");
    EXPECT_FALSE(pSetKey->isEnabled());
    pKey->setText("s3cret");
    EXPECT_TRUE(pSetKey->isEnabled());
    pUserId->clear();
    EXPECT_FALSE(pSetKey->isEnabled());
    pUserId->setText("4711");
    pSetKey->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // The key is stored under the numeric user id typed.
    EXPECT_EQ(ReadSettingAt(kEncryptKey, 4711), "s3cret");
}

TEST_F(UserKeyTest, OnlyAWholeNumberIsAUserId) {
    // Letters, an empty id and a minus sign are all refused, and none of them creates the settings
    // file.
    EXPECT_FALSE(StoreUserKey("12a", "k"));
    EXPECT_FALSE(StoreUserKey("", "k"));
    EXPECT_FALSE(StoreUserKey("-3", "k"));
    EXPECT_FALSE(std::filesystem::exists(SettingsFile()));
    // The largest unsigned 32-bit value is accepted as an id.
    EXPECT_TRUE(StoreUserKey("4294967295", "k"));
    EXPECT_EQ(ReadSettingAt(kEncryptKey, 4294967295LL), "k");
}

}  // namespace
