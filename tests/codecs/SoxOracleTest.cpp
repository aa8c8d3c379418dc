// Files made and decoded by sox are the reference for our readers and writers.

#include <gtest/gtest.h>

#include <cmath>

#include "codecs/ByteOrder.h"
#include "codecs/LSNKACMFile.h"
#include "codecs/LWaveFile.h"
#include "codecs/TestFiles.h"
#include "codecs/WaveHeader.h"

namespace {

double SnrDb(const std::vector<int16_t>& reference, const std::vector<int16_t>& test) {
    double fSignal = 0, fNoise = 0;
    for (size_t i = 0; i < std::min(reference.size(), test.size()); ++i) {
        fSignal += double(reference[i]) * reference[i];
        fNoise += double(reference[i] - test[i]) * (reference[i] - test[i]);
    }
    return 10 * std::log10(fSignal / std::max(fNoise, 1.0));
}

int MaxDifference(const std::vector<int16_t>& a, const std::vector<int16_t>& b) {
    int nMax = 0;
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
        nMax = std::max(nMax, std::abs(a[i] - b[i]));
    }
    return nMax;
}

class SoxOracle : public ::testing::Test {
protected:
    void SetUp() override {
        if (RunCommand("sox --version > /dev/null") != 0) {
            GTEST_SKIP() << "sox is not installed";
        }
    }

    // A two-tone test signal as 16-bit PCM WAV.
    std::string MakeInput(int nRate, int nChannels) {
        const std::string path = (folder / "in.wav");
        const std::string szCommand = "sox -D -n -r " + std::to_string(nRate) + " -c " +
                                      std::to_string(nChannels) + " -b 16 " + path +
                                      " synth 1.3 sine 440 sine 1000 sine 3000 vol 0.6";
        EXPECT_EQ(RunCommand(szCommand), 0);
        return path;
    }

    std::vector<int16_t> SoxDecode(const std::string& path) {
        const std::string raw = (folder / "ref.raw");
        EXPECT_EQ(RunCommand("sox -D " + path + " -e signed -b 16 -t raw " + raw), 0);
        return ReadRaw16(raw);
    }

    TempFolder folder;
};

struct Encoding {
    const char* szArgs;
    bool bAdpcm;  // compared by SNR; the rest to within one step of 16 bits
};

const Encoding kEncodings[] = {
    {"-e signed -b 24", false},
    {"-e signed -b 32", false},
    {"-e floating-point -b 32", false},
    {"-e floating-point -b 64", false},
    {"-e a-law", false},
    {"-e u-law", false},
    {"-e ima-adpcm", true},
    {"-e ms-adpcm", true},
};

void ExpectMatches(const std::vector<int16_t>& reference, const std::vector<int16_t>& ours,
                   const Encoding& encoding, const std::string& szWhat) {
    ASSERT_FALSE(reference.empty()) << szWhat;
    if (encoding.bAdpcm) {
        // The last block may be cut differently; everything before it must be there.
        EXPECT_NEAR(double(ours.size()), double(reference.size()), 2048.0) << szWhat;
        EXPECT_GE(SnrDb(reference, ours), 40.0) << szWhat;
    } else {
        EXPECT_EQ(ours.size(), reference.size()) << szWhat;
        EXPECT_LE(MaxDifference(reference, ours), 1) << szWhat;
    }
}

TEST_F(SoxOracle, OurDecodersMatchSoxForEveryTag) {
    for (int nRate : {8000, 44100}) {
        for (int nChannels : {1, 2}) {
            const std::string input = MakeInput(nRate, nChannels);
            for (const Encoding& encoding : kEncodings) {
                const std::string coded = (folder / "coded.wav");
                ASSERT_EQ(RunCommand("sox -D " + input + " " + encoding.szArgs + " " + coded), 0);
                LSoundSourceRef pSource = LWaveFile::OpenSource(coded);
                const std::string szWhat = std::string(encoding.szArgs) + " at " +
                                           std::to_string(nRate) + "/" + std::to_string(nChannels);
                ASSERT_EQ(pSource->Error(), 0) << szWhat;
                EXPECT_EQ(pSource->SampleRate(), nRate);
                EXPECT_EQ(pSource->Channels(), nChannels);
                ExpectMatches(SoxDecode(coded), ReadAll16(*pSource), encoding, szWhat);
            }
        }
    }
}

TEST_F(SoxOracle, ExtensibleMultichannelPcmDecodes) {
    const std::string input = MakeInput(16000, 3);  // sox writes three channels as extensible
    LSoundSourceRef pSource = LWaveFile::OpenSource(input);
    ASSERT_EQ(pSource->Error(), 0);
    EXPECT_EQ(pSource->Channels(), 3);
    EXPECT_EQ(ReadAll16(*pSource), SoxDecode(input));
}

