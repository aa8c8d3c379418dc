#pragma once

#include <cstdint>
#include <vector>

#include "codecs/LAudioFile.h"
#include "codecs/LCodec.h"

// The header our WAV sinks write: "RIFF", "WAVE", "fmt " with the whole format block, "data".
// While the file is being written both sizes hold kStreamingSize, which tells readers that it
// still grows.
inline constexpr uint32_t kStreamingSize = 0xffffffff;

std::vector<uint8_t> BuildWaveHeader(const LWaveFormat& format, uint32_t uDataBytes);

// Writes the header at the start of the file and leaves the file position after it.
bool WriteWaveHeader(LAudioFile& file, const LWaveFormat& format, uint32_t uDataBytes);

// What a reader needs to know of a WAV file.
struct LWaveHeader {
    LWaveFormat format;
    int64_t nDataStart = 0;
    uint32_t uDataSize = 0;  // kStreamingSize while the writer has not finished
};

// Walks the chunks from the start of the file to the first sample. On success the file is
// positioned at the data; on failure the trace says why.
bool ReadWaveHeader(LAudioFile& file, LWaveHeader& header);
