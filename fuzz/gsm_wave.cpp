// GSM 06.10 WAV files on arbitrary bytes. An input that starts with "RIFF" is the whole file;
// any other input is coded data behind a tag-49 header whose data size field is the input's
// first four bytes (so sizes beyond, within and without the data, and the streaming size, come
// up). The file is opened through the WAV reader as in the player, read in uneven pieces, sought
// to places derived from the input, past both ends, and read again. Every sample must stay
// within the source's declared peak.
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "codecs/ByteOrder.h"
#include "codecs/LGSMWaveSink.h"
#include "codecs/LGSMWaveSource.h"
#include "codecs/LWaveFile.h"
#include "codecs/WaveHeader.h"

namespace {

// Enough to cross several blocks without reading the 2^31 frames a forged size can claim.
constexpr int32_t kMaxFramesRead = 20000;

std::string ScratchFile() {
    static std::string path = [] {
        std::string pattern = "/tmp/fuzz-gsm-wave-XXXXXX";
        const int fd = mkstemp(pattern.data());
        close(fd);
        return pattern;
    }();
    return path;
}

void WriteFile(const std::string& path, const uint8_t* pData, size_t nSize) {
    std::vector<uint8_t> bytes;
    if (nSize >= 4 && std::equal(pData, pData + 4, "RIFF")) {
        bytes.assign(pData, pData + nSize);
    } else {
        const uint32_t uSizeField = nSize >= 4 ? ReadLE32(pData) : 0;
        bytes = BuildWaveHeader(LGSMWaveSink::Format(8000), uSizeField);
        bytes.insert(bytes.end(), pData + std::min<size_t>(nSize, 4), pData + nSize);
    }
    std::FILE* pFile = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), pFile);
    std::fclose(pFile);
}

void ReadChecked(LSoundSourceBase& source, std::vector<int32_t>& buffer, int32_t nFrames) {
    source.Read(buffer.data(), nFrames);
    const size_t nSamples = static_cast<size_t>(nFrames) * source.Channels();
    for (size_t i = 0; i < nSamples; ++i) {
        if (buffer[i] > source.Peak() || buffer[i] < -source.Peak()) {
            std::abort();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
    const std::string path = ScratchFile();
    WriteFile(path, pData, nSize);
    LSoundSourceRef pSource = LWaveFile::OpenSource(path);
    if (dynamic_cast<LGSMWaveSource*>(pSource.Get()) == nullptr) {
        return 0;  // other formats have fuzz targets of their own
    }
    std::vector<int32_t> buffer(static_cast<size_t>(LSOUND_MAX_READ_FRAMES) * pSource->Channels());
    const int32_t nEnd = pSource->GetEndSample();
    int32_t nRead = 0;
    for (int32_t nPiece : {1, 319, 641, 8192}) {
        ReadChecked(*pSource, buffer, nPiece);
        nRead += nPiece;
        if (nRead >= std::min(nEnd, kMaxFramesRead)) {
            break;
        }
    }
    const int32_t iSeed = nSize > 0 ? pData[nSize / 2] * 37 : 0;
    for (int32_t iTarget : {iSeed, nEnd - 1, nEnd, nEnd + 5, -iSeed - 1, 321}) {
        pSource->Seek(iTarget);
        ReadChecked(*pSource, buffer, 700);
        if (pSource->GetPosition() != iTarget + 700) {
            std::abort();
        }
    }
    return 0;
}
