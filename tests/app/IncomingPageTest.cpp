/*
 * Tests the incoming-sources settings page and its properties dialog. Sources are indexed registry
 * values with a count. Removing one sets its type to -1 and leaves its other values and the count
 * unchanged, and the next add reuses that index. StoreIncomingProperties checks fields in a fixed
 * order and writes as it goes, but counts the source only once every check passes. The probe
 * subclasses replace the confirmation, properties, folder-chooser and error prompts with answers
 * set by the test.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <filesystem>
#include <functional>

#include "AppTestMain.h"
#include "app/IncomingSourceList.h"
#include "app/LIncomingPage.h"
#include "app/LIncomingPropertiesDlg.h"
#include "runtime/DataFolderEnv.h"
#include "runtime/RegistryStore.h"
#include "runtime/SettingsDefaults.h"

namespace {

// Type 0 stores the path as a folder; any other type stores it as the FTP server.
void WriteSource(int i, int nType, const char* szWhere, int nLoadMode, int nInterval, int nTypes) {
    WriteRegistryAt(kIncomingType, i, nType);
    WriteRegistryAt(nType == 0 ? kIncomingFolder : kIncomingFtpServer, i, szWhere);
    WriteRegistryAt(kIncomingLoadMode, i, nLoadMode);
    WriteRegistryAt(kIncomingCheckInterval, i, nInterval);
    WriteRegistryAt(kIncomingFileTypes, i, nTypes);
}

// The page alone, its properties dialog and question answered by the test.
class ProbeIncomingPage : public LIncomingPage {
public:
    // The default edit returns false, which the page treats as a cancelled properties dialog.
    std::function<bool(int)> edit = [](int) { return false; };
    bool bConfirm = true;
    std::vector<int> edited;

protected:
    // Each index the page asks to edit is recorded, showing which slot an add chose.
    bool EditProperties(int i) override {
        edited.push_back(i);
        return edit(i);
    }
    bool ConfirmRemove() override { return bConfirm; }
};

class IncomingPageTest : public AppTest {
protected:
    // Three sources: a folder, an FTP server and a second folder, with differing load modes,
    // intervals and type masks.
    IncomingPageTest() {
        WriteRegistry(kIncomingCount, 3);
        WriteSource(0, 0, "/in", 0, 30, 15);
        WriteSource(1, 1, "ftps://ftp.example.com", 2, 45, 5);
        WriteSource(2, 0, "/shared/typing", 1, 30, 2);
    }
    QStringList Row(int iRow) const {
        QTreeWidgetItem* pItem = List()->topLevelItem(iRow);
        return {pItem->text(0), pItem->text(1), pItem->text(2)};
    }
    QTreeWidget* List() const { return page.ControlAs<QTreeWidget>(LIncomingPage::kIdList); }
    bool Enabled(int id) const { return page.Control(id)->isEnabled(); }

    DataFolderEnv env;
    ProbeIncomingPage page;
};

// The type masks read as bits: 15 lists "dct wav mp3 aif ", 5 lists "dct mp3 " and 2 lists "wav ".
// Load modes 0, 1 and 2 read as Manual (one at a time), Manual (all files) and Automatic every N
// mins.
TEST_F(IncomingPageTest, ListsEverySourceWithItsModeAndTypes) {
    page.show();
    ASSERT_EQ(List()->topLevelItemCount(), 3);
    EXPECT_EQ(Row(0), QStringList({"Folder (/in)", "Manual (one at a time)", "dct wav mp3 aif "}));
    EXPECT_EQ(Row(1),
              QStringList({"FTP (ftps://ftp.example.com)", "Automatic every 45 mins", "dct mp3 "}));
    EXPECT_EQ(Row(2), QStringList({"Folder (/shared/typing)", "Manual (all files)", "wav "}));
    // Remove and Properties stay disabled until a row is selected.
    EXPECT_FALSE(Enabled(LIncomingPage::kIdRemove));
    EXPECT_FALSE(Enabled(LIncomingPage::kIdProperties));
    List()->setCurrentItem(List()->topLevelItem(1));
    EXPECT_TRUE(Enabled(LIncomingPage::kIdRemove));
    EXPECT_TRUE(Enabled(LIncomingPage::kIdProperties));
}

TEST_F(IncomingPageTest, RemovingTheSecondOfThreeKeepsItsNumberForTheNextAdd) {
    page.show();
    List()->setCurrentItem(List()->topLevelItem(1));
    // A refused confirmation leaves the source's type untouched.
    page.bConfirm = false;
    page.CmRemove();
    EXPECT_EQ(ReadRegistryAt(kIncomingType, 1), 1);

    page.bConfirm = true;
    page.CmRemove();
    // The count stays 3 and the server value remains; only the type becomes -1, which hides the
    // row from the list.
    EXPECT_EQ(ReadRegistry(kIncomingCount), 3);
    EXPECT_EQ(ReadRegistryAt(kIncomingType, 1), -1);
    EXPECT_EQ(ReadRegistryAt(kIncomingFtpServer, 1), "ftps://ftp.example.com");
    ASSERT_EQ(List()->topLevelItemCount(), 2);
    EXPECT_EQ(Row(1)[0], "Folder (/shared/typing)");

    page.edit = [](int i) {
        IncomingProperties p;
        p.nType = 0;
        p.szFolder = "/new";
        p.nLoadMode = 1;
        return StoreIncomingProperties(i, p).empty();
    };
    // The freed index 1 is chosen before appending. The count stays 3, and the new source takes
    // row 1 and becomes the current item.
    page.CmAdd();
    EXPECT_EQ(page.edited, std::vector<int>{1});
    EXPECT_EQ(ReadRegistry(kIncomingCount), 3);
    ASSERT_EQ(List()->topLevelItemCount(), 3);
    EXPECT_EQ(Row(1)[0], "Folder (/new)");
    EXPECT_EQ(List()->currentItem(), List()->topLevelItem(1));
}

TEST_F(IncomingPageTest, AnAddCancelledKeepsNoEntryAndOneConfirmedIsCounted) {
    page.show();
    // With no freed slot, the add edits index 3, one past the last. Cancelling leaves the count at
    // 3 and adds no row.
    page.CmAdd();
    EXPECT_EQ(page.edited, std::vector<int>{3});
    EXPECT_EQ(ReadRegistry(kIncomingCount), 3);
    EXPECT_EQ(List()->topLevelItemCount(), 3);

    page.edit = [](int i) {
        IncomingProperties p;
        p.nType = 1;
        p.szServer = "sftp://typing.example.com:2222";
        p.szUser = "typist";
        p.szPassword = "pw";
        p.szDir = "/out";
        p.nLoadMode = 0;
        return StoreIncomingProperties(i, p).empty();
    };
    page.CmAdd();
    EXPECT_EQ(ReadRegistry(kIncomingCount), 4);
    EXPECT_EQ(Row(3)[0], "FTP (sftp://typing.example.com:2222)");
}

// Each step adds to the same properties, so the errors follow the validation order. Only the last
// step, with every field set, returns an empty error and raises the count.
TEST(IncomingProperties, OkStoresInItsOrderAndCountsTheSourceOnlyWhenComplete) {
    DataFolderEnv env;
    struct Step {
        std::function<void(IncomingProperties&)> change;
        const char* szError;
    } steps[] = {
        {[](IncomingProperties& p) { p.nFileTypes = 9; }, "Please select the incoming source."},
        {[](IncomingProperties& p) { p.nType = 0; },
         "The folder specified is invalid. Please select a valid folder to receive the dictations "
         "from."},
        {[](IncomingProperties& p) {
             p.nType = 1;
             p.szServer = "ftp.example.com";
             p.szUser = "typist";
             p.szPassword = "pw";
         },
         "FTP Server or user details are required. If you don't know what they are, contact your "
         "typing server or the ftp hosting server company."},
        {[](IncomingProperties& p) { p.szDir = "/"; }, "Please select the loading mode."},
        {[](IncomingProperties& p) {
             p.nLoadMode = 2;
             p.nCheckInterval = 5;
         },
         ""}};
    IncomingProperties p;
    // Type -1 means no source chosen, which gives the first error.
    p.nType = -1;
    for (const Step& step : steps) {
        step.change(p);
        EXPECT_EQ(StoreIncomingProperties(0, p), step.szError);
        // The types are stored whatever else is missing; the source counts only when complete.
        EXPECT_EQ(ReadRegistryAt(kIncomingFileTypes, 0), 9);
        EXPECT_EQ(ReadRegistry(kIncomingCount), *step.szError ? 0 : 1);
    }
    EXPECT_EQ(ReadRegistryAt(kIncomingType, 0), 1);
    EXPECT_EQ(ReadRegistryAt(kIncomingLoadMode, 0), 2);
    EXPECT_EQ(ReadRegistryAt(kIncomingCheckInterval, 0), 5);
    EXPECT_EQ(ReadRegistryAt(kIncomingDir, 0), "/");
}

// The dialog alone, its folder chooser and messages answered by the test.
class ProbePropertiesDlg : public LIncomingPropertiesDlg {
public:
    using LIncomingPropertiesDlg::LIncomingPropertiesDlg;
    using LIncomingPropertiesDlg::OnCommand;
    // Queued answers for the folder chooser, taken front first; an empty queue answers with an
    // empty string.
    std::vector<QString> folders;
    std::vector<QString> errors;

protected:
    QString ChooseFolder(const QString&) override {
        if (folders.empty()) {
            return {};
        }
        QString szFolder = folders.front();
        folders.erase(folders.begin());
        return szFolder;
    }
    void ShowError(const QString& text, const QString& caption) override {
        // Caption and text are joined, so tests can check which box was raised.
        errors.push_back(caption + ": " + text);
    }
};

class IncomingPropertiesTest : public AppTest {
protected:
    template <class T>
    T* At(int id) {
        return dialog.ControlAs<T>(id);
    }

    DataFolderEnv env;
    // The dialog edits source index 0.
    ProbePropertiesDlg dialog{0};
};

TEST_F(IncomingPropertiesTest, ShowsTheSourceAndEnablesWhatItsRadioButtonsAllow) {
    WriteRegistry(kIncomingCount, 1);
    // FTP source with load mode 1 and types 6, so only the wav and mp3 boxes are checked.
    WriteSource(0, 1, "ftp.example.com:2121", 1, 30, 6);
    WriteRegistryAt(kIncomingPassword, 0, "pw");
    dialog.show();
    EXPECT_TRUE(At<QRadioButton>(LIncomingPropertiesDlg::kIdFtpRadio)->isChecked());
    EXPECT_EQ(At<QLineEdit>(LIncomingPropertiesDlg::kIdServer)->text(), "ftp.example.com:2121");
    EXPECT_EQ(At<QLineEdit>(LIncomingPropertiesDlg::kIdPassword)->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(At<QRadioButton>(LIncomingPropertiesDlg::kIdManualAll)->isChecked());
    const bool types[] = {false, true, true, false};
    const int typeIds[] = {LIncomingPropertiesDlg::kIdDct, LIncomingPropertiesDlg::kIdWav,
                           LIncomingPropertiesDlg::kIdMp3, LIncomingPropertiesDlg::kIdAif};
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(At<QCheckBox>(typeIds[i])->isChecked(), types[i]) << i;
    }
    // With FTP and a manual mode, the folder controls and the interval are disabled.
    EXPECT_FALSE(At<QWidget>(LIncomingPropertiesDlg::kIdFolder)->isEnabled());
    EXPECT_FALSE(At<QWidget>(LIncomingPropertiesDlg::kIdBrowse)->isEnabled());
    EXPECT_TRUE(At<QWidget>(LIncomingPropertiesDlg::kIdServer)->isEnabled());
    EXPECT_FALSE(At<QWidget>(LIncomingPropertiesDlg::kIdInterval)->isEnabled());

    At<QRadioButton>(LIncomingPropertiesDlg::kIdFolderRadio)->setChecked(true);
    At<QRadioButton>(LIncomingPropertiesDlg::kIdAutomatic)->setChecked(true);
    // The source radios exclude each other. Switching to Folder unchecks FTP, enables the folder
    // field and disables the FTP directory, while Automatic enables the interval.
    EXPECT_FALSE(At<QRadioButton>(LIncomingPropertiesDlg::kIdFtpRadio)->isChecked());
    EXPECT_TRUE(At<QWidget>(LIncomingPropertiesDlg::kIdFolder)->isEnabled());
    EXPECT_FALSE(At<QWidget>(LIncomingPropertiesDlg::kIdDir)->isEnabled());
    EXPECT_TRUE(At<QWidget>(LIncomingPropertiesDlg::kIdInterval)->isEnabled());

    dialog.OnCommand(LIncomingPropertiesDlg::kIdOk);
    ASSERT_EQ(dialog.errors.size(), 1u);
    EXPECT_TRUE(dialog.errors[0].startsWith("Error: The folder specified is invalid."));
    EXPECT_TRUE(dialog.isVisible());
    // The failed OK keeps the dialog open, and the stored type is still FTP.
    EXPECT_EQ(ReadRegistryAt(kIncomingType, 0), 1);
}

TEST_F(IncomingPropertiesTest, BrowseAsksAgainUntilTheFolderCanBeWritten) {
    const std::string szGood = env.data() + "/incoming";
    std::filesystem::create_directories(szGood);
    dialog.show();
    At<QRadioButton>(LIncomingPropertiesDlg::kIdFolderRadio)->setChecked(true);
    dialog.folders = {QString::fromStdString(env.data() + "/missing"),
                      QString::fromStdString(szGood)};
    // The missing folder fails the write check and the chooser is asked again, so the second
    // answer fills the field.
    At<QPushButton>(LIncomingPropertiesDlg::kIdBrowse)->click();
    ASSERT_EQ(dialog.errors.size(), 1u);
    EXPECT_TRUE(dialog.errors[0].startsWith("Invalid Folder: You don't seem to have write access"));
    EXPECT_EQ(At<QLineEdit>(LIncomingPropertiesDlg::kIdFolder)->text().toStdString(), szGood);
    // The write check leaves nothing behind in the chosen folder.
    EXPECT_TRUE(std::filesystem::is_empty(szGood));

    At<QRadioButton>(LIncomingPropertiesDlg::kIdManualOne)->setChecked(true);
    // Manual One is stored as load mode 0, and the complete source raises the count to 1.
    dialog.OnCommand(LIncomingPropertiesDlg::kIdOk);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(ReadRegistryAt(kIncomingFolder, 0), szGood);
    EXPECT_EQ(ReadRegistryAt(kIncomingLoadMode, 0), 0);
    EXPECT_EQ(ReadRegistry(kIncomingCount), 1);
}

}  // namespace
