// Decodes an MP3 file with LMP3Source to 16-bit PCM on standard output, reading the source as
// the source-to-sink copy does (blocks of 8192 frames until the position passes the length).
// Used by bench/mp3.sh when orvanta-cli is not built.

#include <algorithm>
#include <cstdio>
#include <vector>

#include "codecs/LMP3Source.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: mp3_decode FILE.mp3 > out.raw\n");
        return 2;
    }
    LRef<LMP3Source> pSource = LMakeRef<LMP3Source>(argv[1]);
    if (pSource->Error() != LSOUND_OK) {
        std::fprintf(stderr, "mp3_decode: cannot open %s\n", argv[1]);
        return 1;
    }
    const int nChannels = pSource->Channels();
    std::vector<int32_t> block(8192 * nChannels);
    std::vector<int16_t> pcm(8192 * nChannels);
    for (;;) {
        pSource->Read(block.data(), 8192);
        const bool bEnd = pSource->GetPosition() >= pSource->GetEndSample();
        const int32_t nValid =
            bEnd ? std::clamp(pSource->GetEndSample() - pSource->GetPosition() + 8192, 0, 8192)
                 : 8192;
        for (int32_t i = 0; i < nValid * nChannels; ++i) {
            pcm[i] = static_cast<int16_t>(std::clamp((block[i] + 8) >> 4, -32768, 32767));
        }
        std::fwrite(pcm.data(), sizeof(int16_t), static_cast<size_t>(nValid) * nChannels, stdout);
        if (bEnd) {
            return 0;
        }
    }
}
