#pragma once

// The real sound device in tests: a private PulseAudio daemon with a null sink (started by
// scripts/pulse-null-sink), PortAudio's default device playing into it, and parec recording
// its monitor.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern char** environ;

// ALSA loads the PulseAudio plugin and its libraries with dlopen, and their static initialisers
// keep allocations for the life of the process. LeakSanitizer reports them once the libraries
// are unloaded; only a full unwind shows that they came through ALSA's loader. The hooks are
// defined by one file per test program: the others define ORVANTA_PULSE_HOOKS_ELSEWHERE first.
// Programs the tests start get the same through their environment (see PulseNullSink).
inline constexpr const char* kFullUnwindOption = "fast_unwind_on_malloc=0";
inline constexpr const char* kAlsaLeakSuppression = "leak:snd_dlopen\n";

#ifndef ORVANTA_PULSE_HOOKS_ELSEWHERE
extern "C" const char* __asan_default_options() {
    return kFullUnwindOption;
}
extern "C" const char* __lsan_default_suppressions() {
    return kAlsaLeakSuppression;
}
#endif

// Starts the daemon in a fresh temporary folder and points this process at it. PortAudio must
// not have been used by the process before (it looks for devices once).
class PulseNullSink {
public:
    PulseNullSink() {
        char szTemplate[] = "/tmp/orvanta-pulse-XXXXXX";
        if (mkdtemp(szTemplate) == nullptr) {
            return;
        }
        szDir = szTemplate;
        bRunning = Script("start") == 0;
        if (bRunning) {
            setenv("XDG_RUNTIME_DIR", szDir.c_str(), 1);
            setenv("HOME", szDir.c_str(), 1);
        }
    }
    ~PulseNullSink() {
        if (bRunning) {
            Script("stop");
        }
        if (!szDir.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(szDir, ignored);
        }
    }
    PulseNullSink(const PulseNullSink&) = delete;
    PulseNullSink& operator=(const PulseNullSink&) = delete;

    bool Running() const { return bRunning; }
    // "env" assignments for a program started under this server: in a sanitizer build it
    // leaves ALSA's plugin allocations out of its leak report, as this process does.
    std::string SanitizerEnvironment() const {
        const std::string szSuppressions = szDir + "/lsan.supp";
        std::ofstream(szSuppressions) << kAlsaLeakSuppression;
        const char* szAsan = std::getenv("ASAN_OPTIONS");
        return "ASAN_OPTIONS=" + (szAsan != nullptr ? std::string(szAsan) + ":" : "") +
               kFullUnwindOption +
               " LSAN_OPTIONS=print_suppressions=0:suppressions=" + szSuppressions;
    }
    const std::string& Dir() const { return szDir; }
    std::string Log() const {
        std::ifstream in(szDir + "/pulse.log");
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

private:
    int Script(const char* szCommand) const {
        const std::string command = std::string("bash '") + ORVANTA_SOURCE_DIR +
                                    "/scripts/pulse-null-sink' " + szCommand + " '" + szDir + "'";
        return std::system(command.c_str());
    }

    std::string szDir;
    bool bRunning = false;
};

// Records the null sink's monitor as 16-bit mono at nRate into a file until Stop.
class MonitorRecording {
public:
    MonitorRecording(const std::string& szFile, int nRate) : szPath(szFile) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, szPath.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const std::string szRate = "--rate=" + std::to_string(nRate);
        const char* argv[] = {"parec",        "-d",           "test.monitor", "--format=s16le",
                              szRate.c_str(), "--channels=1", "--raw",        "--latency-msec=20",
                              nullptr};
        if (posix_spawnp(&pid, "parec", &actions, nullptr, const_cast<char**>(argv), environ) !=
            0) {
            pid = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
    }
    ~MonitorRecording() { Stop(); }
    MonitorRecording(const MonitorRecording&) = delete;
    MonitorRecording& operator=(const MonitorRecording&) = delete;

    // Whether parec runs and has begun to write (the monitor delivers silence while idle).
    bool Started() const {
        for (int i = 0; i < 100 && pid > 0; ++i) {
            struct stat info {};
            if (stat(szPath.c_str(), &info) == 0 && info.st_size > 0) {
                return true;
            }
            usleep(50000);
        }
        return false;
    }

    // Ends the recording and answers what it holds.
    std::vector<int16_t> Stop() {
        if (pid > 0) {
            kill(pid, SIGINT);
            waitpid(pid, nullptr, 0);
            pid = -1;
        }
        return Samples();
    }

