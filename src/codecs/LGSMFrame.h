#pragma once

#include <cstdint>

#include "codecs/GsmMath.h"

// The 76 parameters of one 20 ms GSM 06.10 frame (260 bits), as transmitted: LARc already
// offset to be non-negative, xMc in 0..7.
struct LGSMFrameParams {
    gsm::Word LARc[8];
    gsm::Word Nc[4];
    gsm::Word bc[4];
    gsm::Word Mc[4];
    gsm::Word xmaxc[4];
    gsm::Word xMc[4][13];
};

// GSM 06.10 full-rate RPE-LTP encoder and decoder in the standard's fixed-point arithmetic, fed
// with and producing chain samples. One object keeps the state of one encoder and one decoder.
class LGSMFrame {
public:
    static constexpr int kFrameSamples = 160;
    static constexpr int kBlockSamples = 320;
    static constexpr int kBlockBytes = 65;

    LGSMFrame() { Reset(); }

    void Reset();

    void EncodeNormal(const int32_t* pSamples, LGSMFrameParams& params);
    void DecodeNormal(const LGSMFrameParams& params, int32_t* pSamples);

    // Two frames as the 65-byte block of WAV format tag 49.
    static void PackBlock(const LGSMFrameParams& first, const LGSMFrameParams& second,
                          uint8_t* pBlock);
    static void UnpackBlock(const uint8_t* pBlock, LGSMFrameParams& first, LGSMFrameParams& second);

    void EncodeBlock(const int32_t* pSamples, uint8_t* pBlock);
    void DecodeBlock(const uint8_t* pBlock, int32_t* pSamples);

private:
    struct Encoder {
        int64_t iOffsetMemory;  // a - b of the offset compensation, in 1/1024 units
        int32_t iPreviousInput;
        int64_t iPreviousCompensated;
        gsm::Word uShortTerm[8];
        gsm::Word LARppPrevious[8];
        gsm::Word dp[120];  // reconstructed short-term residual of the last 120 samples
    };
    struct Decoder {
        gsm::Word vShortTerm[9];
        gsm::Word LARppPrevious[8];
        gsm::Word drp[120];
        gsm::Word nLastLag;
        int32_t iPreviousOutput;
    };

    void PreProcess(const int32_t* pSamples, gsm::Word* s);
    void PostProcess(const gsm::Word* sr, int32_t* pSamples);
    void EncodeSubframe(int j, const gsm::Word* d, LGSMFrameParams& params);
    void DecodeSubframe(int j, const LGSMFrameParams& params, gsm::Word* drpOut);

    Encoder m_enc;
    Decoder m_dec;
};
