#pragma once

// Shared by the dictation and window tests: a private data folder, records written as a loader
// writes them, and a host and player that record what the list asks of them.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "dictation/FilesList.h"
#include "runtime/Settings.h"

namespace listtest {

namespace fs = std::filesystem;

struct RecordFixture {
    std::string szBase;
    std::map<std::string, std::string> keys;  // section "file"
    long nWavFrames = -1;                     // no B.wav when negative
    std::string szNotes;                      // raw bytes of B.txt; none when empty
    std::vector<std::string> attachments;     // names; each file is written too
};

inline void WriteBytes(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The names of the folder's entries, sorted.
inline std::vector<std::string> FileNames(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

inline void PutLe(std::string& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
    }
}

// A 16-bit mono PCM WAV file of silence.
inline void WriteTestWav(const fs::path& path, long frames, uint32_t rate = 8000) {
    const auto dataBytes = static_cast<uint32_t>(frames * 2);
    std::string wav = "RIFF";
    PutLe(wav, 36 + dataBytes, 4);
    wav += "WAVEfmt ";
    PutLe(wav, 16, 4);
    PutLe(wav, 1, 2);
    PutLe(wav, 1, 2);
    PutLe(wav, rate, 4);
    PutLe(wav, rate * 2, 4);
    PutLe(wav, 2, 2);
    PutLe(wav, 16, 2);
    wav += "data";
    PutLe(wav, dataBytes, 4);
    wav.append(dataBytes, '\0');
    WriteBytes(path, wav);
}

inline void WriteRecord(const fs::path& folder, const RecordFixture& fixture) {
    std::string text = "[file]\n";
    for (const auto& [key, value] : fixture.keys) {
        text += key + "=" + value + "\n";
    }
    if (!fixture.attachments.empty()) {
        text += "[attachments]\ncount=" + std::to_string(fixture.attachments.size()) + "\n";
        for (size_t i = 0; i < fixture.attachments.size(); ++i) {
            text += std::to_string(i) + "=" + fixture.attachments[i] + "\n";
            WriteBytes(folder / (fixture.szBase + fixture.attachments[i]), "attached");
        }
    }
    if (fixture.nWavFrames >= 0) {
        WriteTestWav(folder / (fixture.szBase + ".wav"), fixture.nWavFrames);
    }
    if (!fixture.szNotes.empty()) {
        WriteBytes(folder / (fixture.szBase + ".txt"), fixture.szNotes);
    }
    WriteBytes(folder / (fixture.szBase + ".dat"), text);
}

// Runs work in a child process, as a loader of another program would write records.
inline void InOtherProcess(const std::function<void()>& work) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        work();
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

class FakeHost : public FilesListHost {
public:
    std::string szNotes;
    ListAnswer answer = ListAnswer::Yes;
    std::vector<std::pair<std::string, std::string>> questions;
    bool bDispatchOk = true;
    std::vector<DispatchRequest> dispatched;
    std::vector<CurrentDictation> saved;
    std::vector<std::string> savedNotes;  // the notes file as each save found it
    std::vector<std::string> sounds;
    int nBroughtToFront = 0;
    int nFocus = 0;
    bool bFileCommands = false;

    std::string NotesText() override { return szNotes; }
    void SetNotesText(const std::string& text) override { szNotes = text; }
    ListAnswer Ask(const std::string& text, const std::string& caption) override {
        questions.emplace_back(text, caption);
        return answer;
    }
    void BringToFront() override { ++nBroughtToFront; }
    void EnableFileCommands(bool enable) override { bFileCommands = enable; }
    void FocusList() override { ++nFocus; }
    void ShowBusy(bool) override {}
    bool RunDispatchDialog(const DispatchRequest& request) override {
        dispatched.push_back(request);
        return bDispatchOk;
    }
    void SaveDictationAs(const CurrentDictation& dictation) override {
        saved.push_back(dictation);
        savedNotes.push_back(ReadBytes(fs::path(dictation.szDat).replace_extension(".txt")));
    }
    void PlayArrivalSound(const std::string& wavPath) override { sounds.push_back(wavPath); }
};

class FakePlayer : public DictationPlayer {
public:
    bool bPlaying = false;
    int nStops = 0;
    int nPlays = 0;
    CurrentDictation dictation;
    long nPosition = -1;
    long nDuration = -1;

    bool IsPlaying() override { return bPlaying; }
    void Stop() override {
        ++nStops;
        bPlaying = false;
    }
    void Play() override {
        ++nPlays;
        bPlaying = true;
    }
    void SetDictation(const CurrentDictation& current) override {
        dictation = current;
        nDuration = current.nDurationMs;
        nPosition = 0;
    }
    void SetPosition(long milliseconds) override { nPosition = milliseconds; }
    void SetDuration(long milliseconds) override { nDuration = milliseconds; }
};

// Started on the list's status writer thread.
class CountingUpdater : public StatusFileUpdater {
public:
    std::atomic<int> nStarts{0};
    void StartStatusUpdate() override { ++nStarts; }
};

// The status files' rebuild as the status thread makes it: it reads the records' statuses the
// moment it is started. OnStart runs first, on the writer's thread.
class ReadingUpdater : public StatusFileUpdater {
public:
    std::vector<std::string> records;
    std::function<void()> onStart;

    void StartStatusUpdate() override {
        if (onStart) {
            onStart();
        }
        std::vector<std::string> statuses;
        for (const auto& record : records) {
            statuses.push_back(SettingsReadString(record, "file", "status"));
        }
        std::lock_guard lock(mutex);
        seen.push_back(std::move(statuses));
    }
    std::vector<std::vector<std::string>> Seen() {
        std::lock_guard lock(mutex);
        return seen;
    }

private:
    std::mutex mutex;
    std::vector<std::vector<std::string>> seen;
};

// Long enough for any machine; the writer is waited for, never slept on.
inline constexpr int kStatusWaitMs = 20000;

// A data folder of its own for each test, with the list, its host and player wired up.
class ListTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        root = fs::temp_directory_path() /
               ("orvanta-list-" + std::to_string(getpid()) + "-" + info->name());
        fs::remove_all(root);
        fs::create_directories(root / "Current");
        fs::create_directories(root / "Done");
        setenv("TZ", "UTC", 1);
        tzset();
        list = std::make_unique<FilesList>(
            FilesListFolders{Current().string(), Done().string(), Settings().string()}, host);
        list->SetPlayer(&player);
        list->SetStatusUpdater(&updater);
    }
    // The list first: its status writer finishes in the records before they go.
    void TearDown() override {
        list.reset();
        fs::remove_all(root);
    }

    fs::path Current() const { return root / "Current"; }
    fs::path Done() const { return root / "Done"; }
    fs::path Settings() const { return root / "settings.ini"; }
    std::string Dat(const std::string& base) const {
        return (Current() / (base + ".dat")).string();
    }

    std::vector<std::string> Column(int column) const {
        std::vector<std::string> texts;
        for (int row = 0; row < list->RowCount(); ++row) {
            texts.push_back(list->Row(row).szColumn[static_cast<size_t>(column)]);
        }
        return texts;
    }

    fs::path root;
    FakeHost host;
    FakePlayer player;
    CountingUpdater updater;
    std::unique_ptr<FilesList> list;
};

}  // namespace listtest
