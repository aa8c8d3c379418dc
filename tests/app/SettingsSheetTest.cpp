/*
 * Drives the settings sheet and its pages through their widgets, then checks what OK or Cancel
 * leaves in the stored settings and registry. Each test seeds stored values with WriteSetting or
 * WriteRegistry, shows the sheet or a page, and edits controls found by page title and control id.
 * It then sends a sheet command and reads the keys back, either one at a time or as a whole INI
 * section through SectionOf. A probe subclass of the Other page answers its file chooser,
 * confirmations and messages, so the template list runs without dialogs. A last fixture runs the
 * main window's settings command and answers the modal sheet through ModalDriver.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>

#include "AppTestMain.h"
#include "MessageBoxRecorder.h"
#include "ModalDriver.h"
#include "app/LControlPage.h"
#include "app/LDBEdit.h"
#include "app/LOtherPage.h"
#include "app/LPlaybackPage.h"
#include "app/LSettingsSheet.h"
#include "app/MainCommands.h"
#include "app/MainDialog.h"
#include "app/SettingsPageValues.h"
#include "platform/PedalDevices.h"
#include "runtime/DataFolderEnv.h"
#include "runtime/SettingsDefaults.h"
#include "transport/TransportFakes.h"

namespace {

using KeyValues = std::map<std::string, std::string>;

// The keys and values of one section of an INI file, as the file holds them.
KeyValues SectionOf(const std::string& szFile, const std::string& szSection) {
    // A missing or unreadable file yields an empty map, because the first getline fails. A section
    // header repeated later in the file opens the section again, and a key seen twice keeps its
    // last value.
    KeyValues values;
    std::ifstream in(szFile);
    std::string szLine;
    bool bInside = false;
    while (std::getline(in, szLine)) {
        // Any line starting with '[' is a header and switches bInside. The match is exact, so
        // spaces inside the brackets or after ']' leave the section closed.
        if (szLine.starts_with('[')) {
            bInside = szLine == "[" + szSection + "]";
        } else if (const size_t iEqual = szLine.find('='); bInside && iEqual != std::string::npos) {
            // Only the first '=' splits the line, so a value may itself contain '='. Nothing is
            // trimmed, so "a = 1" would store key "a " with value " 1". Lines without '=' are
            // skipped.
            values[szLine.substr(0, iEqual)] = szLine.substr(iEqual + 1);
        }
    }
    return values;
}

// ParseTypedInt accepts surrounding spaces and a leading minus. It returns 0 for a plus sign,
// empty text, trailing letters, letters alone and anything outside the 32-bit range. Both limits
// parse, so the range is inclusive.
TEST(TypedInt, NumbersAsTypedAndZeroForAnythingElse) {
    struct Case {
        const char* szText;
        int nValue;
    } cases[] = {{"150", 150},
                 {" -20 ", -20},
                 {"+7", 0},
                 {"", 0},
                 {"12abc", 0},
                 {"abc", 0},
                 {"99999999999", 0},
                 {"-2147483648", INT32_MIN},
                 {"2147483647", INT32_MAX}};
    for (const Case& c : cases) {
        EXPECT_EQ(ParseTypedInt(c.szText), c.nValue) << '"' << c.szText << '"';
    }
}

// env is declared before sheet, so the data folder environment is built before the sheet and
// destroyed after it.
class SettingsSheetTest : public AppTest {
protected:
    template <class T>
    T* On(const char* szPage, int id) {
        return sheet.Page(QString::fromUtf8(szPage))->ControlAs<T>(id);
    }
    QLineEdit* Edit(const char* szPage, int id) { return On<QLineEdit>(szPage, id); }
    // Reads the whole [settings] section of SettingsFile(), so a test can compare every stored key
    // at once and see which keys are absent.
    KeyValues Settings() const { return SectionOf(SettingsFile(), "settings"); }

    DataFolderEnv env;
    LSettingsSheet sheet;
};

// Only Playback, the first and current tab after show(), is loaded. The other pages stay unloaded
// until shown, and OkStoresOnlyThePagesThatWereShown relies on this.
TEST_F(SettingsSheetTest, OpensOnPlaybackWithTheFivePagesInOrderLoadedOnlyWhenShown) {
    sheet.show();
    EXPECT_EQ(sheet.windowTitle(), "Orvanta Settings");
    QStringList titles;
    for (int i = 0; i < sheet.Tabs()->count(); i++) {
        titles << sheet.Tabs()->tabText(i);
    }
    EXPECT_EQ(titles, QStringList({"Playback", "Control", "Incoming", "Files", "Other"}));
    EXPECT_EQ(sheet.Tabs()->currentIndex(), 0);
    EXPECT_TRUE(sheet.Page("Playback")->Loaded());
    EXPECT_FALSE(sheet.Page("Control")->Loaded());
    EXPECT_FALSE(sheet.Page("Other")->Loaded());
    // The '&' of the mnemonic is removed before the OK button's text is compared.
    EXPECT_EQ(sheet.Control(LSettingsSheet::kIdOk)->property("text").toString().remove('&'), "OK");
}

// Keys that were written appear in the controls, and keys left unwritten show defaults, such as
// fast speed 150 and rewind step 500. Stored rwdfwdmode 1 reads as Constant Speed and timemode 1
// as Recording Time.
TEST_F(SettingsSheetTest, PlaybackShowsTheStoredValues) {
    WriteSetting(kSoundOutVolume, -6);
    WriteSetting(kSlowSpeed, 40);
    WriteSetting(kBackStep, 1200);
    WriteSetting(kRwdFwdMode, 1);
    WriteSetting(kFwdSpeedMax, 950);
    WriteSetting(kTimeMode, 1);
    sheet.show();
    EXPECT_EQ(On<LDBEdit>("Playback", LPlaybackPage::kIdVolume)->Value(), -6);
    EXPECT_EQ(Edit("Playback", LPlaybackPage::kIdSlow)->text(), "40");
    EXPECT_EQ(Edit("Playback", LPlaybackPage::kIdFast)->text(), "150");
    EXPECT_EQ(Edit("Playback", LPlaybackPage::kIdBackStep)->text(), "1200");
    EXPECT_EQ(Edit("Playback", LPlaybackPage::kIdRwdStep)->text(), "500");
    EXPECT_EQ(Edit("Playback", LPlaybackPage::kIdFwdSpeedMax)->text(), "950");
    EXPECT_EQ(On<QComboBox>("Playback", LPlaybackPage::kIdMode)->currentText(), "Constant Speed");
    EXPECT_EQ(On<QComboBox>("Playback", LPlaybackPage::kIdTimeMode)->currentText(),
              "Recording Time");
    EXPECT_EQ(On<QComboBox>("Playback", LPlaybackPage::kIdDevice)->currentIndex(), 0);
}

// Switching the mode to index 1, Constant Speed, disables the four "to" controls but not the plain
// rewind speed. OK still stores the typed rewind maximum 640, while the untouched forward maximum
// keeps its default of 800.
TEST_F(SettingsSheetTest, ConstantSpeedDisablesTheToFieldsAndKeepsTheirValues) {
    sheet.show();
    auto* pMode = On<QComboBox>("Playback", LPlaybackPage::kIdMode);
    const int toIds[] = {LPlaybackPage::kIdRwdToLabel, LPlaybackPage::kIdRwdSpeedMax,
                         LPlaybackPage::kIdFwdToLabel, LPlaybackPage::kIdFwdSpeedMax};
    for (int id : toIds) {
        EXPECT_TRUE(On<QWidget>("Playback", id)->isEnabled()) << id;
    }
    Edit("Playback", LPlaybackPage::kIdRwdSpeedMax)->setText("640");
    pMode->setCurrentIndex(1);
    for (int id : toIds) {
        EXPECT_FALSE(On<QWidget>("Playback", id)->isEnabled()) << id;
    }
    EXPECT_TRUE(On<QWidget>("Playback", LPlaybackPage::kIdRwdSpeed)->isEnabled());
    sheet.Command(LSettingsSheet::kIdOk);
    EXPECT_EQ(ReadSetting(kRwdFwdMode), 1);
    EXPECT_EQ(ReadSetting(kRwdSpeedMax), 640);
    EXPECT_EQ(ReadSetting(kFwdSpeedMax), 800);
}

// OK stores each edit field in line with the ParseTypedInt cases. "9999" and "-40" pass unchanged,
// " 250 " becomes 250, and "fast" and "12x" become 0. The volume gets a dB suffix.
TEST_F(SettingsSheetTest, PlaybackOkStoresItsKeysAsTyped) {
    sheet.show();
    On<LDBEdit>("Playback", LPlaybackPage::kIdVolume)->SetValue(-20);
    const std::pair<int, const char*> typed[] = {
        {LPlaybackPage::kIdSlow, "35"},       {LPlaybackPage::kIdFast, "9999"},
        {LPlaybackPage::kIdHighPass, "-40"},  {LPlaybackPage::kIdBackStep, "fast"},
        {LPlaybackPage::kIdRwdStep, " 250 "}, {LPlaybackPage::kIdFwdSpeed, "12x"}};
    for (const auto& [id, szText] : typed) {
        Edit("Playback", id)->setText(szText);
    }
    On<QComboBox>("Playback", LPlaybackPage::kIdTimeMode)->setCurrentIndex(1);
    sheet.Command(LSettingsSheet::kIdOk);
    EXPECT_EQ(sheet.result(), QDialog::Accepted);
    // The whole section is compared, so untouched Playback keys must be written with their
    // defaults, and any extra key written on OK fails the test.
    const KeyValues expected = {{"soundoutdevice", "0"}, {"soundoutvolume", "-20dB"},
                                {"slowspeed", "35"},     {"fastspeed", "9999"},
                                {"highpass", "-40"},     {"backstep", "0"},
                                {"rwdfwdmode", "0"},     {"rwdstep", "250"},
                                {"rwdspeed", "150"},     {"rwdspeedmax", "800"},
                                {"fwdstep", "500"},      {"fwdspeed", "0"},
                                {"fwdspeedmax", "800"},  {"timemode", "1"}};
    EXPECT_EQ(Settings(), expected);
}

// The port list has 12 entries, and each stored port number is one above its combo index. Port 12
// selects index 11, whose text is the keyboard pedal entry.
TEST_F(SettingsSheetTest, ControlListsEveryPortAndStoresThePedals) {
    WriteSetting(kPedalsPort, 12);
    WriteSetting(kPedalsNo, 2);
    WriteSetting(kPedalsTapLock, false);
    WriteSetting(kPedalsDevice, "Foot Switch");
    sheet.show();
    sheet.ShowPage("Control");
    auto* pPort = On<QComboBox>("Control", LControlPage::kIdPort);
    auto* pDevice = Edit("Control", LControlPage::kIdDevice);
    ASSERT_EQ(pPort->count(), 12);
    EXPECT_EQ(pPort->itemText(3), "COM1 (Serial)");
    EXPECT_EQ(pPort->itemText(7), "USB Serial 1");
    EXPECT_EQ(pPort->currentText(), "USB Keyboard Pedal");
    EXPECT_EQ(pDevice->text(), "Foot Switch");
    EXPECT_TRUE(pDevice->isEnabled());
    // The pedal number combo is offset by two: stored 2 shows "2-Pedals" at index 0, and index 1
    // stores 3.
    EXPECT_EQ(On<QComboBox>("Control", LControlPage::kIdNumber)->currentText(), "2-Pedals");
    EXPECT_FALSE(On<QCheckBox>("Control", LControlPage::kIdTapLock)->isChecked());
    EXPECT_TRUE(On<QCheckBox>("Control", LControlPage::kIdPedals)->isChecked());

    // At index 8 the device name field becomes disabled, yet OK still stores the name typed
    // earlier, unchanged.
    pPort->setCurrentIndex(8);
    EXPECT_FALSE(pDevice->isEnabled());
    On<QComboBox>("Control", LControlPage::kIdNumber)->setCurrentIndex(1);
    On<QCheckBox>("Control", LControlPage::kIdPedals)->setChecked(false);
    sheet.Command(LSettingsSheet::kIdOk);
    // Combo index 8 is stored as port 9, and number index 1 is stored as 3.
    EXPECT_EQ(ReadSetting(kPedalsPort), 9);
    EXPECT_EQ(ReadSetting(kPedalsNo), 3);
    EXPECT_FALSE(ReadSetting(kPedals));
    EXPECT_FALSE(ReadSetting(kPedalsTapLock));
    EXPECT_EQ(ReadSetting(kPedalsDevice), "Foot Switch");
}

// The typist picks the pedals' port and tries them with the wizard before OK stores the port.
TEST_F(SettingsSheetTest, TheWizardTriesThePortThePageShowsAndStoresNone) {
    WriteSetting(kPedalsPort, kPedalPortVec);
    WriteSetting(kPedalsDevice, "Stored Pedal 4711");
    sheet.show();
    sheet.ShowPage("Control");
    // The combo index is the port constant minus one, the same offset as above.
    On<QComboBox>("Control", LControlPage::kIdPort)->setCurrentIndex(kPedalPortKeyboard - 1);
    auto* pWizard = On<QPushButton>("Control", LControlPage::kIdWizard);
    for (const char* szName : {"Picked Pedal 4712", "Other Pedal 4713"}) {
        // The name is padded with spaces, but the expected message shows it without them, so the
        // wizard trims the text before trying the device.
        Edit("Control", LControlPage::kIdDevice)->setText(QString(" %1 ").arg(szName));
        MessageBoxRecorder boxes;
        pWizard->click();
        // Each click shows exactly one message box and leaves the stored port as it was. Only OK
        // would change it.
        ASSERT_EQ(boxes.messages.size(), 1u) << szName;
        EXPECT_EQ(boxes.messages[0],
                  "Unable to find the keyboard pedal.\n\r\n\rthe input device \"" +
                      std::string(szName) +
                      "\": missing (are the pedals plugged in, and is this their port?)");
        EXPECT_EQ(ReadSetting(kPedalsPort), kPedalPortVec);
    }
    // Cancel after the wizard runs leaves both the stored port and the stored device name
    // untouched.
    sheet.Command(LSettingsSheet::kIdCancel);
    EXPECT_EQ(ReadSetting(kPedalsPort), kPedalPortVec);
    EXPECT_EQ(ReadSetting(kPedalsDevice), "Stored Pedal 4711");
}

// Stored values outside the lists load as index 0. Port 5 maps to index 4, while 0, -1 and 13 fall
// back to 0. Pedal number 3 maps to index 1, and 1 and 4 fall back to 0.
TEST_F(SettingsSheetTest, ControlReadsOddStoredValuesAsTheFirstEntries) {
    struct Case {
        int nPort;
        int nNumber;
        int iPort;
        int iNumber;
    } cases[] = {{0, 4, 0, 0}, {13, 3, 0, 1}, {-1, 1, 0, 0}, {5, 2, 4, 0}};
    for (const Case& c : cases) {
        WriteSetting(kPedalsPort, c.nPort);
        WriteSetting(kPedalsNo, c.nNumber);
        // ControlValues::Load reads the stored keys without a sheet, so each case rewrites both
        // keys and loads again.
        const ControlValues values = ControlValues::Load();
        EXPECT_EQ(values.iPort, c.iPort) << c.nPort;
        EXPECT_EQ(values.iNumber, c.iNumber) << c.nNumber;
    }
}

// Only Playback, shown by show(), and Control were loaded, so OK writes their keys and none of the
// Other page's, such as playsnd or topmost.
TEST_F(SettingsSheetTest, OkStoresOnlyThePagesThatWereShown) {
    sheet.show();
    sheet.ShowPage("Control");
    sheet.Command(LSettingsSheet::kIdOk);
    const KeyValues stored = Settings();
    EXPECT_TRUE(stored.contains("pedalsport"));
    EXPECT_TRUE(stored.contains("slowspeed"));
    EXPECT_FALSE(stored.contains("playsnd"));
    EXPECT_FALSE(stored.contains("topmost"));
}

// Cancel after edits on three pages must leave no settings file at all, and must leave the user
// registry file, with its seeded template list, byte for byte as before.
TEST_F(SettingsSheetTest, CancelStoresNothingWhateverWasEdited) {
    WriteRegistry(kWordCount, 2);
    WriteRegistryAt(kWordItem, 0, "/t/a.odt");
    WriteRegistryAt(kWordItem, 1, "/t/b.odt");
    // The user registry file is read whole before any edit, so it can be compared with its
    // contents after Cancel.
    const std::string szUserStore = env.user() + "/registry.ini";
    std::ifstream userIn(szUserStore);
    const std::string szUserBefore{std::istreambuf_iterator<char>(userIn), {}};
    sheet.show();
    Edit("Playback", LPlaybackPage::kIdSlow)->setText("20");
    sheet.ShowPage("Control");
    On<QComboBox>("Control", LControlPage::kIdPort)->setCurrentIndex(5);
    sheet.ShowPage("Other");
    On<QCheckBox>("Other", LOtherPage::kIdTopMost)->setChecked(true);
    On<QCheckBox>("Other", LOtherPage::kIdUseWordProc)->setChecked(true);
    sheet.Command(LSettingsSheet::kIdCancel);
    EXPECT_EQ(sheet.result(), QDialog::Rejected);
    EXPECT_FALSE(std::filesystem::exists(SettingsFile()));
    std::ifstream userAfter(szUserStore);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(userAfter), {}), szUserBefore);
}

// Each check enables its dependent controls exactly when checked, and is tried in both states. The
// loop leaves kSr and the word-processor check unchecked, so OK stores both as false; only PlaySnd
// is checked again afterwards.
TEST_F(SettingsSheetTest, OtherShowsAndStoresItsChecksWithTheirEnableRules) {
    WriteSetting(kPlaySnd, true);
    WriteSetting(kPlaySndWav, "/sounds/ding.wav");
    WriteSetting(kShowTip, true);
    sheet.show();
    sheet.ShowPage("Other");
    EXPECT_TRUE(On<QCheckBox>("Other", LOtherPage::kIdPlaySnd)->isChecked());
    EXPECT_EQ(Edit("Other", LOtherPage::kIdPlaySndWav)->text(), "/sounds/ding.wav");
    EXPECT_TRUE(On<QCheckBox>("Other", LOtherPage::kIdShowTip)->isChecked());
    struct Rule {
        int idCheck;
        std::vector<int> controls;
    } rules[] = {{LOtherPage::kIdSr, {LOtherPage::kIdSrEngine, LOtherPage::kIdSrUsers}},
                 {LOtherPage::kIdPlaySnd, {LOtherPage::kIdPlaySndWav, LOtherPage::kIdBrowseSound}},
                 {LOtherPage::kIdUseWordProc,
                  {LOtherPage::kIdTemplates, LOtherPage::kIdAddTemplate,
                   LOtherPage::kIdRemoveTemplate, LOtherPage::kIdSetDefault}}};
    for (const Rule& rule : rules) {
        auto* pCheck = On<QCheckBox>("Other", rule.idCheck);
        for (bool bChecked : {true, false}) {
            pCheck->setChecked(bChecked);
            for (int id : rule.controls) {
                EXPECT_EQ(On<QWidget>("Other", id)->isEnabled(), bChecked)
                    << rule.idCheck << " " << id;
            }
        }
    }
    On<QCheckBox>("Other", LOtherPage::kIdPlaySnd)->setChecked(true);
    Edit("Other", LOtherPage::kIdPlaySndWav)->setText("/sounds/bell.wav");
    On<QCheckBox>("Other", LOtherPage::kIdTopMost)->setChecked(true);
    On<QCheckBox>("Other", LOtherPage::kIdShowTip)->setChecked(false);
    sheet.Command(LSettingsSheet::kIdOk);
    EXPECT_EQ(ReadSetting(kPlaySndWav), "/sounds/bell.wav");
    EXPECT_TRUE(ReadSetting(kTopMost));
    EXPECT_FALSE(ReadSetting(kShowTip));
    EXPECT_FALSE(ReadSetting(kSr));
    EXPECT_FALSE(ReadRegistry(kUseWordProc));
}

// OK with the word processor on and no default template shows one message and keeps the sheet
// open. It also switches back to the Other tab, even though Playback was current.
TEST_F(SettingsSheetTest, WordProcessorWithoutADefaultKeepsTheSheetOpenOnOther) {
    WriteRegistry(kWordCount, 2);
    WriteRegistryAt(kWordItem, 0, "/t/a.odt");
    WriteRegistryAt(kWordItem, 1, "/t/b.odt");
    sheet.show();
    sheet.ShowPage("Other");
    On<QCheckBox>("Other", LOtherPage::kIdUseWordProc)->setChecked(true);
    sheet.ShowPage("Playback");
    {
        MessageBoxRecorder boxes;
        sheet.Command(LSettingsSheet::kIdOk);
        EXPECT_EQ(boxes.messages,
                  std::vector<std::string>{"Please select the default document and try again."});
    }
    EXPECT_TRUE(sheet.isVisible());
    EXPECT_EQ(sheet.Tabs()->currentWidget(), sheet.Page("Other"));
    // The checks were stored before the refusal, as the typist left them.
    EXPECT_TRUE(ReadRegistry(kUseWordProc));

    // Making row 1 the default lets the next OK through, and it stores 1 as the default index.
    auto* pList = On<QListWidget>("Other", LOtherPage::kIdTemplates);
    pList->setCurrentRow(1);
    // Page returns the base page type, so the cast is needed to reach CmSetDefault, which acts on
    // the selected row.
    static_cast<LOtherPage*>(sheet.Page("Other"))->CmSetDefault();
    sheet.Command(LSettingsSheet::kIdOk);
    EXPECT_EQ(sheet.result(), QDialog::Accepted);
    EXPECT_EQ(ReadRegistry(kWordDefault), 1);
}

// The Other page alone, its file choosers and questions answered by the test.
class ProbeOtherPage : public LOtherPage {
public:
    // File names handed back in place of a file dialog's choice.
    QStringList chosen;
    // Answer given to every confirmation; it stays true unless a test changes it.
    bool bConfirm = true;
    // Texts passed to ShowMessage, kept in order instead of being shown in a box.
    std::vector<QString> messages;

protected:
    QStringList ChooseTemplates(const QString&) override { return chosen; }
    bool Confirm(const QString&) override { return bConfirm; }
    void ShowMessage(const QString& text) override { messages.push_back(text); }
};

// Runs the Other page alone, without a sheet, and reads the template rows back as displayed.
class TemplateListTest : public AppTest {
protected:
    // Row texts exactly as shown, including the "[Default]" suffix on the default entry.
    QStringList Lines() const {
        QStringList lines;
        auto* pList = page.ControlAs<QListWidget>(LOtherPage::kIdTemplates);
        for (int i = 0; i < pList->count(); i++) {
            lines << pList->item(i)->text();
        }
        return lines;
    }
    void Select(int i) { page.ControlAs<QListWidget>(LOtherPage::kIdTemplates)->setCurrentRow(i); }

    DataFolderEnv env;
    ProbeOtherPage page;
};

// With one stored template and no default written, showing the page marks that template as the
// default and stores 0.
TEST_F(TemplateListTest, ASingleTemplateIsTheDefault) {
    WriteRegistry(kWordCount, 1);
    WriteRegistryAt(kWordItem, 0, "/t/letter.odt");
    page.show();
    EXPECT_EQ(Lines(), QStringList({"/t/letter.odt[Default]"}));
    EXPECT_EQ(ReadRegistry(kWordDefault), 0);
}

// The .DAT file is refused despite its upper-case extension, with one message, and adding goes on
// with the rest. The others are stored at once, without OK: the count, each item, the folder /t
// and -1 for no default.
TEST_F(TemplateListTest, AddRefusesRecordFilesAndStoresTheRestAtOnce) {
    page.show();
    page.chosen = {"/t/memo.odt", "/t/00000001.DAT", "/t/report.docx"};
    page.CmAddTemplates();
    ASSERT_EQ(page.messages.size(), 1u);
    EXPECT_EQ(page.messages[0],
              "The file \"/t/00000001.DAT\" cannot be added to the word template list. Please do "
              "not select a file with extension \".dat\" as word proccessor template.");
    EXPECT_EQ(Lines(), QStringList({"/t/memo.odt", "/t/report.docx"}));
    EXPECT_EQ(ReadRegistry(kWordCount), 2);
    EXPECT_EQ(ReadRegistryAt(kWordItem, 1), "/t/report.docx");
    EXPECT_EQ(ReadRegistry(kWordDir), "/t");
    EXPECT_EQ(ReadRegistry(kWordDefault), -1);
}

// Removal asks Confirm first, and a refusal changes nothing. Removing row 0 shifts each later item
// down one slot, and the default moves from 2 to 1 with them.
TEST_F(TemplateListTest, RemovingMovesTheRestDownAndTheDefaultWithThem) {
    WriteRegistry(kWordCount, 3);
    for (int i = 0; i < 3; i++) {
        WriteRegistryAt(kWordItem, i, "/t/" + std::to_string(i) + ".odt");
    }
    WriteRegistry(kWordDefault, 2);
    page.show();
    Select(0);
    page.bConfirm = false;
    page.CmRemoveTemplate();
    EXPECT_EQ(ReadRegistry(kWordCount), 3);

    page.bConfirm = true;
    page.CmRemoveTemplate();
    EXPECT_EQ(Lines(), QStringList({"/t/1.odt", "/t/2.odt[Default]"}));
    EXPECT_EQ(ReadRegistry(kWordCount), 2);
    EXPECT_EQ(ReadRegistryAt(kWordItem, 0), "/t/1.odt");
    // The freed last slot now reads as empty.
    EXPECT_EQ(ReadRegistryAt(kWordItem, 2), "");
    EXPECT_EQ(ReadRegistry(kWordDefault), 1);

    // The default itself, first in the list: no default is left.
    Select(0);
    // Row 0 is made the default first, so the removal below deletes the default itself.
    page.CmSetDefault();
    page.CmRemoveTemplate();
    EXPECT_EQ(Lines(), QStringList({"/t/2.odt"}));
    EXPECT_EQ(ReadRegistry(kWordDefault), -1);
}

// The main window's Settings command: the sheet opens, and what it stored is what the window
// shows afterwards.
class MainWindowSettingsTest : public AppTest {
protected:
    DataFolderEnv env;
};

// The settings command opens the sheet as a modal, so ModalDriver's callback edits it and queues
// the OK click. The checks after trigger rely on the sheet having closed by then, and they read
// the result from the stored settings and from the window.
TEST_F(MainWindowSettingsTest, OkIsReadBackIntoTheWindow) {
    auto pDialog = std::make_unique<MainDialog>(std::make_unique<FakeTransportDevice>());
    MainSubsystems subsystems;
    pDialog->SetSubsystems(&subsystems);
    pDialog->show();
    QApplication::processEvents();
    ASSERT_TRUE(pDialog->Commands(kCmSettings).front()->isEnabled());
    bool bSeen = false;
    ModalDriver driver([&bSeen](QWidget* pModal) {
        auto* pSheet = qobject_cast<LSettingsSheet*>(pModal);
        // The callback may see other modal windows or run again; it acts only on the first
        // settings sheet.
        if (!pSheet || bSeen) {
            return;
        }
        bSeen = true;
        pSheet->Page("Playback")->ControlAs<LDBEdit>(LPlaybackPage::kIdVolume)->SetValue(-9);
        pSheet->ShowPage("Other");
        pSheet->Page("Other")->ControlAs<QCheckBox>(LOtherPage::kIdTopMost)->setChecked(true);
        ModalDriver::ClickLater(
            qobject_cast<QAbstractButton*>(pSheet->Control(LSettingsSheet::kIdOk)));
    });
    // Only the first action bound to the command is triggered.
    pDialog->Commands(kCmSettings).front()->trigger();
    EXPECT_TRUE(bSeen);
    EXPECT_EQ(ReadSetting(kSoundOutVolume), -9);
    EXPECT_EQ(pDialog->ControlAs<LDBEdit>(kIdVolume)->Value(), -9);
    EXPECT_TRUE(pDialog->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(pDialog->Commands(kCmTopMost).front()->isChecked());
    // subsystems is declared after pDialog and would be destroyed first while the dialog still
    // held its address; resetting pDialog here reverses that order.
    pDialog.reset();
}

}  // namespace
