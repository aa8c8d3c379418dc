/*
 * Runs GSM full-rate encoding and decoding on 160-sample frames and pairs them into 65-byte
 * blocks. The encoder pre-processes a frame, derives LARc and filters the frame in place into a
 * short-term residual with interpolated coefficients. It then codes each 40-sample sub-frame by
 * LTP and RPE, and keeps its own reconstruction in the dp history. The decoder reverses this: it
 * rebuilds the residual per sub-frame, applies the synthesis filter and then de-emphasis. Encoder
 * and decoder states are separate.
 */
#include "codecs/LGSMFrame.h"

#include <algorithm>
#include <cstring>

#include "codecs/GsmStages.h"

using gsm::Word;

namespace {

constexpr int kSubframe = 40;
constexpr int kHistory = 120;
// Lags run 40..120, so dp[k − N] with N up to 120 stays within the 120-sample history.
constexpr int kFirstLag = 40;
constexpr int kLastLag = 120;
// The decoder's de-emphasis can overshoot; the chain is promised no more than 32767 x 32.
constexpr int32_t kOutputPeak = 0xfffe0;

Word ClampToWord(int64_t value) {
    return static_cast<Word>(std::clamp<int64_t>(value, gsm::kMinWord, gsm::kMaxWord));
}

// Moves the 120-sample residual history on by one sub-frame and appends the new one.
void PushHistory(Word* history, const Word* excitation, const Word* prediction) {
    // memmove is used because the source and destination overlap; the oldest 40 samples drop out.
    std::memmove(history, history + kSubframe, (kHistory - kSubframe) * sizeof(Word));
    for (int k = 0; k < kSubframe; ++k) {
        history[kHistory - kSubframe + k] = gsm::Add(excitation[k], prediction[k]);
    }
}

// Runs a lattice filter over the four sub-segments, each with its interpolated coefficients.
template <typename Filter>
void FilterSegments(const Word* LARppPrevious, const Word* LARpp, Word* s, Filter filter) {
    // The segments cover s[0..12], s[13..26], s[27..39] and s[40..159], as kSegmentStart gives
    // them.
    Word rp[gsm::kSegmentCount][8];
    gsm::SegmentCoefficients(LARppPrevious, LARpp, rp);
    for (int segment = 0; segment < gsm::kSegmentCount; ++segment) {
        const int start = gsm::kSegmentStart[segment];
        filter(rp[segment], s + start, gsm::kSegmentStart[segment + 1] - start);
    }
}

}  // namespace

void LGSMFrame::Reset() {
    std::memset(&m_enc, 0, sizeof m_enc);
    std::memset(&m_dec, 0, sizeof m_dec);
    // A first sub-frame whose Nc is out of range then predicts with lag 40.
    m_dec.nLastLag = kFirstLag;
}

// Offset compensation (pole 1023/1024), then pre-emphasis by 880/1024 and scaling by 1/32.
void LGSMFrame::PreProcess(const int32_t* pSamples, Word* s) {
    for (int k = 0; k < kFrameSamples; ++k) {
        // iOffsetMemory holds about 1023 times the previous output, so b is x[k] − x[k−1] +
        // 1023/1024 × y[k−1], rounded. A step to 1000 from rest gives b = 1000 and a memory of
        // 1023000; the next equal sample then gives b = 999.
        const int64_t a =
            (int64_t{pSamples[k]} - m_enc.iPreviousInput) * 1024 + m_enc.iOffsetMemory;
        const int64_t b = (a + 512) >> 10;
        m_enc.iOffsetMemory = a - b;
        m_enc.iPreviousInput = pSamples[k];
        // The first sample of that step gives (1000 + 16) >> 5 = 31.
        s[k] = ClampToWord((b - ((m_enc.iPreviousCompensated * 880 + 512) >> 10) + 16) >> 5);
        m_enc.iPreviousCompensated = b;
    }
}

// De-emphasis by 880/1024 and scaling by 32.
void LGSMFrame::PostProcess(const Word* sr, int32_t* pSamples) {
    for (int k = 0; k < kFrameSamples; ++k) {
        const int32_t out = ((m_dec.iPreviousOutput * 880 + 512) >> 10) + sr[k] * 32;
        // The clamped value is also the one that feeds back into the next sample.
        m_dec.iPreviousOutput = std::clamp(out, -kOutputPeak, kOutputPeak);
        pSamples[k] = m_dec.iPreviousOutput;
    }
}

