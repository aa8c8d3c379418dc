/*
 * Tests opening headerless audio through LRawFile::OpenSource, where the settings alone give the
 * codec, channel count and rate. G.711 is checked against sox for all 256 codes, and the PCM
 * codecs for their extreme values. The tests also cover a trailing partial frame, reads before the
 * start, a file that grows while open, and which source or error each setting gives. Samples come
 * back scaled: a 16-bit value times 16, and an 8-bit value times 4096.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "GsmTestSignal.h"
#include "TestFiles.h"
#include "codecs/LRawFile.h"
#include "codecs/LSRCVOX.h"

namespace {

// The buffer is frames × channels, and Read fills nFrames frames into it.
std::vector<int32_t> ReadFrames(LSoundSourceBase& source, int32_t nFrames) {
    std::vector<int32_t> samples(static_cast<size_t>(nFrames) * source.Channels());
    source.Read(samples.data(), nFrames);
    return samples;
}

// Mono at 8000 Hz unless the caller says otherwise.
LRawSettings Settings(int32_t iCodec, int nChannels = 1, int32_t nRate = 8000) {
    LRawSettings settings;
    settings.iCodec = iCodec;
    settings.nChannels = static_cast<uint8_t>(nChannels);
    settings.nSampleRate = nRate;
    return settings;
}

}  // namespace

TEST(RawFile, G711DecodesEveryCodeExactlyAsSoxDoes) {
    struct Case {
        int32_t iCodec;
        const char* szSoxEncoding;
    };
    TempFolder folder;
    // Each byte value appears once, so frame i is the decoding of code i.
    std::vector<uint8_t> allCodes(256);
    for (int i = 0; i < 256; ++i) {
        allCodes[i] = static_cast<uint8_t>(i);
    }
    WriteBytes(folder.File("codes.raw"), allCodes);
    for (const Case& c : {Case{LRAW_CODEC_MULAW, "mu-law"}, Case{LRAW_CODEC_ALAW, "a-law"}}) {
        // sox decodes the same 256 bytes to signed 16-bit, and our decoder must equal each of
        // those values times 16 exactly.
        ASSERT_TRUE(RunCommand("sox -t raw -r 8000 -c 1 -e " + std::string(c.szSoxEncoding) +
                               " -b 8 '" + folder.File("codes.raw") + "' -t raw -e signed -b 16 '" +
                               folder.File("sox.raw") + "'") == 0);
        const std::vector<int16_t> sox = ReadRaw16(folder.File("sox.raw"));
        ASSERT_EQ(sox.size(), 256u);

        LSoundSourceRef pSource =
            LRawFile::OpenSource(folder.File("codes.raw"), Settings(c.iCodec));
        ASSERT_EQ(pSource->Error(), LSOUND_OK);
        EXPECT_EQ(pSource->Peak(), LSOUND_PEAK_G711);
        EXPECT_EQ(pSource->GetEndSample(), 256);
        const auto ours = ReadFrames(*pSource, 256);
        for (int i = 0; i < 256; ++i) {
            ASSERT_EQ(ours[i], sox[i] * 16) << c.szSoxEncoding << " code " << i;
        }
    }
}

TEST(RawFile, PcmCodecsConvertTheirSampleFormats) {
    struct Case {
        int32_t iCodec;
        std::vector<uint8_t> bytes;
        std::vector<int32_t> samples;
    };
    const Case cases[] = {
        {LRAW_CODEC_PCM16_LE, {0x00, 0x80, 0xff, 0x7f, 0x02, 0x00}, {-32768 * 16, 32767 * 16, 32}},
        {LRAW_CODEC_PCM16_BE, {0x80, 0x00, 0x7f, 0xff, 0x00, 0x02}, {-32768 * 16, 32767 * 16, 32}},
        {LRAW_CODEC_UNSIGNED8, {0x00, 0x80, 0xff}, {-128 * 4096, 0, 127 * 4096}},
        {LRAW_CODEC_SIGNED8, {0x80, 0x00, 0x7f}, {-128 * 4096, 0, 127 * 4096}},
    };
    TempFolder folder;
    for (const Case& c : cases) {
        WriteBytes(folder.File("pcm.raw"), c.bytes);
        LSoundSourceRef pSource = LRawFile::OpenSource(folder.File("pcm.raw"), Settings(c.iCodec));
        ASSERT_EQ(pSource->Error(), LSOUND_OK);
        EXPECT_EQ(pSource->Peak(), LSOUND_PEAK_16BIT);
        EXPECT_EQ(ReadFrames(*pSource, 3), c.samples) << LRAW_CODEC_NAMES[c.iCodec];
    }
}

TEST(RawFile, PartialFramesAtTheEndAreNeverDelivered) {
    TempFolder folder;
    // Stereo 16-bit big-endian: 10 bytes are 2 whole frames and 2 bytes over.
    WriteBytes(folder.File("be.raw"), {0, 1, 0, 2, 0, 3, 0, 4, 0x7f, 0x7f});
    LSoundSourceRef pSource =
        LRawFile::OpenSource(folder.File("be.raw"), Settings(LRAW_CODEC_PCM16_BE, 2));
    ASSERT_EQ(pSource->Channels(), 2);
    EXPECT_EQ(pSource->GetEndSample(), 2);
    // Big-endian 0x0001 is 1 and scales to 16. The third frame lies past the end and reads as
    // zeros, so the trailing 0x7f 0x7f bytes are never decoded.
    EXPECT_EQ(ReadFrames(*pSource, 3), (std::vector<int32_t>{16, 32, 48, 64, 0, 0}));
}

TEST(RawFile, ReadsLikePcmWaveDataOutsideTheFileAndWhileItGrows) {
    TempFolder folder;
    const std::string path = folder.File("grow.raw");
    WriteBytes(path, {1, 2, 3, 4});
    LSoundSourceRef pSource = LRawFile::OpenSource(path, Settings(LRAW_CODEC_SIGNED8));
    EXPECT_FALSE(pSource->IsStreaming());
    EXPECT_EQ(pSource->GetEndSample(), 4);

    // The two frames before the start read as silence, then bytes 1 and 2 give 4096 and 8192.
    pSource->Seek(-2);
    EXPECT_EQ(ReadFrames(*pSource, 4), (std::vector<int32_t>{0, 0, 4096, 2 * 4096}));

    // Two bytes appended through another stream raise the end to 6 without reopening the file, and
    // the source still does not report streaming.
    std::ofstream(path, std::ios::binary | std::ios::app).write("\x05\x06", 2);
    EXPECT_EQ(pSource->GetEndSample(), 6);
    EXPECT_FALSE(pSource->IsStreaming());
    pSource->Seek(4);
    EXPECT_EQ(ReadFrames(*pSource, 3), (std::vector<int32_t>{5 * 4096, 6 * 4096, 0}));
}

TEST(RawFile, OpenSourceChoosesBySettingsAndReportsFailures) {
    TempFolder folder;
    WriteBytes(folder.File("a.vox"), {0x08, 0x80});

    // Codec 0 yields an LSRCVOX source. It keeps the requested rate but ignores the requested two
    // channels.
    LSoundSourceRef pVox = LRawFile::OpenSource(folder.File("a.vox"), Settings(0, 2, 6000));
    ASSERT_NE(dynamic_cast<LSRCVOX*>(pVox.Get()), nullptr);
    EXPECT_EQ(pVox->Channels(), 1);  // ADPCM is mono whatever the settings say
    EXPECT_EQ(pVox->SampleRate(), 6000);
    EXPECT_EQ(pVox->Peak(), LSOUND_PEAK_WIDE);

    // Codec numbers -1 and 7 still return a source, one that carries LSOUND_ERROR_EMPTY, since
    // Error() is called on it directly.
    for (int32_t iCodec : {-1, 7}) {
        EXPECT_EQ(LRawFile::OpenSource(folder.File("a.vox"), Settings(iCodec))->Error(),
                  LSOUND_ERROR_EMPTY);
    }
    // A missing file gives LSOUND_ERROR_OPEN both for the ADPCM codec and for a PCM codec.
    for (int32_t iCodec : {0, 3}) {
        EXPECT_EQ(LRawFile::OpenSource(folder.File("missing.vox"), Settings(iCodec))->Error(),
                  LSOUND_ERROR_OPEN);
    }
    // Zero channels with a PCM codec fail as bad parameters.
    EXPECT_EQ(LRawFile::OpenSource(folder.File("a.vox"), Settings(3, 0))->Error(),
              LSOUND_ERROR_PARAMETERS);
}
