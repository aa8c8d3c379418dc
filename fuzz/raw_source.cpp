// Headerless sources on arbitrary bytes: the first byte chooses the codec (all seven and one
// unknown) and the channel count, the rest is the file. Reads of odd lengths, seeks before the
// start, into the middle and past the end must all complete within the declared peak.
#include <cstdint>
#include <vector>

#include "SourceFuzzing.h"
#include "codecs/LRawFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
    if (nSize == 0) {
        return 0;
    }
    LRawSettings settings;
    settings.iCodec = pData[0] & 7;
    settings.nChannels = static_cast<uint8_t>(1 + (pData[0] >> 3 & 1));
    settings.nSampleRate = 8000;
    LSoundSourceRef pSource = LRawFile::OpenSource(WriteScratch(pData + 1, nSize - 1), settings);
    if (pSource->Error() != LSOUND_OK) {
        return 0;
    }
    std::vector<int32_t> buffer;
    for (int32_t nPiece : {1, 3, 8191, 2}) {
        ReadChecked(*pSource, buffer, nPiece);
    }
    const int32_t nEnd = pSource->GetEndSample();
    for (int32_t iTarget : {-5, nEnd / 2 + 1, nEnd - 1, nEnd + 3}) {
        pSource->Seek(iTarget);
        ReadChecked(*pSource, buffer, 7);
    }
    return 0;
}
