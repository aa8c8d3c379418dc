// A typist's day with the real program: Orvanta on a private X server, driven by keys that
// xdotool sends through the server, playing into a PulseAudio null sink whose monitor parec
// records. Each step checks what the typist sees (window titles, the dictations' records and
// notes in the data folder, the settings) or hears, and names itself in every failure.

#include <gtest/gtest.h>
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "audio/LPlaybackChain.h"
#include "audio/LSRCPeakLimit.h"
#include "audio/LSRCSpeedChange.h"
#include "audio/LSoundPlayer.h"
#include "audio/LSoundTime.h"
#include "codecs/LWaveFile.h"
#include "codecs/OpenSoundFile.h"
#include "dictation/Attachments.h"
#include "dispatch/SmtpTestServer.h"
#include "loading/IncomingSources.h"
#include "loading/LoadDCT.h"
#include "platform/SoundDevicePulse.h"
#include "platform/X11HotkeyXvfb.h"
#include "runtime/Settings.h"
#include "runtime/TempFolder.h"

using namespace std::chrono_literals;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int nRate = 16000;
constexpr long nPiece = nRate / 10;  // the heard comparison's piece, 100 ms

// The first dictation: eight sweeps of a second each, each over a range of its own, so that any
// stretch of it says where in the dictation it comes from, and its pitch says where it is heard
// from.
constexpr int nSweeps = 8;
double SweepHz(long iFrame) {
    const long n = std::clamp(iFrame / nRate, 0L, static_cast<long>(nSweeps - 1));
    const double t = static_cast<double>(iFrame - n * nRate) / nRate;
    const double dFrom = 500.0 + 50 * n, dTo = 3500.0 - 50 * n;
    return dFrom + (dTo - dFrom) * t;
}

std::vector<int16_t> Sweeps() {
    std::vector<int16_t> samples(nSweeps * nRate);
    double dPhase = 0;
    for (size_t i = 0; i < samples.size(); ++i) {
        samples[i] = static_cast<int16_t>(std::lround(0.4 * 32767 * std::sin(dPhase)));
        dPhase += 2 * M_PI * SweepHz(static_cast<long>(i)) / nRate;
    }
    return samples;
}

// The pitch of a stretch from its zero crossings.
double HeardHz(const std::vector<int16_t>& samples, long iFrom, long nLength) {
    double dFirst = -1, dLast = -1;
    int nCrossings = 0;
    for (long i = iFrom; i + 1 < iFrom + nLength && i + 1 < static_cast<long>(samples.size());
         ++i) {
        if (samples[i] < 0 && samples[i + 1] >= 0) {
            const double t = i + static_cast<double>(-samples[i]) / (samples[i + 1] - samples[i]);
            dFirst = dFirst < 0 ? t : dFirst;
            dLast = t;
            ++nCrossings;
        }
    }
    return nCrossings > 1 ? (nCrossings - 1) * nRate / (dLast - dFirst) : 0;
}

void WriteWave(const std::string& path, const std::vector<int16_t>& values) {
    LSoundSinkRef pSink = LWaveFile::OpenSinkPCM(path, nRate, 0, 16, 1);
    std::vector<int32_t> samples(values.size());
    std::transform(values.begin(), values.end(), samples.begin(), LSampleFrom16);
    pSink->Write(samples.data(), static_cast<int32_t>(samples.size()));
}

// What the window's transport plays from a position: at a speed, or spooling back with the
// default rewind settings (1.5 times, speeding up to 8 times over 6 s, from 500 ms before it).
struct Playing {
    long nFromMs;
    int nSpeed;  // percent; 0: rewind
};

std::string Describe(const Playing& playing) {
    return (playing.nSpeed == 0 ? "rewind from " : std::to_string(playing.nSpeed) + " % from ") +
           std::to_string(playing.nFromMs) + " ms";
}

// The chain as the player plays it, and its part that knows where in the dictation it is.
struct Chain {
    LSoundSourceRef pOut;
    LSoundSourceRef pPlaying;
};

Chain OpenChain(const std::string& path, const Playing& playing) {
    LSoundSourceRef pChain = LOpenPlaybackChain(OpenSoundFile(path), LChannelSettings{}, 0);
    long nStart = playing.nFromMs;
    if (playing.nSpeed == 0) {
        nStart -= 500;
    } else {
        const long nLength = LFramesToMilliseconds(pChain->GetEndSample(), nRate);
        nStart = std::clamp(nStart, 0L, std::max(nLength - 1000, 0L));
    }
    if (nStart > 0) {
        pChain->Seek(LMillisecondsToFrames(static_cast<int32_t>(nStart), nRate));
    }
    if (playing.nSpeed == 0) {
        LSRCSpeedChangeFactory(-1.5, -8.0, 6000).Apply(pChain);
    } else {
        LAddPlaybackSpeed(pChain, playing.nSpeed);
    }
    // The player's own limiter, for chains that may pass the 16-bit range.
    Chain chain{pChain, pChain};
    if (pChain->Peak() > LSOUND_PEAK_16BIT) {
        LSRCPeakLimitFactory(LSOUND_PEAK_16BIT).Apply(chain.pOut);
    }
    return chain;
}

// The audio and the positions the player reports: the start, then the end of each buffer;
// and the frame of the dictation each buffer begins with.
struct Played {
    std::vector<int16_t> samples;
    std::vector<long> reportedMs;
    std::vector<long> inputAt;
};

Played PlayedFrom(const std::string& path, const Playing& playing, int nBuffers) {
    const Chain chain = OpenChain(path, playing);
    LSoundSourceRef pChain = chain.pOut;
    const int32_t nFrames = LSoundPlayerFramesPerBuffer(nRate);
    std::vector<int32_t> buffer(nFrames);
    Played played;
    played.reportedMs.push_back(LFramesToMilliseconds(pChain->GetPosition(), nRate));
    for (int i = 0; i < nBuffers; ++i) {
        const int32_t iFrom = pChain->GetPosition();
        const int32_t nRead = std::min(pChain->GetEndSample() - iFrom, nFrames);
        played.inputAt.push_back(chain.pPlaying->GetPosition());
        if (nRead <= 0) {
            break;
        }
        pChain->Read(buffer.data(), nRead);
        std::transform(buffer.begin(), buffer.begin() + nRead, std::back_inserter(played.samples),
                       LSampleTo16);
        played.reportedMs.push_back(LFramesToMilliseconds(iFrom + nRead, nRate));
    }
    return played;
}

