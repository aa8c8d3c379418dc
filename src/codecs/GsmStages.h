#pragma once

#include "codecs/GsmMath.h"

// The processing stages of GSM 06.10, each as its clause describes it. LAR arrays hold the
// eight coefficients at indices 0..7 (the standard's 1..8).
namespace gsm {

// Short-term (LPC) analysis, clauses 4.2.4 to 4.2.7.
void AnalyseLpc(Word* s, Word* LARc);

// Clause 4.2.8: LARc back to LAR''.
void DecodeLar(const Word* LARc, Word* LARpp);

// Clause 4.2.9: reflection coefficients for each of the four sub-segments of a frame,
// interpolated between the previous frame's LAR'' and this frame's.
constexpr int kSegmentCount = 4;
constexpr int kSegmentStart[kSegmentCount + 1] = {0, 13, 27, 40, 160};
void SegmentCoefficients(const Word* LARppPrevious, const Word* LARpp, Word rp[kSegmentCount][8]);

// Clause 4.2.10 (lattice analysis filter) and 4.3.4 (lattice synthesis filter), in place.
void ShortTermAnalysis(Word* u, const Word* rp, Word* s, int count);
void ShortTermSynthesis(Word* v, const Word* rrp, Word* s, int count);

// Clause 4.2.11: lag and gain code of one 40-sample sub-frame. dp points just past the 120
// samples of reconstructed residual history.
void LtpParameters(const Word* d, const Word* dp, Word& Nc, Word& bc);

// Clauses 4.2.12 and 4.3.2: the long-term prediction of one sub-frame, b'' x dp[k - N].
void LtpPrediction(Word bc, Word N, const Word* dp, Word* dpp);

// Clauses 4.2.13 to 4.2.15: weighting, grid selection and APCM quantisation of the LTP residual.
void EncodeRpe(const Word* e, Word& Mc, Word& xmaxc, Word* xMc);

// Clauses 4.2.16, 4.2.17 and 4.3.1: the reconstructed 40-sample excitation.
void DecodeRpe(Word Mc, Word xmaxc, const Word* xMc, Word* ep);

}  // namespace gsm
