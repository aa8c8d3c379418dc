/*
 * Tests drive a FilesList over its own Current and Done folders from ListTest, with records
 * written in a forked child the way a separate loader would write them. Each test builds the list,
 * then acts through selections, column clicks and the file commands. It then checks the rows, the
 * files on disk, the fake host's questions and dialogs, and the fake player. Statuses go into each
 * record's "file" section on the list's writer thread, so checks read them through Status, which
 * waits for pending writes first. Record builds a typical record, and WriteThree gives three
 * records whose names differ in case.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "dictation/DictationRecord.h"
#include "dictation/ListFixture.h"
#include "runtime/Settings.h"

namespace {

using listtest::InOtherProcess;
using listtest::ListTest;
using listtest::ReadBytes;
using listtest::RecordFixture;
using listtest::WriteBytes;
using listtest::WriteRecord;
namespace fs = std::filesystem;

// The first test expects this value to show the time 22:13:20 under the UTC zone the fixture sets;
// the other dates are small offsets from it.
constexpr long kDay = 1700000000;

// "%.8d" of a record number: the base name a loader gives its record.
std::string NumberBase(int number) {
    // Dropping the extension leaves the bare base, so NumberBase(7) gives "00000007" and Dat adds
    // ".dat" back.
    return fs::path(RecordFileName(number)).stem().string();
}

// Each record it builds has a name, a date in seconds, a priority, a sender name made from the
// name and a five-second WAV; tests add keys or attachments to the fixture it returns.
RecordFixture Record(const std::string& base, const std::string& name, long date,
                     int priority = 50) {
    RecordFixture fixture;
    fixture.szBase = base;
    fixture.keys = {{"name", name},
                    {"date", std::to_string(date)},
                    {"priority", std::to_string(priority)},
                    {"sendername", "Sender " + name}};
    // 40000 frames at WriteTestWav's default 8000 Hz rate is 5 s, which later tests expect as 5000
    // ms and as "00:05".
    fixture.nWavFrames = 8000 * 5;
    return fixture;
}

class FilesListTest : public ListTest {
protected:
    // The wait comes first because the writer thread may not yet have reached the record; if it
    // times out, the EXPECT fails but the read still happens.
    std::string Status(const std::string& base) const {
        EXPECT_TRUE(list->WaitStatusWrites(listtest::kStatusWaitMs));
        return SettingsReadString(Dat(base), "file", "status");
    }
    // Sorted by name without regard to case they run alpha (00000002), beta (00000001), Gamma
    // (00000003), so row numbers and bases differ and the tests can tell them apart.
    void WriteThree() {
        InOtherProcess([&] {
            WriteRecord(Current(), Record("00000001", "beta", kDay + 200));
            WriteRecord(Current(), Record("00000002", "alpha", kDay + 100));
            WriteRecord(Current(), Record("00000003", "Gamma", kDay + 300));
        });
    }
};

TEST_F(FilesListTest, RecordsFromAnotherProcessShowTheirColumns) {
    InOtherProcess([&] {
        RecordFixture fixture = Record("00000010", "Letter to Smith", kDay, 80);
        // 8000*65+4000 = 524000 frames is 65.5 s; the expected "01:05" shows the half second
        // dropped.
        fixture.nWavFrames = 8000 * 65 + 4000;
        // Fourteen bytes with a trailing NUL: the expected notes column "first  second" shows CR
        // and LF each as a space and no NUL.
        fixture.szNotes = std::string("first\r\nsecond\0", 14);
        fixture.attachments = {"letter.doc"};
        WriteRecord(Current(), fixture);
        // No keys, no WAV (nWavFrames stays -1), no notes and no attachments, so every column
        // falls back.
        RecordFixture bare;
        bare.szBase = "00000011";
        WriteRecord(Current(), bare);
    });
    list->SetupFilesList();
    ASSERT_EQ(list->RowCount(), 2);

    // Sorted by "Recording": the bare record has an empty name.
    using Columns = std::array<std::string, kColumnCount>;
    EXPECT_EQ(list->Row(0).szColumn,
              (Columns{"", "", "1970-01-04", "00:00:00", "00:00", "Normal", "", Dat("00000011")}));
    EXPECT_EQ(list->Row(0).iImage, 0);
    const FilesListRow& full = list->Row(1);
    EXPECT_EQ(full.szColumn,
              (Columns{"Letter to Smith", "Sender Letter to Smith", "2023-11-14", "22:13:20",
                       "01:05", "High", "first  second", Dat("00000010")}));
    EXPECT_EQ(full.iImage, 1);
    // The arrival key is the date less priority times 864 seconds: priority 80 puts it 69120 s
    // before kDay.
    EXPECT_EQ(full.nArrivalKey, kDay - 80 * 864);
}

TEST_F(FilesListTest, EqualTextsKeepArrivalOrderAndClicksSortByColumn) {
    // Takes the first test's 22:13:20 off kDay, giving that day's start, so the offsets below are
    // plain times of day.
    const long midnight = kDay - 22 * 3600 - 13 * 60 - 20;
    InOtherProcess([&] {
        // Same name: the order is the arrival key, where priority 75 counts 64800 s earlier.
        WriteRecord(Current(), Record("00000001", "Same", midnight + 800, 50));
        WriteRecord(Current(), Record("00000002", "Same", midnight + 1800, 50));
        WriteRecord(Current(), Record("00000003", "same", midnight + 10800, 75));
    });
    list->SetupFilesList();
    EXPECT_EQ(Column(kColumnRecord),
              (std::vector<std::string>{Dat("00000003"), Dat("00000001"), Dat("00000002")}));

    // By time the three are 00:13:20, 00:30:00 and 03:00:00, so ascending order follows the bases;
    // a second click on the same column only flips the direction.
    list->ClickColumn(kColumnTime);
    EXPECT_EQ(list->SortColumn(), kColumnTime);
    EXPECT_TRUE(list->SortAscending());
    EXPECT_EQ(Column(kColumnRecord),
              (std::vector<std::string>{Dat("00000001"), Dat("00000002"), Dat("00000003")}));
    list->ClickColumn(kColumnTime);
    EXPECT_FALSE(list->SortAscending());
    EXPECT_EQ(Column(kColumnRecord),
              (std::vector<std::string>{Dat("00000003"), Dat("00000002"), Dat("00000001")}));
    // A click on another column starts again at ascending; priority 75 shows as "High" and 50 as
    // "Normal".
    list->ClickColumn(kColumnPriority);
    EXPECT_TRUE(list->SortAscending());
    EXPECT_EQ(Column(kColumnPriority), (std::vector<std::string>{"High", "Normal", "Normal"}));
}

TEST_F(FilesListTest, NamesSortWithoutRegardToCaseAndSelectionMovesWithTheRow) {
    WriteThree();
    list->SetupFilesList();
    EXPECT_EQ(Column(kColumnRecording), (std::vector<std::string>{"alpha", "beta", "Gamma"}));
    // Row 2 is Gamma; after the descending re-sort it is row 0, and both selection and focus
    // follow it instead of staying at index 2.
    list->SelectRows({2}, 2);
    list->ClickColumn(kColumnRecording);
    EXPECT_EQ(Column(kColumnRecording), (std::vector<std::string>{"Gamma", "beta", "alpha"}));
    EXPECT_EQ(list->SelectedRows(), std::vector<int>{0});
    EXPECT_EQ(list->FocusRow(), 0);
}

// The rebuild after a done or delete: what went leaves the rest in their list order, and a
// record that appeared meanwhile takes its place by the sort column.
TEST_F(FilesListTest, RebuildKeepsTheListOrderAndSortsNewRecordsIn) {
    WriteThree();
    list->SetupFilesList();
    list->ClickColumn(kColumnRecording);
    ASSERT_EQ(Column(kColumnRecording), (std::vector<std::string>{"Gamma", "beta", "alpha"}));

    // Row 1 is beta (00000001); dispatching without the dialog moves its files to Done.
    list->SelectRows({1}, 1);
    list->CmFileDispatch(false);
    EXPECT_EQ(Column(kColumnRecording), (std::vector<std::string>{"Gamma", "alpha"}));
    EXPECT_TRUE(fs::exists(Done() / "00000001.wav"));

    // delta arrives after the list was built; the delete's rebuild places it by the descending
    // name sort, ahead of alpha.
    InOtherProcess([&] { WriteRecord(Current(), Record("00000004", "delta", kDay + 400)); });
    list->SelectRows({0}, 0);
    list->CmFileDelete(true);
    EXPECT_EQ(Column(kColumnRecording), (std::vector<std::string>{"delta", "alpha"}));
    EXPECT_FALSE(fs::exists(Current() / "00000003.wav"));
}

TEST_F(FilesListTest, StatusesFollowTheSelection) {
    WriteThree();
    list->SetupFilesList();
    EXPECT_EQ(Status("00000002"), "Current");  // row 0 selected at start
    // Taken after setup, so only the next selection change is counted: one change should start the
    // status updater once.
    const int startsBefore = updater.nStarts;

    // Selecting row 1 makes beta Current and gives the others "List n of 3", where n is their row
    // number plus one.
    list->SelectRows({1}, 1);
    EXPECT_EQ(Status("00000002"), "List 1 of 3");
    EXPECT_EQ(Status("00000001"), "Current");
    EXPECT_EQ(Status("00000003"), "List 3 of 3");
    EXPECT_EQ(updater.nStarts, startsBefore + 1);

    // A record replaced on disk is a new file; the link keeps the old one.
    fs::create_hard_link(Dat("00000002"), root / "00000002.before");
    list->SelectRows({2}, 2);
    EXPECT_EQ(Status("00000001"), "List 2 of 3");
    EXPECT_EQ(Status("00000003"), "Current");
    EXPECT_TRUE(fs::equivalent(Dat("00000002"), root / "00000002.before"));  // "List 1 of 3"
}

TEST_F(FilesListTest, SelectionChangeSavesAndLoadsNotesAndKeepsPlaying) {
    WriteThree();
    // The notes file holds the text and a trailing NUL; loading it into the pad gives the text
    // without the NUL.
    WriteBytes(Current() / "00000001.txt", std::string("beta notes\0", 11));
    list->SetupFilesList();
    EXPECT_EQ(list->Current().szDat, Dat("00000002"));
    EXPECT_EQ(list->Current().nDurationMs, 5000);
    // alpha's date is kDay+100, 22:15:00 in the day, and the start is that many seconds times ten.
    EXPECT_EQ(list->Current().nRecordingStart, (22 * 3600 + 15 * 60) * 10);
    EXPECT_EQ(host.szNotes, "");
    EXPECT_TRUE(host.bFileCommands);

    // Whatever the pad holds when the selection moves belongs to alpha and must reach alpha's
    // notes file before beta's notes are loaded.
    host.szNotes = "typed for alpha";
    player.bPlaying = true;
    list->SelectRows({1}, 1);
    // "typed for alpha" is 15 bytes; the file gets them plus a NUL, and row 0's notes column is
    // refreshed too.
    EXPECT_EQ(ReadBytes(Current() / "00000002.txt"), std::string("typed for alpha\0", 16));
    EXPECT_EQ(list->Row(0).szColumn[kColumnNotes], "typed for alpha");
    EXPECT_EQ(host.szNotes, "beta notes");
    // Because it was playing before the change, the player gets beta's WAV and one Play call, and
    // settings remember beta as currentfile.
    EXPECT_EQ(player.dictation.szWav, (Current() / "00000001.wav").string());
    EXPECT_EQ(player.nPlays, 1);
    EXPECT_TRUE(player.bPlaying);
    EXPECT_EQ(SettingsReadString(Settings().string(), "settings", "currentfile"), Dat("00000001"));

    // The same dictation again: playback stops for good, the pad keeps its text.
    host.szNotes = "more typing";
    // FileChanged with the selection unchanged stops the player without a new Play, and saves the
    // pad instead of reloading it.
    list->FileChanged();
    EXPECT_FALSE(player.bPlaying);
    EXPECT_EQ(player.nPlays, 1);
    EXPECT_EQ(host.szNotes, "more typing");
    EXPECT_EQ(ReadBytes(Current() / "00000001.txt"), std::string("more typing\0", 12));

    // An empty selection with focus -1 clears the current dictation, the player's WAV and the pad,
    // and turns the file commands off.
    list->SelectRows({}, -1);
    EXPECT_TRUE(list->Current().szDat.empty());
    EXPECT_TRUE(player.dictation.szWav.empty());
    EXPECT_EQ(host.szNotes, "");
    EXPECT_FALSE(host.bFileCommands);
}

TEST_F(FilesListTest, StartReselectsTheRememberedRecordAndPosition) {
    WriteThree();
    // The remembered record is Gamma, row 2 in name order; its remembered position is expected on
    // the player after setup.
    SettingsWriteString(Settings().string(), "settings", "currentfile", Dat("00000003"));
    SettingsWritePosition(Settings().string(), "settings", "currentfiletime", 1234);
    list->SetupFilesList();
    EXPECT_EQ(list->SelectedRows(), std::vector<int>{2});
    EXPECT_EQ(list->Current().szDat, Dat("00000003"));
    EXPECT_EQ(player.nPosition, 1234);

    // A remembered record that is gone: row 0, and the position stays at the start.
    SettingsWriteString(Settings().string(), "settings", "currentfile", Dat("00000009"));
    // The fake player resets its position to 0 in SetDictation, so 0 here means no remembered
    // position was applied.
    list->SetupFilesList();
    EXPECT_EQ(list->SelectedRows(), std::vector<int>{0});
    EXPECT_EQ(list->Current().szDat, Dat("00000002"));
    EXPECT_EQ(player.nPosition, 0);
}

TEST_F(FilesListTest, DeleteAsksAndRemovesOnlyTheSelectedDictations) {
    WriteThree();
    InOtherProcess([&] {
        // Its nine-digit base starts with beta's base, so deleting beta must leave its files; the
        // attachment below is not listed in beta's record, yet the test expects it to go with
        // beta.
        WriteRecord(Current(), Record("000000011", "prefix neighbour", kDay + 400));
        WriteBytes(Current() / "00000001letter.doc", "attachment");
    });
    list->SetupFilesList();
    const int beta = list->FindRow(Dat("00000001"));
    list->SelectRows({beta}, beta);

    // A No answer must leave both files and rows as they are; the question text is compared word
    // for word.
    host.answer = ListAnswer::No;
    list->CmFileDelete(false);
    ASSERT_EQ(host.questions.size(), 1u);
    EXPECT_EQ(host.questions[0].first,
              "Are you sure you want to delete the selected file(s)?\n\nOnce you have deleted a "
              "file is cannot be recovered. Use the Done button if you want to be able to "
              "recover the file.");
    EXPECT_EQ(host.questions[0].second, "Confirm Delete");
    EXPECT_TRUE(fs::exists(Current() / "00000001.wav"));
    EXPECT_EQ(list->RowCount(), 4);

    host.answer = ListAnswer::Yes;
    list->CmFileDelete(false);
    for (const char* name :
         {"00000001.dat", "00000001.wav", "00000001.txt", "00000001letter.doc"}) {
        EXPECT_FALSE(fs::exists(Current() / name)) << name;
    }
    // The prefix neighbour's files and the other records all remain.
    for (const char* name : {"000000011.dat", "000000011.wav", "00000002.dat", "00000003.wav"}) {
        EXPECT_TRUE(fs::exists(Current() / name)) << name;
    }
    EXPECT_EQ(list->RowCount(), 3);
    EXPECT_EQ(list->FindRow(Dat("00000001")), -1);

    list->SelectRows({0}, 0);
    // With true no question is asked, so the count stays at two.
    list->CmFileDelete(true);
    EXPECT_EQ(host.questions.size(), 2u);
    EXPECT_EQ(list->RowCount(), 2);
}

TEST_F(FilesListTest, DoneMovesEveryFileAndPurgesOldOnes) {
    InOtherProcess([&] {
        RecordFixture fixture = Record("00000005", "to be done", kDay);
        fixture.attachments = {"memo.doc"};
        WriteRecord(Current(), fixture);
        WriteRecord(Current(), Record("00000006", "stays", kDay));
    });
    // With deletedays 7, Done files older than seven days by write time are purged at the next
    // Done, so the eight-day file goes and the six-day one stays.
    WriteBytes(Done() / "ancient.wav", "x");
    WriteBytes(Done() / "young.wav", "x");
    const auto now = std::chrono::file_clock::now();
    fs::last_write_time(Done() / "ancient.wav", now - std::chrono::hours(24 * 8));
    fs::last_write_time(Done() / "young.wav", now - std::chrono::hours(24 * 6));
    SettingsWriteInt(Settings().string(), "settings", "deletedays", 7);

    list->SetupFilesList();
    list->SelectRows({list->FindRow(Dat("00000005"))}, 0);
    // The pad text is saved into the record's notes before the move, so the Done copy holds it
    // with a NUL, and the Done record's status reads "Done".
    host.szNotes = "finished letter";
    list->CmFileDispatch(false);

    EXPECT_FALSE(fs::exists(Done() / "ancient.wav"));
    EXPECT_TRUE(fs::exists(Done() / "young.wav"));
    for (const char* name : {"00000005.dat", "00000005.wav", "00000005.txt", "00000005memo.doc"}) {
        EXPECT_TRUE(fs::exists(Done() / name)) << name;
        EXPECT_FALSE(fs::exists(Current() / name)) << name;
    }
    EXPECT_EQ(ReadBytes(Done() / "00000005.txt"), std::string("finished letter\0", 16));
    EXPECT_EQ(SettingsReadString((Done() / "00000005.dat").string(), "file", "status"), "Done");
    ASSERT_EQ(list->RowCount(), 1);
    // The remaining record becomes current; no dispatch dialog runs for CmFileDispatch(false).
    EXPECT_EQ(list->Current().szDat, Dat("00000006"));
    EXPECT_TRUE(host.dispatched.empty());
}

TEST_F(FilesListTest, DispatchCancelledAtTheFirstRowMovesNothing) {
    InOtherProcess([&] {
        RecordFixture fixture = Record("00000001", "first", kDay);
        fixture.keys["senderemail"] = "author@example.org";
        fixture.attachments = {"a.doc", "b.doc"};
        WriteRecord(Current(), fixture);
        WriteRecord(Current(), Record("00000002", "second", kDay));
    });
    list->SetupFilesList();
    // Both rows are selected with focus on row 0; the dialog is cancelled for the first, so the
    // second is never offered.
    list->SelectRows({0, 1}, 0);
    host.bDispatchOk = false;
    list->CmFileDispatch(true);

    ASSERT_EQ(host.dispatched.size(), 1u);
    const DispatchRequest& request = host.dispatched[0];
    EXPECT_EQ(request.szSenderEmail, "author@example.org");
    EXPECT_EQ(request.szName, "first");
    EXPECT_EQ(request.szNotesPath, (Current() / "00000001.txt").string());
    // Of the two attachments, the request carries the path of the second, b.doc.
    EXPECT_EQ(request.szAttachmentPath, (Current() / "00000001b.doc").string());
    EXPECT_TRUE(fs::is_empty(Done()));
    EXPECT_EQ(list->RowCount(), 2);

    host.bDispatchOk = true;
    // Accepting moves both records, each marked "Dispatched" in Done, and the empty list leaves no
    // current dictation.
    list->CmFileDispatch(true);
    EXPECT_EQ(list->RowCount(), 0);
    EXPECT_EQ(SettingsReadString((Done() / "00000002.dat").string(), "file", "status"),
              "Dispatched");
    EXPECT_TRUE(list->Current().szDat.empty());
}

TEST_F(FilesListTest, SelectByLoadFile) {
    InOtherProcess([&] {
        RecordFixture one = Record("00000001", "one", kDay);
        one.keys["loadfile"] = "/incoming/Letter.DCT";
        WriteRecord(Current(), one);
        RecordFixture two = Record("00000002", "two", kDay);
        two.keys["loadfile"] = "/incoming/letter.dct";
        WriteRecord(Current(), two);
        RecordFixture three = Record("00000003", "three", kDay);
        three.keys["loadfile"] = "/incoming/other.wav";
        WriteRecord(Current(), three);
    });
    // Sorted by name the rows are one, three, two, so the two Letter.DCT spellings are rows 0 and
    // 2 and other.wav is row 1.
    list->SetupFilesList();
    // Paths match without regard to case but only in full: "/incoming/letter" matches nothing, nor
    // does an empty path; a miss clears the selection and sets focus to -1.
    const struct {
        const char* path;
        bool matched;
        std::vector<int> selected;
    } cases[] = {
        {"/INCOMING/letter.dct", true, {0, 2}},
        {"/incoming/other.wav", true, {1}},
        {"/incoming/letter", false, {}},
        {"", false, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(list->SelectByLoadFile(c.path), c.matched) << c.path;
        EXPECT_EQ(list->SelectedRows(), c.selected) << c.path;
        EXPECT_EQ(list->FocusRow(), c.selected.empty() ? -1 : c.selected.front()) << c.path;
    }
    // The last case left no selection, so no dictation is current.
    EXPECT_TRUE(list->Current().szDat.empty());

    // Deleting by an unknown load file removes nothing.
    EXPECT_FALSE(list->SelectByLoadFile("/nowhere.wav"));
    EXPECT_EQ(list->RowCount(), 3);
}

TEST_F(FilesListTest, AddAndLoadCompleteFromALoader) {
    list->SetupFilesList();
    EXPECT_EQ(list->RowCount(), 0);
    // playsnd and playsndwav are set after setup, and the sound is expected once, for the new
    // record.
    SettingsWriteBool(Settings().string(), "settings", "playsnd", true);
    SettingsWriteString(Settings().string(), "settings", "playsndwav", "/sounds/ding.wav");

    RecordFixture growing = Record("00000020", "growing", kDay);
    growing.nWavFrames = 8000;
    InOtherProcess([&] { WriteRecord(Current(), growing); });
    // The second EvAdd for the same record must not add a row; the only row is selected and marked
    // Current.
    list->EvAdd(Dat("00000020"));
    list->EvAdd(Dat("00000020"));
    ASSERT_EQ(list->RowCount(), 1);
    EXPECT_EQ(list->SelectedRows(), std::vector<int>{0});
    // 8000 frames at 8000 Hz is 1000 ms.
    EXPECT_EQ(list->Current().nDurationMs, 1000);
    EXPECT_EQ(Status("00000020"), "Current");
    EXPECT_EQ(host.sounds, std::vector<std::string>{"/sounds/ding.wav"});

    // The loader rewrites the WAV at 125 s; EvLoadComplete re-reads it, so the column shows
    // "02:05" and both the current dictation and the player get 125000 ms.
    InOtherProcess([&] { listtest::WriteTestWav(Current() / "00000020.wav", 8000 * 125); });
    list->EvLoadComplete(Dat("00000020"));
    EXPECT_EQ(list->Row(0).szColumn[kColumnDuration], "02:05");
    EXPECT_EQ(list->Current().nDurationMs, 125000);
    EXPECT_EQ(player.nDuration, 125000);

    // A completion for a record never announced adds it.
    InOtherProcess([&] { WriteRecord(Current(), Record("00000021", "announced late", kDay)); });
    // "announced late" sorts before "growing", so it takes row 0 as "List 1 of 2" and is not made
    // current.
    list->EvLoadComplete(Dat("00000021"));
    EXPECT_EQ(list->RowCount(), 2);
    EXPECT_EQ(Status("00000021"), "List 1 of 2");
}

TEST_F(FilesListTest, RecoverNoticeAsksForEveryMatchingRecord) {
    InOtherProcess([&] {
        // Only senderid 42 with number 7 match, which is the first two records; the third differs
        // in number.
        RecordFixture match = Record("00000001", "Contract", kDay);
        match.keys["senderid"] = "42";
        match.keys["number"] = "7";
        match.keys["sendername"] = "Dr. Jones";
        WriteRecord(Current(), match);
        RecordFixture anonymous = Record("00000002", "Memo", kDay);
        // The keys are replaced as a whole, so there is no sendername and the question names the
        // sender "Unknown".
        anonymous.keys = {{"name", "Memo"}, {"senderid", "42"}, {"number", "7"}};
        WriteRecord(Current(), anonymous);
        RecordFixture other = Record("00000003", "Other", kDay);
        other.keys["senderid"] = "42";
        other.keys["number"] = "8";
        WriteRecord(Current(), other);
    });
    list->SetupFilesList();
    host.answer = ListAnswer::No;
    // One question per matching record, each bringing the window to the front; with No nothing is
    // removed.
    list->EvRecoverNotice(42, 7);
    ASSERT_EQ(host.questions.size(), 2u);
    EXPECT_EQ(host.questions[0].first,
              "\"Dr. Jones\" has sent a dictation cancel and recover notice for the file "
              "\"Contract\". Do you want to delete this file from the list?");
    EXPECT_EQ(host.questions[0].second, "Orvanta");
    EXPECT_EQ(host.questions[1].first.substr(0, 10), "\"Unknown\" ");
    EXPECT_EQ(host.nBroughtToFront, 2);
    EXPECT_EQ(list->RowCount(), 3);

    host.answer = ListAnswer::Yes;
    // With Yes both matching records are deleted from disk and list, and the third stays.
    list->EvRecoverNotice(42, 7);
    EXPECT_EQ(list->RowCount(), 1);
    EXPECT_FALSE(fs::exists(Current() / "00000001.wav"));
    EXPECT_TRUE(fs::exists(Current() / "00000003.dat"));
}

TEST_F(FilesListTest, SaveAsOnlyWithACurrentDictation) {
    // Nothing is current before setup, so no save is offered.
    list->CmFileSave();
    EXPECT_TRUE(host.saved.empty());
    WriteThree();
    list->SetupFilesList();
    player.bPlaying = true;
    // What was typed just before belongs in the saved container.
    host.szNotes = "typed just before saving";
    // The pad's text reaches the notes file, with a NUL, before SaveDictationAs reads that file;
    // playback is stopped for the save.
    list->CmFileSave();
    ASSERT_EQ(host.saved.size(), 1u);
    EXPECT_EQ(host.saved[0].szDat, Dat("00000002"));
    EXPECT_EQ(host.savedNotes[0], std::string("typed just before saving\0", 25));
    EXPECT_FALSE(player.bPlaying);
}

TEST_F(FilesListTest, OnlyRecordsWhoseStatusChangedAreReplaced) {
    InOtherProcess([&] {
        // All five share one name and have dates kDay+1 to kDay+5, so arrival order puts the rows
        // in base order.
        for (int i = 1; i <= 5; ++i) {
            WriteRecord(Current(), Record("0000000" + std::to_string(i), "letter", kDay + i));
        }
    });
    list->SetupFilesList();
    list->SelectRows({3}, 3);
    // A record replaced on disk is a new file; the links keep the files as they were.
    const auto link = [&](const std::string& base) { return root / (base + ".before"); };
    // Each wait lets the writer finish before the link is made, so a later rewrite shows as a file
    // the link no longer shares.
    const auto linkAll = [&] {
        for (int i = 1; i <= 5; ++i) {
            const std::string base = "0000000" + std::to_string(i);
            ASSERT_TRUE(list->WaitStatusWrites(listtest::kStatusWaitMs));
            fs::remove(link(base));
            fs::create_hard_link(Dat(base), link(base));
        }
    };
    linkAll();

    // Moving from row 3 to row 1 changes only 00000002 and 00000004; the others keep their "List n
    // of 5" and are not rewritten.
    list->SelectRows({1}, 1);
    EXPECT_EQ(Status("00000002"), "Current");
    EXPECT_EQ(Status("00000004"), "List 4 of 5");
    for (const char* base : {"00000001", "00000003", "00000005"}) {
        EXPECT_TRUE(fs::equivalent(Dat(base), link(base))) << base;
    }
    EXPECT_FALSE(fs::equivalent(Dat("00000002"), link("00000002")));

    // A restart finds every record as it left it and writes none.
    linkAll();
    // A new list over the same folders reselects the remembered 00000002 and finds each status
    // already right.
    list = std::make_unique<FilesList>(
        FilesListFolders{Current().string(), Done().string(), Settings().string()}, host);
    list->SetStatusUpdater(&updater);
    list->SetupFilesList();
    EXPECT_EQ(list->SelectedRows(), std::vector<int>{1});
    EXPECT_EQ(Status("00000002"), "Current");
    for (int i = 1; i <= 5; ++i) {
        const std::string base = "0000000" + std::to_string(i);
        EXPECT_TRUE(fs::equivalent(Dat(base), link(base))) << base;
    }
}

TEST_F(FilesListTest, StatusesReachTheRecordsBeforeTheStatusFilesAndAtShutdown) {
    constexpr int kRecords = 300;
    listtest::ReadingUpdater reading;
    InOtherProcess([&] {
        for (int i = 0; i < kRecords; ++i) {
            // Equal names and rising dates put record i at row i.
            WriteRecord(Current(), Record(NumberBase(i), "letter", kDay + i));
        }
    });
    for (int i = 0; i < kRecords; ++i) {
        reading.records.push_back(Dat(NumberBase(i)));
    }
    // Record 0 is selected and Current; each record i after it is "List i+1 of 300", as
    // StatusListText builds it.
    std::vector<std::string> expected{"Current"};
    for (int i = 2; i <= kRecords; ++i) {
        expected.push_back(StatusListText(i, kRecords));
    }
    list->SetStatusUpdater(&reading);
    list->SetupFilesList();
    // The list goes at once, with most texts still waiting for their records.
    list.reset();

    for (int i = 0; i < kRecords; ++i) {
        EXPECT_EQ(SettingsReadString(reading.records[static_cast<size_t>(i)], "file", "status"),
                  expected[static_cast<size_t>(i)]);
    }
    const auto seen = reading.Seen();
    ASSERT_FALSE(seen.empty());
    // The updater's last reading already saw every status, so the records were written before the
    // status update was started.
    EXPECT_EQ(seen.back(), expected);
}

TEST_F(FilesListTest, DoneWhileStatusesWaitLeavesNothingBehindInCurrent) {
    constexpr int kRecords = 200;
    InOtherProcess([&] {
        for (int i = 0; i < kRecords; ++i) {
            // The last by name arrived first: it is selected, and its text is written last.
            WriteRecord(Current(), Record(NumberBase(i), "letter", kDay - i));
        }
    });
    list->SetupFilesList();
    ASSERT_EQ(list->Current().szDat, Dat("00000199"));
    // Done runs while most status writes still wait; after they finish, record 199 must not
    // reappear in Current.
    list->CmFileDispatch(false);
    ASSERT_TRUE(list->WaitStatusWrites(listtest::kStatusWaitMs));

    EXPECT_FALSE(fs::exists(Dat("00000199")));
    EXPECT_EQ(SettingsReadString((Done() / "00000199.dat").string(), "file", "status"), "Done");
    EXPECT_EQ(list->RowCount(), kRecords - 1);
    // 00000198 moves up to row 0 and becomes Current; 00000000 is the last of 199 rows.
    EXPECT_EQ(Status("00000198"), "Current");
    EXPECT_EQ(Status("00000000"), StatusListText(kRecords - 1, kRecords - 1));
}

TEST_F(FilesListTest, LoadCompleteShowsARecordListedBeforeItWasWhole) {
    RecordFixture partial;
    partial.szBase = "00000030";
    // Only a name: no date and no WAV, so the row shows the fallback date.
    partial.keys = {{"name", "arriving"}};
    InOtherProcess([&] { WriteRecord(Current(), partial); });
    list->SetupFilesList();
    EXPECT_EQ(list->Row(0).szColumn[kColumnDate], "1970-01-04");
    // A loader writes under the record's lock; this one does not, so it waits for the list's.
    ASSERT_TRUE(list->WaitStatusWrites(listtest::kStatusWaitMs));

    InOtherProcess([&] { WriteRecord(Current(), Record("00000030", "arrived", kDay)); });
    // EvLoadComplete re-reads the whole record: the listed row is updated in place, stays
    // selected, and the player gets the 5000 ms duration.
    list->EvLoadComplete(Dat("00000030"));
    ASSERT_EQ(list->RowCount(), 1);
    EXPECT_EQ(list->Row(0).szColumn[kColumnRecording], "arrived");
    EXPECT_EQ(list->Row(0).szColumn[kColumnDate], "2023-11-14");
    EXPECT_EQ(list->Row(0).szColumn[kColumnDuration], "00:05");
    EXPECT_EQ(list->SelectedRows(), std::vector<int>{0});
    EXPECT_EQ(player.nDuration, 5000);
}

}  // namespace