// One stretch of the day's sound: which of the ways it could have started the recording holds.
struct HeardStretch {
    Playing playing{-1, 0};
    Played played;
    HeardPieces heard;
    std::string szTried;
};

// Each candidate is played as the transport would; its second piece (the first may be cut by the
// device's restart) is looked for from a little before iNear (where the recording stood when
// the key went) to 1.5 s after it, and the whole is compared piece by piece from there with the
// stall-tolerant comparison. The candidate heard best wins.
HeardStretch HearStretch(const std::vector<int16_t>& recording, const std::string& path,
                         const std::vector<Playing>& candidates, long iNear, long nMs) {
    HeardStretch best;
    for (const Playing& playing : candidates) {
        Played played = PlayedFrom(path, playing, static_cast<int>(nMs / 100) + 1);
        played.samples.resize(std::min<size_t>(played.samples.size(), nMs * nRate / 1000));
        if (played.samples.size() < static_cast<size_t>(2 * nPiece)) {
            continue;
        }
        const std::vector<int16_t> second(played.samples.begin() + nPiece,
                                          played.samples.begin() + 2 * nPiece);
        const SignalMatch match =
            FindSignalBetween(recording, second, iNear - nPiece, iNear + 16 * nPiece);
        if (match.dCorrelation <= 0.9) {
            best.szTried += Describe(playing) + ": not heard; ";
            continue;
        }
        HeardPieces heard = HearPiecesAt(recording, played.samples, match.iOffset - nPiece);
        best.szTried += Describe(playing) + ": " + std::to_string(heard.nFound) + " of " +
                        std::to_string(heard.nPieces) + "; ";
        if (best.playing.nFromMs < 0 || heard.nFound > best.heard.nFound) {
            best.playing = playing;
            best.played = std::move(played);
            best.heard = std::move(heard);
        }
    }
    return best;
}

// The candidates: the positions a stretch reported within a window, played on as given.
std::vector<Playing> Candidates(const Played& before, long nFromMs, long nToMs, int nSpeed) {
    std::vector<Playing> candidates;
    for (long nMs : before.reportedMs) {
        const bool bSeen = std::any_of(candidates.begin(), candidates.end(),
                                       [&](const Playing& p) { return p.nFromMs == nMs; });
        if (nMs >= nFromMs && nMs <= nToMs && !bSeen) {
            candidates.push_back({nMs, nSpeed});
        }
    }
    return candidates;
}

// The pitch heard in each found piece against the dictation's pitch where the stretch plays.
struct PitchCheck {
    int nChecked = 0;
    int nRight = 0;
    std::string szHeard;
};

// A piece is heard at the pitch of the part of the dictation it plays, give or take the 45 Hz
// that splicing segments of 11 ms shifts a pitch by.
PitchCheck CheckPitch(const std::vector<int16_t>& recording, const HeardStretch& stretch) {
    PitchCheck check;
    const std::vector<long>& at = stretch.played.inputAt;
    for (size_t i = 0; i < stretch.heard.pieceAt.size() && i + 1 < at.size(); ++i) {
        if (stretch.heard.pieceAt[i] < 0) {
            continue;
        }
        double dLow = 1e9, dHigh = 0;
        for (long iFrame = std::min(at[i], at[i + 1]); iFrame <= std::max(at[i], at[i + 1]);
             iFrame += 16) {
            dLow = std::min(dLow, SweepHz(iFrame));
            dHigh = std::max(dHigh, SweepHz(iFrame));
        }
        const double dHeard = HeardHz(recording, stretch.heard.pieceAt[i], nPiece);
        ++check.nChecked;
        check.nRight += dHeard > dLow - 60 && dHeard < dHigh + 60;
        char szText[64];
        std::snprintf(szText, sizeof szText, "%.0f (%.0f..%.0f) ", dHeard, dLow, dHigh);
        check.szHeard += szText;
    }
    return check;
}

// The stretch heard whole, with stalls allowed, and at the pitch of what it plays.
void ExpectHeard(const std::vector<int16_t>& recording, const HeardStretch& stretch, int nAtLeast) {
    EXPECT_TRUE(stretch.heard.Intact()) << stretch.szTried;
    const PitchCheck pitch = CheckPitch(recording, stretch);
    EXPECT_GE(pitch.nRight, pitch.nChecked - 1) << pitch.szHeard;
    EXPECT_GE(pitch.nChecked, nAtLeast) << stretch.szTried;
}

