/*
 * Test helpers for the sound chain. A test usually builds interleaved samples with Sine, wraps
 * them with MakeMemorySource, and passes that source through the stage under test. It then
 * collects the output with ReadAll and judges it with MeasureFrequency or Rms. MemorySink records
 * every write and its size, and TestController records progress and errors and can answer
 * "stopped" after a set number of checks. MemorySource and MemorySink can each bump a caller's
 * counter when destroyed, so a test can see when the chain let them go.
 */
#pragma once

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "audio/LSoundSink.h"
#include "audio/LSoundSource.h"
#include "runtime/LProcessController.h"

// A source over samples held in memory; silence outside them. Counts its destruction.
class MemorySource : public LSoundSourceBase {
public:
    // Samples are interleaved, nChans per frame. pDestroyed is optional; when it is null,
    // destruction is not counted.
    MemorySource(std::vector<int32_t> samples, int nChans, int32_t nRate,
                 int32_t nPeakValue = LSOUND_PEAK_16BIT, int* pDestroyed = nullptr)
        : LSoundSourceBase(nRate, nChans, nPeakValue),
          data(std::move(samples)),
          pDestroyCount(pDestroyed) {}
    ~MemorySource() override {
        if (pDestroyCount != nullptr) {
            ++*pDestroyCount;
        }
    }

    // The position advances once per frame, and the index is computed in 64 bits so that positions
    // before 0 or past the data read as silence. For example, with 2 channels and position -1, the
    // indices are -2 and -1, which give zeros; the next frame reads data[0] and data[1].
    void Read(int32_t* pSamples, int32_t nFrames) override {
        const int nChans = Channels();
        for (int32_t i = 0; i < nFrames; ++i, ++iPosition) {
            for (int c = 0; c < nChans; ++c) {
                const int64_t iIndex = int64_t{iPosition} * nChans + c;
                const bool bInside = iIndex >= 0 && iIndex < static_cast<int64_t>(data.size());
                pSamples[i * nChans + c] = bInside ? data[iIndex] : 0;
            }
        }
    }
    int32_t GetPosition() override { return iPosition; }
    // Integer division drops a trailing partial frame; for example, 7 samples in stereo give an
    // end of 3 frames.
    int32_t GetEndSample() override { return static_cast<int32_t>(data.size() / Channels()); }
    // There is no clamping, so a test can seek before the start or past the end, and Read then
    // gives silence there.
    void Seek(int32_t iFrame) override { iPosition = iFrame; }
    bool IsStreaming() override { return bStreaming; }

    // Public so a test can make an already built chain see a streaming source and check how the
    // end sample changes.
    bool bStreaming = false;

private:
    std::vector<int32_t> data;
    int32_t iPosition = 0;
    int* pDestroyCount;
};

// A mono or multichannel sine in chain units.
inline std::vector<int32_t> Sine(double dFrequency, int32_t nRate, int32_t nFrames,
                                 int32_t nAmplitude, int nChans = 1) {
    // Every channel of a frame gets the same value, rounded to the nearest integer. For example,
    // at 1000 Hz and a rate of 8000, frame 2 is at phase pi/2 and gives nAmplitude itself.
    std::vector<int32_t> samples(static_cast<size_t>(nFrames) * nChans);
    for (int32_t i = 0; i < nFrames; ++i) {
        const double v = nAmplitude * std::sin(2 * std::numbers::pi * dFrequency * i / nRate);
        for (int c = 0; c < nChans; ++c) {
            samples[static_cast<size_t>(i) * nChans + c] = static_cast<int32_t>(std::lround(v));
        }
    }
    return samples;
}

// Wraps a MemorySource with no destruction counter, behind the reference type the chain stages
// take.
inline LSoundSourceRef MakeMemorySource(std::vector<int32_t> samples, int nChans, int32_t nRate,
                                        int32_t nPeakValue = LSOUND_PEAK_16BIT) {
    return LMakeRef<MemorySource>(std::move(samples), nChans, nRate, nPeakValue);
}

