#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// Blowfish in ECB mode as the dictation container uses it. Each 8-byte block is two 32-bit
// words read little-endian from memory, the first four bytes being the left half; recorders
// encipher their buffers this way, so the word order is part of the file format.
class LBlowFish {
public:
    LBlowFish();

    // Every byte of the text is key material, cycled over the P-array. An empty text is no
    // key: the answer is false and the cipher keeps its previous subkeys.
    bool SetKey(std::string_view szKey);

    // uLength must be a multiple of 8; trailing bytes of a shorter last block are left alone.
    void EncipherBuffer(void* pBuffer, size_t uLength) const;
    void DecipherBuffer(void* pBuffer, size_t uLength) const;

    // The block operation on the two halves, as the published algorithm describes it.
    void EncipherWords(uint32_t& uLeft, uint32_t& uRight) const;
    void DecipherWords(uint32_t& uLeft, uint32_t& uRight) const;

private:
    uint32_t Round(uint32_t uHalf) const;

    uint32_t m_uP[18];
    uint32_t m_uS[4][256];
};

// The key-check byte stored in encrypted containers: the sum of the key text's bytes.
uint8_t BlowFishKeyCheck(std::string_view szKey);
