#pragma once

#include <cstdint>
#include <cstdio>

#include "codecs/Mp3Header.h"

// Buffered reading of an MP3 file within a byte budget: the file less a trailing 128-byte
// ID3 version 1 tag. Every byte read is taken off the bytes left.
class LMP3FileReader : public Mp3ByteReader {
public:
    LMP3FileReader() = default;
    LMP3FileReader(const LMP3FileReader&) = delete;
    LMP3FileReader& operator=(const LMP3FileReader&) = delete;
    ~LMP3FileReader() override;

    bool Open(const char* szPath);
    int ReadBytes(uint8_t* pBytes, int nBytes) override;
    // Skips up to nBytes; false when the budget ends first.
    bool SkipBytes(int64_t nBytes);
    // Moves to a byte offset within the budget (clamped to it).
    void SeekTo(int64_t nOffset);

    int64_t BytesLeft() const { return m_nBudget - m_nOffset; }
    int64_t Offset() const { return m_nOffset; }

private:
    bool Refill();

    static constexpr int kBufferBytes = 16384;

    std::FILE* m_pFile = nullptr;
    int64_t m_nBudget = 0;
    int64_t m_nOffset = 0;  // file offset of the next byte handed out
    uint8_t m_abBuffer[kBufferBytes];
    int m_iNext = 0;
    int m_nFill = 0;
};
