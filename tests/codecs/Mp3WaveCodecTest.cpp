/*
 * Checks the decoder for Layer III data held in wave files, using material that lame encodes at
 * run time. The reference for each check is the frames that LMP3Source gives when it reads the
 * same mp3 file directly. The codec decoder is fed the bytes in pieces of several sizes and must
 * give exactly those frames. A wave file built around the mp3 bytes is opened through LWaveFile,
 * and its length must survive seeks past the end. Bytes-per-second fields of absurd size must
 * neither blow up the source's buffers nor starve the decoder.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <fstream>
#include <new>

#include "codecs/LCodec.h"
#include "codecs/LMP3Source.h"
#include "codecs/LWaveFile.h"
#include "codecs/Mp3TestFiles.h"
#include "codecs/WaveHeader.h"

namespace {

// The later tests pass nBytesPerSec explicitly, because the wave source turns the data's byte
// count into frames through it.
LWaveFormat Mp3Format(int nChannels, int nRate, uint32_t nBytesPerSec = 16000) {
    LWaveFormat format;
    format.wFormatTag = WAVE_FORMAT_MPEGLAYER3;
    format.nChannels = static_cast<uint16_t>(nChannels);
    format.nSamplesPerSec = static_cast<uint32_t>(nRate);
    format.nAvgBytesPerSec = nBytesPerSec;
    format.nBlockAlign = 1;
    format.extra = {1, 0, 2, 0, 0, 0, 0x71, 0x01, 1, 0, 0x71, 0x05};
    return format;
}

// Feeds the data in pieces of nPiece bytes the way a file source does: unused bytes stay at
// the front of the input, the output has room for 8192 frames.
std::vector<int16_t> DecodeInPieces(LCodecDecoder& decoder, const std::vector<uint8_t>& data,
                                    size_t nPiece, int nChannels) {
    std::vector<int16_t> out, block(8192 * nChannels);
    std::vector<uint8_t> pending;
    size_t iNext = 0;
    for (int nRounds = 0; nRounds < 100000; ++nRounds) {
        // Once every byte has been appended, nTake is 0, and later rounds only drain what the
        // decoder still holds. The 100000-round cap ends the loop if the decoder never reports a
        // frame count of zero or less.
        const size_t nTake = std::min(nPiece, data.size() - iNext);
        pending.insert(pending.end(), data.begin() + iNext, data.begin() + iNext + nTake);
        iNext += nTake;
        const bool bEnd = iNext == data.size();
        size_t nUsed = 0;
        const long nFrames =
            decoder.Decode(pending.data(), pending.size(), bEnd, block.data(), 8192, nUsed);
        EXPECT_GE(nFrames, 0);
        // Only the bytes the decoder used are dropped, so a partial frame is joined with the next
        // piece. At 48 kbit/s and 22050 Hz a Layer III frame is about 156 bytes (72 × 48000 /
        // 22050), so a 97-byte piece never holds a whole frame.
        pending.erase(pending.begin(), pending.begin() + nUsed);
        // A negative result adds no samples, while the EXPECT above still records it.
        out.insert(out.end(), block.begin(), block.begin() + std::max(nFrames, 0L) * nChannels);
        // Before the last piece, a result of zero only means that more bytes are needed, so the
        // loop stops only once the end has been signalled and nothing more comes out.
        if (bEnd && nFrames <= 0) {
            break;
        }
    }
    return out;
}

TEST(Mp3WaveCodec, DecodesLayerThreeDataLikeTheFileSourceWhateverThePieces) {
    TempFolder folder;
    for (int nChannels : {1, 2}) {
        const std::string mp3 = mp3test::MakeMp3(folder, "wave" + std::to_string(nChannels), 22050,
                                                 nChannels, "-b 48 -t");
        const std::vector<uint8_t> data = ReadBytes(mp3);
        const std::vector<int16_t> expected =
            mp3test::ReadToEnd(*LMakeRef<LMP3Source>(mp3.c_str()));
        ASSERT_FALSE(expected.empty());
        // Using data.size() as the piece size hands the decoder the whole file in one call.
        for (size_t nPiece : {size_t{97}, size_t{1000}, data.size()}) {
            std::unique_ptr<LCodecDecoder> pDecoder =
                LCodecOpenDecoder(Mp3Format(nChannels, 22050));
            ASSERT_NE(pDecoder, nullptr);
            EXPECT_EQ(DecodeInPieces(*pDecoder, data, nPiece, nChannels), expected)
                << nChannels << " channels, pieces of " << nPiece;
        }
    }
}

// Three channels are refused with a null decoder. Junk that holds no frame must be consumed in
// full with zero frames, so that a caller looping until no frames come back stops.
TEST(Mp3WaveCodec, RefusesMoreThanTwoChannelsAndEndsOnData) {
    EXPECT_EQ(LCodecOpenDecoder(Mp3Format(3, 44100)), nullptr);
    std::unique_ptr<LCodecDecoder> pDecoder = LCodecOpenDecoder(Mp3Format(2, 44100));
    ASSERT_NE(pDecoder, nullptr);
    const std::vector<uint8_t> junk(5000, 0);
    std::vector<int16_t> out(8192 * 2);
    size_t nUsed = 0;
    EXPECT_EQ(pDecoder->Decode(junk.data(), junk.size(), true, out.data(), 8192, nUsed), 0);
    EXPECT_EQ(nUsed, junk.size());
}

// Layer III frames vary in length, so once a seek passes the data only its length can tell
// where the end is: converted through the bytes-per-second rate, as before any seek.
TEST(Mp3WaveCodec, SeekingPastTheEndKeepsTheLengthOfTheData) {
    TempFolder folder;
    const std::vector<uint8_t> mp3 =
        ReadBytes(mp3test::MakeMp3(folder, "past", 22050, 1, "-b 48 -t"));
    ASSERT_FALSE(mp3.empty());
    // lame -b 48 gives a constant 48 kbit/s, which is 6000 bytes a second. The header therefore
    // claims the true rate, and nLength = size × 22050 / 6000, worked out in 64 bits so the
    // product cannot overflow.
    const uint32_t nBytesPerSec = 48000 / 8;
    std::vector<uint8_t> wave =
        BuildWaveHeader(Mp3Format(1, 22050, nBytesPerSec), static_cast<uint32_t>(mp3.size()));
    wave.insert(wave.end(), mp3.begin(), mp3.end());
    const std::string path = folder / "past.wav";
    WriteBytes(path, wave);
    LSoundSourceRef pSource = LWaveFile::OpenSource(path);
    ASSERT_EQ(pSource->Error(), 0);
    const auto nLength =
        static_cast<int32_t>(static_cast<int64_t>(mp3.size()) * 22050 / nBytesPerSec);
    EXPECT_EQ(pSource->GetEndSample(), nLength);
    // The two seeks go one second past the end and close to the top of int32. Each read there
    // gives silence, moves the position on by 100 and leaves the length unchanged.
    for (int32_t iFrame : {nLength + 22050, 0x7fff0000}) {
        pSource->Seek(iFrame);
        EXPECT_EQ(pSource->GetEndSample(), nLength) << iFrame;
        // The block is filled with 1, so the check proves that Read wrote zeros rather than
        // leaving the buffer untouched.
        std::vector<int32_t> block(100, 1);
        pSource->Read(block.data(), 100);
        EXPECT_EQ(block, std::vector<int32_t>(100, 0)) << iFrame;
        EXPECT_EQ(pSource->GetPosition(), iFrame + 100);
        EXPECT_EQ(pSource->GetEndSample(), nLength) << iFrame;
    }
}

// Lets the process map only nMoreBytes beyond what it maps now, so that a buffer sized by an
// absurd header fails to allocate here instead of taking the machine's memory.
class AddressSpaceLimit {
public:
    // The new cap is the pages the process maps now, read from the first field of
    // /proc/self/statm, times the page size, plus nMoreBytes. The old limits are kept in saved.
    explicit AddressSpaceLimit(rlim_t nMoreBytes) {
        getrlimit(RLIMIT_AS, &saved);
        rlim_t nPages = 0;
        std::ifstream("/proc/self/statm") >> nPages;
        rlimit limited = saved;
        limited.rlim_cur = nPages * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + nMoreBytes;
        setrlimit(RLIMIT_AS, &limited);
    }
    // The limit is restored on every exit, including unwinding from bad_alloc, so later tests run
    // unconstrained. Copying is deleted so that a second copy cannot restore the limit again
    // later.
    ~AddressSpaceLimit() { setrlimit(RLIMIT_AS, &saved); }
    AddressSpaceLimit(const AddressSpaceLimit&) = delete;
    AddressSpaceLimit& operator=(const AddressSpaceLimit&) = delete;

private:
    rlimit saved{};
};

// The bytes-per-second field sizes the source's buffer; whatever it claims, the frames decode.
TEST(Mp3WaveCodec, AnAbsurdBytesPerSecondNeitherExhaustsMemoryNorStarvesTheDecoder) {
    // The cases cover a sample rate of 1 with the largest 32-bit byte rate, the same byte rate at
    // 22050 Hz, and 1 byte a second, which would size a tiny buffer.
    struct Case {
        const char* szName;
        int nRate;
        uint32_t nBytesPerSec;
    } aCases[] = {
        {"rate 1, 4 GB a second", 1, 0xffffffff},
        {"4 GB a second", 22050, 0xffffffff},
        {"1 byte a second", 22050, 1},
    };
    TempFolder folder;
    const std::string mp3 = mp3test::MakeMp3(folder, "rate", 22050, 1, "-b 48 -t");
    const std::vector<uint8_t> data = ReadBytes(mp3);
    const std::vector<int16_t> expected = mp3test::ReadToEnd(*LMakeRef<LMP3Source>(mp3.c_str()));
    ASSERT_FALSE(expected.empty());
    for (const Case& c : aCases) {
        SCOPED_TRACE(c.szName);
        std::vector<uint8_t> wave = BuildWaveHeader(Mp3Format(1, c.nRate, c.nBytesPerSec),
                                                    static_cast<uint32_t>(data.size()));
        wave.insert(wave.end(), data.begin(), data.end());
        const std::string path = folder / "rate.wav";
        WriteBytes(path, wave);
        std::vector<int32_t> decoded(expected.size());
        try {
            // 256 MB is allowed above the current mapping while the source opens and reads. The
            // limit object is destroyed before the catch runs.
            AddressSpaceLimit limit(size_t{256} << 20);
            LSoundSourceRef pSource = LWaveFile::OpenSource(path);
            ASSERT_EQ(pSource->Error(), LSOUND_OK);
            // The data is mono, so decoded holds one sample per frame, and it is read in chunks no
            // larger than LSOUND_MAX_READ_FRAMES.
            for (size_t i = 0; i < decoded.size(); i += LSOUND_MAX_READ_FRAMES) {
                pSource->Read(decoded.data() + i, static_cast<int32_t>(std::min<size_t>(
                                                      LSOUND_MAX_READ_FRAMES, decoded.size() - i)));
            }
        } catch (const std::bad_alloc&) {
            ADD_FAILURE() << "the source's buffers did not fit in 256 MB";
            continue;
        }
        std::vector<int16_t> back(decoded.size());
        // The samples are narrowed back to 16 bits so that they compare with ReadToEnd's output.
        std::transform(decoded.begin(), decoded.end(), back.begin(), LSampleTo16);
        EXPECT_EQ(back, expected);
    }
}

}  // namespace
