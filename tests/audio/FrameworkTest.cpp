/*
 * Checks the audio chain's building blocks without any device: the conversion between 16-bit
 * values and chain units, reference counting of sources held through LSoundSourceRef, the empty
 * placeholder source and how factories treat it, the format fallbacks of the source, filter and
 * sink bases, and the sinks that convert between channel counts. Sources and sinks come from the
 * test support's MemorySource and MemorySink, which can count their own destruction into a shared
 * integer. PassFilter here counts the same way, so a test can tell exactly when each link of a
 * chain is freed.
 */
#include <gtest/gtest.h>

#include "AudioTestSupport.h"
#include "audio/LSRCHighPass.h"
#include "audio/LSRCPeakLimit.h"

namespace {

// Forwards Read unchanged to its inner source and increments a shared counter when destroyed, so
// chain tests can see each link being released.
class PassFilter : public LSRCFilterBase {
public:
    PassFilter(LSoundSourceRef pInnerSource, int* pDestroyed)
        : LSRCFilterBase(std::move(pInnerSource)), pDestroyCount(pDestroyed) {}
    ~PassFilter() override { ++*pDestroyCount; }
    void Read(int32_t* pSamples, int32_t nFrames) override { pInner->Read(pSamples, nFrames); }
    // Exposes the inner reference, which lets a test assign from something reachable only through
    // the filter.
    const LSoundSourceRef& Inner() const { return pInner; }

private:
    int* pDestroyCount;
};

// In these cases a chain unit is sixteen times the 16-bit value: -32768 gives -524288 and 32767
// gives 524272, and each converts back exactly.
TEST(SampleFormat, SixteenBitRoundTrip) {
    struct Case {
        int16_t v;
        int32_t chain;
    } cases[] = {{-32768, -524288}, {32767, 524272}, {0, 0}, {-1, -16}, {1, 16}};
    for (const auto& c : cases) {
        EXPECT_EQ(LSampleFrom16(c.v), c.chain);
        EXPECT_EQ(LSampleTo16(c.chain), c.v);
    }
    // Rounding on the way back: 7 of 16 rounds down, 8 rounds up.
    EXPECT_EQ(LSampleTo16(16 + 7), 1);
    // 24 is exactly 1.5 units of 16 and becomes 2, while 23 at 1.4375 becomes 1.
    EXPECT_EQ(LSampleTo16(16 + 8), 2);
    // -25 is -1.5625 units, so negative values also go to the nearest whole value, here -2.
    EXPECT_EQ(LSampleTo16(-16 - 9), -2);
}

// A memory source wrapped in two PassFilters: the variable holds the only outside reference to the
// top, so leaving the scope must free all three objects, each counted once.
TEST(References, ReleasingTheTopOfAChainDestroysEveryLinkOnce) {
    int nDestroyed = 0;
    {
        LSoundSourceRef pChain = LMakeRef<MemorySource>(std::vector<int32_t>(10), 1, 8000,
                                                        LSOUND_PEAK_16BIT, &nDestroyed);
        pChain = LMakeRef<PassFilter>(pChain, &nDestroyed);
        pChain = LMakeRef<PassFilter>(pChain, &nDestroyed);
        // Each reassignment moved the only outside hold to the new top, so the top sees just this
        // one reference.
        EXPECT_EQ(pChain->References(), 1);
        EXPECT_EQ(nDestroyed, 0);
    }
    EXPECT_EQ(nDestroyed, 3);
}

TEST(References, AssignmentTakesTheNewObjectBeforeReleasingTheOld) {
    int nDestroyed = 0;
    LSoundSourceRef pA =
        LMakeRef<MemorySource>(std::vector<int32_t>(1), 1, 8000, LSOUND_PEAK_16BIT, &nDestroyed);
    LSoundSourceRef& pSame = pA;
    // Assigning through an alias to the same variable must neither free the object nor change its
    // count.
    pA = pSame;
    EXPECT_EQ(nDestroyed, 0);
    EXPECT_EQ(pA->References(), 1);

    // The new object is reachable only through the old one: it must survive the release.
    pA = LMakeRef<PassFilter>(pA, &nDestroyed);
    EXPECT_EQ(pA->References(), 1);
    pA = static_cast<PassFilter*>(pA.Get())->Inner();
    // Only the filter was freed; the source now has pA as its single holder and still reports its
    // 8000 Hz rate.
    EXPECT_EQ(nDestroyed, 1);
    EXPECT_EQ(pA->References(), 1);
    EXPECT_EQ(pA->SampleRate(), 8000);
    // Reset drops the last reference, so the source is the second object freed.
    pA.Reset();
    EXPECT_EQ(nDestroyed, 2);
}

TEST(References, FilterHoldsOneReferenceOnItsInnerSource) {
    LSoundSourceRef pInner = MakeMemorySource(std::vector<int32_t>(4), 1, 8000);
    EXPECT_EQ(pInner->References(), 1);
    {
        // The filter made by the factory holds its own reference on the inner source, raising its
        // count to 2 until the filter goes out of scope.
        LSRCHighPassFactory factory(100);
        LSoundSourceRef pFilter = factory.Create(pInner);
        EXPECT_EQ(pInner->References(), 2);
    }
    EXPECT_EQ(pInner->References(), 1);
}

TEST(Placeholder, DeliversSilenceAndNothingElse) {
    // The placeholder has a fixed format of 11025 Hz mono with the wide peak, and reports
    // LSOUND_ERROR_EMPTY unless another error code is passed.
    LSoundSourceRef pEmpty = LMakeEmptySource();
    EXPECT_EQ(pEmpty->SampleRate(), 11025);
    EXPECT_EQ(pEmpty->Channels(), 1);
    EXPECT_EQ(pEmpty->Peak(), LSOUND_PEAK_WIDE);
    EXPECT_EQ(pEmpty->Error(), LSOUND_ERROR_EMPTY);
    std::vector<int32_t> block(100, 77);
    // A seek past the end and a 100-frame read still leave position and end at 0, and the read
    // replaces every 77 with silence.
    pEmpty->Seek(500);
    pEmpty->Read(block.data(), 100);
    EXPECT_EQ(block, std::vector<int32_t>(100, 0));
    EXPECT_EQ(pEmpty->GetPosition(), 0);
    EXPECT_EQ(pEmpty->GetEndSample(), 0);
    EXPECT_FALSE(pEmpty->IsStreaming());
    EXPECT_EQ(LMakeEmptySource(LSOUND_ERROR_OPEN)->Error(), LSOUND_ERROR_OPEN);
}

TEST(Placeholder, FactoriesPassItThroughUnchanged) {
    LSoundSourceRef pEmpty = LMakeEmptySource();
    // Both factories hand back the very placeholder they were given instead of wrapping it, so
    // once the temporaries are gone only pEmpty holds it.
    EXPECT_EQ(LSRCHighPassFactory(800).Create(pEmpty), pEmpty);
    EXPECT_EQ(LSRCPeakLimitFactory(0x10000).Create(pEmpty), pEmpty);
    EXPECT_EQ(pEmpty->References(), 1);
}

TEST(SourceBase, InvalidParametersGiveASafeFormatAndError3) {
    struct Case {
        int32_t nRate;
        int nChans;
        uint8_t uError;
        int32_t nExpectRate;
        int nExpectChans;
    } cases[] = {
        {8000, 2, LSOUND_OK, 8000, 2},
        {0, 2, LSOUND_ERROR_PARAMETERS, 44100, 2},
        {-5, 1, LSOUND_ERROR_PARAMETERS, 44100, 1},
        {8000, 0, LSOUND_ERROR_PARAMETERS, 44100, 1},
    };
    // Any invalid parameter sets LSOUND_ERROR_PARAMETERS and the rate falls back to 44100 Hz; a
    // valid channel count is kept (rate 0 with 2 channels stays stereo), while 0 channels becomes
    // 1.
    for (const auto& c : cases) {
        MemorySource source({}, c.nChans, c.nRate);
        EXPECT_EQ(source.Error(), c.uError) << c.nRate << " " << c.nChans;
        EXPECT_EQ(source.SampleRate(), c.nExpectRate);
        EXPECT_EQ(source.Channels(), c.nExpectChans);
    }
}

TEST(FilterBase, CopiesFormatAndMarksAnInnerErrorAsError2) {
    int nDestroyed = 0;
    // Four samples in two channels make two frames, so the filter reports an end of 2, and after
    // Seek(1) it reports the inner position.
    auto pInner = MakeMemorySource({1, 2, 3, 4}, 2, 22050, 0x1234);
    PassFilter good(pInner, &nDestroyed);
    EXPECT_EQ(good.SampleRate(), 22050);
    EXPECT_EQ(good.Channels(), 2);
    EXPECT_EQ(good.Peak(), 0x1234);
    EXPECT_EQ(good.Error(), LSOUND_OK);
    good.Seek(1);
    EXPECT_EQ(good.GetPosition(), 1);
    EXPECT_EQ(good.GetEndSample(), 2);

    // Zero channels put this inner source in error; a filter over it reports LSOUND_ERROR_INNER
    // rather than the inner code.
    auto pBroken = MakeMemorySource({}, 0, 8000);
    PassFilter bad(pBroken, &nDestroyed);
    EXPECT_EQ(bad.Error(), LSOUND_ERROR_INNER);
}

TEST(SinkBase, ZeroChannelsBecomeOneAndSetTheErrorBit) {
    // A sink with zero channels falls back to one channel and sets the LSINK_ERROR_BAD bit; a
    // valid sink has no error bits at all.
    MemorySink bad(8000, 0);
    EXPECT_EQ(bad.Channels(), 1);
    EXPECT_EQ(bad.Error() & LSINK_ERROR_BAD, LSINK_ERROR_BAD);
    MemorySink good(8000, 2);
    EXPECT_EQ(good.Error(), 0);
}

TEST(ConvertingSinks, ChannelConversionAndFactory) {
    auto pMono = LMakeRef<MemorySink>(8000, 1);
    auto pStereo = LMakeRef<MemorySink>(8000, 2);
    // A matching channel count returns the sink itself; conversions that are not supported, 3
    // channels into 1 and 4 into 2, give an empty reference.
    EXPECT_EQ(LSinkForChannels(pMono, 1), pMono);
    EXPECT_FALSE(LSinkForChannels(pMono, 3));
    EXPECT_FALSE(LSinkForChannels(pStereo, 4));

    LSoundSinkRef pDown = LSinkForChannels(pMono, 2);
    ASSERT_TRUE(pDown);
    EXPECT_EQ(pDown->Channels(), 2);
    const int32_t stereo[] = {10, 20, -7, -8, 1, 2};
    pDown->Write(stereo, 3);
    // Stereo to mono averages each frame and takes halves downward: (10+20)/2 is 15, (-7-8)/2 is
    // -7.5 and becomes -8, (1+2)/2 is 1.5 and becomes 1.
    EXPECT_EQ(pMono->samples, (std::vector<int32_t>{15, -8, 1}));
    // Position counts frames written through the converter, 3, not the 6 samples.
    EXPECT_EQ(pDown->Position(), 3);

    LSoundSinkRef pUp = LSinkForChannels(pStereo, 1);
    ASSERT_TRUE(pUp);
    const int32_t mono[] = {5, -6};
    pUp->Write(mono, 2);
    // Mono to stereo copies each sample into both channels.
    EXPECT_EQ(pStereo->samples, (std::vector<int32_t>{5, 5, -6, -6}));

    // Seek is forwarded and the position is taken over from the inner sink.
    pUp->Seek(1);
    EXPECT_EQ(pStereo->Position(), 1);
    EXPECT_EQ(pUp->Position(), 1);
}

TEST(ConvertingSinks, BlocksLargerThanTheBufferArePassedOnWhole) {
    auto pMono = LMakeRef<MemorySink>(8000, 1);
    LSoundSinkRef pDown = LSinkForChannels(pMono, 2);
    std::vector<int32_t> stereo(2 * 20000, 4);
    // 20000 stereo frames in one call: the mono sink must receive all 20000 averages in order, and
    // the converter's position must cover the whole block.
    pDown->Write(stereo.data(), 20000);
    EXPECT_EQ(pMono->samples, std::vector<int32_t>(20000, 4));
    EXPECT_EQ(pDown->Position(), 20000);
}

}  // namespace
