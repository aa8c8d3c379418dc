#pragma once

#include <cstdint>

// One layer III Huffman code as printed in ISO/IEC 11172-3 Table B.7: a square of
// nSize x nSize value pairs with a code word and its length for each, plus the number of
// linbits that extend the value 15.
struct Mp3HuffmanCode {
    int nSize;
    int nLinbits;
    const uint16_t* pCodes;
    const uint8_t* pLengths;
};

// Indexed by table_select; tables 0, 4 and 14 carry no code.
extern const Mp3HuffmanCode kMp3BigValueCodes[32];
// Indexed by count1table_select; the entries are 16 quadruples (nSize 4 for 4 x 4 slots).
extern const Mp3HuffmanCode kMp3Count1Codes[2];
