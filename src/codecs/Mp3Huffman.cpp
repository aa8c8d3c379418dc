#include "codecs/Mp3Huffman.h"

#include <algorithm>
#include <map>

#include "codecs/Mp3HuffmanTables.h"

namespace {

constexpr uint32_t kLink = 0x80000000u;

const Mp3HuffmanCode& CodeAt(int iCode) {
    return iCode < 32 ? kMp3BigValueCodes[iCode] : kMp3Count1Codes[iCode - 32];
}

uint32_t Leaf(int iRow, int iColumn, int nLength) {
    return static_cast<uint32_t>((iRow << 4) | iColumn | (nLength << 8));
}

int ReadSigned(int nMagnitude, Mp3BitReader& bits) {
    return nMagnitude != 0 && bits.Read(1) ? -nMagnitude : nMagnitude;
}

}  // namespace

const Mp3HuffmanDecoder& Mp3HuffmanDecoder::Instance() {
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
    m_auEntries.resize(iRoot + (1 << kPrimaryBits), 0);
    const int nWords = code.nSize * code.nSize;
    std::map<int, int> widthByPrefix;
    for (int i = 0; i < nWords; ++i) {
        const int nLength = code.pLengths[i];
        const int uWord = code.pCodes[i];
        if (nLength <= kPrimaryBits) {
            const int iFirst = uWord << (kPrimaryBits - nLength);
            std::fill_n(m_auEntries.begin() + iRoot + iFirst, 1 << (kPrimaryBits - nLength),
                        Leaf(i / code.nSize, i % code.nSize, nLength));
        } else {
            int& nWidth = widthByPrefix[uWord >> (nLength - kPrimaryBits)];
            nWidth = std::max(nWidth, nLength - kPrimaryBits);
        }
    }
    for (const auto& [iPrefix, nWidth] : widthByPrefix) {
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
        const int iFirst = (code.pCodes[i] & ((1 << nRest) - 1)) << (nWidth - nRest);
        std::fill_n(m_auEntries.begin() + (uLink & 0xffffff) + iFirst, 1 << (nWidth - nRest),
                    Leaf(i / code.nSize, i % code.nSize, nRest));
    }
    return iRoot;
}

// Reads one code word and returns row << 4 | column.
int Mp3HuffmanDecoder::Lookup(int iCode, Mp3BitReader& bits) const {
    uint32_t uEntry = m_auEntries[m_aiRoot[iCode] + bits.Peek(kPrimaryBits)];
    if (uEntry & kLink) {
        bits.Skip(kPrimaryBits);
        uEntry = m_auEntries[(uEntry & 0xffffff) + bits.Peek((uEntry >> 24) & 31)];
    }
    bits.Skip((uEntry >> 8) & 31);
    return uEntry & 0xff;
}

void Mp3HuffmanDecoder::DecodePair(int iTable, Mp3BitReader& bits, int& x, int& y) const {
    if (m_aiRoot[iTable] < 0) {
        x = y = 0;
        return;
    }
    const int iValue = Lookup(iTable, bits);
    const int nLinbits = kMp3BigValueCodes[iTable].nLinbits;
    x = iValue >> 4;
    y = iValue & 15;
    if (nLinbits != 0 && x == 15) {
        x += static_cast<int>(bits.Read(nLinbits));
    }
    x = ReadSigned(x, bits);
    if (nLinbits != 0 && y == 15) {
        y += static_cast<int>(bits.Read(nLinbits));
    }
    y = ReadSigned(y, bits);
}

void Mp3HuffmanDecoder::DecodeQuad(int iTable, Mp3BitReader& bits, int* pnValues) const {
    const int iValue = Lookup(32 + iTable, bits);
    pnValues[0] = ReadSigned((iValue >> 5) & 1, bits);
    pnValues[1] = ReadSigned((iValue >> 4) & 1, bits);
    pnValues[2] = ReadSigned((iValue >> 1) & 1, bits);
    pnValues[3] = ReadSigned(iValue & 1, bits);
}
