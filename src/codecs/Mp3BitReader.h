#pragma once

#include <cstdint>

// Reads a byte buffer most significant bit first. Reading past the end yields zero bits, so a
// corrupt length field can waste time but never leave the buffer.
class Mp3BitReader {
public:
    Mp3BitReader(const uint8_t* pData, int nBytes) : m_pData(pData), m_nBits(nBytes * 8) {}

    int GetBitPosition() const { return m_iBit; }
    int GetBitLength() const { return m_nBits; }
    void SetBitPosition(int iBit) { m_iBit = iBit; }

    // Up to 25 bits from the current position, without moving it.
    uint32_t Peek(int nBits) const {
        if (nBits == 0) {
            return 0;
        }
        const int iByte = m_iBit >> 3;
        uint32_t uWord;
        if (iByte >= 0 && iByte + 4 <= (m_nBits >> 3)) {
            const uint8_t* p = m_pData + iByte;
            uWord = (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
        } else {
            uWord = 0;
            for (int i = 0; i < 4; ++i) {
                uWord = (uWord << 8) | ByteAt(iByte + i);
            }
        }
        return (uWord << (m_iBit & 7)) >> (32 - nBits);
    }
    void Skip(int nBits) { m_iBit += nBits; }
    uint32_t Read(int nBits) {
        const uint32_t u = Peek(nBits);
        m_iBit += nBits;
        return u;
    }

private:
    uint32_t ByteAt(int i) const { return i >= 0 && i < (m_nBits >> 3) ? m_pData[i] : 0; }

    const uint8_t* m_pData;
    int m_nBits;
    int m_iBit = 0;
};
