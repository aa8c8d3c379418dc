#pragma once

// What the source fuzz targets share: a scratch file to hand the input to a file source, and a
// read that checks what every source promises.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "audio/LSoundSource.h"

// One file per process, reused for every input.
inline const std::string& ScratchFile() {
    static const std::string path = [] {
        std::string pattern = "/tmp/fuzz-source-XXXXXX";
        close(mkstemp(pattern.data()));
        return pattern;
    }();
    return path;
}

inline const std::string& WriteScratch(const uint8_t* pData, size_t nSize) {
    std::FILE* pFile = std::fopen(ScratchFile().c_str(), "wb");
    std::fwrite(pData, 1, nSize, pFile);
    std::fclose(pFile);
    return ScratchFile();
}

// Reads nFrames and aborts unless every sample lies within the declared peak and the position
// moved on by the request (held at the largest frame number). Full-scale negative 16-bit
// material (-32768 x 16) lies one 16-bit step beyond the peak of 32767 x 16, and may.
inline void ReadChecked(LSoundSourceBase& source, std::vector<int32_t>& buffer, int32_t nFrames) {
    const int64_t iExpected = std::min<int64_t>(int64_t{source.GetPosition()} + nFrames, INT32_MAX);
    buffer.resize(static_cast<size_t>(nFrames) * source.Channels());
    source.Read(buffer.data(), nFrames);
    for (int32_t v : buffer) {
        if (v > source.Peak() || v < -source.Peak() - 16) {
            std::abort();
        }
    }
    if (source.GetPosition() != iExpected) {
        std::abort();
    }
}
