/*
 * Builds WAVE files byte by byte: Chunk frames a body, Fmt and FmtOf make format chunks, Data
 * packs 16-bit samples, and Riff wraps chunks in the order given. The tests then check what
 * LWaveFile, the PCM and codec sources and sinks, and OpenSoundFile do with these files. The
 * tables expect error 3 for each faulty header, 4 for a missing file and 5 for a format that no
 * source decodes. The sink tests copy under a file size limit and then reopen the file, to check
 * both the copy's result and the sample count the header holds. Other tests read files while a
 * writer in the same process is still growing them.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "audio/AudioTestSupport.h"
#include "audio/LPRSourceToSink.h"
#include "audio/LSinkConvertRate.h"
#include "codecs/ByteOrder.h"
#include "codecs/LGSMWaveSink.h"
#include "codecs/LSNKACMFile.h"
#include "codecs/LSRCACMWave.h"
#include "codecs/LSRCPCMFile.h"
#include "codecs/LWaveFile.h"
#include "codecs/OpenSoundFile.h"
#include "codecs/TestFiles.h"
#include "codecs/WaveHeader.h"
#include "runtime/FileSizeLimit.h"

namespace {

// The id, a little-endian 32-bit size and the body, plus one zero byte when the body is odd, so
// the next chunk starts on an even offset. The pad byte is not counted in the size. Any uDeclared
// other than 0xdeadbeef is written as the size as it stands, so a size can be made that the body
// does not match, such as 0x80000000.
std::vector<uint8_t> Chunk(const std::string& szId, const std::vector<uint8_t>& body,
                           uint32_t uDeclared = 0xdeadbeef) {
    std::vector<uint8_t> v(szId.begin(), szId.end());
    AppendLE32(v, uDeclared == 0xdeadbeef ? static_cast<uint32_t>(body.size()) : uDeclared);
    v.insert(v.end(), body.begin(), body.end());
    if (body.size() & 1) {
        v.push_back(0);
    }
    return v;
}

std::vector<uint8_t> Fmt(uint16_t wTag, uint16_t nChannels, uint32_t nRate, uint16_t wBits,
                         size_t nBytes = 18) {
    LWaveFormat format;
    format.wFormatTag = wTag;
    format.nChannels = nChannels;
    format.nSamplesPerSec = nRate;
    format.wBitsPerSample = wBits;
    // Whole bytes per sample times channels: mono 24-bit gives 3, and stereo 8-bit gives 2.
    format.nBlockAlign = static_cast<uint16_t>(nChannels * ((wBits + 7) / 8));
    format.nAvgBytesPerSec = nRate * format.nBlockAlign;
    std::vector<uint8_t> block = format.ToBytes();
    // nBytes cuts the serialized block short or pads it with zeros. 16 gives the block without its
    // extra-size field, as in the "fmt without extra size" case.
    block.resize(nBytes);
    return Chunk("fmt ", block);
}

std::vector<uint8_t> Data(const std::vector<int16_t>& aSamples) {
    std::vector<uint8_t> body;
    for (int16_t i : aSamples) {
        // Each sample becomes two little-endian bytes, so the data body is never odd and never
        // padded.
        AppendLE16(body, static_cast<uint16_t>(i));
    }
    return Chunk("data", body);
}

std::vector<uint8_t> Riff(std::initializer_list<std::vector<uint8_t>> chunks) {
    // The chunks follow "WAVE" in exactly the order passed, which lets a test put data before fmt.
    std::vector<uint8_t> body = {'W', 'A', 'V', 'E'};
    for (const auto& c : chunks) {
        body.insert(body.end(), c.begin(), c.end());
    }
    return Chunk("RIFF", body);
}

std::vector<uint8_t> FmtOf(const LWaveFormat& format) {
    // Unlike Fmt, the block is taken from format as it is, extra bytes included, with no derived
    // fields filled in.
    return Chunk("fmt ", format.ToBytes());
}

LWaveFormat Suggested(uint16_t wTag, uint16_t wBits) {
    LWaveFormat format;
    format.wFormatTag = wTag;
    format.nChannels = 1;
    format.nSamplesPerSec = 8000;
    format.wBitsPerSample = wBits;
    // LCodecSuggestFormat fills in the fields that the mono 8000 Hz tag and bits leave open. A
    // failure is recorded, but the format is still returned.
    EXPECT_TRUE(LCodecSuggestFormat(format));
    return format;
}

// Includes both 16-bit extremes, so each read-back also checks the ends of the range.
const std::vector<int16_t> kSamples = {100, -200, 300, -400, 32767, -32768};

TEST(WaveFileOpen, HeaderChecksGiveTheirErrorCodes) {
    struct Case {
        const char* szName;
        std::vector<uint8_t> bytes;
        uint8_t uError;
    };
    const std::vector<uint8_t> fmt = Fmt(1, 1, 8000, 16);
    const std::vector<uint8_t> data = Data(kSamples);
    std::vector<uint8_t> leadingJunk = Chunk("JUNK", {1, 2, 3, 4, 5, 6, 7, 8});
    const std::vector<uint8_t> wave = Riff({fmt, data});
    leadingJunk.insert(leadingJunk.end(), wave.begin(), wave.end());
    std::vector<uint8_t> truncatedFmt = Riff({fmt});
    // 12 bytes for RIFF, its size and "WAVE", 8 for the fmt chunk header and 10 of its body: the
    // fmt chunk declares more than the file holds.
    truncatedFmt.resize(12 + 8 + 10);
    // The bounds shown: a fmt body of 16 or 18 bytes opens but 14 and 8194 do not, and a rate of
    // 196000 opens but 0 and 196001 do not. 0 and 256 channels are both rejected. A chunk size
    // with the top bit set is rejected. A known tag with unsupported bits gives 5, like an unknown
    // tag.
    const Case aCases[] = {
        {"plain", wave, 0},
        {"leading chunk skipped", leadingJunk, 0},
        {"fmt without extra size", Riff({Fmt(1, 1, 8000, 16, 16), data}), 0},
        {"odd chunk before data", Riff({fmt, Chunk("LIST", {1, 2, 3}), data}), 0},
        {"empty file", {}, 3},
        {"short top level", {'R', 'I', 'F', 'F', 4, 0}, 3},
        {"not a wave form", Chunk("RIFF", {'A', 'V', 'I', ' '}), 3},
        {"data before fmt", Riff({data, fmt}), 3},
        {"no data", Riff({fmt}), 3},
        {"no fmt", Riff({data}), 3},
        {"fmt too short", Riff({Chunk("fmt ", std::vector<uint8_t>(14)), data}), 3},
        {"fmt too long", Riff({Chunk("fmt ", std::vector<uint8_t>(8194)), data}), 3},
        {"fmt cut off", truncatedFmt, 3},
        {"negative chunk size", Riff({fmt, Chunk("LIST", {}, 0x80000000u), data}), 3},
        {"no channels", Riff({Fmt(1, 0, 8000, 16), data}), 3},
        {"256 channels", Riff({Fmt(1, 256, 8000, 16), data}), 3},
        {"rate 0", Riff({Fmt(1, 1, 0, 16), data}), 3},
        {"rate 196001", Riff({Fmt(1, 1, 196001, 16), data}), 3},
        {"rate 196000", Riff({Fmt(1, 1, 196000, 16), data}), 0},
        {"unknown tag", Riff({Fmt(0x1234, 1, 8000, 16), data}), 5},
        {"pcm 40 bits", Riff({Fmt(1, 1, 8000, 40), data}), 5},
    };
    TempFolder folder;
    for (const Case& c : aCases) {
        const std::string path = (folder / "case.wav");
        // Each case overwrites the same file, so no bytes are left over from the case before.
        WriteBytes(path, c.bytes);
        LSoundSourceRef pSource = LWaveFile::OpenSource(path);
        // A source comes back even when the file is rejected. The error is read from Error(), not
        // from a null result.
        ASSERT_TRUE(pSource) << c.szName;
        EXPECT_EQ(pSource->Error(), c.uError) << c.szName;
        // Only the 8000 Hz files are read back, which skips the 196000 Hz case.
        if (c.uError == 0 && pSource->SampleRate() == 8000) {
            EXPECT_EQ(ReadAll16(*pSource), kSamples) << c.szName;
        }
    }
    // A missing file also gives a source object, with error 4.
    EXPECT_EQ(LWaveFile::OpenSource((folder / "missing.wav"))->Error(), 4);
}

// Format blocks that name a codec but data it cannot decode, next to the same blocks made right.
TEST(WaveFileOpen, FormatsNoCodecCanDecodeGiveError5) {
    struct Case {
        const char* szName;
        uint16_t wTag;
        uint16_t wBits;
        size_t iGuidByte;  // of the sub-format GUID; 16 leaves it right
        uint8_t uError;
    };
    // Each faulty case sits next to the same format made right (error 0), so error 5 can only come
    // from the bits or GUID byte that differ.
    const Case aCases[] = {
        {"IMA 4 bits", WAVE_FORMAT_IMA_ADPCM, 4, 16, 0},
        {"IMA 3 bits", WAVE_FORMAT_IMA_ADPCM, 3, 16, 5},
        {"IMA 0 bits", WAVE_FORMAT_IMA_ADPCM, 0, 16, 5},
        {"IMA 16 bits", WAVE_FORMAT_IMA_ADPCM, 16, 16, 5},
        {"MS ADPCM 4 bits", WAVE_FORMAT_ADPCM, 4, 16, 0},
        {"MS ADPCM 8 bits", WAVE_FORMAT_ADPCM, 8, 16, 5},
        {"extensible float", WAVE_FORMAT_EXTENSIBLE, 32, 16, 0},
        {"extensible, GUID byte 2 differs", WAVE_FORMAT_EXTENSIBLE, 32, 2, 5},
        {"extensible, GUID byte 8 differs", WAVE_FORMAT_EXTENSIBLE, 32, 8, 5},
        {"extensible, GUID byte 15 differs", WAVE_FORMAT_EXTENSIBLE, 32, 15, 5},
    };
    TempFolder folder;
    const std::string path = folder / "case.wav";
    for (const Case& c : aCases) {
        SCOPED_TRACE(c.szName);
        LWaveFormat format;
        // The base is a suggested IEEE float block relabelled as extensible, with extra bytes that
        // wrap the float tag. In those extra bytes the GUID starts at offset 6, after 2 bytes of
        // valid bits and 4 of speaker mask. Flipping the low bit of one GUID byte names a
        // sub-format that nothing decodes.
        if (c.wTag == WAVE_FORMAT_EXTENSIBLE) {
            format = Suggested(WAVE_FORMAT_IEEE_FLOAT, c.wBits);
            format.wFormatTag = WAVE_FORMAT_EXTENSIBLE;
            format.extra = ExtensibleExtra(WAVE_FORMAT_IEEE_FLOAT, c.wBits);
            if (c.iGuidByte < 16) {
                format.extra[6 + c.iGuidByte] ^= 0x01;
            }
        } else {
            // Suggesting with 4 bits makes the rest of the block consistent. Then only
            // wBitsPerSample is changed to the case's value.
            format = Suggested(c.wTag, 4);
            format.wBitsPerSample = c.wBits;
        }
        WriteBytes(path, Riff({FmtOf(format), Chunk("data", std::vector<uint8_t>(256))}));
        LSoundSourceRef pSource = LWaveFile::OpenSource(path);
        EXPECT_EQ(pSource->Error(), c.uError);
        // A source that decodes reports a positive length, and one with an error reports none.
        EXPECT_EQ(pSource->GetEndSample() > 0, c.uError == 0);
    }
}

TEST(WaveFileOpen, ChoosesTheSourceByTagAndBits) {
    TempFolder folder;
    const std::string path = (folder / "a.wav");
    // 24-bit PCM goes to LSRCACMWave, not to a PCM file source. 30 bytes at 3 bytes per frame give
    // 10 frames. IsPCMWave still counts tag 1 at 24 bits as PCM.
    WriteBytes(path, Riff({Fmt(1, 1, 8000, 24), Chunk("data", std::vector<uint8_t>(30))}));
    LSoundSourceRef pSource = LWaveFile::OpenSource(path);
    EXPECT_NE(dynamic_cast<LSRCACMWave*>(pSource.Get()), nullptr);
    EXPECT_EQ(pSource->GetEndSample(), 10);
    EXPECT_TRUE(LWaveFile::IsPCMWave(path));

    // 8-bit PCM is unsigned. Bytes 0, 255, 128 and 129 become -128, 127, 0 and 1 times 4096. That
    // is the same scale on which 16-bit samples are multiplied by 16.
    WriteBytes(path, Riff({Fmt(1, 2, 8000, 8), Chunk("data", {0, 255, 128, 129})}));
    pSource = LWaveFile::OpenSource(path);
    ASSERT_NE(dynamic_cast<LSRCPCM8File*>(pSource.Get()), nullptr);
    int32_t a[4];
    // Two stereo frames fill four interleaved values, left before right.
    pSource->Read(a, 2);
    EXPECT_EQ(a[0], -128 << 12);
    EXPECT_EQ(a[1], 127 << 12);
    EXPECT_EQ(a[2], 0);
    EXPECT_EQ(a[3], 1 << 12);

    WriteBytes(path, Riff({Fmt(7, 1, 8000, 8), Chunk("data", {0x80})}));
    // Tag 7 is not PCM. A file that cannot be opened also gives false rather than an error.
    EXPECT_FALSE(LWaveFile::IsPCMWave(path));
    EXPECT_FALSE(LWaveFile::IsPCMWave((folder / "missing.wav")));
}

TEST(PcmSource, NegativePositionsAndThePastEndReadAsSilence) {
    TempFolder folder;
    const std::string path = (folder / "a.wav");
    std::vector<int16_t> aSamples(300);
    for (size_t i = 0; i < aSamples.size(); ++i) {
        aSamples[i] = static_cast<int16_t>(i + 1);
    }
    WriteBytes(path, Riff({Fmt(1, 1, 8000, 16), Data(aSamples)}));
    LSoundSourceRef pSource = LWaveFile::OpenSource(path);
    std::vector<int32_t> block(200);
    // Of 200 frames from -100, the first 100 are silence and the next are samples 1 to 100 times
    // 16. The position ends at 100, not at 200.
    pSource->Seek(-100);
    pSource->Read(block.data(), 200);
    EXPECT_EQ(pSource->GetPosition(), 100);
    for (int i = 0; i < 200; ++i) {
        EXPECT_EQ(block[i], i < 100 ? 0 : (i - 99) * 16) << i;
    }
    pSource->Seek(250);
    // From 250, only 50 of the 300 samples remain (values 251 to 300). The rest is silence, yet
    // the position still moves the full 200 frames, to 450.
    pSource->Read(block.data(), 200);
    EXPECT_EQ(block[0], 251 * 16);
    EXPECT_EQ(block[49], 300 * 16);
    EXPECT_EQ(block[50], 0);
    EXPECT_EQ(pSource->GetPosition(), 450);
    pSource->Seek(-1000);
    // A read that lies wholly before the start is all silence.
    pSource->Read(block.data(), 200);
    EXPECT_EQ(block[199], 0);
}

// A copy cut short, or a crafted file: the header's promise is not kept.
TEST(PcmSource, AHeaderPromisingMoreThanTheFileHoldsEndsWithTheSamples) {
    TempFolder folder;
    const std::string path = (folder / "cut.wav");
    std::vector<uint8_t> data = Data(std::vector<int16_t>(300, 7));
    // Bytes 4 to 7 of a chunk hold its size: little-endian 0x40000000.
    data[4] = 0x00, data[5] = 0x00, data[6] = 0x00, data[7] = 0x40;  // 1 GB declared
    WriteBytes(path, Riff({Fmt(1, 1, 8000, 16), data}));
    LSoundSourceRef pSource = LWaveFile::OpenSource(path);
    ASSERT_EQ(pSource->Error(), LSOUND_OK);
    EXPECT_FALSE(pSource->IsStreaming());
    // The end comes from the 600 data bytes present (300 frames), not from the declared size. The
    // file is also not treated as still being written.
    EXPECT_EQ(pSource->GetEndSample(), 300);
    std::vector<int32_t> block(8);
    pSource->Seek(296);
    pSource->Read(block.data(), 8);
    // Frames 296 to 299 hold 7 times 16, and the four frames past the real end read as zeros.
    EXPECT_EQ(block, (std::vector<int32_t>{112, 112, 112, 112, 0, 0, 0, 0}));
}

std::vector<int32_t> Ramp(size_t nSamples, int32_t nStep) {
    std::vector<int32_t> a(nSamples);
    for (size_t i = 0; i < nSamples; ++i) {
        // i times nStep wrapped to 16 bits and centred on zero, then put on the times-16 scale: i
        // = 0 gives -32768 times 16. A step of 4096 keeps every value a multiple of 256, so 8-bit
        // PCM loses nothing on the round trip.
        a[i] = ((static_cast<int32_t>(i) * nStep) % 65536 - 32768) * 16;
    }
    return a;
}

TEST(PcmSink, WritesTheHeaderAndReadsBackIdentically) {
    TempFolder folder;
    for (int nBits : {8, 16}) {
        const std::string path = (folder / "out.wav");
        const std::vector<int32_t> aSamples = Ramp(2 * 10000, nBits == 8 ? 4096 : 7);
        {
            // The arguments are rate 11025, start frame 0, nBits and 2 channels. The sink lives
            // only inside the braces, so the file is complete before it is read.
            LSoundSinkRef pSink = LWaveFile::OpenSinkPCM(path, 11025, 0, nBits, 2);
            ASSERT_TRUE(pSink);
            pSink->Write(aSamples.data(), 10000);
        }
        const std::vector<uint8_t> bytes = ReadBytes(path);
        const uint32_t uBlockAlign = 2 * nBits / 8;
        // 46 header bytes: 12 for RIFF and WAVE, 26 for an 18-byte fmt chunk and 8 for the data
        // chunk header.
        ASSERT_EQ(bytes.size(), 46 + 10000 * uBlockAlign);
        // The RIFF size counts everything after its first 8 bytes, which is 38 header bytes plus
        // the data.
        EXPECT_EQ(ReadLE32(bytes.data() + 4), 10000 * uBlockAlign + 38);
        EXPECT_EQ(ReadLE32(bytes.data() + 16), 18u);
        EXPECT_EQ(ReadLE32(bytes.data() + 28), 11025 * uBlockAlign);
        EXPECT_EQ(ReadLE16(bytes.data() + 34), nBits);
        EXPECT_EQ(ReadLE32(bytes.data() + 42), 10000 * uBlockAlign);
        LSoundSourceRef pSource = LWaveFile::OpenSource(path);
        ASSERT_EQ(pSource->GetEndSample(), 10000);
        std::vector<int32_t> back(aSamples.size());
        // Read in two pieces, keeping each request within the LSOUND_MAX_READ_FRAMES per read that
        // the other readers here observe.
        pSource->Read(back.data(), 8192);
        pSource->Read(back.data() + 2 * 8192, 10000 - 8192);
        EXPECT_EQ(back, aSamples) << nBits;
    }
    // 24 and 0 bits give no PCM sink at all. A path that cannot be created still gives a sink, and
    // its error holds LSINK_ERROR_BAD.
    EXPECT_FALSE(LWaveFile::OpenSinkPCM((folder / "x.wav"), 8000, 0, 24, 1));
    EXPECT_FALSE(LWaveFile::OpenSinkPCM((folder / "x.wav"), 8000, 0, 0, 1));
    LSoundSinkRef pBad = LWaveFile::OpenSinkPCM((folder / "no/such/dir.wav"), 8000, 0, 16, 1);
    EXPECT_EQ(pBad->Error() & LSINK_ERROR_BAD, LSINK_ERROR_BAD);
}

// The 16-bit PCM sink, or the one that encodes through the codec service.
LSoundSinkRef OpenSinkFor(const std::string& path, uint16_t wTag, uint16_t wBits) {
    if (wTag == WAVE_FORMAT_PCM && wBits == 16) {
        return LWaveFile::OpenSinkPCM(path, 8000, 0, 16, 1);
    }
    // Every other tag and bit depth goes through LSNKACMFile with the suggested format.
    return LMakeRef<LSNKACMFile>(path, Suggested(wTag, wBits));
}

// Copies the source into the sink while no file of this process may grow past nFileLimit bytes.
int CopyWithFileLimit(LSoundSourceRef pSource, LSoundSinkRef pSink, rlim_t nFileLimit) {
    TestController controller;
    // The limit is made before the copy starts, so it is in force for every write the copy makes.
    FileSizeLimit limit(nFileLimit);
    return LPRSourceToSink::Process(controller, std::move(pSource), std::move(pSink));
}

// A copy onto a full disk, whatever converts in front of the file and whatever encodes it, must
// not be reported as complete, and the header counts only what reached the file; the same copy
// with room is complete.
TEST(WaveSink, CopyThatTheFileCannotTakeFails) {
    struct Case {
        const char* szName;
        uint16_t wTag;
        uint16_t wBits;
        int nIncomingChannels;
        int32_t nIncomingRate;
        rlim_t nFileLimit;
        int nResult;
    } cases[] = {
        {"file", WAVE_FORMAT_PCM, 16, 1, 8000, 65536, LPROCESS_FAILED},
        {"channel converter", WAVE_FORMAT_PCM, 16, 2, 8000, 65536, LPROCESS_FAILED},
        {"rate converter", WAVE_FORMAT_PCM, 16, 1, 16000, 65536, LPROCESS_FAILED},
        {"file with room", WAVE_FORMAT_PCM, 16, 1, 8000, 1 << 20, LPROCESS_SUCCEEDED},
        {"rate converter with room", WAVE_FORMAT_PCM, 16, 1, 16000, 1 << 20, LPROCESS_SUCCEEDED},
        {"IMA ADPCM", WAVE_FORMAT_IMA_ADPCM, 4, 1, 8000, 32768, LPROCESS_FAILED},
        {"A-law", WAVE_FORMAT_ALAW, 8, 1, 8000, 65536, LPROCESS_FAILED},
        {"24-bit", WAVE_FORMAT_PCM, 24, 1, 8000, 65536, LPROCESS_FAILED},
        {"24-bit through a rate converter", WAVE_FORMAT_PCM, 24, 1, 16000, 65536, LPROCESS_FAILED},
        {"IMA ADPCM with room", WAVE_FORMAT_IMA_ADPCM, 4, 1, 8000, 1 << 20, LPROCESS_SUCCEEDED},
        {"24-bit with room", WAVE_FORMAT_PCM, 24, 1, 8000, 1 << 20, LPROCESS_SUCCEEDED},
    };
    TempFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.szName);
        const std::string path = folder / "out.wav";
        LSoundSinkRef pFile = OpenSinkFor(path, c.wTag, c.wBits);
        // The channel converter sits against the file and the rate converter outside it. Errors
        // are checked on the outer sink, so a failure in the file must reach through both.
        LSoundSinkRef pSink =
            LSinkForRate(LSinkForChannels(pFile, c.nIncomingChannels), c.nIncomingRate);
        // 100000 frames: 200000 bytes at 8000 Hz, half of that once converted from 16000 Hz.
        LSoundSourceRef pSource = MakeMemorySource(Ramp(100000 * c.nIncomingChannels, 3),
                                                   c.nIncomingChannels, c.nIncomingRate);
        const int nResult = CopyWithFileLimit(pSource, pSink, c.nFileLimit);
        EXPECT_EQ(nResult, c.nResult);
        EXPECT_EQ(int(pSink->Error()), c.nResult == LPROCESS_FAILED ? LSINK_ERROR_BAD : 0);
        // Both references are dropped before the file is reopened, so the sinks are gone when its
        // header is read.
        pSink.Reset();
        pFile.Reset();
        // Even after a failed copy, the reopened file must not appear to be still written.
        EXPECT_FALSE(LWaveFile::OpenSource(path)->IsStreaming());
    }
}

// A copy of whole blocks leaves the end of the last page to the sink's finish: 16384 frames are
// 32814 bytes with the header, and a file limited to 32768 bytes cannot take the last 23 frames.
// The copy then fails, and the header, final before the sink goes, counts what the file holds.
TEST(PcmSink, CopyOfWholeBlocksFailsWhenItsLastPageCannotBeWritten) {
    struct Case {
        const char* szName;
        int nIncomingChannels;
        rlim_t nFileLimit;
        int nResult;
        int32_t nFramesThere;
    } cases[] = {
        {"file", 1, 32768, LPROCESS_FAILED, 16361},
        {"channel converter", 2, 32768, LPROCESS_FAILED, 16361},
        {"file with just room", 1, 32814, LPROCESS_SUCCEEDED, 16384},
        {"channel converter with just room", 2, 32814, LPROCESS_SUCCEEDED, 16384},
    };
    TempFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.szName);
        const std::string path = folder / "out.wav";
        LSoundSinkRef pFile = LWaveFile::OpenSinkPCM(path, 8000, 0, 16, 1);
        LSoundSinkRef pSink = LSinkForChannels(pFile, c.nIncomingChannels);
        LSoundSourceRef pSource = MakeMemorySource(
            Ramp(2 * LSOUND_MAX_READ_FRAMES * c.nIncomingChannels, 3), c.nIncomingChannels, 8000);
        const int nResult = CopyWithFileLimit(pSource, pSink, c.nFileLimit);
        EXPECT_EQ(nResult, c.nResult);
        // The error is read from the file sink itself, whether or not a channel converter is in
        // front of it.
        EXPECT_EQ(int(pFile->Error()), c.nResult == LPROCESS_FAILED ? LSINK_ERROR_BAD : 0);
        // Calling Finish again after the copy gives true only when everything reached the file.
        EXPECT_EQ(pSink->Finish(), c.nResult == LPROCESS_SUCCEEDED);
        LSoundSourceRef pBack = LWaveFile::OpenSource(path);
        EXPECT_FALSE(pBack->IsStreaming());
        // Under the 32768-byte limit, (32768 - 46) / 2 = 16361 frames fit, and the header counts
        // exactly those.
        EXPECT_EQ(pBack->GetEndSample(), c.nFramesThere);
    }
}

// An encoding sink holds back the input that does not fill a block, and writes it as a last
// (shorter or padded) block only when it finishes. 17384 frames are two full copy blocks and
// 1000 frames more; a file one byte too small for all of it fails the copy, and the header, final
// before the sink goes, counts the blocks written before; a file with just room takes it all.
TEST(EncodingSink, CopyFailsWhenItsLastBlockCannotBeWritten) {
    struct Case {
        const char* szName;
        LWaveFormat format;
        int64_t nFileBytes;         // header and every block
        int64_t nDataBeforeFinish;  // the blocks filled by the copy's writes
    } cases[] = {
        // 46 header bytes, a byte per frame, written in 8192-frame pieces.
        {"A-law", Suggested(WAVE_FORMAT_ALAW, 8), 46 + 17384, 2 * 8192},
        // 48 header bytes, 256-byte blocks of 505 frames: 32 blocks while copying, then 2 and
        // one of 214 frames in 112 bytes.
        {"IMA ADPCM", Suggested(WAVE_FORMAT_IMA_ADPCM, 4), 48 + 34 * 256 + 112, 32 * 256},
        // 78 header bytes, 256-byte blocks of 500 frames: 32 blocks while copying, then 2 and
        // one of 384 frames in 198 bytes.
        {"MS ADPCM", Suggested(WAVE_FORMAT_ADPCM, 4), 78 + 34 * 256 + 198, 32 * 256},
        // 48 header bytes, 65-byte blocks of 320 frames: 54 while copying, then the padded 55th.
        {"GSM 06.10", LGSMWaveSink::Format(8000), 48 + 55 * 65, 54 * 65},
    };
    TempFolder folder;
    for (const Case& c : cases) {
        for (const bool bRoom : {false, true}) {
            SCOPED_TRACE(std::string(c.szName) + (bRoom ? " with just room" : " a byte short"));
            const std::string path = folder / "out.wav";
            LSoundSinkRef pSink = LWaveFile::OpenSink(path, c.format);
            // Either exactly the bytes the full file needs, or one byte fewer, so the last block
            // written at finish is the one that fails.
            const auto nFileLimit = static_cast<rlim_t>(c.nFileBytes - (bRoom ? 0 : 1));
            const int nResult =
                CopyWithFileLimit(MakeMemorySource(Ramp(17384, 3), 1, 8000), pSink, nFileLimit);
            EXPECT_EQ(nResult, bRoom ? LPROCESS_SUCCEEDED : LPROCESS_FAILED);
            EXPECT_EQ(int(pSink->Error()), bRoom ? 0 : LSINK_ERROR_BAD);
            EXPECT_EQ(pSink->Finish(), bRoom);
            LAudioFile file;
            LWaveHeader header;
            // ReadWaveHeader parses the finished header. nDataStart is where the data begins, so
            // with room the data size is the file size minus the header.
            ASSERT_TRUE(file.Open(path, LAudioFile::ReadOnly) && ReadWaveHeader(file, header));
            // Without room, the header counts only the blocks written during the copy, not the
            // last block that finishing failed to write.
            EXPECT_EQ(int64_t{header.uDataSize},
                      bRoom ? c.nFileBytes - header.nDataStart : c.nDataBeforeFinish);
            if (bRoom) {
                EXPECT_EQ(file.Size(), c.nFileBytes);
            }
        }
    }
}

// Reads nFrames from the source's position on, in pieces that a source delivers.
std::vector<int16_t> ReadFrames(LSoundSourceBase& source, int32_t nFrames) {
    std::vector<int32_t> block(static_cast<size_t>(nFrames) * source.Channels());
    // Each Read asks for at most LSOUND_MAX_READ_FRAMES frames, and the last piece is whatever
    // remains.
    for (int32_t i = 0; i < nFrames; i += LSOUND_MAX_READ_FRAMES) {
        source.Read(block.data() + static_cast<size_t>(i) * source.Channels(),
                    std::min(LSOUND_MAX_READ_FRAMES, nFrames - i));
    }
    std::vector<int16_t> out(block.size());
    std::transform(block.begin(), block.end(), out.begin(), LSampleTo16);
    return out;
}

std::vector<int16_t> Slice(const std::vector<int16_t>& a, size_t iFirst, size_t n) {
    // The caller must keep iFirst + n within a's size.
    return {a.begin() + static_cast<long>(iFirst), a.begin() + static_cast<long>(iFirst + n)};
}

// A reader that asked for more than a growing file held goes on at its position once the
// writer has written the rest.
TEST(AcmSource, AfterAShortReadAtTheLiveEndReadsOnAtItsPosition) {
    TempFolder folder;
    const std::string path = folder / "growing.wav";
    const std::vector<int32_t> aSamples = Ramp(30000, 7);
    LSoundSinkRef pSink = LMakeRef<LSNKACMFile>(path, Suggested(WAVE_FORMAT_IMA_ADPCM, 4));
    // The sink stays open after 10000 frames, so the file is still being written when the source
    // opens it.
    pSink->Write(aSamples.data(), 10000);
    LSoundSourceRef pSource = LWaveFile::OpenSource(path);
    ASSERT_TRUE(pSource->IsStreaming());
    const int32_t nLive = pSource->GetEndSample();
    ASSERT_GT(nLive, 8000);
    ASSERT_LT(nLive, 12000);
    // The read asks for 12000 frames, past the live end. Only the first nLive of them are
    // compared.
    const std::vector<int16_t> early = ReadFrames(*pSource, 12000);
    // The remaining 20000 frames, written after the short read. Resetting the sink then completes
    // the file.
    pSink->Write(aSamples.data() + 10000, 20000);
    pSink.Reset();
    // The read goes on from 12000, where the short read left the position, and not from the live
    // end.
    const std::vector<int16_t> late = ReadFrames(*pSource, 16000);

    LSoundSourceRef pWhole = LWaveFile::OpenSource(path);
    ASSERT_FALSE(pWhole->IsStreaming());
    const std::vector<int16_t> whole = ReadAll16(*pWhole);
    ASSERT_GE(whole.size(), 30000u);
    EXPECT_EQ(Slice(early, 0, nLive), Slice(whole, 0, nLive));
    EXPECT_EQ(late, Slice(whole, 12000, 16000));
}

// A finished file that is still being copied: the end found in the part copied so far gives
// way to the rest once it arrives.
TEST(AcmSource, AFileBeingCopiedLengthensAsItArrives) {
    TempFolder folder;
    const std::string original = folder / "original.wav";
    const std::string copy = folder / "copy.wav";
    const std::vector<int32_t> aSamples = Ramp(20000, 11);
    {
        LSoundSinkRef pSink = LMakeRef<LSNKACMFile>(original, Suggested(WAVE_FORMAT_IMA_ADPCM, 4));
        pSink->Write(aSamples.data(), 20000);
    }
    const std::vector<uint8_t> bytes = ReadBytes(original);
    const std::vector<int16_t> whole = ReadAll16(*LWaveFile::OpenSource(original));
    // The copy holds the header and only the first 3000 bytes of the file. The first read stops at
    // what those bytes decode to.
    WriteBytes(copy, std::vector<uint8_t>(bytes.begin(), bytes.begin() + 3000));
    LSoundSourceRef pSource = LWaveFile::OpenSource(copy);
    const std::vector<int16_t> first = ReadAll16(*pSource);
    ASSERT_GT(first.size(), 4000u);
    ASSERT_LT(first.size(), 8000u);
    EXPECT_EQ(first, Slice(whole, 0, first.size()));
    WriteBytes(copy, bytes);
    // The same source now reports the whole length without being reopened.
    EXPECT_EQ(pSource->GetEndSample(), static_cast<int32_t>(whole.size()));
    const auto nRest = static_cast<int32_t>(whole.size() - first.size());
    // The rest is read from the position where the first full read stopped.
    EXPECT_EQ(ReadFrames(*pSource, nRest), Slice(whole, first.size(), nRest));
}

TEST(PcmSink, ContinuesAtAStartFrameAndSeeksOnlyBackwards) {
    TempFolder folder;
    const std::string path = (folder / "rec.wav");
    const std::vector<int32_t> aSamples = Ramp(1000, 13);
    {
        LSoundSinkRef pSink = LWaveFile::OpenSinkPCM(path, 8000, 0, 16, 1);
        pSink->Write(aSamples.data(), 1000);
        pSink->Seek(2000);  // forward: ignored
        EXPECT_EQ(pSink->Position(), 1000);
    }
    {
        LSoundSinkRef pSink = LWaveFile::OpenSinkPCM(path, 8000, 600, 16, 1);
        // A start frame of 600 takes the existing recording up at frame 600. The 100 frames
        // written there replace what followed, leaving 700 frames.
        EXPECT_EQ(pSink->Position(), 600);
        pSink->Write(aSamples.data(), 100);
    }
    std::vector<int32_t> expected(aSamples.begin(), aSamples.begin() + 600);
    expected.insert(expected.end(), aSamples.begin(), aSamples.begin() + 100);
    LSoundSourceRef pSource = LWaveFile::OpenSource(path);
    ASSERT_EQ(pSource->GetEndSample(), 700);
    std::vector<int32_t> back(700);
    pSource->Read(back.data(), 700);
    EXPECT_EQ(back, expected);
    {
        // A start beyond the recording continues at its end instead of leaving a gap the
        // header would count but the file does not hold.
        LSoundSinkRef pSink = LWaveFile::OpenSinkPCM(path, 8000, 5000, 16, 1);
        EXPECT_EQ(pSink->Position(), 700);
        pSink->Seek(-5);
        // A seek before the start clamps to frame 0.
        EXPECT_EQ(pSink->Position(), 0);
        pSink->Write(aSamples.data(), 10);
    }
    // Writing 10 frames at frame 0 leaves only those 10 frames: 46 header bytes and 20 data bytes.
    EXPECT_EQ(ReadBytes(path).size(), 46u + 20u);
    EXPECT_EQ(LWaveFile::OpenSource(path)->GetEndSample(), 10);
}

// A copy writes full blocks and holds back the part of a page after each; anything shorter, a
// seek back and the end bring the file up to date.
TEST(PcmSink, FullBlocksGoOutInWholePagesAndShorterWritesWhole) {
    TempFolder folder;
    const std::string path = (folder / "copy.wav");
    const std::vector<int32_t> aSamples = Ramp(3 * LSOUND_MAX_READ_FRAMES, 7);
    const size_t nFull = LSOUND_MAX_READ_FRAMES;
    {
        LSoundSinkRef pSink = LWaveFile::OpenSinkPCM(path, 8000, 0, 16, 1);
        pSink->Write(aSamples.data(), LSOUND_MAX_READ_FRAMES);
        // After a full block, only whole 4096-byte pages go to the file: 46 + 2 × 8192 = 16430
        // bytes round down to 16384.
        EXPECT_EQ(ReadBytes(path).size(), (46 + 2 * nFull) / 4096 * 4096);
        pSink->Write(aSamples.data() + nFull, 100);
        // A shorter write brings the file up to its position, including the part of a page held
        // back before it.
        EXPECT_EQ(ReadBytes(path).size(), 46 + 2 * (nFull + 100));
        pSink->Write(aSamples.data() + nFull + 100, LSOUND_MAX_READ_FRAMES);
        // Seeking back to 50 frames past the first block brings the file up to date and ends it
        // there.
        pSink->Seek(LSOUND_MAX_READ_FRAMES + 50);
        EXPECT_EQ(ReadBytes(path).size(), 46 + 2 * (nFull + 50));
        pSink->Write(aSamples.data(), LSOUND_MAX_READ_FRAMES);
        EXPECT_EQ(pSink->Position(), int32_t(2 * nFull + 50));
    }
    // The first nFull + 50 frames, then the first block written again from the seek position.
    std::vector<int32_t> expected(aSamples.begin(), aSamples.begin() + long(nFull + 50));
    expected.insert(expected.end(), aSamples.begin(), aSamples.begin() + long(nFull));
    LSoundSourceRef pSource = LWaveFile::OpenSource(path);
    ASSERT_EQ(pSource->GetEndSample(), int32_t(expected.size()));
    std::vector<int32_t> back(expected.size());
    for (size_t i = 0; i < back.size(); i += nFull) {
        pSource->Read(back.data() + i, int32_t(std::min(nFull, back.size() - i)));
    }
    EXPECT_EQ(back, expected);
}

// The writer records in small pieces while the reader follows with what is there, waiting
// whenever it catches up, until the writer closes the file.
TEST(PcmSource, FollowsAFileWhileItIsBeingWritten) {
    TempFolder folder;
    const std::string path = (folder / "growing.wav");
    const int32_t nTotal = 40000;
    const std::vector<int32_t> aSamples = Ramp(nTotal, 3);
    LSoundSinkRef pSink = LWaveFile::OpenSinkPCM(path, 8000, 0, 16, 1);
    pSink->Write(aSamples.data(), 1000);
    // The writer waits for this flag before closing, so the reader sees the file as still being
    // written at least once.
    std::atomic<bool> bStreamingSeen = false;
    std::thread writer([&] {
        // Writes of 777 frames with 2 ms pauses let the reader catch up and wait between them.
        for (int32_t i = 1000; i < nTotal; i += 777) {
            pSink->Write(aSamples.data() + i, std::min(777, nTotal - i));
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        while (!bStreamingSeen) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        pSink.Reset();
    });
    LSoundSourceRef pSource = LWaveFile::OpenSource(path);
    ASSERT_EQ(pSource->Error(), 0);
    std::vector<int32_t> got;
    std::vector<int32_t> block(LSOUND_MAX_READ_FRAMES);
    int nWaits = 0;
    for (;;) {
        // End and streaming state are read fresh on each turn, since the writer changes both.
        const int32_t nEnd = pSource->GetEndSample();
        const bool bStreaming = pSource->IsStreaming();
        if (bStreaming) {
            bStreamingSeen = true;
        }
        if (pSource->GetPosition() < nEnd) {
            const int32_t n = std::min(LSOUND_MAX_READ_FRAMES, nEnd - pSource->GetPosition());
            pSource->Read(block.data(), n);
            got.insert(got.end(), block.begin(), block.begin() + n);
        } else if (bStreaming) {
            // Caught up with a file that is still open, so the reader waits instead of stopping.
            pSource->WaitForData(1);
            ++nWaits;
        } else {
            break;
        }
    }
    writer.join();
    // At least one wait shows the reader did reach the live end before the file was finished.
    EXPECT_GT(nWaits, 0);
    EXPECT_FALSE(pSource->IsStreaming());
    // Once the writer is gone, the end is the full recording and all of it was read in order.
    EXPECT_EQ(pSource->GetEndSample(), nTotal);
    EXPECT_EQ(got, aSamples);
}

}  // namespace

namespace {

TEST(OpenSoundFile, ChoosesTheOpenerByExtension) {
    TempFolder folder;
    const std::vector<uint8_t> wave = Riff({Fmt(1, 1, 8000, 16), Data(kSamples)});
    WriteBytes((folder / "upper.WAV"), wave);
    WriteBytes((folder / "wave.data"), wave);
    WriteBytes((folder / "dotted.dir.wav"), wave);
    // The extension is matched without regard to case. Only the name's last extension counts, so
    // "dotted.dir.wav" opens as a wave.
    EXPECT_EQ(OpenSoundFile((folder / "upper.WAV"))->Error(), 0);
    EXPECT_EQ(OpenSoundFile((folder / "dotted.dir.wav"))->Error(), 0);
    EXPECT_TRUE(IsSoundFileType("a/b.Mp3"));
    // Only the last path component is looked at, so a ".wav" directory does not make "b" a sound
    // file.
    EXPECT_FALSE(IsSoundFileType("a.wav/b"));
    // Bytes that form a valid WAVE file still give error 3 under a ".data" name, so the opener is
    // chosen by extension, not by content.
    EXPECT_EQ(OpenSoundFile((folder / "wave.data"))->Error(), 3);
    EXPECT_EQ(OpenSoundFile((folder / "missing.wav"))->Error(), 4);
}

}  // namespace
