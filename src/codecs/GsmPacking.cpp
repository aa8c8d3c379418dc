// The 65-byte block of WAV format tag 49: two 260-bit frames in one little-endian bit stream,
// every parameter least significant bit first, the second frame starting at bit 4 of byte 32.
#include <cstring>

#include "codecs/LGSMFrame.h"

namespace {

constexpr int kLarBits[8] = {6, 6, 5, 5, 4, 4, 3, 3};

// Visits every parameter of a frame in transmission order with its width in bits.
template <typename Params, typename Visit>
void ForEachField(Params& params, Visit visit) {
    for (int i = 0; i < 8; ++i) {
        visit(params.LARc[i], kLarBits[i]);
    }
    for (int j = 0; j < 4; ++j) {
        visit(params.Nc[j], 7);
        visit(params.bc[j], 2);
        visit(params.Mc[j], 2);
        visit(params.xmaxc[j], 6);
        for (int i = 0; i < 13; ++i) {
            visit(params.xMc[j][i], 3);
        }
    }
}

class BitWriter {
public:
    explicit BitWriter(uint8_t* pBytes) : pBytes(pBytes) {}
    void Put(gsm::Word value, int bits) {
        for (int b = 0; b < bits; ++b, ++nBit) {
            if (value >> b & 1) {
                pBytes[nBit >> 3] = static_cast<uint8_t>(pBytes[nBit >> 3] | 1 << (nBit & 7));
            }
        }
    }

private:
    uint8_t* pBytes;
    int nBit = 0;
};

// Fields are at most 7 bits wide, so each lies within two consecutive bytes.
class BitReader {
public:
    explicit BitReader(const uint8_t* pBytes) : pBytes(pBytes) {}
    gsm::Word Get(int bits) {
        const int iByte = nBit >> 3;
        int window = pBytes[iByte];
        if (iByte + 1 < LGSMFrame::kBlockBytes) {
            window |= pBytes[iByte + 1] << 8;
        }
        const int value = window >> (nBit & 7) & ((1 << bits) - 1);
        nBit += bits;
        return static_cast<gsm::Word>(value);
    }

private:
    const uint8_t* pBytes;
    int nBit = 0;
};

}  // namespace

void LGSMFrame::PackBlock(const LGSMFrameParams& first, const LGSMFrameParams& second,
                          uint8_t* pBlock) {
    std::memset(pBlock, 0, kBlockBytes);
    BitWriter writer(pBlock);
    auto put = [&writer](const gsm::Word& value, int bits) { writer.Put(value, bits); };
    ForEachField(first, put);
    ForEachField(second, put);
}

void LGSMFrame::UnpackBlock(const uint8_t* pBlock, LGSMFrameParams& first,
                            LGSMFrameParams& second) {
    BitReader reader(pBlock);
    auto get = [&reader](gsm::Word& value, int bits) { value = reader.Get(bits); };
    ForEachField(first, get);
    ForEachField(second, get);
}