// Our encoders write files that sox reads as we do.
TEST_F(SoxOracle, SoxReadsWhatOurCodecSinksWrite) {
    const std::string input = MakeInput(22050, 2);
    const uint16_t aTags[] = {WAVE_FORMAT_PCM,   WAVE_FORMAT_IEEE_FLOAT, WAVE_FORMAT_ALAW,
                              WAVE_FORMAT_MULAW, WAVE_FORMAT_IMA_ADPCM,  WAVE_FORMAT_ADPCM};
    for (uint16_t wTag : aTags) {
        LWaveFormat format;
        format.wFormatTag = wTag;
        format.nChannels = 2;
        format.nSamplesPerSec = 22050;
        format.wBitsPerSample = wTag == WAVE_FORMAT_PCM ? 24 : 0;
        ASSERT_TRUE(LCodecSuggestFormat(format));
        const std::string coded = (folder / "ours.wav");
        {
            LSoundSinkRef pSink = wTag == WAVE_FORMAT_PCM
                                      ? LSoundSinkRef(LMakeRef<LSNKACMFile>(coded, format))
                                      : LWaveFile::OpenSink(coded, format);
            ASSERT_EQ(pSink->Error(), 0) << wTag;
            LSoundSourceRef pSource = LWaveFile::OpenSource(input);
            std::vector<int32_t> block(2 * 1000);
            for (int32_t i = 0; i < pSource->GetEndSample(); i += 1000) {
                pSource->Read(block.data(), 1000);
                pSink->Write(block.data(), 1000);
            }
        }
        LSoundSourceRef pOurs = LWaveFile::OpenSource(coded);
        ASSERT_EQ(pOurs->Error(), 0) << wTag;
        const std::vector<int16_t> reference = SoxDecode(coded);
        const std::vector<int16_t> ours = ReadAll16(*pOurs);
        const bool bAdpcm = wTag == WAVE_FORMAT_IMA_ADPCM || wTag == WAVE_FORMAT_ADPCM;
        ExpectMatches(reference, ours, {"", bAdpcm}, "tag " + std::to_string(wTag));
        if (bAdpcm) {  // and it still sounds like the input
            EXPECT_GE(SnrDb(SoxDecode(input), ours), 20.0) << wTag;
        }
    }
}

// Seeking into the middle of a compressed block decodes the block from its start and drops the
// frames before the target, so every seek lands on exactly the frames a full decode gives.
TEST_F(SoxOracle, CompressedSourcesSeekToTheExactFrame) {
    const std::string input = MakeInput(8000, 2);
    for (const char* szArgs : {"-e ima-adpcm", "-e ms-adpcm", "-e u-law"}) {
        const std::string coded = (folder / "seek.wav");
        ASSERT_EQ(RunCommand("sox -D " + input + " " + szArgs + " " + coded), 0);
        LSoundSourceRef pSource = LWaveFile::OpenSource(coded);
        const std::vector<int16_t> whole = ReadAll16(*pSource);
        const auto nEnd = static_cast<int32_t>(whole.size() / 2);
        ASSERT_EQ(pSource->GetEndSample(), nEnd) << szArgs;
        for (int32_t iFrame : {0, 1, 497, 498, 499, 1000, 5003, nEnd - 10, nEnd, nEnd + 50, -30}) {
            pSource->Seek(iFrame);
            std::vector<int32_t> block(2 * 64);
            pSource->Read(block.data(), 64);
            EXPECT_EQ(pSource->GetPosition(), iFrame + 64);
            EXPECT_EQ(pSource->GetEndSample(), nEnd) << szArgs << " seek " << iFrame;
            for (int32_t i = 0; i < 64; ++i) {
                const int32_t iAt = iFrame + i;
                const int16_t iExpected =
                    iAt >= 0 && iAt < nEnd ? whole[static_cast<size_t>(iAt) * 2 + 1] : 0;
                ASSERT_EQ(LSampleTo16(block[2 * i + 1]), iExpected)
                    << szArgs << " seek " << iFrame << " frame " << i;
            }
        }
    }
}

}  // namespace