    // What the recording holds so far.
    std::vector<int16_t> Samples() const {
        std::ifstream in(szPath, std::ios::binary);
        std::vector<char> bytes{std::istreambuf_iterator<char>(in),
                                std::istreambuf_iterator<char>()};
        std::vector<int16_t> samples(bytes.size() / 2);
        std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
        return samples;
    }

private:
    std::string szPath;
    pid_t pid = -1;
};

// A linear chirp from 300 to 3000 Hz: its correlation with itself has one sharp peak.
inline std::vector<int16_t> Chirp(int nRate, int nFrames, double dAmplitude) {
    std::vector<int16_t> samples(nFrames);
    const double dSeconds = static_cast<double>(nFrames) / nRate;
    for (int i = 0; i < nFrames; ++i) {
        const double t = static_cast<double>(i) / nRate;
        const double dPhase = 2 * M_PI * (300 * t + (3000 - 300) * t * t / (2 * dSeconds));
        samples[i] = static_cast<int16_t>(std::lround(dAmplitude * 32767 * std::sin(dPhase)));
    }
    return samples;
}

// Where the played signal lies in a recording: the first loud sample gives a rough place,
// the normalised cross-correlation around it the exact one.
struct SignalMatch {
    long iOffset = -1;
    double dCorrelation = 0;  // 1 for an exact copy; resampling in the server costs a little
    double dGain = 0;         // recorded level against the played one
};

// The best match of played in the recording at a lag from iFrom to iTo.
inline SignalMatch FindSignalBetween(const std::vector<int16_t>& recording,
                                     const std::vector<int16_t>& played, long iFrom, long iTo) {
    SignalMatch best;
    const long nLength = static_cast<long>(played.size());
    for (long iLag = std::max(0L, iFrom); iLag <= iTo; ++iLag) {
        if (iLag + nLength > static_cast<long>(recording.size())) {
            break;
        }
        double dCross = 0, dRec = 0, dPlay = 0;
        for (long i = 0; i < nLength; ++i) {
            const double r = recording[iLag + i], p = played[i];
            dCross += r * p;
            dRec += r * r;
            dPlay += p * p;
        }
        const double dCorrelation = dRec > 0 ? dCross / std::sqrt(dRec * dPlay) : 0;
        if (dCorrelation > best.dCorrelation) {
            best = {iLag, dCorrelation, std::sqrt(dRec / dPlay)};
        }
    }
    return best;
}

// The first loud sample from iSearchFrom on: where a played signal begins in a recording.
inline long SignalOnset(const std::vector<int16_t>& recording, long iSearchFrom) {
    long iOnset = iSearchFrom;
    while (iOnset < static_cast<long>(recording.size()) && std::abs(recording[iOnset]) < 300) {
        ++iOnset;
    }
    return iOnset;
}

// Looks from iSearchFrom on.
inline SignalMatch FindSignal(const std::vector<int16_t>& recording,
                              const std::vector<int16_t>& played, long iSearchFrom = 0) {
    const long iOnset = SignalOnset(recording, iSearchFrom);
    return FindSignalBetween(recording, played, iOnset - 400, iOnset + 400);
}

// How a played signal came through a sound server that may stall on a busy machine: the signal
// is cut into pieces of 100 ms at 16 kHz, each looked for at its place. A stall delays
// the later pieces (allowed: it inserts silence, up to three seconds of it, as a sound server
// restarting after an underrun may) and cuts through the piece it falls in; lost audio would
// bring the later pieces early, and wrong audio (silence, another rate, noise) would not be
// found.
struct HeardPieces {
    static constexpr long nResamplerShift = 40;
    static constexpr long nShortStall = 3200;     // 200 ms: looked for first, as most are
    static constexpr long nLongestStall = 48000;  // 3 s
    int nPieces = 0;
    int nFound = 0;             // pieces found with a correlation above 0.9
    long nEarliestShift = 0;    // of a found piece against its place after the stalls before it;
                                // < 0: audio lost
    double dGain = 0;           // recorded level against the played one, over the found pieces
    long iEnd = 0;              // in the recording, just past the last piece found
    int nStalls = 0;            // delays seen to grow between found pieces
    std::vector<long> pieceAt;  // in the recording, where each piece was found; -1: not found