// Runs a program to its end, at most 20 s; answers what it wrote, empty when it failed.
std::string OutputOf(const std::vector<std::string>& args) {
    int fds[2];
    if (pipe(fds) != 0) {
        return {};
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    TestProcess program(args, &actions);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    std::string szOut;
    const auto deadline = Clock::now() + 20s;
    while (Clock::now() < deadline) {
        pollfd ready = {fds[0], POLLIN, 0};
        if (poll(&ready, 1, 100) <= 0) {
            continue;
        }
        char buffer[512];
        const ssize_t nRead = read(fds[0], buffer, sizeof buffer);
        if (nRead <= 0) {
            break;
        }
        szOut.append(buffer, nRead);
    }
    close(fds[0]);
    return program.WaitFor(5s) ? szOut : std::string();
}

// Waits for the condition, polling, at most the time given.
bool Eventually(const std::function<bool()>& condition, std::chrono::milliseconds limit = 30s) {
    const auto deadline = Clock::now() + limit;
    while (Clock::now() < deadline) {
        if (condition()) {
            return true;
        }
        usleep(50000);
    }
    return condition();
}

// The title's position in whole seconds: -1 for "Orvanta" (position 0), -2 for anything else.
long TitleSeconds(const std::string& szTitle) {
    if (szTitle == "Orvanta") {
        return -1;
    }
    long nMinutes = 0, nSeconds = 0;
    char szRest[32] = {};
    if (std::sscanf(szTitle.c_str(), "%ld:%2ld %31s", &nMinutes, &nSeconds, szRest) == 3 &&
        std::string(szRest) == "Orvanta" && szTitle.find(':') + 3 == szTitle.find(' ')) {
        return nMinutes * 60 + nSeconds;
    }
    return -2;
}

std::string WithoutTrailingZeros(std::string szText) {
    while (!szText.empty() && szText.back() == '\0') {
        szText.pop_back();
    }
    return szText;
}

class TypistDayTest : public PulseSinkTest {
protected:
    void SetUp() override {
        PulseSinkTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        if (server.Display().empty()) {
            GTEST_SKIP() << "Xvfb does not start here";
        }
        // The data folder is Orvanta's to make: one made here would be open to others, and
        // Orvanta's report of it would take the focus.
        for (const char* szFolder : {"config", "in", "later", "out", "shared", "colleague"}) {
            fs::create_directories(root / szFolder);
        }
        WriteWave(Alpha(), Sweeps());
        WriteWave(Bravo(), Chirp(nRate, 3 * nRate, 0.4));
        WriteWave(Charlie(), Chirp(nRate, 2 * nRate, 0.3));
        ASSERT_NO_FATAL_FAILURE(InstallDesktop());
        other = std::make_unique<TestProcess>(
            server.OnDisplay({"xmessage", "-title", "typing here", "typing here"}));
    }

    std::string Alpha() const { return root / "in/alpha.wav"; }
    std::string Bravo() const { return root / "in/bravo.wav"; }
    std::string Charlie() const { return root / "later/charlie.wav"; }
    std::string Shared() const { return root / "shared"; }
    std::string Colleague() const { return root / "colleague"; }
    std::string Letter() const { return root / "out/letter.dct"; }
    std::string Data() const { return root / "data"; }
    std::string SettingsIni() const { return root / "data/settings.ini"; }

    // A desktop of the test's own: Orvanta's desktop file and file type installed for the user,
    // the machine's icons and file types, and no other program's desktop file or defaults. The
    // desktop file claims no type, so only the typist's choice on the Files page makes the
    // desktop open a .dct with Orvanta.
    void InstallDesktop() const {
        fs::create_directories(root / "share/applications");
        WriteText(root / "share/applications/orvanta.desktop",
                  "[Desktop Entry]\nType=Application\nName=Orvanta\nExec=" ORVANTA_BINARY_DIR
                  "/src/app/orvanta %F\n");
        fs::create_directories(root / "share/mime/packages");
        fs::copy_file(ORVANTA_SOURCE_DIR "/resources/orvanta-mime.xml",
                      root / "share/mime/packages/orvanta.xml");
        ASSERT_TRUE(RunProgram({"update-mime-database", root / "share/mime"}));
        fs::create_directories(root / "system");
        fs::create_directory_symlink("/usr/share/icons", root / "system/icons");
        fs::create_directory_symlink("/usr/share/mime", root / "system/mime");
    }

    // A command run on this test's X server, sound server, data folders and desktop.
    std::vector<std::string> OnDesktop(const std::vector<std::string>& args) const {
        std::vector<std::string> command = {
            "env",
            "DISPLAY=" + server.Display(),
            "QT_QPA_PLATFORM=xcb",
            "ORVANTA_DATA_DIR=" + Data(),
            "XDG_CONFIG_HOME=" + (root / "config"),
            "XDG_DATA_HOME=" + (root / "share"),
            "XDG_DATA_DIRS=" + (root / "system"),
            "XDG_CONFIG_DIRS=" + (root / "none"),
            "ORVANTA_DEBUG_LOG=" + (root / "debug.log"),
            "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/orvanta-tests-bus"};
        std::istringstream sanitizer(pPulse->SanitizerEnvironment());
        for (std::string szAssignment; sanitizer >> szAssignment;) {
            command.push_back(szAssignment);
        }
        command.insert(command.end(), args.begin(), args.end());
        return command;
    }

    std::unique_ptr<TestProcess> StartOrvanta(const std::vector<std::string>& args) const {
        std::vector<std::string> command = {ORVANTA_BINARY_DIR "/src/app/orvanta"};
        command.insert(command.end(), args.begin(), args.end());
        return std::make_unique<TestProcess>(OnDesktop(command));
    }

    // A second start: it hands its command line over and ends by itself.
    bool RunSecondStart(const std::vector<std::string>& args) const {
        return StartOrvanta(args)->WaitFor(60s);
    }

    std::vector<std::string> VisibleWindows(const std::string& szNamePattern) const {
        std::istringstream ids(OutputOf(
            server.OnDisplay({"xdotool", "search", "--onlyvisible", "--name", szNamePattern})));
        std::vector<std::string> windows;
        for (std::string szId; ids >> szId;) {
            windows.push_back(szId);
        }
        return windows;
    }

    std::string WaitForWindow(const std::string& szNamePattern) const {
        std::string szId;
        Eventually([&] {
            const std::vector<std::string> windows = VisibleWindows(szNamePattern);
            szId = windows.empty() ? "" : windows.front();
            return !szId.empty();
        });
        return szId;
    }

    bool WindowGone(const std::string& szNamePattern) const {
        return Eventually([&] { return VisibleWindows(szNamePattern).empty(); });
    }

    std::string MainWindow() const { return WaitForWindow("^([0-9]+:[0-9]{2} )?Orvanta$"); }

    std::string Title() const {
        std::string szName = OutputOf(server.OnDisplay({"xdotool", "getwindowname", szMain}));
        while (!szName.empty() && szName.back() == '\n') {
            szName.pop_back();
        }
        return szName;
    }

    // Waits until the title shows a position the condition accepts; answers the seconds shown.
    long WaitForTitle(const std::function<bool(long)>& accepts,
                      std::chrono::milliseconds limit = 30s) const {
        long nSeconds = -2;
        Eventually(
            [&] {
                nSeconds = TitleSeconds(Title());
                return nSeconds != -2 && accepts(nSeconds);
            },
            limit);
        return nSeconds;
    }

    bool HasFocus(const std::string& szWindow) const {
        return OutputOf(server.OnDisplay({"xdotool", "getwindowfocus", "-f"})) == szWindow + "\n";
    }

    // Gives the keyboard focus to a window, as a click on it would.
    bool Focus(const std::string& szWindow) const {
        return server.XDoTool({"windowfocus", szWindow}) &&
               Eventually([&] { return HasFocus(szWindow); });
    }

    // Opens a menu with its key and waits until it shows.
    bool OpenMenu(const std::string& szKey) const {
        const size_t nBefore = VisibleWindows("").size();
        return Keys({szKey}) && Eventually([&] { return VisibleWindows("").size() > nBefore; });
    }

    bool Keys(const std::vector<std::string>& keys) const {
        std::vector<std::string> args = {"key", "--delay", "60"};
        args.insert(args.end(), keys.begin(), keys.end());
        return server.XDoTool(args);
    }

    bool Type(const std::string& szText) const {
        return server.XDoTool({"type", "--delay", "30", szText});
    }

    // The records of a folder of the data folder, by the path each was loaded from.
    std::map<std::string, std::string> Records(const std::string& szFolder) const {
        std::map<std::string, std::string> records;
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(root / ("data/" + szFolder), error)) {
            if (entry.path().extension() == ".dat") {
                const std::string dat = entry.path().string();
                records[SettingsReadString(dat, "file", "loadfile", "")] = dat;
            }
        }
        return records;
    }

    static std::string Status(const std::string& dat) {
        return SettingsReadString(dat, "file", "status", "");
    }
    static bool Loaded(const std::string& dat) {
        return SettingsReadString(dat, "file", "loadcomplete", "") == "true";
    }
    static std::string Notes(const std::string& dat) {
        return WithoutTrailingZeros(ReadText(fs::path(dat).replace_extension(".txt").string()));
    }
    std::string CurrentFile() const {
        return SettingsReadString(SettingsIni(), "settings", "currentfile", "");
    }

    // Waits until "Current" holds the dictations loaded from these paths, completely loaded.
    bool LoadedInCurrent(const std::vector<std::string>& paths) const {
        return Eventually(
            [&] {
                const std::map<std::string, std::string> records = Records("Current");
                return records.size() == paths.size() &&
                       std::all_of(paths.begin(), paths.end(), [&](const std::string& path) {
                           return records.count(path) && Loaded(records.at(path));
                       });
            },
            60s);
    }

    // The list as the records show it: each record's status and notes, and the current one.
    std::string ListState() const {
        std::string szState;
        for (const auto& [szLoadFile, dat] : Records("Current")) {
            szState += fs::path(dat).filename().string() + " from " + szLoadFile + ": " +
                       Status(dat) + ", notes \"" + Notes(dat) + "\"\n";
        }
        return szState + "current " + CurrentFile();
    }

    std::string DebugLog() const { return ReadText(root / "debug.log"); }

    XvfbServer server;
    SmtpTestServer mail;
    TempFolder root;
    std::unique_ptr<TestProcess> other;
    std::string szMain;
};

