/*
 * Hands out MP3 file bytes through a 16 KB buffer. m_nOffset tracks the next byte given out, while
 * the file position runs ahead by whatever is still buffered. Open fixes the byte budget, Refill
 * never reads past it, and SeekTo realigns the offset, the buffer and the file together.
 */
#include "codecs/LMP3FileReader.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int kTagBytes = 128;

bool HasTrailingTag(std::FILE* pFile, int64_t nSize) {
    char acTag[3];
    return nSize >= kTagBytes &&
           std::fseek(pFile, static_cast<long>(nSize - kTagBytes), SEEK_SET) == 0 &&
           std::fread(acTag, 1, 3, pFile) == 3 && std::memcmp(acTag, "TAG", 3) == 0;
}

}  // namespace

LMP3FileReader::~LMP3FileReader() {
    if (m_pFile != nullptr) {
        std::fclose(m_pFile);
    }
}

bool LMP3FileReader::Open(const char* szPath) {
    m_pFile = std::fopen(szPath, "rb");
    if (m_pFile == nullptr || std::fseek(m_pFile, 0, SEEK_END) != 0) {
        return false;
    }
    const int64_t nSize = std::ftell(m_pFile);
    // A failed ftell gives -1, which leaves an empty budget.
    m_nBudget = std::max<int64_t>(nSize, 0);
    if (HasTrailingTag(m_pFile, nSize)) {
        m_nBudget -= kTagBytes;
    }
    SeekTo(0);
    return true;
}

void LMP3FileReader::SeekTo(int64_t nOffset) {
    m_nOffset = std::clamp<int64_t>(nOffset, 0, m_nBudget);
    m_iNext = m_nFill = 0;
    std::fseek(m_pFile, static_cast<long>(m_nOffset), SEEK_SET);
}

bool LMP3FileReader::Refill() {
    // Capping the read at BytesLeft keeps the trailing tag out of the buffer; the result is false
    // at the budget end or when the read fails.
    const auto nWant = static_cast<size_t>(std::min<int64_t>(kBufferBytes, BytesLeft()));
    m_iNext = 0;
    m_nFill = static_cast<int>(std::fread(m_abBuffer, 1, nWant, m_pFile));
    return m_nFill > 0;
}

int LMP3FileReader::ReadBytes(uint8_t* pBytes, int nBytes) {
    int nDone = 0;
    while (nDone < nBytes && (m_iNext < m_nFill || Refill())) {
        const int nCopy = std::min(nBytes - nDone, m_nFill - m_iNext);
        std::memcpy(pBytes + nDone, m_abBuffer + m_iNext, nCopy);
        m_iNext += nCopy;
        m_nOffset += nCopy;
        nDone += nCopy;
    }
    return nDone;
}

bool LMP3FileReader::SkipBytes(int64_t nBytes) {
    const int64_t nBuffered = m_nFill - m_iNext;
    if (nBytes <= nBuffered) {
        m_iNext += static_cast<int>(nBytes);
        m_nOffset += nBytes;
        return true;
    }
    // Example: with 100 bytes left, a skip of 150 clamps the offset to the budget and returns
    // false.
    const bool bWhole = nBytes <= BytesLeft();
    SeekTo(m_nOffset + nBytes);
    return bWhole;
}