    // All but a few pieces heard, in order, nothing lost; each stall seen excuses the piece it
    // cut. A shift of a few samples is the server's resampler; the smallest loss, one device
    // period, is several times the allowance.
    ::testing::AssertionResult Intact() const {
        const bool bHeard = nFound + nStalls >= nPieces - nPieces / 5;
        if (nPieces > 0 && nFound > 0 && bHeard && nEarliestShift >= -nResamplerShift) {
            return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure()
               << nFound << " of " << nPieces << " pieces heard, " << nStalls
               << " stalls, earliest shift " << nEarliestShift << ", gain " << dGain
               << ", ending at " << iEnd;
    }
};

// The signal begins at iOnset in the recording.
inline HeardPieces HearPiecesAt(const std::vector<int16_t>& recording,
                                const std::vector<int16_t>& played, long iOnset) {
    constexpr long nPiece = 1600;
    // Each piece is looked for at its place after the signal's onset, moved by the delay the
    // pieces found so far show: a piece cut by a stall does not lose the ones after it.
    HeardPieces heard;
    long nDelay = 0;
    for (long iPiece = 0; iPiece + nPiece <= static_cast<long>(played.size()); iPiece += nPiece) {
        const std::vector<int16_t> piece(played.begin() + iPiece, played.begin() + iPiece + nPiece);
        const long iPlace = iOnset + iPiece + nDelay;
        SignalMatch match =
            FindSignalBetween(recording, piece, iPlace - 400, iPlace + HeardPieces::nShortStall);
        if (match.dCorrelation <= 0.9) {
            match = FindSignalBetween(recording, piece, iPlace + HeardPieces::nShortStall,
                                      iPlace + HeardPieces::nLongestStall);
        }
        ++heard.nPieces;
        heard.pieceAt.push_back(match.dCorrelation > 0.9 ? match.iOffset : -1);
        if (match.dCorrelation <= 0.9) {
            continue;
        }
        const long nShift = match.iOffset - iOnset - iPiece;
        heard.nEarliestShift = std::min(heard.nEarliestShift, nShift - nDelay);
        heard.nStalls += nShift > nDelay + HeardPieces::nResamplerShift ? 1 : 0;
        nDelay = std::max(nDelay, nShift);
        heard.dGain += match.dGain;
        ++heard.nFound;
        heard.iEnd = match.iOffset + nPiece;
    }
    heard.dGain /= std::max(heard.nFound, 1);
    return heard;
}

// Looks from iSearchFrom on: the signal begins at the first loud sample.
inline HeardPieces HearPieces(const std::vector<int16_t>& recording,
                              const std::vector<int16_t>& played, long iSearchFrom = 0) {
    return HearPiecesAt(recording, played, SignalOnset(recording, iSearchFrom));
}

// Ends the recording once the signal has come through whole, or after twenty seconds: the null
// sink may deliver late on a busy machine. Until the recording reaches a second past where the
// signal would end, only its length is watched, and then the pieces once a second, so that the
// waiting costs the busy machine little. Answers what it holds.
inline std::vector<int16_t> StopOnceHeard(MonitorRecording& recording,
                                          const std::vector<int16_t>& signal) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
        const std::vector<int16_t> samples = recording.Samples();
        const long nSize = static_cast<long>(samples.size());
        const long iOnset = SignalOnset(samples, 0);
        const bool bLongEnough =
            iOnset < nSize && nSize >= iOnset + static_cast<long>(signal.size()) + 16000;
        if (bLongEnough && HearPieces(samples, signal).Intact()) {
            break;
        }
        usleep(bLongEnough ? 1000000 : 100000);
    }
    return recording.Stop();
}

// One daemon per test suite; a test skips only when pulseaudio cannot start at all.
class PulseSinkTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { pPulse = new PulseNullSink; }
    static void TearDownTestSuite() {
        delete pPulse;
        pPulse = nullptr;
    }
    void SetUp() override {
        if (!pPulse->Running()) {
            GTEST_SKIP() << "pulseaudio could not be started: " << pPulse->Log();
        }
    }

    static inline PulseNullSink* pPulse = nullptr;
};

// The same with the sink's monitor as the default source: what is played into the sink is what
// PortAudio's default input records.
class PulseMonitorTest : public PulseSinkTest {
protected:
    void SetUp() override {
        PulseSinkTest::SetUp();
        if (!IsSkipped()) {
            ASSERT_EQ(std::system("pactl set-default-source test.monitor"), 0);
        }
    }
};
