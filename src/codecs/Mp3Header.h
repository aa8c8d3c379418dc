#pragma once

#include <cstddef>
#include <cstdint>

// Where headers and frame bodies come from: a file with its byte budget, or a memory buffer.
class Mp3ByteReader {
public:
    virtual ~Mp3ByteReader() = default;
    // Reads up to nBytes and returns how many were read (fewer only at the end).
    virtual int ReadBytes(uint8_t* pBytes, int nBytes) = 0;
};

// Bytes held in memory.
class Mp3MemoryReader : public Mp3ByteReader {
public:
    Mp3MemoryReader(const uint8_t* pData, size_t nBytes) : m_pData(pData), m_nBytes(nBytes) {}

    int ReadBytes(uint8_t* pBytes, int nBytes) override;
    size_t Position() const { return m_iNext; }
    size_t Left() const { return m_nBytes - m_iNext; }

private:
    const uint8_t* m_pData;
    size_t m_nBytes;
    size_t m_iNext = 0;
};

// One MPEG audio layer III frame header (ISO/IEC 11172-3 2.4.1.3, ISO/IEC 13818-3 2.4.1.3).
struct MP3Header {
    enum class Check { Accepted, NoSync, Version, Layer, BitRate, SampleRate };

    int iVersion = 0;         // 0 MPEG-1, 1 MPEG-2, 2 MPEG-2.5
    bool bProtected = false;  // a 16-bit CRC follows the header
    int nBitRate = 0;         // bits per second
    int iSampleRate = 0;      // index 0..2
    int nPadding = 0;
    int iMode = 0;  // 0 stereo, 1 joint stereo, 2 dual channel, 3 mono
    int iModeExtension = 0;

    // Takes the four header bytes (first byte in the top bits) when they make a layer III
    // header this decoder accepts.
    Check Parse(uint32_t uWord);

    // Searches the stream byte by byte for an accepted header (at most 65535 shifts) and skips
    // the CRC that follows a protected one.
    bool ReadHeader(Mp3ByteReader& reader);

    int SampleRate() const;
    int Channels() const { return iMode == 3 ? 1 : 2; }
    int SamplesPerFrame() const { return iVersion == 0 ? 1152 : 576; }
    int Granules() const { return iVersion == 0 ? 2 : 1; }
    // Bytes that follow the header and its CRC: side information and main data.
    int BodyBytes() const;
    int SideInfoBytes() const;
    // Bytes per frame for a bit rate, as a real number: 144 (or 72) x rate / sample rate.
    double FrameBytesAt(int nRate) const;
};
