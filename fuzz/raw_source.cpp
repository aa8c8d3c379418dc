// Headerless sources on arbitrary bytes: the first byte chooses the codec (all seven and one
// unknown) and the channel count, the rest is the file. Reads of odd lengths, seeks before the
// start, into the middle and past the end must all complete within the declared peak.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "codecs/LRawFile.h"

namespace {

std::string ScratchFile() {
    static std::string path = [] {
        std::string pattern = "/tmp/fuzz-raw-source-XXXXXX";
        const int fd = mkstemp(pattern.data());
        close(fd);
        return pattern;
    }();
    return path;
}

void WriteFile(const std::string& path, const uint8_t* pData, size_t nSize) {
    std::FILE* pFile = std::fopen(path.c_str(), "wb");
    std::fwrite(pData, 1, nSize, pFile);
    std::fclose(pFile);
}

void ReadChecked(LSoundSourceBase& source, std::vector<int32_t>& buffer, int32_t nFrames) {
    const int32_t iBefore = source.GetPosition();
    source.Read(buffer.data(), nFrames);
    const size_t nSamples = static_cast<size_t>(nFrames) * source.Channels();
    for (size_t i = 0; i < nSamples; ++i) {
        if (buffer[i] > source.Peak() || buffer[i] < -source.Peak()) {
            std::abort();
        }
    }
    if (source.GetPosition() != iBefore + nFrames) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
    if (nSize == 0) {
        return 0;
    }
    LRawSettings settings;
    settings.iCodec = pData[0] & 7;
    settings.nChannels = static_cast<uint8_t>(1 + (pData[0] >> 3 & 1));
    settings.nSampleRate = 8000;
    const std::string path = ScratchFile();
    WriteFile(path, pData + 1, nSize - 1);

    LSoundSourceRef pSource = LRawFile::OpenSource(path, settings);
    if (pSource->Error() != LSOUND_OK) {
        return 0;
    }
    std::vector<int32_t> buffer(static_cast<size_t>(LSOUND_MAX_READ_FRAMES) * pSource->Channels());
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
