/*
 * Builds two-level lookup tables for the layer III Huffman codes and decodes big-value pairs and
 * count1 quads with them. Each code gets a primary table indexed by the next kPrimaryBits bits.
 * Its entries are leaves, or links to a secondary table for longer codes. Codes 0..31 are the
 * big-value tables and 32 upward the count1 tables. The one instance is built on first use and
 * then only read.
 */
#include "codecs/Mp3Huffman.h"

#include <algorithm>
#include <map>

#include "codecs/Mp3HuffmanTables.h"

namespace {

// Marks a link entry; its low 24 bits hold the secondary table's offset and bits 24..28 its width.
// Leaves never set it, as their length sits in bits 8..12.
constexpr uint32_t kLink = 0x80000000u;

const Mp3HuffmanCode& CodeAt(int iCode) {
    return iCode < 32 ? kMp3BigValueCodes[iCode] : kMp3Count1Codes[iCode - 32];
}

// Leaf layout: row << 4 | column in the low byte and bits to skip in bits 8..12. For long codes
// that count excludes the primary bits.
uint32_t Leaf(int iRow, int iColumn, int nLength) {
    return static_cast<uint32_t>((iRow << 4) | iColumn | (nLength << 8));
}

}  // namespace

// The sign bits of the non-zero values among pnValues[0..nCount), in order, from one peek.
void Mp3HuffmanDecoder::ApplySigns(Mp3BitReader& bits, int* pnValues, int nCount) {
    // Sign bits are taken in order, one per non-zero value, and only those are skipped. For
    // example, values {1, 0, 2, 0} with peeked bits 10.. negate the 1, keep the 2 and skip 2 bits.
    const uint32_t uSigns = bits.Peek(nCount);
    int nUsed = 0;
    for (int i = 0; i < nCount; ++i) {
        if (pnValues[i] != 0) {
            if ((uSigns >> (nCount - 1 - nUsed)) & 1) {
                pnValues[i] = -pnValues[i];
            }
            ++nUsed;
        }
    }
    bits.Skip(nUsed);
}

const Mp3HuffmanDecoder& Mp3HuffmanDecoder::Instance() {
    // A function-local static, so the tables are built once, with initialisation that C++ makes
    // thread-safe.
    static const Mp3HuffmanDecoder decoder;
    return decoder;
}

Mp3HuffmanDecoder::Mp3HuffmanDecoder() {
    for (int i = 0; i < kCodes; ++i) {
        m_aiRoot[i] = Build(i);
    }
}

// Returns the offset of the code's primary table, or -1 for tables without a code.
int Mp3HuffmanDecoder::Build(int iCode) {
    const Mp3HuffmanCode& code = CodeAt(iCode);
    if (code.pCodes == nullptr) {
        return -1;
    }
    const int iRoot = static_cast<int>(m_auEntries.size());
    // A zero-filled primary table of 2^kPrimaryBits entries is appended to the shared entry
    // vector.
    m_auEntries.resize(iRoot + (1 << kPrimaryBits), 0);
    const int nWords = code.nSize * code.nSize;
    std::map<int, int> widthByPrefix;
    for (int i = 0; i < nWords; ++i) {
        const int nLength = code.pLengths[i];
        const int uWord = code.pCodes[i];
        if (nLength <= kPrimaryBits) {
            // A short code fills every entry whose top nLength bits equal it, 2^(kPrimaryBits -
            // nLength) entries. A code 3 bits shorter than kPrimaryBits fills 8.
            const int iFirst = uWord << (kPrimaryBits - nLength);
            std::fill_n(m_auEntries.begin() + iRoot + iFirst, 1 << (kPrimaryBits - nLength),
                        Leaf(i / code.nSize, i % code.nSize, nLength));
        } else {
            // Long codes are grouped by their first kPrimaryBits bits; the group's secondary width
            // is its longest remainder.
            int& nWidth = widthByPrefix[uWord >> (nLength - kPrimaryBits)];
            nWidth = std::max(nWidth, nLength - kPrimaryBits);
        }
    }
    for (const auto& [iPrefix, nWidth] : widthByPrefix) {
        // The map visits prefixes in ascending order, so secondary tables follow the primary table
        // in prefix order.
        m_auEntries[iRoot + iPrefix] =
            kLink | static_cast<uint32_t>(m_auEntries.size()) | static_cast<uint32_t>(nWidth << 24);
        m_auEntries.resize(m_auEntries.size() + (1u << nWidth), 0);
    }
    for (int i = 0; i < nWords; ++i) {
        const int nLength = code.pLengths[i];
        if (nLength <= kPrimaryBits) {
            continue;
        }
        const int nRest = nLength - kPrimaryBits;
        const uint32_t uLink = m_auEntries[iRoot + (code.pCodes[i] >> nRest)];
        const int nWidth = static_cast<int>((uLink >> 24) & 31);
        // The remainder is left-aligned in the secondary width and fills 2^(nWidth - nRest)
        // entries, as for short codes.
        const int iFirst = (code.pCodes[i] & ((1 << nRest) - 1)) << (nWidth - nRest);
        std::fill_n(m_auEntries.begin() + (uLink & 0xffffff) + iFirst, 1 << (nWidth - nRest),
                    Leaf(i / code.nSize, i % code.nSize, nRest));
    }
    return iRoot;
}

