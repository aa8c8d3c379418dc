/*
 * Reads and writes 16- and 32-bit little-endian values one byte at a time, so the results depend
 * on neither the host's byte order nor alignment. The Append forms grow a vector; the others need
 * the bytes already present.
 */
#pragma once

#include <cstdint>
#include <vector>

// Little-endian fields of RIFF headers and codec blocks.

inline uint16_t ReadLE16(const uint8_t* p) {
    // The bytes promote to int before the shift, so p[1] << 8 cannot overflow.
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

inline uint32_t ReadLE32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

inline void WriteLE16(uint8_t* p, uint16_t u) {
    p[0] = static_cast<uint8_t>(u);
    p[1] = static_cast<uint8_t>(u >> 8);
}

inline void WriteLE32(uint8_t* p, uint32_t u) {
    WriteLE16(p, static_cast<uint16_t>(u));
    WriteLE16(p + 2, static_cast<uint16_t>(u >> 16));
}

inline void AppendLE16(std::vector<uint8_t>& v, uint16_t u) {
    v.push_back(static_cast<uint8_t>(u));
    v.push_back(static_cast<uint8_t>(u >> 8));
}

inline void AppendLE32(std::vector<uint8_t>& v, uint32_t u) {
    AppendLE16(v, static_cast<uint16_t>(u));
    AppendLE16(v, static_cast<uint16_t>(u >> 16));
}
