#pragma once

#include <cstdint>
#include <vector>

#include "codecs/Mp3BitReader.h"

// Lookup tables for the layer III Huffman codes, built once for the process. A code is read
// with one look-up of its first kPrimaryBits bits and, for longer words, one more in a
// second-level table.
class Mp3HuffmanDecoder {
public:
    static const Mp3HuffmanDecoder& Instance();

    // One (x, y) pair of big_values table iTable, sign bits and linbits included.
    void DecodePair(int iTable, Mp3BitReader& bits, int& x, int& y) const;
    // One (v, w, x, y) quadruple of count1 table iTable (0 = A, 1 = B), signs included.
    void DecodeQuad(int iTable, Mp3BitReader& bits, int* pnValues) const;

private:
    Mp3HuffmanDecoder();
    int Build(int iCode);
    int Lookup(int iCode, Mp3BitReader& bits) const;
    void DecodeShortPair(int iTable, Mp3BitReader& bits, int& x, int& y) const;
    static void ApplySigns(Mp3BitReader& bits, int* pnValues, int nCount);

    static constexpr int kPrimaryBits = 8;
    static constexpr int kCodes = 34;  // 32 big_values tables, then count1 A and B

    // Entry: bit 31 set = link (bits 0..23 second-level offset, bits 24..28 its width in bits);
    // clear = leaf (bits 0..7 row << 4 | column, bits 8..12 code length).
    std::vector<uint32_t> m_auEntries;
    int m_aiRoot[kCodes] = {};
};
