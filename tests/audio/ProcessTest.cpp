/*
 * Tests LPRSourceToSink::Process, which copies a source into a sink in blocks and reports progress
 * to a TestController. The tests cover the sizes of the writes, the progress fractions, stopping
 * on request, and refusing broken sources and sinks while still releasing them. They also cover
 * adapting channel count, rate and level when the source does not match the sink.
 */
#include <gtest/gtest.h>

#include <numeric>

#include "AudioTestSupport.h"
#include "audio/LPRSourceToSink.h"

namespace {

std::vector<int32_t> Ramp(int32_t nCount) {
    std::vector<int32_t> samples(nCount);
    // Values run from 1 to n, so a dropped, repeated or zero-filled sample shows up in the
    // comparison.
    std::iota(samples.begin(), samples.end(), 1);
    return samples;
}

TEST(SourceToSink, CopiesWholeBlocksAndTheValidPartOfTheLast) {
    struct Case {
        int32_t nFrames;
        std::vector<int32_t> writes;
    } cases[] = {
        {16384, {8192, 8192}},  // exact multiple: the last block is written once
        {10000, {8192, 1808}},
        {100, {100}},
    };
    for (const auto& c : cases) {
        TestController controller;
        auto pSink = LMakeRef<MemorySink>(8000, 1);
        const int nResult =
            LPRSourceToSink::Process(controller, MakeMemorySource(Ramp(c.nFrames), 1, 8000), pSink);
        EXPECT_EQ(nResult, LPROCESS_SUCCEEDED);
        EXPECT_EQ(pSink->writes, c.writes) << c.nFrames;
        EXPECT_EQ(pSink->samples, Ramp(c.nFrames));
        ASSERT_FALSE(controller.progress.empty());
        // Progress starts at 0 before any block is copied.
        EXPECT_EQ(controller.progress.front(), 0.0);
    }
}

TEST(SourceToSink, ReportsProgressAsAFraction) {
    TestController controller;
    auto pSink = LMakeRef<MemorySink>(8000, 1);
    LPRSourceToSink::Process(controller, MakeMemorySource(Ramp(4 * 8192 + 5), 1, 8000), pSink);
    // There is one entry after each full 8192-frame block, as frames done over 32773. The
    // five-frame tail adds no entry, and 1.0 is never reported.
    EXPECT_EQ(controller.progress, (std::vector<double>{0, 8192.0 / 32773, 16384.0 / 32773,
                                                        24576.0 / 32773, 32768.0 / 32773}));
}

TEST(SourceToSink, StopsWhenAskedAndReleasesEverything) {
    int nDestroyed = 0;
    TestController controller;
    controller.nStopAfter = 1;
    auto* pSink = new MemorySink(8000, 1, &nDestroyed);
    int nResult = LPRSourceToSink::Process(
        controller, LMakeRef<MemorySource>(Ramp(50000), 1, 8000, LSOUND_PEAK_16BIT, &nDestroyed),
        LSoundSinkRef(pSink));
    EXPECT_EQ(nResult, LPROCESS_STOPPED);
    // Source and sink share the counter, and both are released by the time a stopped Process
    // returns.
    EXPECT_EQ(nDestroyed, 2);
}

TEST(SourceToSink, RefusesBrokenSourcesAndSinks) {
    int nDestroyed = 0;
    TestController controller;
    EXPECT_EQ(LPRSourceToSink::Process(controller, LMakeEmptySource(),
                                       LMakeRef<MemorySink>(8000, 1, &nDestroyed)),
              LPROCESS_FAILED);
    // An empty source fails, yet the sink passed with it is still released. A sink with no
    // channels fails the same way with both objects released, and a null sink fails too.
    EXPECT_EQ(nDestroyed, 1);
    EXPECT_EQ(
        LPRSourceToSink::Process(
            controller, LMakeRef<MemorySource>(Ramp(10), 1, 8000, LSOUND_PEAK_16BIT, &nDestroyed),
            LMakeRef<MemorySink>(8000, 0, &nDestroyed)),
        LPROCESS_FAILED);
    EXPECT_EQ(nDestroyed, 3);
    EXPECT_EQ(LPRSourceToSink::Process(controller, MakeMemorySource(Ramp(10), 1, 8000), nullptr),
              LPROCESS_FAILED);
}

TEST(SourceToSink, AdaptsChannelsRateAndLevelToTheSink) {
    // Loud stereo at 16000 Hz into a mono 8000 Hz sink: left channel, half the frames, limited.
    std::vector<int32_t> stereo = Sine(500, 16000, 16000, 0x180000, 2);
    for (size_t i = 1; i < stereo.size(); i += 2) {
        stereo[i] = 0;  // silent right channel: what survives must be the left
    }
    TestController controller;
    auto pSink = LMakeRef<MemorySink>(8000, 1);
    EXPECT_EQ(LPRSourceToSink::Process(controller,
                                       MakeMemorySource(stereo, 2, 16000, LSOUND_PEAK_WIDE), pSink),
              LPROCESS_SUCCEEDED);
    // The converter reports the frame it is centred on, which trails its output by one step.
    EXPECT_NEAR(static_cast<double>(pSink->samples.size()), 8000, 1);
    int32_t nMax = 0;
    for (int32_t x : pSink->samples) {
        nMax = std::max(nMax, std::abs(x));
    }
    EXPECT_LE(nMax, LSOUND_PEAK_16BIT);
    // Limiting leaves the peak between 90% and 100% of LSOUND_PEAK_16BIT, and the 500 Hz tone
    // stays at 500 Hz at the new rate.
    EXPECT_GT(nMax, LSOUND_PEAK_16BIT * 9 / 10);
    EXPECT_NEAR(MeasureFrequency(pSink->samples, 1, 0, 8000), 500, 2);
}

}  // namespace
