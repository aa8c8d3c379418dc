// The WAV reader and the codec service's decoders on arbitrary bytes: the bytes as a WAV file
// (opened, read, sought and read again), and as compressed data behind a format block made
// from the first bytes. Either ends in silence or an error code, never in a crash.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "codecs/LCodec.h"
#include "codecs/LWaveFile.h"

namespace {

// Enough to reach every decoder's end-of-data paths without making long files slow.
constexpr int32_t kMaxFrames = 1 << 16;

// A single path per process, built on the first call from a random number in the temporary folder,
// so that separate fuzzing processes are unlikely to write the same file.
const std::string& ScratchFile() {
    static const std::string path = [] {
        std::random_device random;
        return (std::filesystem::temp_directory_path() /
                ("orvanta-fuzz-wav-" + std::to_string(random()) + ".wav"))
            .string();
    }();
    return path;
}

// Reads whole blocks of LSOUND_MAX_READ_FRAMES. It stops once nFrames have been asked for or the
// position reaches the end sample, so a request of 2 * LSOUND_MAX_READ_FRAMES makes at most two
// reads.
void ReadSome(LSoundSourceBase& source, int32_t nFrames) {
    std::vector<int32_t> block(static_cast<size_t>(LSOUND_MAX_READ_FRAMES) * source.Channels());
    for (int32_t nDone = 0; nDone < nFrames; nDone += LSOUND_MAX_READ_FRAMES) {
        source.Read(block.data(), LSOUND_MAX_READ_FRAMES);
        if (source.GetPosition() >= source.GetEndSample()) {
            return;
        }
    }
}

void ReadAsFile(const uint8_t* pData, size_t nSize) {
    std::ofstream(ScratchFile(), std::ios::binary)
        .write(reinterpret_cast<const char*>(pData), static_cast<std::streamsize>(nSize));
    // Writes the bytes, then opens them as a WAV file and stops on any open error. It then reads,
    // seeks about a third of the way in (shifted by the size modulo 977), 10 past the end and 5
    // before the start, reading after each seek.
    LWaveFile::IsPCMWave(ScratchFile());
    LSoundSourceRef pSource = LWaveFile::OpenSource(ScratchFile());
    if (pSource->Error() != LSOUND_OK) {
        return;
    }
    ReadSome(*pSource, kMaxFrames);
    const int32_t nEnd = pSource->GetEndSample();
    pSource->Seek(nEnd / 3 + static_cast<int32_t>(nSize % 977));
    ReadSome(*pSource, 2 * LSOUND_MAX_READ_FRAMES);
    // Past the end only when adding 10 cannot overflow int32_t.
    pSource->Seek(nEnd < INT32_MAX - 10 ? nEnd + 10 : nEnd);
    ReadSome(*pSource, LSOUND_MAX_READ_FRAMES);
    pSource->Seek(-5);
    ReadSome(*pSource, LSOUND_MAX_READ_FRAMES);
}

// The first six bytes make the format block. Byte 0 picks the tag, byte 1 gives 1 to 8 channels,
// bytes 2 and 3 are the block align in little-endian order, byte 4 is the bits per sample, and
// byte 5 is the length of the extra bytes, clamped to what follows. With byte 5 at 200 and 50
// bytes in all, nExtra is 44 and no compressed data is left.
void DecodeAsBlocks(const uint8_t* pData, size_t nSize) {
    constexpr uint16_t aTags[] = {WAVE_FORMAT_PCM,       WAVE_FORMAT_IEEE_FLOAT, WAVE_FORMAT_ALAW,
                                  WAVE_FORMAT_MULAW,     WAVE_FORMAT_IMA_ADPCM,  WAVE_FORMAT_ADPCM,
                                  WAVE_FORMAT_EXTENSIBLE};
    if (nSize < 8) {
        return;
    }
    LWaveFormat format;
    format.wFormatTag = aTags[pData[0] % std::size(aTags)];
    format.nChannels = static_cast<uint16_t>(1 + pData[1] % 8);
    format.nSamplesPerSec = 8000;
    format.nBlockAlign = static_cast<uint16_t>(pData[2] | (pData[3] << 8));
    format.wBitsPerSample = pData[4];
    const size_t nExtra = std::min<size_t>(pData[5], nSize - 6);
    format.extra.assign(pData + 6, pData + 6 + nExtra);
    std::unique_ptr<LCodecDecoder> pDecoder = LCodecOpenDecoder(format);
    if (!pDecoder) {
        return;
    }
    pDecoder->FramesInBytes(static_cast<int64_t>(nSize));
    // Output room is at least 8192 frames, or one whole block when that is larger; a negative
    // block count counts as zero.
    const size_t nFrames = std::max<size_t>(8192, std::max(pDecoder->FramesPerBlock(), 0));
    std::vector<int16_t> out(nFrames * format.nChannels);
    const uint8_t* pIn = pData + 6 + nExtra;
    size_t nLeft = nSize - 6 - nExtra;
    // Each pass decodes until Decode returns zero or less, moving the input on by nUsed each time.
    // The pass with the end flag lets the decoder finish whatever it still holds.
    for (bool bEnd : {false, true}) {
        size_t nUsed = 0;
        while (pDecoder->Decode(pIn, nLeft, bEnd, out.data(), nFrames, nUsed) > 0) {
            pIn += nUsed;
            nLeft -= nUsed;
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
    ReadAsFile(pData, nSize);
    DecodeAsBlocks(pData, nSize);
    return 0;
}
