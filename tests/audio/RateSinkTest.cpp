#include <gtest/gtest.h>

#include "AudioTestSupport.h"
#include "audio/LSinkConvertRate.h"

namespace {

TEST(RateSink, FactoryConvertsOnlyWhenTheRatesDiffer) {
    auto pTarget = LMakeRef<MemorySink>(8000, 2);
    EXPECT_EQ(LSinkForRate(pTarget, 8000), pTarget);
    LSoundSinkRef pSink = LSinkForRate(pTarget, 44100);
    ASSERT_NE(pSink, pTarget);
    EXPECT_EQ(pSink->SampleRate(), 44100);
    EXPECT_EQ(pSink->Channels(), 2);
    auto* pConverter = dynamic_cast<LSinkConvertRateBase*>(pSink.Get());
    ASSERT_NE(pConverter, nullptr);
    EXPECT_EQ(pConverter->Design().nTaps, 15);
    EXPECT_DOUBLE_EQ(pConverter->Design().dCutoff, 8000.0 / 44100 - 0.046875);
}

TEST(RateSink, KeepsFrequencyLevelAndLength) {
    struct Case {
        int32_t nIn, nOut;
        int nChans;
    } cases[] = {{44100, 16000, 1}, {16000, 8000, 2}, {8000, 44100, 1}, {22050, 44100, 2}};
    const int32_t nAmplitude = LSOUND_PEAK_16BIT / 2;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.nIn) + "->" + std::to_string(c.nOut));
        auto pTarget = LMakeRef<MemorySink>(c.nOut, c.nChans);
        {
            LSoundSinkRef pSink = LSinkForRate(pTarget, c.nIn);
            const auto tone = Sine(1000, c.nIn, c.nIn, nAmplitude, c.nChans);
            // Odd block sizes: the history must carry over between writes.
            for (int32_t iDone = 0; iDone < c.nIn;) {
                const int32_t n = std::min(777, c.nIn - iDone);
                pSink->Write(tone.data() + static_cast<size_t>(iDone) * c.nChans, n);
                iDone += n;
            }
            EXPECT_EQ(pSink->Position(), c.nIn);
        }
        // Released: everything pending has reached the target, one second in all.
        const auto& out = pTarget->samples;
        // M / L approximates the ratio to within 0.001 (2/11 for 8000/44100).
        EXPECT_NEAR(static_cast<double>(out.size()) / c.nChans, c.nOut, c.nOut * 0.003);
        for (int ch = 0; ch < c.nChans; ++ch) {
            EXPECT_NEAR(MeasureFrequency(out, c.nChans, ch, c.nOut), 1000, 2.5);
        }
        const double dLevel =
            Rms(out, out.size() / 4, out.size() * 3 / 4) / (nAmplitude / std::sqrt(2.0));
        EXPECT_NEAR(dLevel, 1.0, 0.02);
    }
}

TEST(RateSink, SeekFlushesThePendingInputFirst) {
    auto pTarget = LMakeRef<MemorySink>(8000, 1);
    LSoundSinkRef pSink = LSinkForRate(pTarget, 16000);
    const std::vector<int32_t> dc(1000, 0x10000);
    pSink->Write(dc.data(), 1000);
    EXPECT_LT(pTarget->samples.size(), 500u);  // the last few frames wait for their taps
    pSink->Seek(400);
    EXPECT_EQ(pTarget->writes.size(), 2u);
    EXPECT_EQ(pTarget->Position(), 400);
    EXPECT_EQ(pSink->Position(), 400);
    pSink->Write(dc.data(), 1000);
    // After the seek the converter starts afresh: silence history, then the new input.
    EXPECT_EQ(pTarget->samples.size(), 400u + 497u);  // up to the frame 7 taps from the end
}

TEST(RateSink, WorksOnSixteenBitValues) {
    // x >> 4 on the way in drops the fraction below 16-bit precision, and the output returns to
    // chain units: a DC level survives to within the filter's DC gain.
    auto pTarget = LMakeRef<MemorySink>(22050, 1);
    {
        LSoundSinkRef pSink = LSinkForRate(pTarget, 44100);
        const std::vector<int32_t> dc(2000, 1000 * 16 + 15);
        pSink->Write(dc.data(), 2000);
    }
    EXPECT_NEAR(pTarget->samples[500], 1000 * 16, 1000 * 16 * 0.01);
}

}  // namespace