namespace {

// An IMA ADPCM file whose writer has not recorded the sizes yet: only whole blocks count until
// it does, and then the short last block is decoded too.
TEST_F(SoxOracle, CompressedFileStillBeingWrittenCountsWholeBlocks) {
    const std::string input = MakeInput(8000, 1);
    const std::string coded = folder / "growing.wav";
    ASSERT_EQ(RunCommand("sox -D " + input + " -e ima-adpcm " + coded), 0);
    const std::vector<int16_t> whole = SoxDecode(coded);
    std::vector<uint8_t> bytes = ReadBytes(coded);
    const std::vector<uint8_t> complete = bytes;
    // Find the data chunk (sox writes a fact chunk before it) and cut into the last block.
    size_t iData = 12;
    while (std::string(bytes.begin() + iData, bytes.begin() + iData + 4) != "data") {
        iData += 8 + ReadLE32(bytes.data() + iData + 4);
    }
    const size_t nDataStart = iData + 8;
    const size_t nBlocks = (bytes.size() - nDataStart) / 256;
    bytes.resize(nDataStart + (nBlocks - 1) * 256 + 100);
    WriteLE32(bytes.data() + 4, 0xffffffff);
    WriteLE32(bytes.data() + iData + 4, 0xffffffff);
    WriteBytes(coded, bytes);

    LSoundSourceRef pSource = LWaveFile::OpenSource(coded);
    ASSERT_EQ(pSource->Error(), 0);
    EXPECT_TRUE(pSource->IsStreaming());
    EXPECT_EQ(pSource->GetEndSample(), static_cast<int32_t>((nBlocks - 1) * 505));
    const std::vector<int16_t> first = ReadAll16(*pSource);
    EXPECT_EQ(first, std::vector<int16_t>(whole.begin(), whole.begin() + first.size()));

    WriteBytes(coded, complete);  // the writer finished: sizes recorded, last block whole
    EXPECT_EQ(pSource->GetEndSample(), static_cast<int32_t>(whole.size()));
    EXPECT_FALSE(pSource->IsStreaming());
    pSource->Seek(0);
    EXPECT_EQ(ReadAll16(*pSource), whole);
}

// The frames that the codec makes of all the data bytes a file holds, decoded in one piece.
std::vector<int16_t> DecodeDataBytes(const std::string& path) {
    LAudioFile file;
    LWaveHeader header;
    EXPECT_TRUE(file.Open(path, LAudioFile::ReadOnly) && ReadWaveHeader(file, header));
    const std::vector<uint8_t> bytes = ReadBytes(path);
    const std::vector<uint8_t> data(bytes.begin() + header.nDataStart, bytes.end());
    std::unique_ptr<LCodecDecoder> pDecoder = LCodecOpenDecoder(header.format);
    const size_t nChannels = header.format.nChannels;
    std::vector<int16_t> out((2 * data.size() + 8) * nChannels);  // 4-bit codes at the most
    size_t nUsed = 0;
    const long nFrames =
        pDecoder->Decode(data.data(), data.size(), true, out.data(), out.size() / nChannels, nUsed);
    out.resize(static_cast<size_t>(std::max(nFrames, 0L)) * nChannels);
    return out;
}

// A file cut short with its header unchanged holds fewer frames than the header says: the
// source ends where the bytes do, whether read through or sought past that end.
TEST_F(SoxOracle, AFileCutShortEndsWithTheFramesItHolds) {
    const std::string input = MakeInput(8000, 1);
    for (const char* szArgs : {"-e ima-adpcm", "-e ms-adpcm", "-e signed -b 24"}) {
        SCOPED_TRACE(szArgs);
        const std::string cut = folder / "cut.wav";
        ASSERT_EQ(RunCommand("sox -D " + input + " " + szArgs + " " + cut), 0);
        std::vector<uint8_t> bytes = ReadBytes(cut);
        bytes.resize(bytes.size() - 3001);
        WriteBytes(cut, bytes);
        const std::vector<int16_t> expected = DecodeDataBytes(cut);
        const auto nEnd = static_cast<int32_t>(expected.size());
        // sox drops part of a cut ADPCM block; the frames before it agree.
        EXPECT_NEAR(double(nEnd), double(SoxDecode(cut).size()), 16.0);
        LSoundSourceRef pSource = LWaveFile::OpenSource(cut);
        ASSERT_EQ(pSource->Error(), 0);
        EXPECT_FALSE(pSource->IsStreaming());
        EXPECT_EQ(pSource->GetEndSample(), nEnd);
        EXPECT_EQ(ReadAll16(*pSource), expected);
        for (int32_t iFrame : {nEnd + 10, nEnd + 1000, nEnd - 50}) {
            pSource->Seek(iFrame);
            EXPECT_EQ(pSource->GetEndSample(), nEnd) << "seek " << iFrame;
            std::vector<int32_t> block(100, 1);
            pSource->Read(block.data(), 100);
            EXPECT_EQ(pSource->GetEndSample(), nEnd) << "seek " << iFrame;
            for (int32_t i = 0; i < 100; ++i) {
                const int32_t iAt = iFrame + i;
                ASSERT_EQ(LSampleTo16(block[i]), iAt < nEnd ? expected[iAt] : 0)
                    << "seek " << iFrame << " frame " << i;
            }
        }
    }
}

}  // namespace