// Reads one code word and returns row << 4 | column.
int Mp3HuffmanDecoder::Lookup(int iCode, Mp3BitReader& bits) const {
    // Past the buffer's end Peek yields zeros, so the lookup stays inside the table.
    uint32_t uEntry = m_auEntries[m_aiRoot[iCode] + bits.Peek(kPrimaryBits)];
    if (uEntry & kLink) {
        bits.Skip(kPrimaryBits);
        // After the primary bits are skipped, the leaf's stored remainder length completes the
        // code.
        uEntry = m_auEntries[(uEntry & 0xffffff) + bits.Peek((uEntry >> 24) & 31)];
    }
    bits.Skip((uEntry >> 8) & 31);
    return uEntry & 0xff;
}

void Mp3HuffmanDecoder::DecodePair(int iTable, Mp3BitReader& bits, int& x, int& y) const {
    // A table without codes decodes as a zero pair and reads no bits.
    if (m_aiRoot[iTable] < 0) {
        x = y = 0;
        return;
    }
    const int nLinbits = kMp3BigValueCodes[iTable].nLinbits;
    if (nLinbits == 0) {
        DecodeShortPair(iTable, bits, x, y);
        return;
    }
    const int iValue = Lookup(iTable, bits);
    x = iValue >> 4;
    y = iValue & 15;
    // Bits come in the order x, x's linbits, x's sign, then the same for y; only a value of 15
    // carries linbits.
    if (x == 15) {
        x += static_cast<int>(bits.Read(nLinbits));
    }
    ApplySigns(bits, &x, 1);
    if (y == 15) {
        y += static_cast<int>(bits.Read(nLinbits));
    }
    ApplySigns(bits, &y, 1);
}

// Without linbits a code word and its two sign bits take at most 21 bits: one peek serves all,
// and the signs are applied without branches.
void Mp3HuffmanDecoder::DecodeShortPair(int iTable, Mp3BitReader& bits, int& x, int& y) const {
    // At most 21 bits are used, and Peek serves up to 25.
    constexpr int kPeekBits = 24;
    const uint32_t uWord = bits.Peek(kPeekBits);
    uint32_t uEntry = m_auEntries[m_aiRoot[iTable] + (uWord >> (kPeekBits - kPrimaryBits))];
    int nUsed = 0;
    if (uEntry & kLink) {
        const int nWidth = static_cast<int>((uEntry >> 24) & 31);
        const uint32_t uIndex =
            (uWord >> (kPeekBits - kPrimaryBits - nWidth)) & ((1u << nWidth) - 1);
        uEntry = m_auEntries[(uEntry & 0xffffff) + uIndex];
        nUsed = kPrimaryBits;
    }
    nUsed += static_cast<int>((uEntry >> 8) & 31);
    int an[2] = {static_cast<int>((uEntry >> 4) & 15), static_cast<int>(uEntry & 15)};
    for (int& n : an) {
        const int nNonZero = n != 0;
        // A sign bit is counted only for a non-zero value.
        const int nSign = static_cast<int>((uWord >> (kPeekBits - 1 - nUsed)) & 1) & nNonZero;
        // With nSign 1, (n ^ -1) + 1 negates n, so 3 becomes -3; with nSign 0, n is unchanged.
        n = (n ^ -nSign) + nSign;
        nUsed += nNonZero;
    }
    x = an[0];
    y = an[1];
    bits.Skip(nUsed);
}

void Mp3HuffmanDecoder::DecodeQuad(int iTable, Mp3BitReader& bits, int* pnValues) const {
    const int iValue = Lookup(32 + iTable, bits);
    // The four values are bits 1 and 0 of the row and bits 1 and 0 of the column.
    pnValues[0] = (iValue >> 5) & 1;
    pnValues[1] = (iValue >> 4) & 1;
    pnValues[2] = (iValue >> 1) & 1;
    pnValues[3] = iValue & 1;
    ApplySigns(bits, pnValues, 4);
}
