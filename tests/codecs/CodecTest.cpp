/*
 * Checks the sample codecs: the G.711 A-law and mu-law tables against reference points and a sweep
 * of every 16-bit input, the PCM and float decoders' rounding and clipping to 16 bits, encoder and
 * decoder round trips, WAVE_FORMAT_EXTENSIBLE unwrapping, LWaveFormat byte serialisation, and both
 * ADPCM codecs. Decode is the shared path: it opens a decoder from an LWaveFormat, decodes one
 * whole buffer with the end flag set, and requires every byte to be used. Format builds an 8000 Hz
 * format and has LCodecSuggestFormat complete it, so tests that need nBlockAlign either go through
 * Format or set it themselves.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "codecs/ByteOrder.h"
#include "codecs/G711.h"
#include "codecs/LCodec.h"
#include "codecs/TestFiles.h"

namespace {

// Half the width of the quantisation interval of a code's segment, in 16-bit units.
int ALawHalfStep(uint8_t uCode) {
    // XOR with 0x55 undoes the A-law bit inversion, and bits 4 to 6 give the segment; for example
    // 0xd5 ^ 0x55 = 0x80, and (0x80 >> 4) & 7 = 0, so segment 0.
    const int nSegment = ((uCode ^ 0x55) >> 4) & 7;
    // Segments 0 and 1 share the smallest step, hence max(0, segment - 1): segments 0 and 1 give
    // 8, and segment 7 gives 8 << 6 = 512.
    return 8 << std::max(0, nSegment - 1);
}

int MuLawHalfStep(uint8_t uCode) {
    // ~ acts on the code promoted to int, so the high bits come out set, but & 7 keeps only bits 4
    // to 6 of the inverted code; 0xff gives 4 << 0 = 4, and 0x80 gives 4 << 7 = 512.
    return 4 << ((~uCode >> 4) & 7);
}

TEST(G711, DecodesTheStandardsReferencePoints) {
    EXPECT_EQ(G711ALawDecode(0xd5), 8);
    EXPECT_EQ(G711ALawDecode(0x55), -8);
    EXPECT_EQ(G711ALawDecode(0xaa), 32256);
    EXPECT_EQ(G711ALawDecode(0x2a), -32256);
    EXPECT_EQ(G711MuLawDecode(0xff), 0);
    EXPECT_EQ(G711MuLawDecode(0x80), 32124);
    EXPECT_EQ(G711MuLawDecode(0x00), -32124);
    EXPECT_EQ(G711MuLawDecode(0xfe), 8);
    EXPECT_EQ(G711MuLawDecode(0x7e), -8);
}

TEST(G711, EncodingPicksTheNearestCodeAndRoundTripsEveryCode) {
    for (int i = 0; i < 256; ++i) {
        const auto u = static_cast<uint8_t>(i);
        EXPECT_EQ(G711ALawEncode(G711ALawDecode(u)), u) << i;
        if (u != 0x7f) {  // mu-law has two codes for zero; 0xff is the one encoding gives
            EXPECT_EQ(G711MuLawEncode(G711MuLawDecode(u)), u) << i;
        }
    }
    // Every input lands in the interval of its code, and codes never step back as it grows.
    int iPreviousALaw = -32768, iPreviousMuLaw = -32768;
    // Every 16-bit value is tried, so both the error bound and the ordering are checked over the
    // whole input range and not just at sample points.
    for (int x = -32768; x <= 32767; ++x) {
        const auto i = static_cast<int16_t>(x);
        const uint8_t uALaw = G711ALawEncode(i);
        const uint8_t uMuLaw = G711MuLawEncode(i);
        ASSERT_LE(std::abs(G711ALawDecode(uALaw) - x), ALawHalfStep(uALaw)) << x;
        if (std::abs(x) <= 32635) {  // mu-law clips beyond its largest interval
            ASSERT_LE(std::abs(G711MuLawDecode(uMuLaw) - x), MuLawHalfStep(uMuLaw)) << x;
        }
        // The decoded value of each encoded input must never be below the previous one, which
        // makes encoding monotonic across the whole sweep.
        ASSERT_GE(G711ALawDecode(uALaw), iPreviousALaw) << x;
        ASSERT_GE(G711MuLawDecode(uMuLaw), iPreviousMuLaw) << x;
        iPreviousALaw = G711ALawDecode(uALaw);
        iPreviousMuLaw = G711MuLawDecode(uMuLaw);
    }
}

std::vector<int16_t> Decode(const LWaveFormat& format, const std::vector<uint8_t>& data) {
    auto pDecoder = LCodecOpenDecoder(format);
    EXPECT_NE(pDecoder, nullptr);
    if (!pDecoder) {
        return {};
    }
    // Room for one frame more than FramesInBytes predicts, so a decoder that overshoots by a frame
    // still shows up in the count check and not as a buffer overrun.
    std::vector<int16_t> out(static_cast<size_t>(pDecoder->FramesInBytes(data.size()) + 1) *
                             format.nChannels);
    size_t nUsed = 0;
    // The end flag is passed as true, so a short final block is decoded too, and the frame limit
    // is the buffer size divided by the channel count.
    const long n = pDecoder->Decode(data.data(), data.size(), true, out.data(),
                                    out.size() / format.nChannels, nUsed);
    EXPECT_EQ(nUsed, data.size());
    EXPECT_EQ(n, pDecoder->FramesInBytes(data.size()));
    // A negative result (an error, as in the coefficient-index test) gives an empty vector after
    // the failed expectations.
    out.resize(static_cast<size_t>(std::max(n, 0L)) * format.nChannels);
    return out;
}

LWaveFormat Format(uint16_t wTag, uint16_t nChannels, uint16_t wBits = 0) {
    LWaveFormat format;
    format.wFormatTag = wTag;
    format.nChannels = nChannels;
    format.nSamplesPerSec = 8000;
    format.wBitsPerSample = wBits;
    // The test depends on LCodecSuggestFormat accepting the fields set here and filling in the
    // rest, such as nBlockAlign, which the IMA ADPCM test later expects to be 256.
    EXPECT_TRUE(LCodecSuggestFormat(format));
    return format;
}

TEST(SampleCodecs, WideAndFloatSamplesRoundToSixteenBitsAndClip) {
    // Each case is one mono frame whose bytes are given in file order, and its block alignment is
    // taken from their count.
    struct Case {
        uint16_t wTag;
        uint16_t wBits;
        std::vector<uint8_t> sample;
        int16_t iExpected;
    };
    const Case aCases[] = {
        {WAVE_FORMAT_PCM, 8, {0x00}, -32768},
        {WAVE_FORMAT_PCM, 8, {0xff}, 127 << 8},
        {WAVE_FORMAT_PCM, 24, {0x80, 0x34, 0x12}, 0x1235},  // rounds half up
        {WAVE_FORMAT_PCM, 24, {0x7f, 0x34, 0x12}, 0x1234},
        {WAVE_FORMAT_PCM, 24, {0xff, 0xff, 0x7f}, 32767},  // clips instead of wrapping
        {WAVE_FORMAT_PCM, 24, {0x00, 0x00, 0x80}, -32768},
        {WAVE_FORMAT_PCM, 32, {0x00, 0x80, 0x34, 0x12}, 0x1235},
        {WAVE_FORMAT_PCM, 20, {0x00, 0x10, 0xff}, -240},                // 20 bits stored in 3 bytes
        {WAVE_FORMAT_IEEE_FLOAT, 32, {0x00, 0x00, 0x00, 0x3f}, 16384},  // 0.5
        {WAVE_FORMAT_IEEE_FLOAT, 32, {0x00, 0x00, 0x00, 0x40}, 32767},  // 2.0 clips
        {WAVE_FORMAT_IEEE_FLOAT, 32, {0x00, 0x00, 0xc0, 0x7f}, 0},      // NaN
        {WAVE_FORMAT_IEEE_FLOAT, 64, {0, 0, 0, 0, 0, 0, 0xf0, 0xbf}, -32768},  // -1.0
        {WAVE_FORMAT_ALAW, 8, {0xaa}, 32256},
        {WAVE_FORMAT_MULAW, 8, {0x80}, 32124},
    };
    for (const Case& c : aCases) {
        LWaveFormat format;
        format.wFormatTag = c.wTag;
        format.nChannels = 1;
        format.nSamplesPerSec = 8000;
        format.wBitsPerSample = c.wBits;
        format.nBlockAlign = static_cast<uint16_t>(c.sample.size());
        const std::vector<int16_t> out = Decode(format, c.sample);
        ASSERT_EQ(out.size(), 1u) << c.wTag << "/" << c.wBits;
        EXPECT_EQ(out[0], c.iExpected) << c.wTag << "/" << c.wBits;
    }
}

TEST(SampleCodecs, RefuseWidthsTheyCannotStoreAndUnknownTags) {
    LWaveFormat format;
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = 2;
    format.wBitsPerSample = 24;
    format.nBlockAlign = 4;  // too small for two 3-byte samples
    EXPECT_EQ(LCodecOpenDecoder(format), nullptr);
    format.nBlockAlign = 6;
    EXPECT_NE(LCodecOpenDecoder(format), nullptr);
    format.wBitsPerSample = 40;
    format.nBlockAlign = 10;
    EXPECT_EQ(LCodecOpenDecoder(format), nullptr);
    format.wFormatTag = 0x1234;
    EXPECT_EQ(LCodecOpenDecoder(format), nullptr);
}

TEST(SampleCodecs, EncodersInvertTheDecoders) {
    const std::vector<int16_t> aSamples = {0, 1, -1, 32767, -32768, 1234, -4321, 256};
    for (uint16_t wTag : {WAVE_FORMAT_PCM, WAVE_FORMAT_IEEE_FLOAT}) {
        for (uint16_t wBits : {16, 24, 32, 64}) {
            // This skips PCM at 64 bits and float at 16, 24 or 32 bits. What remains is PCM at 16,
            // 24 and 32 bits and float at 64 bits only.
            if ((wTag == WAVE_FORMAT_PCM) == (wBits == 64)) {
                continue;
            }
            LWaveFormat format = Format(wTag, 2, wBits);
            std::vector<uint8_t> data;
            auto pEncoder = LCodecOpenEncoder(format);
            ASSERT_NE(pEncoder, nullptr);
            // Eight interleaved stereo samples make four frames, and the encoder must take all of
            // them at once when the end flag is set.
            EXPECT_EQ(pEncoder->Encode(aSamples.data(), aSamples.size() / 2, true, data),
                      aSamples.size() / 2);
            EXPECT_EQ(Decode(format, data), aSamples) << wTag << "/" << wBits;
        }
    }
}

TEST(Extensible, UnwrapsTheSubFormatTag) {
    LWaveFormat format = Format(WAVE_FORMAT_IEEE_FLOAT, 1, 32);
    format.wFormatTag = WAVE_FORMAT_EXTENSIBLE;
    format.extra = ExtensibleExtra(WAVE_FORMAT_IEEE_FLOAT, 32);
    // Unwrapped gives back the sub-format's tag, so the decoder it leads to treats these bytes as
    // 32-bit float.
    EXPECT_EQ(format.Unwrapped().wFormatTag, WAVE_FORMAT_IEEE_FLOAT);
    EXPECT_EQ(Decode(format, {0x00, 0x00, 0x80, 0xbe}), std::vector<int16_t>{-8192});
    format.extra.resize(10);  // too short to carry a sub-format
    EXPECT_EQ(LCodecOpenDecoder(format), nullptr);
}

TEST(WaveFormat, BytesRoundTripAndShortBlocksHaveNoExtra) {
    LWaveFormat format = Format(WAVE_FORMAT_ADPCM, 2);
    const std::vector<uint8_t> bytes = format.ToBytes();
    // The 18-byte base, which includes the extra-size field, plus the 32 extra bytes that the
    // ADPCM format carries.
    EXPECT_EQ(bytes.size(), 18u + 32u);
    const LWaveFormat back = LWaveFormat::FromBytes(bytes);
    EXPECT_EQ(back.ToBytes(), bytes);
    // Sixteen bytes end before the extra-size field, so no extra can be read, but the fixed fields
    // such as the channel count still are.
    const LWaveFormat shortBlock = LWaveFormat::FromBytes(std::span(bytes).first(16));
    EXPECT_TRUE(shortBlock.extra.empty());
    EXPECT_EQ(shortBlock.nChannels, 2);
    // The extra-size field claims 32 bytes but only 2 follow it, and FromBytes keeps just those 2
    // instead of reading past the end.
    std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + 20);  // extra size says 32
    EXPECT_EQ(LWaveFormat::FromBytes(cut).extra.size(), 2u);
}

std::vector<int16_t> Tone(size_t nFrames, size_t nChannels) {
    std::vector<int16_t> a(nFrames * nChannels);
    for (size_t i = 0; i < nFrames; ++i) {
        for (size_t c = 0; c < nChannels; ++c) {
            a[i * nChannels + c] = static_cast<int16_t>(
                12000 * std::sin(2 * M_PI * (440.0 + 200.0 * c) * static_cast<double>(i) / 8000));
        }
    }
    return a;
}

double SnrDb(const std::vector<int16_t>& a, const std::vector<int16_t>& b) {
    double fSignal = 0, fNoise = 0;
    // Only the overlap of the two vectors is compared, and the noise floor of 1.0 keeps an exact
    // match from dividing by zero.
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
        fSignal += double(a[i]) * a[i];
        fNoise += double(a[i] - b[i]) * (a[i] - b[i]);
    }
    return 10 * std::log10(fSignal / std::max(fNoise, 1.0));
}

// Encodes a tone in two calls (a whole number of blocks, then the rest with the end flag).
TEST(Adpcm, EncodeDecodeKeepsTheToneAndTheLength) {
    for (uint16_t wTag : {WAVE_FORMAT_IMA_ADPCM, WAVE_FORMAT_ADPCM}) {
        for (uint16_t nChannels : {1, 2}) {
            const LWaveFormat format = Format(wTag, nChannels);
            auto pEncoder = LCodecOpenEncoder(format);
            ASSERT_NE(pEncoder, nullptr);
            const size_t nFrames = 5003;
            const std::vector<int16_t> aTone = Tone(nFrames, nChannels);
            std::vector<uint8_t> data;
            // Without the end flag the encoder takes only whole blocks, so it returns fewer frames
            // than offered and leaves the data a multiple of nBlockAlign.
            const size_t nFirst = pEncoder->Encode(aTone.data(), nFrames, false, data);
            EXPECT_LT(nFirst, nFrames);
            EXPECT_EQ(data.size() % format.nBlockAlign, 0u);
            // The leftover frames go in with the end flag, which makes the encoder write a short
            // last block.
            pEncoder->Encode(aTone.data() + nFirst * nChannels, nFrames - nFirst, true, data);
            const std::vector<int16_t> out = Decode(format, data);
            // The short last block rounds up to whole groups of codes.
            EXPECT_GE(out.size(), aTone.size());
            // The padding is less than one group of 8 codes per channel.
            EXPECT_LT(out.size(), aTone.size() + 8 * nChannels);
            EXPECT_GT(SnrDb(aTone, out), 25.0) << wTag << " channels " << nChannels;
        }
    }
}

TEST(Adpcm, DecoderNeedsWholeBlocksUntilTheEnd) {
    const LWaveFormat format = Format(WAVE_FORMAT_IMA_ADPCM, 1);
    ASSERT_EQ(format.nBlockAlign, 256);
    auto pDecoder = LCodecOpenDecoder(format);
    ASSERT_EQ(pDecoder->FramesPerBlock(), 505);
    std::vector<uint8_t> data(256 + 100, 0);
    std::vector<int16_t> out(8192);
    size_t nUsed = 0;
    // 356 bytes without the end flag: only the first whole 256-byte block is decoded (505 frames),
    // and the 100 trailing bytes are left unused.
    EXPECT_EQ(pDecoder->Decode(data.data(), data.size(), false, out.data(), 8192, nUsed), 505);
    EXPECT_EQ(nUsed, 256u);
    // 100 bytes: header and 24 whole groups of 4 bytes.
    EXPECT_EQ(pDecoder->Decode(data.data() + 256, 100, true, out.data(), 8192, nUsed), 1 + 24 * 8);
    EXPECT_EQ(nUsed, 100u);
    // FramesInBytes counts the short tail as the decoder does at the end: 505 + 1 + 192 = 698
    // frames.
    EXPECT_EQ(pDecoder->FramesInBytes(356), 505 + 1 + 24 * 8);
}

TEST(Adpcm, MsDecoderStopsAtAnUndefinedCoefficientIndex) {
    const LWaveFormat format = Format(WAVE_FORMAT_ADPCM, 1);
    auto pDecoder = LCodecOpenDecoder(format);
    std::vector<uint8_t> data(format.nBlockAlign, 0);
    data[0] = 7;  // only pairs 0..6 exist
    std::vector<int16_t> out(8192);
    size_t nUsed = 0;
    // A result of -1 reports the bad block instead of decoding it with a coefficient pair that
    // does not exist.
    EXPECT_EQ(pDecoder->Decode(data.data(), data.size(), true, out.data(), 8192, nUsed), -1);
}

TEST(Adpcm, HostileDeltasNeitherOverflowNorLeaveTheRange) {
    const LWaveFormat format = Format(WAVE_FORMAT_ADPCM, 1);
    auto pDecoder = LCodecOpenDecoder(format);
    // Index 1 goes in byte 0, and the next two bytes start the first delta at 0x7fff; every code
    // after that pushes the prediction upward.
    std::vector<uint8_t> data(format.nBlockAlign, 0x77);  // largest positive codes throughout
    data[0] = 1;
    WriteLE16(data.data() + 1, 0x7fff);
    std::vector<int16_t> out(8192);
    size_t nUsed = 0;
    const long n = pDecoder->Decode(data.data(), data.size(), true, out.data(), 8192, nUsed);
    ASSERT_GT(n, 2);
    // Pushed upward throughout, the output saturates at the 16-bit maximum and does not wrap to a
    // negative value.
    EXPECT_EQ(out[static_cast<size_t>(n) - 1], 32767);
}

}  // namespace