// Reads at most nChunk frames per call, with a shorter final chunk, so tests can prove that output
// does not depend on how reads are split. For example, 1200 frames in chunks of 37 make 32 reads
// of 37 frames and a last read of 16. Zero frames make no read and give an empty vector.
inline std::vector<int32_t> ReadAll(LSoundSourceBase& source, int32_t nFrames,
                                    int32_t nChunk = 4096) {
    std::vector<int32_t> out(static_cast<size_t>(nFrames) * source.Channels());
    for (int32_t iDone = 0; iDone < nFrames;) {
        const int32_t n = std::min(nChunk, nFrames - iDone);
        source.Read(out.data() + static_cast<size_t>(iDone) * source.Channels(), n);
        iDone += n;
    }
    return out;
}

// Keeps everything written to it.
class MemorySink : public LSoundSinkBase {
public:
    MemorySink(int32_t nRate, int nChans, int* pDestroyed = nullptr)
        : LSoundSinkBase(nRate, nChans), pDestroyCount(pDestroyed) {}
    ~MemorySink() override {
        if (pDestroyCount != nullptr) {
            ++*pDestroyCount;
        }
    }
    // Appends nFrames times Channels() samples and records nFrames per call in writes, so a test
    // can check both the content and the block sizes.
    void Write(const int32_t* pSamples, int32_t nFrames) override {
        samples.insert(samples.end(), pSamples, pSamples + int64_t{nFrames} * Channels());
        writes.push_back(nFrames);
        Advance(nFrames);
    }
    // Resizing truncates, or fills with zeros, to exactly iFrame frames. A negative frame clears
    // everything.
    void Seek(int32_t iFrame) override {
        samples.resize(static_cast<size_t>(std::max(iFrame, 0)) * Channels());
        LSoundSinkBase::Seek(iFrame);
    }

    std::vector<int32_t> samples;
    std::vector<int32_t> writes;

private:
    int* pDestroyCount;
};

class TestController : public LProcessController {
public:
    void SetText(const std::string&, int) override {}
    void SetProgress(double fraction) override { progress.push_back(fraction); }
    // Counts only when a limit is set. The post-increment makes the first nStopAfter calls answer
    // false; for example, with nStopAfter 2, calls one and two answer false and call three answers
    // true.
    bool IsStopped() override { return nStopAfter >= 0 && nChecks++ >= nStopAfter; }
    int Wait(int) override { return 0; }
    int WaitForHandle(int, int) override { return 0; }
    void SetError(const std::string& text) override { errors.push_back(text); }

    int nStopAfter = -1;  // stop once this many checks have passed; -1 never
    int nChecks = 0;
    std::vector<double> progress;
    std::vector<std::string> errors;
};

// Zero crossings per second of one channel, from the first upward crossing to the last.
inline double MeasureFrequency(const std::vector<int32_t>& samples, int nChans, int iChannel,
                               int32_t nRate) {
    // The first upward crossing only marks the start, and each later one closes a period, so the
    // result is periods over elapsed frames. For example, crossings at frames 10, 18 and 26 at
    // 8000 Hz give 2 × 8000 / 16 = 1000 Hz. Fewer than two crossings answer 0.
    int64_t iFirst = -1, iLast = -1;
    int nCrossings = 0;
    const int64_t nFrames = static_cast<int64_t>(samples.size()) / nChans;
    for (int64_t i = 1; i < nFrames; ++i) {
        if (samples[(i - 1) * nChans + iChannel] < 0 && samples[i * nChans + iChannel] >= 0) {
            if (iFirst < 0) {
                iFirst = i;
            } else {
                ++nCrossings;
            }
            iLast = i;
        }
    }
    if (nCrossings == 0) {
        return 0;
    }
    return static_cast<double>(nCrossings) * nRate / static_cast<double>(iLast - iFirst);
}

// The range [iFrom, iTo) is in raw sample indices, not frames, so interleaved channels are pooled.
// Squares are taken in double so that large 32-bit samples cannot overflow.
inline double Rms(const std::vector<int32_t>& samples, size_t iFrom, size_t iTo) {
    double dSum = 0;
    for (size_t i = iFrom; i < iTo; ++i) {
        dSum += static_cast<double>(samples[i]) * samples[i];
    }
    return std::sqrt(dSum / static_cast<double>(iTo - iFrom));
}
