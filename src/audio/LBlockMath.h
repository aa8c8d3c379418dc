#pragma once

#include <cstdint>

// Whole-block arithmetic on chain samples, four lanes at a time.

// The largest magnitude over all samples of a block (INT32_MAX for INT32_MIN).
int32_t LBlockPeak(const int32_t* pSamples, int32_t nCount);

// LBlockPeak for the baseline vector unit or (bWide) the wide one where the processor has it
// (nullptr where not). Both give the same result.
using LBlockPeakFunction = int32_t (*)(const int32_t* pSamples, int32_t nCount);
LBlockPeakFunction LBlockPeakKernel(bool bWide);

// Every sample x becomes (x + half) >> nShift, rounding to the nearest, and is also stored as a
// double in pExact.
void LBlockShiftRound(int32_t* pSamples, double* pExact, int32_t nCount, int nShift);
