#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "loading/DctFormat.h"

// Containers built in memory with the writer, for the reader's tests.

inline DCTHead SampleHead(uint16_t uVersion) {
    DCTHead head;
    head.uVersion = uVersion;
    head.uSenderId = 4711;
    head.uNumber = 12;
    head.details.uDate = 1700000000;
    head.details.uPriority = 80;
    for (size_t i = 0; i < DCT_STRING_COUNT; i++) {
        head.details.szStrings[i] = std::string(g_szDCTStringKeys[i]) + " value";
    }
    head.szNotes = "Please type this letter.";
    return head;
}

inline std::vector<uint8_t> BuildContainer(DCTHead head, const std::vector<std::string>& tracks,
                                           const DCTKey* pKey = nullptr) {
    head.nTracks = uint32_t(tracks.size());
    DCTMemoryOutput output;
    DCTWriter writer(output, pKey);
    writer.WriteHead(head);
    for (const std::string& szTrack : tracks) {
        writer.BeginTrack(uint32_t(szTrack.size()));
        for (size_t i = 0; i < szTrack.size(); i += DCT_BLOCK_BYTES) {
            std::string szPiece = szTrack.substr(i, DCT_BLOCK_BYTES);
            writer.WriteData(szPiece.data(), szPiece.size());
        }
    }
    writer.Finish();
    return output.Bytes();
}

inline void PatchU32(std::vector<uint8_t>& bytes, size_t uOffset, uint32_t uValue) {
    for (int i = 0; i < 4; i++) {
        bytes[uOffset + i] = uint8_t(uValue >> (8 * i));
    }
}

// Cuts or extends a container and makes its stored length agree, so that only the layout
// behind the preamble can tell that something is missing.
inline std::vector<uint8_t> Resized(std::vector<uint8_t> bytes, size_t uSize) {
    bytes.resize(uSize);
    if (uSize >= 6) {
        PatchU32(bytes, 2, uint32_t(uSize));
    }
    return bytes;
}
