#pragma once

#include <cstddef>
#include <cstdint>

// ITU-T G.711 companding: one byte per sample, decoded to 16-bit linear values. Shared by the
// WAV codecs (tags 6 and 7) and the headerless telephone files.

int16_t G711ALawDecode(uint8_t uCode);
int16_t G711MuLawDecode(uint8_t uCode);
uint8_t G711ALawEncode(int16_t iSample);
uint8_t G711MuLawEncode(int16_t iSample);

void G711ALawDecodeBlock(const uint8_t* pCodes, int16_t* pSamples, size_t nSamples);
void G711MuLawDecodeBlock(const uint8_t* pCodes, int16_t* pSamples, size_t nSamples);
void G711ALawEncodeBlock(const int16_t* pSamples, uint8_t* pCodes, size_t nSamples);
void G711MuLawEncodeBlock(const int16_t* pSamples, uint8_t* pCodes, size_t nSamples);
