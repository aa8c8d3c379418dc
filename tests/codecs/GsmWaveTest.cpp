/*
 * Checks the GSM 6.10 WAV path from end to end: LGSMWaveSource decoding files written by sox or by
 * LGSMWaveSink, the sink's header and padding, and how the source works out length, seeks and
 * fills gaps. Helpers build files straight from LGSMFrame blocks of 65 bytes and kBlock samples,
 * with a header size field that may disagree with the bytes that follow, so each test can state
 * which blocks should decode. Expected samples come from fresh LGSMFrame decoders. For files
 * shared with sox, which runs as an external command, output is compared by signal-to-error ratio
 * rather than sample by sample.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GsmTestSignal.h"
#include "TestFiles.h"
#include "codecs/ByteOrder.h"
#include "codecs/LGSMWaveSink.h"
#include "codecs/LGSMWaveSource.h"
#include "codecs/LWaveFile.h"
#include "codecs/WaveHeader.h"

namespace {

constexpr int kBlock = LGSMFrame::kBlockSamples;

// Splits the request into Read calls of at most LSOUND_MAX_READ_FRAMES frames each and places them
// one after another in a zero-filled buffer, so a request of any size can be made; reading starts
// at the source's current position.
std::vector<int32_t> ReadChain(LSoundSourceBase& source, int32_t nFrames) {
    std::vector<int32_t> samples(static_cast<size_t>(nFrames));
    for (int32_t done = 0; done < nFrames;) {
        const int32_t n = std::min(LSOUND_MAX_READ_FRAMES, nFrames - done);
        source.Read(samples.data() + done, n);
        done += n;
    }
    return samples;
}

std::vector<int32_t> ReadWhole(LSoundSourceBase& source) {
    // Reads from the current position up to GetEndSample, so right after opening this is the whole
    // decoded stream.
    return ReadChain(source, source.GetEndSample() - source.GetPosition());
}

// sox's own decoding of a GSM WAV, in chain units.
std::vector<int32_t> SoxDecode(const std::string& wav, const std::string& raw) {
    // EXPECT rather than ASSERT because gtest's fatal assertions only compile in functions that
    // return void.
    EXPECT_TRUE(RunCommand("sox '" + wav + "' -t raw -e signed -b 16 '" + raw + "'") == 0);
    std::vector<int32_t> samples;
    for (int16_t v : ReadRaw16(raw)) {
        // LSampleFrom16 moves each 16-bit sample into chain units so it can be compared with what
        // the source reads.
        samples.push_back(LSampleFrom16(v));
    }
    return samples;
}

// Returns void so that the ASSERTs may end the test; the sink only finishes its file once the last
// reference is released, which is why callers pass a temporary or close a scope before reading the
// file.
void WriteThroughSink(LSoundSinkRef pSink, const std::vector<int32_t>& samples) {
    ASSERT_TRUE(pSink);
    ASSERT_EQ(pSink->Error(), 0);
    pSink->Write(samples.data(), static_cast<int32_t>(samples.size()));
}

// Coded blocks of the test signal, as many whole and partial bytes as asked for.
std::vector<uint8_t> GsmData(size_t nBytes) {
    // Encodes nBytes / 65 + 1 blocks, always at least one more than fits in nBytes, then cuts to
    // nBytes: for 660 that is 11 blocks (715 bytes) cut to 10 whole blocks plus 10 bytes of the
    // eleventh; for 0, one block is encoded and all of it dropped.
    const auto signal = SpeechLike(static_cast<int>((nBytes / 65 + 1) * kBlock));
    // One encoder runs across all blocks, so each block depends on the state left by the blocks
    // before it, as in a real file.
    LGSMFrame frame;
    std::vector<uint8_t> data((nBytes / 65 + 1) * 65);
    for (size_t b = 0; b * 65 < data.size(); ++b) {
        frame.EncodeBlock(&signal[b * kBlock], &data[b * 65]);
    }
    data.resize(nBytes);
    return data;
}

std::vector<uint8_t> GsmWave(const std::vector<uint8_t>& data, uint32_t uDataSizeField) {
    // The size field is passed apart from the data so a test can make the header promise more or
    // fewer bytes than follow it.
    std::vector<uint8_t> file = BuildWaveHeader(LGSMWaveSink::Format(8000), uDataSizeField);
    file.insert(file.end(), data.begin(), data.end());
    return file;
}

std::vector<int32_t> DecodeBlocksFresh(const std::vector<uint8_t>& data, size_t iFirstBlock,
                                       size_t nBlocks) {
    // A new decoder started at iFirstBlock gives the samples the seek test expects from the
    // source; iFirstBlock + nBlocks must not exceed the whole blocks in data.
    LGSMFrame frame;
    std::vector<int32_t> samples(nBlocks * kBlock);
    for (size_t b = 0; b < nBlocks; ++b) {
        frame.DecodeBlock(&data[(iFirstBlock + b) * 65], &samples[b * kBlock]);
    }
    return samples;
}

std::vector<int32_t> Slice(const std::vector<int32_t>& v, size_t from, size_t count) {
    // Copies count samples starting at from; from + count must lie within v.
    return {v.begin() + static_cast<long>(from), v.begin() + static_cast<long>(from + count)};
}

}  // namespace

TEST(GsmWave, FileWrittenBySoxDecodesLikeSoxDecodesIt) {
    TempFolder folder;
    {
        WriteThroughSink(LWaveFile::OpenSinkPCM(folder.File("pcm.wav"), 8000, 0, 16, 1),
                         SpeechLike(16000));
    }
    // sox converts the PCM file to GSM full rate, giving a file from an encoder independent of
    // LGSMFrame.
    ASSERT_TRUE(RunCommand("sox '" + folder.File("pcm.wav") + "' -e gsm-full-rate '" +
                           folder.File("gsm.wav") + "'") == 0);
    // sox writes format tag 49 with a "fact" chunk before the data.
    const std::vector<uint8_t> bytes = ReadBytes(folder.File("gsm.wav"));
    ASSERT_GT(bytes.size(), 22u);
    // Byte 20 is the format tag of the fmt chunk when that chunk directly follows the 12-byte RIFF
    // header; the size check above keeps the read in range.
    ASSERT_EQ(ReadLE16(&bytes[20]), WAVE_FORMAT_GSM610);

    LSoundSourceRef pSource = LWaveFile::OpenSource(folder.File("gsm.wav"));
    ASSERT_EQ(pSource->Error(), LSOUND_OK);
    EXPECT_NE(dynamic_cast<LGSMWaveSource*>(pSource.Get()), nullptr);
    EXPECT_EQ(pSource->SampleRate(), 8000);
    EXPECT_EQ(pSource->Channels(), 1);
    EXPECT_EQ(pSource->Peak(), LSOUND_PEAK_GSM);
    // 16000 samples are exactly 50 blocks of 320, so no partial block is lost from the length.
    EXPECT_EQ(pSource->GetEndSample(), 16000);

    const auto ours = ReadWhole(*pSource);
    const auto sox = SoxDecode(folder.File("gsm.wav"), folder.File("sox.raw"));
    ASSERT_EQ(sox.size(), ours.size());
    EXPECT_GE(SnrDb(sox, ours), 30.0);
}

TEST(GsmWave, FileWrittenByTheSinkDecodesInSoxLikeOurs) {
    TempFolder folder;
    const auto input = SpeechLike(16000);
    LWaveFormat format;
    format.wFormatTag = WAVE_FORMAT_GSM610;
    format.nChannels = 1;
    format.nSamplesPerSec = 8000;
    {
        // OpenSink picks the GSM sink from the format tag; the dynamic_cast checks that choice.
        LSoundSinkRef pSink = LWaveFile::OpenSink(folder.File("gsm.wav"), format);
        ASSERT_NE(dynamic_cast<LGSMWaveSink*>(pSink.Get()), nullptr);
        WriteThroughSink(pSink, input);
    }
    const auto sox = SoxDecode(folder.File("gsm.wav"), folder.File("sox.raw"));
    LSoundSourceRef pSource = LWaveFile::OpenSource(folder.File("gsm.wav"));
    ASSERT_EQ(pSource->Error(), LSOUND_OK);
    const auto ours = ReadWhole(*pSource);
    ASSERT_EQ(sox.size(), ours.size());
    EXPECT_GE(SnrDb(sox, ours), 30.0);

    // The encoder keeps the waveform as well as sox's own encoder does (within 1 dB; the
    // offset and emphasis filters settle in the first frames, which are left out).
    { WriteThroughSink(LWaveFile::OpenSinkPCM(folder.File("pcm.wav"), 8000, 0, 16, 1), input); }
    ASSERT_EQ(RunCommand("sox '" + folder.File("pcm.wav") + "' -e gsm-full-rate '" +
                         folder.File("sox-gsm.wav") + "'"),
              0);
    const auto soxCoded = SoxDecode(folder.File("sox-gsm.wav"), folder.File("sox-gsm.raw"));
    EXPECT_GE(SnrDb(input, sox, 640), SnrDb(input, soxCoded, 640) - 1.0);
    EXPECT_GE(SnrDb(input, sox, 640), 8.0);
}

TEST(GsmWave, SinkWritesItsHeaderAndPadsTheLastBlockWithSilence) {
    TempFolder folder;
    const std::string path = folder.File("gsm.wav");
    const auto input = SpeechLike(100);
    {
        // The sink is built directly at 8000 Hz, without going through OpenSink's choice by
        // format.
        LSoundSinkRef pSink = LMakeRef<LGSMWaveSink>(path, 8000);
        WriteThroughSink(pSink, input);
        EXPECT_EQ(pSink->Position(), 100);
        const std::vector<uint8_t> open = ReadBytes(path);
        // While the sink is open, 100 samples are less than one block, so only the 48-byte header
        // exists and both its RIFF and data size fields hold kStreamingSize.
        ASSERT_EQ(open.size(), 48u);  // nothing coded before a block is full
        EXPECT_EQ(ReadLE32(&open[4]), kStreamingSize);
        EXPECT_EQ(ReadLE32(&open[44]), kStreamingSize);
    }
    const std::vector<uint8_t> bytes = ReadBytes(path);
    // Closing the sink codes the partial block, so the file grows by exactly one 65-byte block and
    // the header gets its final sizes.
    ASSERT_EQ(bytes.size(), 48u + 65u);
    const std::vector<uint8_t> header = {
        'R', 'I', 'F', 'F', 105, 0, 0,    0,    'W',  'A',  'V', 'E', 'f',  'm',  't', ' ',
        20,  0,   0,   0,   49,  0, 1,    0,    0x40, 0x1f, 0,   0,   0x59, 0x06, 0,   0,
        65,  0,   0,   0,   2,   0, 0x40, 0x01, 'd',  'a',  't', 'a', 65,   0,    0,   0};
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 48), header);

    std::vector<int32_t> padded = input;
    // The expected block is the 100 input samples followed by 220 zeros, encoded by a fresh
    // encoder, since it is the first and only block.
    padded.resize(kBlock, 0);
    uint8_t expected[65];
    LGSMFrame().EncodeBlock(padded.data(), expected);
    EXPECT_TRUE(std::equal(expected, expected + 65, bytes.begin() + 48));
}

TEST(GsmWave, ReopenedSinkFileHasItsLengthInWholeBlocks) {
    TempFolder folder;
    const std::string path = folder.File("gsm.wav");
    { WriteThroughSink(LMakeRef<LGSMWaveSink>(path, 8000), SpeechLike(1000)); }
    LSoundSourceRef pSource = LWaveFile::OpenSource(path);
    ASSERT_NE(dynamic_cast<LGSMWaveSource*>(pSource.Get()), nullptr);
    // 1000 samples make 3 full blocks (960) plus 40 padded into a fourth, so the reopened length
    // is 4 × 320 = 1280.
    EXPECT_EQ(pSource->GetEndSample(), 4 * kBlock);
    // Once the sink has closed, the size fields are final, so the source does not treat the file
    // as still being written.
    EXPECT_FALSE(pSource->IsStreaming());
}

TEST(GsmWave, LengthCountsWholeBlocksOnly) {
    struct Case {
        size_t nDataBytes;
        uint32_t uSizeField;
        int32_t nLength;
    };
    // Length is whole blocks times 320: 650 bytes are 10 blocks and 3200 samples, 660 bytes add
    // only 10 bytes of an eleventh block, and 64 bytes hold no whole block, so 0.
    const Case cases[] = {
        {650, 650, 3200},
        {660, 660, 3200},             // a truncated last block is not decoded
        {660, kStreamingSize, 3200},  // a file still being written: its size counts
        {64, 64, 0},
        {0, 0, 0},
    };
    TempFolder folder;
    for (const Case& c : cases) {
        // Each case rewrites the same path and opens a new source, so no decoder state carries
        // from one case to the next.
        const std::string path = folder.File("gsm.wav");
        WriteBytes(path, GsmWave(GsmData(c.nDataBytes), c.uSizeField));
        LSoundSourceRef pSource = LWaveFile::OpenSource(path);
        ASSERT_EQ(pSource->Error(), LSOUND_OK);
        EXPECT_EQ(pSource->GetEndSample(), c.nLength) << c.nDataBytes << " data bytes";
        // Reading to the end and beyond it never goes past the whole blocks.
        const auto samples = ReadChain(*pSource, c.nLength + 500);
        // Samples from nLength on come from past the last whole block and must all be zero.
        EXPECT_TRUE(std::all_of(samples.begin() + c.nLength, samples.end(),
                                [](int32_t v) { return v == 0; }));
    }
}

TEST(GsmWave, SeekRestartsTheDecoderAtTheBlockThatHoldsTheTarget) {
    TempFolder folder;
    const std::string path = folder.File("gsm.wav");
    const std::vector<uint8_t> data = GsmData(650);
    WriteBytes(path, GsmWave(data, 650));
    LSoundSourceRef pSource = LWaveFile::OpenSource(path);
    ReadChain(*pSource, 1000);  // leave the decoder somewhere else first

    // 321: block 1 from a reset state, from its second sample on, and on into block 2.
    pSource->Seek(321);
    EXPECT_EQ(pSource->GetPosition(), 321);
    // Target 321 lies in block 1 (samples 320 to 639) at offset 1, and 500 samples reach sample
    // 820 in block 2, so blocks 1 and 2 decoded from a fresh state give the expected run.
    const auto fromBlock1 = DecodeBlocksFresh(data, 1, 2);
    EXPECT_EQ(ReadChain(*pSource, 500), Slice(fromBlock1, 1, 500));

    // 0: the first block from its first sample.
    pSource->Seek(0);
    // 700 samples from 0 span blocks 0 to 2 (960 samples), decoded from a fresh state.
    EXPECT_EQ(ReadChain(*pSource, 700), Slice(DecodeBlocksFresh(data, 0, 3), 0, 700));
}

TEST(GsmWave, ReadsOfAnySizeDeliverTheSameSamples) {
    TempFolder folder;
    const std::string path = folder.File("gsm.wav");
    WriteBytes(path, GsmWave(GsmData(650), 650));
    LSoundSourceRef pSource = LWaveFile::OpenSource(path);
    const auto whole = ReadChain(*pSource, 3200);
    // Piece sizes below, at and above one block, including ones that straddle block boundaries at
    // shifting offsets, must all join into the same 3200 samples.
    for (int32_t nPiece : {1, 7, 319, 320, 333, 641}) {
        pSource->Seek(0);
        std::vector<int32_t> pieces;
        // The last read may run past 3200, as five pieces of 641 give 3205; the extra samples lie
        // past the end and are trimmed.
        while (static_cast<int32_t>(pieces.size()) < 3200) {
            const auto piece = ReadChain(*pSource, nPiece);
            pieces.insert(pieces.end(), piece.begin(), piece.end());
        }
        pieces.resize(3200);
        EXPECT_EQ(pieces, whole) << "pieces of " << nPiece;
    }
}

TEST(GsmWave, PositionsOutsideTheDataReadAsSilence) {
    TempFolder folder;
    const std::string path = folder.File("gsm.wav");
    WriteBytes(path, GsmWave(GsmData(650), 650));
    LSoundSourceRef pSource = LWaveFile::OpenSource(path);
    const auto whole = ReadChain(*pSource, 3200);

    pSource->Seek(-100);
    const auto early = ReadChain(*pSource, 200);
    // Seeking to -100 gives 100 silent samples before sample 0, then the first 100 real ones,
    // leaving the position at 100.
    EXPECT_EQ(Slice(early, 0, 100), std::vector<int32_t>(100, 0));
    EXPECT_EQ(Slice(early, 100, 100), Slice(whole, 0, 100));
    EXPECT_EQ(pSource->GetPosition(), 100);

    // Past the end of the 3200-sample stream, reads are silent, yet the position still moves on by
    // the count read, to 5300.
    pSource->Seek(5000);
    EXPECT_EQ(ReadChain(*pSource, 300), std::vector<int32_t>(300, 0));
    EXPECT_EQ(pSource->GetPosition(), 5300);
}

TEST(GsmWave, DataCutShortByTheEndOfTheFileReadsAsSilence) {
    TempFolder folder;
    const std::string path = folder.File("gsm.wav");
    // 300 bytes are 4 whole blocks plus 40 bytes, while the header's 650 promises 10 blocks.
    WriteBytes(path, GsmWave(GsmData(300), 650));  // the header promises more than is there
    LSoundSourceRef pSource = LWaveFile::OpenSource(path);
    // Here the length comes from the header's size field, not from the bytes present, unlike the
    // kStreamingSize case, where the file size counts.
    ASSERT_EQ(pSource->GetEndSample(), 3200);
    const auto samples = ReadChain(*pSource, 3200);
    const auto decoded = DecodeBlocksFresh(GsmData(300), 0, 4);
    // The 4 blocks present decode as normal; the promised but missing blocks read as zeros.
    EXPECT_EQ(Slice(samples, 0, 4 * kBlock), decoded);
    EXPECT_TRUE(
        std::all_of(samples.begin() + 4 * kBlock, samples.end(), [](int32_t v) { return v == 0; }));
}
