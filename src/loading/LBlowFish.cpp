/*
 * Implements a 16-round Feistel block cipher on 8-byte blocks, keyed from a text. SetKey rebuilds
 * the P array and the four S boxes from the initial tables. EncipherBuffer and DecipherBuffer then
 * run EncipherWords or DecipherWords over each whole block, reading each half as a little-endian
 * word. BlowFishKeyCheck gives a one-byte sum of a key text.
 */
#include "loading/LBlowFish.h"

#include <cstring>
#include <utility>

#include "loading/LBlowFishPi.h"
#include "runtime/DebugLog.h"

namespace {

constexpr int ROUNDS = 16;

uint32_t LoadLittleEndian(const uint8_t* pBytes) {
    return uint32_t(pBytes[0]) | uint32_t(pBytes[1]) << 8 | uint32_t(pBytes[2]) << 16 |
           uint32_t(pBytes[3]) << 24;
}

void StoreLittleEndian(uint8_t* pBytes, uint32_t uWord) {
    for (int i = 0; i < 4; i++) {
        pBytes[i] = uint8_t(uWord >> (8 * i));
    }
}

// Applies a word operation to every whole block of a buffer, in place.
template <typename TBlockOperation>
void ForEachBlock(void* pBuffer, size_t uLength, TBlockOperation blockOperation) {
    uint8_t* pBytes = static_cast<uint8_t*>(pBuffer);
    for (size_t i = 0; i + 8 <= uLength; i += 8) {
        uint32_t uLeft = LoadLittleEndian(pBytes + i);
        uint32_t uRight = LoadLittleEndian(pBytes + i + 4);
        blockOperation(uLeft, uRight);
        StoreLittleEndian(pBytes + i, uLeft);
        StoreLittleEndian(pBytes + i + 4, uRight);
    }
}

}  // namespace

LBlowFish::LBlowFish() {
    std::memcpy(m_uP, g_uBlowFishInitialP, sizeof(m_uP));
    std::memcpy(m_uS, g_uBlowFishInitialS, sizeof(m_uS));
}

// Mixes the four bytes of a half, high byte first, through the four S boxes with add, xor, add,
// each wrapping modulo 2^32.
uint32_t LBlowFish::Round(uint32_t uHalf) const {
    uint32_t uSum = m_uS[0][uHalf >> 24] + m_uS[1][(uHalf >> 16) & 0xFF];
    return (uSum ^ m_uS[2][(uHalf >> 8) & 0xFF]) + m_uS[3][uHalf & 0xFF];
}

void LBlowFish::EncipherWords(uint32_t& uLeft, uint32_t& uRight) const {
    uint32_t uL = uLeft;
    uint32_t uR = uRight;
    for (int i = 0; i < ROUNDS; i++) {
        uL ^= m_uP[i];
        uR ^= Round(uL);
        std::swap(uL, uR);
    }
    std::swap(uL, uR);
    uR ^= m_uP[ROUNDS];
    uL ^= m_uP[ROUNDS + 1];
    uLeft = uL;
    uRight = uR;
}

// Runs the P entries from 17 down to 2 through the same rounds, then removes P[1] and P[0],
// undoing EncipherWords exactly.
void LBlowFish::DecipherWords(uint32_t& uLeft, uint32_t& uRight) const {
    uint32_t uL = uLeft;
    uint32_t uR = uRight;
    for (int i = ROUNDS + 1; i > 1; i--) {
        uL ^= m_uP[i];
        uR ^= Round(uL);
        std::swap(uL, uR);
    }
    std::swap(uL, uR);
    uR ^= m_uP[1];
    uL ^= m_uP[0];
    uLeft = uL;
    uRight = uR;
}

bool LBlowFish::SetKey(std::string_view szKey) {
    if (szKey.empty()) {
        DebugTrace("LBlowFish::SetKey key length is zero");
        return false;
    }
    // P is rebuilt from the initial table below, but S must be reset here, or a second key would
    // be mixed into the first key's boxes.
    std::memcpy(m_uS, g_uBlowFishInitialS, sizeof(m_uS));
    size_t iKey = 0;
    for (int i = 0; i < ROUNDS + 2; i++) {
        uint32_t uKeyWord = 0;
        for (int k = 0; k < 4; k++) {
            // Key bytes repeat cyclically, high byte first: the key "ab" gives every word
            // 0x61626162.
            uKeyWord = uKeyWord << 8 | uint8_t(szKey[iKey]);
            iKey = (iKey + 1) % szKey.size();
        }
        m_uP[i] = g_uBlowFishInitialP[i] ^ uKeyWord;
    }
    uint32_t uLeft = 0;
    uint32_t uRight = 0;
    // Each encryption uses the tables already replaced, and the same block carries on from P into
    // the S boxes, so this order cannot change.
    for (int i = 0; i < ROUNDS + 2; i += 2) {
        EncipherWords(uLeft, uRight);
        m_uP[i] = uLeft;
        m_uP[i + 1] = uRight;
    }
    for (auto& uBox : m_uS) {
        for (int i = 0; i < 256; i += 2) {
            EncipherWords(uLeft, uRight);
            uBox[i] = uLeft;
            uBox[i + 1] = uRight;
        }
    }
    return true;
}

// Any trailing 0 to 7 bytes are left as they are.
void LBlowFish::EncipherBuffer(void* pBuffer, size_t uLength) const {
    ForEachBlock(pBuffer, uLength, [this](uint32_t& uL, uint32_t& uR) { EncipherWords(uL, uR); });
}

void LBlowFish::DecipherBuffer(void* pBuffer, size_t uLength) const {
    ForEachBlock(pBuffer, uLength, [this](uint32_t& uL, uint32_t& uR) { DecipherWords(uL, uR); });
}

// Sums the key's bytes modulo 256: "ab" gives 0x61 + 0x62 = 195.
uint8_t BlowFishKeyCheck(std::string_view szKey) {
    uint8_t uSum = 0;
    for (char c : szKey) {
        uSum = uint8_t(uSum + uint8_t(c));
    }
    return uSum;
}