void LGSMFrame::EncodeNormal(const int32_t* pSamples, LGSMFrameParams& params) {
    Word s[kFrameSamples];
    PreProcess(pSamples, s);
    gsm::AnalyseLpc(s, params.LARc);

    Word LARpp[8];
    gsm::DecodeLar(params.LARc, LARpp);
    FilterSegments(m_enc.LARppPrevious, LARpp, s, [this](const Word* rp, Word* p, int count) {
        gsm::ShortTermAnalysis(m_enc.uShortTerm, rp, p, count);
    });
    // LARppPrevious is stored only after filtering, because FilterSegments interpolates from the
    // previous frame's LAR''.
    std::memcpy(m_enc.LARppPrevious, LARpp, sizeof LARpp);

    for (int j = 0; j < 4; ++j) {
        EncodeSubframe(j, s + j * kSubframe, params);
    }
}

void LGSMFrame::EncodeSubframe(int j, const Word* d, LGSMFrameParams& params) {
    const Word* dp = m_enc.dp + kHistory;
    gsm::LtpParameters(d, dp, params.Nc[j], params.bc[j]);

    Word dpp[kSubframe];
    Word e[kSubframe];
    gsm::LtpPrediction(params.bc[j], params.Nc[j], dp, dpp);
    for (int k = 0; k < kSubframe; ++k) {
        e[k] = gsm::Sub(d[k], dpp[k]);
    }

    gsm::EncodeRpe(e, params.Mc[j], params.xmaxc[j], params.xMc[j]);
    Word ep[kSubframe];
    // The encoder rebuilds the excitation as the decoder will and keeps that rebuilt value in dp
    // rather than e, so both sides predict from the same history.
    gsm::DecodeRpe(params.Mc[j], params.xmaxc[j], params.xMc[j], ep);
    PushHistory(m_enc.dp, ep, dpp);
}

void LGSMFrame::DecodeNormal(const LGSMFrameParams& params, int32_t* pSamples) {
    Word sr[kFrameSamples];
    for (int j = 0; j < 4; ++j) {
        // Sub-frames come first: each fills 40 residual samples of sr, which the synthesis filter
        // then turns into speech in place.
        DecodeSubframe(j, params, sr + j * kSubframe);
    }

    Word LARpp[8];
    gsm::DecodeLar(params.LARc, LARpp);
    FilterSegments(m_dec.LARppPrevious, LARpp, sr, [this](const Word* rrp, Word* p, int count) {
        gsm::ShortTermSynthesis(m_dec.vShortTerm, rrp, p, count);
    });
    std::memcpy(m_dec.LARppPrevious, LARpp, sizeof LARpp);

    PostProcess(sr, pSamples);
}

void LGSMFrame::DecodeSubframe(int j, const LGSMFrameParams& params, Word* drpOut) {
    Word erp[kSubframe];
    gsm::DecodeRpe(params.Mc[j], params.xmaxc[j], params.xMc[j], erp);

    const Word Nc = params.Nc[j];
    // An out-of-range Nc keeps the last valid lag, so Nc 20 arriving after 57 predicts with 57.
    if (Nc >= kFirstLag && Nc <= kLastLag) {
        m_dec.nLastLag = Nc;
    }
    Word drpp[kSubframe];
    gsm::LtpPrediction(params.bc[j], m_dec.nLastLag, m_dec.drp + kHistory, drpp);
    PushHistory(m_dec.drp, erp, drpp);
    std::memcpy(drpOut, m_dec.drp + kHistory - kSubframe, kSubframe * sizeof(Word));
}

void LGSMFrame::EncodeBlock(const int32_t* pSamples, uint8_t* pBlock) {
    LGSMFrameParams first;
    LGSMFrameParams second;
    // The second frame continues from the state the first frame left.
    EncodeNormal(pSamples, first);
    EncodeNormal(pSamples + kFrameSamples, second);
    PackBlock(first, second, pBlock);
}

void LGSMFrame::DecodeBlock(const uint8_t* pBlock, int32_t* pSamples) {
    LGSMFrameParams first;
    LGSMFrameParams second;
    UnpackBlock(pBlock, first, second);
    DecodeNormal(first, pSamples);
    DecodeNormal(second, pSamples + kFrameSamples);
}
