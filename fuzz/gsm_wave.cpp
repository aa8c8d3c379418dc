// GSM 06.10 WAV files on arbitrary bytes. An input that starts with "RIFF" is the whole file;
// any other input is coded data behind a tag-49 header whose data size field is the input's
// first four bytes (so sizes beyond, within and without the data, and the streaming size, come
// up). The file is opened through the WAV reader as in the player, read in uneven pieces, sought
// to places derived from the input, near both ends and past them, and read again.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "SourceFuzzing.h"
#include "codecs/ByteOrder.h"
#include "codecs/LGSMWaveSink.h"
#include "codecs/LGSMWaveSource.h"
#include "codecs/LWaveFile.h"
#include "codecs/WaveHeader.h"

namespace {

// Enough to cross several blocks without reading the 2^31 frames a forged size can claim.
constexpr int32_t kMaxFramesRead = 20000;

std::vector<uint8_t> WaveFile(const uint8_t* pData, size_t nSize) {
    if (nSize >= 4 && std::equal(pData, pData + 4, "RIFF")) {
        return {pData, pData + nSize};
    }
    const uint32_t uSizeField = nSize >= 4 ? ReadLE32(pData) : 0;
    std::vector<uint8_t> file = BuildWaveHeader(LGSMWaveSink::Format(8000), uSizeField);
    file.insert(file.end(), pData + std::min<size_t>(nSize, 4), pData + nSize);
    return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
    const std::vector<uint8_t> file = WaveFile(pData, nSize);
    LSoundSourceRef pSource = LWaveFile::OpenSource(WriteScratch(file.data(), file.size()));
    if (dynamic_cast<LGSMWaveSource*>(pSource.Get()) == nullptr) {
        return 0;  // other formats have fuzz targets of their own
    }
    std::vector<int32_t> buffer;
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
    for (int32_t iTarget :
         {iSeed, nEnd - 1, nEnd, std::min(nEnd, INT32_MAX - 5) + 5, -iSeed - 1, 321}) {
        pSource->Seek(iTarget);
        ReadChecked(*pSource, buffer, 700);
    }
    return 0;
}