TEST_F(TypistDayTest, ATypistsDayFromLoadingToTheNextMorning) {
    std::unique_ptr<TestProcess> orvanta = StartOrvanta({});
    {
        SCOPED_TRACE("step 1: Orvanta starts with an empty list");
        szMain = MainWindow();
        ASSERT_FALSE(szMain.empty()) << "no window named Orvanta\n" << DebugLog();
        EXPECT_EQ(Title(), "Orvanta");
        EXPECT_TRUE(Records("Current").empty());
    }
    std::string alphaDat, bravoDat;
    {
        SCOPED_TRACE("step 2: Ctrl+L, the two files of a folder loaded from the load dialog");
        ASSERT_TRUE(Focus(szMain));
        ASSERT_TRUE(Keys({"ctrl+l"}));
        const std::string szDialog = WaitForWindow("^Load Dictation File\\(s\\)$");
        ASSERT_FALSE(szDialog.empty()) << "Ctrl+L opened no load dialog\n" << DebugLog();
        ASSERT_TRUE(Focus(szDialog));
        // The folder typed into the folder box and listed; then every file of the list.
        ASSERT_TRUE(Keys({"ctrl+a"}));
        ASSERT_TRUE(Type(root / "in"));
        ASSERT_TRUE(Keys({"Return", "Tab", "Tab", "ctrl+a", "Return"}));
        ASSERT_TRUE(WindowGone("^Load Dictation File\\(s\\)$")) << "the load dialog stays open";
        ASSERT_TRUE(LoadedInCurrent({Alpha(), Bravo()})) << ListState();
        alphaDat = Records("Current").at(Alpha());
        bravoDat = Records("Current").at(Bravo());
        // The first in the list is selected; the other waits second of two.
        EXPECT_TRUE(Eventually([&] {
            return Status(alphaDat) == "Current" && Status(bravoDat) == "List 2 of 2" &&
                   CurrentFile() == alphaDat;
        })) << ListState();
        EXPECT_EQ(Title(), "Orvanta");
    }

    const std::string xmessage = WaitForWindow("^typing here$");
    MonitorRecording recording(pPulse->Dir() + "/day.raw", nRate);
    ASSERT_TRUE(recording.Started());
    auto recorded = [&] { return static_cast<long>(recording.Samples().size()); };
    long nSlowKeyTitle = 0, nRewindKeyTitle = 0, nReleaseTitle = 0;
    long iAtPlayKey = 0, iAtSlowKey = 0, iAtRewindKey = 0, iAtRelease = 0;
    {
        SCOPED_TRACE("step 3: F9 plays the first while another program has the focus");
        ASSERT_FALSE(xmessage.empty());
        ASSERT_TRUE(Focus(xmessage));
        iAtPlayKey = recorded();
        ASSERT_TRUE(Keys({"F9"}));
        // The title follows the position second by second.
        EXPECT_EQ(WaitForTitle([](long s) { return s >= 1; }), 1) << DebugLog();
        nSlowKeyTitle = WaitForTitle([](long s) { return s >= 3; });
        ASSERT_GE(nSlowKeyTitle, 3) << Title();
        EXPECT_TRUE(HasFocus(xmessage)) << "the other program lost the focus";
    }
    {
        SCOPED_TRACE("step 4: F11 switches to slow speed");
        iAtSlowKey = recorded();
        ASSERT_TRUE(Keys({"F11"}));
        // The title goes on from where it was.
        const long nNext = WaitForTitle([&](long s) { return s >= nSlowKeyTitle + 1; });
        nRewindKeyTitle = WaitForTitle([&](long s) { return s >= nNext + 1; });
        EXPECT_EQ(nRewindKeyTitle, nSlowKeyTitle + 2) << Title();
        EXPECT_TRUE(HasFocus(xmessage)) << "the other program lost the focus";
    }
    {
        SCOPED_TRACE("step 5: F7 held rewinds audibly until it is let go, then play resumes");
        iAtRewindKey = recorded();
        ASSERT_TRUE(server.XDoTool({"keydown", "F7"}));
        const long nBack = WaitForTitle([&](long s) { return s <= nRewindKeyTitle - 2; }, 15s);
        ASSERT_TRUE(server.XDoTool({"keyup", "F7"}));
        iAtRelease = recorded();
        EXPECT_LE(nBack, nRewindKeyTitle - 2) << "the title did not go back: " << Title();
        nReleaseTitle = nBack;
        // Playing again after the release, slowly from where the rewind took it.
        const long nResumed = WaitForTitle([&](long s) { return s >= nReleaseTitle + 1; });
        EXPECT_EQ(nResumed, nReleaseTitle + 1) << Title();
        EXPECT_LT(nResumed, nRewindKeyTitle);
        EXPECT_TRUE(HasFocus(xmessage)) << "the other program lost the focus";
    }
    {
        SCOPED_TRACE("step 6: F4 stops");
        ASSERT_TRUE(Keys({"F4"}));
        const std::string szStopped = Title();
        usleep(600000);  // the title must not run on
        EXPECT_EQ(Title(), szStopped);
    }
    const std::vector<int16_t> heard = recording.Stop();
    const HeardStretch normal = HearStretch(heard, Alpha(), {{0, 100}}, iAtPlayKey, 2000);
    {
        SCOPED_TRACE("step 3 heard: the first dictation from its start at its own speed");
        ExpectHeard(heard, normal, 16);
    }
    const HeardStretch slow =
        HearStretch(heard, Alpha(),
                    Candidates(PlayedFrom(Alpha(), {0, 100}, 80), nSlowKeyTitle * 1000,
                               nSlowKeyTitle * 1000 + 2000, 50),
                    iAtSlowKey, 2000);
    {
        SCOPED_TRACE("step 4 heard: slower at the same pitch");
        // Half speed: 100 ms heard play 50 ms of the dictation, at its own pitch.
        ExpectHeard(heard, slow, 16);
    }
    const HeardStretch rewind =
        HearStretch(heard, Alpha(),
                    Candidates(PlayedFrom(Alpha(), slow.playing, 80), nRewindKeyTitle * 1000,
                               nRewindKeyTitle * 1000 + 1500, 0),
                    iAtRewindKey, 800);
    {
        SCOPED_TRACE("step 5 heard: the rewind plays the dictation backwards, speeding up");
        // Each piece at the pitch of the part it passes on its way back.
        ExpectHeard(heard, rewind, 6);
    }
    const HeardStretch resumed = HearStretch(
        heard, Alpha(),
        Candidates(PlayedFrom(Alpha(), rewind.playing, 60), 0, rewind.playing.nFromMs, 50),
        iAtRelease, 1500);
    {
        SCOPED_TRACE("step 5 heard: play resumes slowly, before the point where the rewind began");
        ExpectHeard(heard, resumed, 12);
        EXPECT_LT(resumed.playing.nFromMs, rewind.playing.nFromMs - 1000) << resumed.szTried;
        EXPECT_LE(resumed.playing.nFromMs / 1000, nReleaseTitle) << resumed.szTried;
    }

    {
        SCOPED_TRACE("step 7: Ctrl+B marks where playback stopped; Ctrl+G plays from there again");
        ASSERT_TRUE(Focus(szMain));
        ASSERT_TRUE(Keys({"ctrl+b"}));
        ASSERT_TRUE(Eventually([&] {
            return SettingsReadInt(alphaDat, "bookmark", "count", 0) == 1;
        })) << "no bookmark in "
            << alphaDat;
        const long nBookmarkMs = SettingsReadPosition(alphaDat, "bookmark", "bookmark1", -1);
        EXPECT_EQ(SettingsReadString(SettingsIni(), "bookmark", "filename", ""), alphaDat);
        const long nMarkedTitle = TitleSeconds(Title());
        EXPECT_EQ(std::max(nMarkedTitle, 0L), nBookmarkMs / 1000) << Title();
        // Played on past the mark, then back to it.
        ASSERT_TRUE(Keys({"F9"}));
        WaitForTitle([&](long s) { return s >= nBookmarkMs / 1000 + 2; });
        ASSERT_TRUE(Keys({"F4"}));
        MonitorRecording again(pPulse->Dir() + "/bookmark.raw", nRate);
        ASSERT_TRUE(again.Started());
        const long iAtGoKey = static_cast<long>(again.Samples().size());
        ASSERT_TRUE(Keys({"ctrl+g"}));
        EXPECT_EQ(WaitForTitle([&](long s) { return s >= nBookmarkMs / 1000 + 1; }),
                  nBookmarkMs / 1000 + 1)
            << Title();
        ASSERT_TRUE(Keys({"F4"}));
        const std::vector<int16_t> heardAgain = again.Stop();
        // At whichever speed the transport plays on, from where the bookmark is.
        std::vector<Playing> candidates;
        for (const int nSpeed : {50, 100}) {
            for (long nMs = nBookmarkMs - 200; nMs <= nBookmarkMs + 200; nMs += 100) {
                candidates.push_back({std::max(nMs, 0L), nSpeed});
            }
        }
        const HeardStretch fromMark = HearStretch(heardAgain, Alpha(), candidates, iAtGoKey, 1000);
        ExpectHeard(heardAgain, fromMark, 8);
        EXPECT_LE(std::abs(fromMark.playing.nFromMs - nBookmarkMs), 200) << fromMark.szTried;
    }

    const std::string szAlphaNotes = "Dear Mr Smith, thank you for your letter.";
    {
        SCOPED_TRACE("step 8: notes typed into the typing pad");
        ASSERT_TRUE(Focus(szMain));
        // From the list, Tab leads to the typing pad.
        ASSERT_TRUE(Keys({"Tab"}));
        ASSERT_TRUE(Type(szAlphaNotes));
    }
    {
        SCOPED_TRACE("step 9: Ctrl+N marks it done and selects the second");
        ASSERT_TRUE(Keys({"ctrl+n"}));
        const fs::path doneDat = root / "data/Done" / fs::path(alphaDat).filename();
        ASSERT_TRUE(Eventually([&] { return fs::exists(doneDat); })) << ListState();
        EXPECT_EQ(Status(doneDat.string()), "Done");
        EXPECT_EQ(Notes(doneDat.string()), szAlphaNotes);
        EXPECT_TRUE(fs::exists(fs::path(doneDat).replace_extension(".wav")));
        EXPECT_TRUE(Eventually([&] {
            return Records("Current").size() == 1 && Status(bravoDat) == "Current" &&
                   CurrentFile() == bravoDat;
        })) << ListState();
        EXPECT_EQ(Title(), "Orvanta");
    }
    const std::string szBravoNotes = "Reply to the second letter by Friday.";
    {
        SCOPED_TRACE("step 10: notes for the second, then File, Save As... a .dct");
        ASSERT_TRUE(Focus(szMain));
        ASSERT_TRUE(Keys({"Tab"}));
        ASSERT_TRUE(Type(szBravoNotes));
        // File menu; "d" twice goes from Dispatch to Delete; Save As follows.
        ASSERT_TRUE(OpenMenu("alt+f"));
        ASSERT_TRUE(Keys({"d", "d", "Down", "Return"}));
        const std::string szSave = WaitForWindow("^Save As$");
        ASSERT_FALSE(szSave.empty()) << "no Save As dialog\n" << DebugLog();
        ASSERT_TRUE(Focus(szSave));
        ASSERT_TRUE(Type(Letter()));
        ASSERT_TRUE(Keys({"Return"}));
        ASSERT_TRUE(WindowGone("^Save As$"));
        ASSERT_TRUE(Eventually([&] { return VisibleWindows("^Saving file").empty(); }));
        DCTHeaderSummary summary;
        ASSERT_TRUE(Eventually([&] { return DCTLoadHeader(Letter(), summary); }))
            << "no readable container at " << Letter();
        EXPECT_EQ(summary.szStrings[0], SettingsReadString(bravoDat, "file", "name", ""));
        EXPECT_EQ(WithoutTrailingZeros(summary.szNote), szBravoNotes);
        EXPECT_EQ(SettingsReadString(SettingsIni(), "settings", "filesavedir", ""), root / "out");
    }
    {
        SCOPED_TRACE("step 11: a second start with -donefile for the second's original");
        ASSERT_TRUE(RunSecondStart({"-donefile", Bravo()}));
        const fs::path doneDat = root / "data/Done" / fs::path(bravoDat).filename();
        ASSERT_TRUE(Eventually([&] { return fs::exists(doneDat); })) << ListState();
        EXPECT_EQ(Status(doneDat.string()), "Done");
        EXPECT_EQ(Notes(doneDat.string()), szBravoNotes);
        EXPECT_TRUE(Records("Current").empty()) << ListState();
        EXPECT_FALSE(MainWindow().empty()) << "the window closed";
    }
    std::string letterDat, charlieDat;
    {
        SCOPED_TRACE("step 12: a second start queues the saved letter and a new file");
        ASSERT_TRUE(RunSecondStart({Letter(), Charlie()}));
        ASSERT_TRUE(LoadedInCurrent({Letter(), Charlie()})) << ListState();
        letterDat = Records("Current").at(Letter());
        charlieDat = Records("Current").at(Charlie());
        EXPECT_EQ(Notes(letterDat), szBravoNotes);
        EXPECT_TRUE(Eventually([&] {
            return Status(letterDat) == "Current" && Status(charlieDat) == "List 2 of 2" &&
                   CurrentFile() == letterDat;
        })) << ListState();
    }
    const std::string szLetterNotes = "Call back on Monday.";
    std::string szBeforeQuit;
    {
        SCOPED_TRACE("step 13: new notes, then Alt+F4 quits");
        ASSERT_TRUE(Focus(szMain));
        ASSERT_TRUE(Keys({"Tab"}));
        // Ctrl+A selects the whole pad; the typing replaces it.
        ASSERT_TRUE(Keys({"ctrl+a"}));
        ASSERT_TRUE(Type(szLetterNotes));
        ASSERT_TRUE(Keys({"alt+F4"}));
        EXPECT_TRUE(orvanta->WaitFor(60s)) << "Orvanta did not end cleanly";
        EXPECT_EQ(Notes(letterDat), szLetterNotes);
        szBeforeQuit = ListState();
        // What the list writes at every start is wiped, so the next start has to write it again.
        for (const std::string& dat : {letterDat, charlieDat}) {
            SettingsWriteString(dat, "file", "status", "");
        }
        // Overnight the office set up a shared folder, and a dictation waits in it.
        const std::string szRegistry = Data() + "/registry.ini";
        SettingsWriteInt(szRegistry, "Incoming", "Count", 1);
        SettingsWriteInt(szRegistry, "Incoming0", "Type", INCOMING_TYPE_FOLDER);
        SettingsWriteInt(szRegistry, "Incoming0", "LoadMode", INCOMING_MANUAL_ONE);
        SettingsWriteString(szRegistry, "Incoming0", "Folder", Shared());
        WriteWave(Shared() + "/delta.wav", Chirp(nRate, nRate, 0.3));
        // Forwarding goes to a colleague's folder, as the typist chose the last time.
        const std::string szUserRegistry = root / "config/Brannoch/Orvanta/registry.ini";
        SettingsWriteInt(szUserRegistry, "Send", "SendMethod", 2);
        SettingsWriteString(szUserRegistry, "Send", "Folder", Colleague());
        // Typed work goes back by the office's mail server.
        SettingsWriteInt(szRegistry, "Email", "UseMAPI", 0);
        SettingsWriteString(szRegistry, "Email", "MailSMTPHost", "127.0.0.1");
        SettingsWriteInt(szRegistry, "Email", "MailSMTPPort", mail.Port());
        SettingsWriteString(szRegistry, "Email", "ReplyToEmail", "typist@example.org");
    }
    {
        SCOPED_TRACE("step 14: the next start shows the list, order and notes as they were");
        orvanta = StartOrvanta({});
        szMain = MainWindow();
        ASSERT_FALSE(szMain.empty()) << DebugLog();
        EXPECT_EQ(Title(), "Orvanta");
        // The list rebuilt in the same order writes the same statuses again.
        EXPECT_TRUE(Eventually([&] { return ListState() == szBeforeQuit; }))
            << ListState() << "\nbefore quitting:\n"
            << szBeforeQuit;
        EXPECT_EQ(Status(letterDat), "Current");
        EXPECT_EQ(Status(charlieDat), "List 2 of 2");
        EXPECT_EQ(Notes(charlieDat), "");
    }
    {
        SCOPED_TRACE(
            "step 15: File, Settings... opens the settings; .dct ticked on the Files page; after "
            "OK the desktop opens .dct files with Orvanta and the hotkeys work");
        ASSERT_TRUE(Focus(szMain));
        ASSERT_TRUE(OpenMenu("alt+f"));
        ASSERT_TRUE(Keys({"s"}));
        const std::string szSheet = WaitForWindow("^Orvanta Settings$");
        ASSERT_FALSE(szSheet.empty()) << "no settings sheet\n" << DebugLog();
        ASSERT_TRUE(Focus(szSheet));
        // The fourth page, Files; Tab into its list of types, ".d" finds .dct, Space ticks it.
        ASSERT_TRUE(Keys({"ctrl+Tab", "ctrl+Tab", "ctrl+Tab", "Tab"}));
        ASSERT_TRUE(Type(".d"));
        ASSERT_TRUE(Keys({"space", "Return"}));
        ASSERT_TRUE(WindowGone("^Orvanta Settings$"));
        EXPECT_EQ(OutputOf(OnDesktop(
                      {"xdg-mime", "query", "default", "application/x-orvanta-dictation"})),
                  "orvanta.desktop\n");
        // The hotkeys, let go while the sheet was open, play and stop again.
        ASSERT_TRUE(Focus(xmessage));
        ASSERT_TRUE(Keys({"F9"}));
        EXPECT_GE(WaitForTitle([](long s) { return s >= 1; }), 1) << Title();
        ASSERT_TRUE(Keys({"F4"}));
    }
    {
        SCOPED_TRACE("step 16: Ctrl+Y fetches the dictation waiting in the shared folder");
        ASSERT_TRUE(Focus(szMain));
        ASSERT_TRUE(Keys({"ctrl+y"}));
        EXPECT_TRUE(Eventually([&] { return Records("Current").size() == 3; }, 60s))
            << ListState() << "\n"
            << DebugLog();
        EXPECT_FALSE(fs::exists(Shared() + "/delta.wav")) << "left at its source";
        EXPECT_TRUE(Eventually([&] { return Status(letterDat) == "Current"; })) << ListState();
    }
    std::string szSent;
    {
        SCOPED_TRACE("step 17: Ctrl+F forwards the letter to the colleague's folder");
        ASSERT_TRUE(Focus(szMain));
        ASSERT_TRUE(Keys({"ctrl+f"}));
        const std::string szDialog = WaitForWindow("^Forward Dictation$");
        ASSERT_FALSE(szDialog.empty()) << "Ctrl+F opened no forward dialog\n" << DebugLog();
        ASSERT_TRUE(Focus(szDialog));
        ASSERT_TRUE(Keys({"Return"}));
        ASSERT_TRUE(WindowGone("^Forward Dictation$"));
        ASSERT_TRUE(Eventually([&] {
            std::error_code error;
            for (const auto& entry : fs::directory_iterator(Colleague(), error)) {
                szSent = entry.path().string();
            }
            return !szSent.empty();
        })) << "nothing in "
            << Colleague();
        DCTHeaderSummary summary;
        ASSERT_TRUE(Eventually([&] { return DCTLoadHeader(szSent, summary); })) << szSent;
        EXPECT_EQ(WithoutTrailingZeros(summary.szNote), szLetterNotes);
        EXPECT_EQ(Status(letterDat), "Forwarded to " + Colleague()) << ListState();
    }
    {
        SCOPED_TRACE("step 18: Ctrl+H attaches a file to the letter");
        const std::string szMemo = root / "in/memo.txt";
        WriteText(szMemo, "Copy to the accounts office.");
        ASSERT_TRUE(Focus(szMain));
        ASSERT_TRUE(Keys({"ctrl+h"}));
        const std::string szDialog = WaitForWindow("^Attach Files$");
        ASSERT_FALSE(szDialog.empty()) << "Ctrl+H opened no file dialog\n" << DebugLog();
        ASSERT_TRUE(Focus(szDialog));
        ASSERT_TRUE(Type(szMemo));
        ASSERT_TRUE(Keys({"Return"}));
        ASSERT_TRUE(WindowGone("^Attach Files$"));
        ASSERT_TRUE(Eventually([&] { return AttachmentNames(letterDat).size() == 1; }))
            << "nothing attached to " << letterDat;
        EXPECT_EQ(ReadText(AttachmentFile(letterDat, AttachmentNames(letterDat).front())),
                  "Copy to the accounts office.");
    }
    {
        SCOPED_TRACE("step 19: Ctrl+O recovers yesterday's first letter, notes and bookmark too");
        ASSERT_TRUE(Keys({"ctrl+o"}));
        const std::string szDialog = WaitForWindow("^Recover Old Files$");
        ASSERT_FALSE(szDialog.empty()) << "Ctrl+O opened no recover dialog\n" << DebugLog();
        ASSERT_TRUE(Focus(szDialog));
        // Sorted by name, the first letter leads: Home makes it the current row, Space selects
        // it, and Return recovers it.
        ASSERT_TRUE(Keys({"Home", "space", "Return"}));
        ASSERT_TRUE(WindowGone("^Recover Old Files$"));
        ASSERT_TRUE(Eventually([&] { return Records("Current").count(Alpha()) == 1; }))
            << ListState();
        const std::string recoveredDat = Records("Current").at(Alpha());
        EXPECT_EQ(Notes(recoveredDat), szAlphaNotes);
        EXPECT_EQ(SettingsReadInt(recoveredDat, "bookmark", "count", 0), 1);
        EXPECT_FALSE(fs::exists(root / "data/Done" / fs::path(recoveredDat).filename()));
        EXPECT_TRUE(Eventually([&] { return Status(recoveredDat).starts_with("List "); }))
            << ListState();
    }
    {
        SCOPED_TRACE("step 20: a portable recorder played into the sound input is docked");
        const std::string szPortable = root / "portable.wav";
        WriteWave(szPortable, Chirp(nRate, 2 * nRate, 0.5));
        ASSERT_TRUE(Focus(szMain));
        // File, up past Exit and Settings to "Transfer from Portable (Dock)", then its first
        // entry, "Audio Cable Method".
        ASSERT_TRUE(OpenMenu("alt+f"));
        ASSERT_TRUE(Keys({"Up", "Up", "Up", "Right", "Return"}));
        const std::string szDock = WaitForWindow("^Dock \\(Audio Cable\\)$");
        ASSERT_FALSE(szDock.empty()) << "no dock window\n" << DebugLog();
        // The dock record has no file it was loaded from.
        ASSERT_EQ(Records("Current").count(""), 1u) << ListState();
        const std::string dockDat = Records("Current").at("");
        EXPECT_TRUE(SettingsReadString(dockDat, "file", "name", "").starts_with("Dock "));
        EXPECT_TRUE(TestProcess({"paplay", szPortable}).WaitFor(30s)) << "paplay failed";
        // Heard, the dictation joins the list while the dock still records.
        EXPECT_TRUE(Eventually([&] { return !Status(dockDat).empty(); }))
            << ListState() << DebugLog();
        ASSERT_TRUE(Focus(szDock));
        ASSERT_TRUE(Keys({"alt+d"}));
        ASSERT_TRUE(WindowGone("^Dock \\(Audio Cable\\)$"));
        const std::string dockWav = fs::path(dockDat).replace_extension(".wav").string();
        // Two seconds of the portable's sound at 11025 Hz, the silence before it never written.
        const auto nFrames = static_cast<long>((fs::file_size(dockWav) - 46) / 2);
        EXPECT_GE(nFrames, 11025 * 19 / 10) << dockWav;
        EXPECT_LE(nFrames, 11025 * 3) << dockWav;
        EXPECT_EQ(SettingsReadInt(SettingsIni(), "settings", "dockmethod", -1), 0);
    }
    {
        SCOPED_TRACE("step 21: a recorder that shows up as a folder is docked by file transfer");
        const std::string szCard = root / "card";
        fs::create_directories(szCard + "/DSS_FLDA");
        const std::string szMemo = szCard + "/DSS_FLDA/memo.wav";
        WriteWave(szMemo, Chirp(nRate, nRate, 0.3));
        ASSERT_TRUE(Focus(szMain));
        ASSERT_TRUE(OpenMenu("alt+f"));
        ASSERT_TRUE(Keys({"Up", "Up", "Up", "Right", "Down", "Return"}));
        const std::string szDialog = WaitForWindow("^Dock \\(Audio File Transfer\\)$");
        ASSERT_FALSE(szDialog.empty()) << "no file-transfer dialog\n" << DebugLog();
        ASSERT_TRUE(Focus(szDialog));
        ASSERT_TRUE(Type(szCard));
        ASSERT_TRUE(Keys({"Return"}));
        ASSERT_TRUE(WindowGone("^Dock \\(Audio File Transfer\\)$"));
        EXPECT_TRUE(Eventually(
            [&] {
                const std::map<std::string, std::string> records = Records("Current");
                return records.count(szMemo) == 1 && Loaded(records.at(szMemo));
            },
            60s))
            << ListState();
        EXPECT_TRUE(Eventually([&] { return !fs::exists(szMemo); })) << "left on the card";
        EXPECT_EQ(SettingsReadString(SettingsIni(), "settings", "docktnffolder", ""), szCard);
    }
    {
        SCOPED_TRACE("step 22: the colleague's copy of the letter, opened from the desktop, loads");
        ASSERT_TRUE(TestProcess(OnDesktop({"xdg-open", szSent})).WaitFor(30s));
        EXPECT_TRUE(Eventually(
            [&] {
                const std::map<std::string, std::string> records = Records("Current");
                return records.count(szSent) == 1 && Loaded(records.at(szSent));
            },
            60s))
            << ListState() << "\n"
            << DebugLog();
    }
    const fs::path dispatchedDat = root / "data/Done" / fs::path(letterDat).filename();
    {
        SCOPED_TRACE("step 23: the word processor's -dispatchfile e-mails the letter's typing");
        // Read before the record moves to Done with the dispatch.
        const std::string szLetterName = SettingsReadString(letterDat, "file", "name", "");
        ASSERT_FALSE(szLetterName.empty());
        // The second start ends once the window has worked the dispatch off.
        std::unique_ptr<TestProcess> second = StartOrvanta({"-dispatchfile", Letter()});
        const std::string szDialog = WaitForWindow("^Dispatch$");
        ASSERT_FALSE(szDialog.empty()) << "no Dispatch dialog\n" << DebugLog();
        ASSERT_TRUE(Focus(szDialog));
        ASSERT_TRUE(Keys({"ctrl+a"}));
        ASSERT_TRUE(Type("author@example.org"));
        ASSERT_TRUE(Keys({"Return"}));
        ASSERT_TRUE(Eventually([&] { return mail.Received(0); }, 60s)) << DebugLog();
        EXPECT_EQ(mail.Read(0, "to"), "author@example.org");
        EXPECT_EQ(mail.Read(0, "from"), "typist@example.org");
        EXPECT_EQ(mail.Read(0, "subject"), "Dictation (" + szLetterName + ")");
        EXPECT_EQ(mail.Read(0, "body").rfind(szLetterNotes, 0), 0u) << mail.Read(0, "body");
        EXPECT_EQ(mail.Read(0, "att-0.bin"), "Copy to the accounts office.");
        EXPECT_TRUE(WindowGone("^Dispatch$"));
        EXPECT_TRUE(second->WaitFor(60s));
        ASSERT_TRUE(Eventually([&] { return fs::exists(dispatchedDat); })) << ListState();
        EXPECT_EQ(Status(dispatchedDat), "Dispatched");
        EXPECT_EQ(Records("Current").count(Letter()), 0u) << ListState();
    }
    {
        SCOPED_TRACE("step 24: Alt+F4 at the end of the day");
        ASSERT_TRUE(Focus(szMain));
        ASSERT_TRUE(Keys({"alt+F4"}));
        EXPECT_TRUE(orvanta->WaitFor(60s));
        EXPECT_EQ(Notes(dispatchedDat), szLetterNotes);
    }
}

}  // namespace
