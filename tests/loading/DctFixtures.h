#pragma once

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "audio/LSoundSource.h"
#include "codecs/LGSMWaveSink.h"
#include "codecs/LWaveFile.h"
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

// A WAV file's bytes, written through a sink into a scratch file. Sample i of channel c is
// (i * 7 + c * 1000) % 20000 - 10000, so every channel and position differs.
inline std::string WaveBytes(const std::string& szScratch, LSoundSinkRef pSink, int32_t nFrames) {
    std::vector<int32_t> samples;
    for (int32_t i = 0; i < nFrames; i++) {
        for (int c = 0; c < pSink->Channels(); c++) {
            samples.push_back(LSampleFrom16(int16_t((i * 7 + c * 1000) % 20000 - 10000)));
        }
    }
    pSink->Write(samples.data(), nFrames);
    pSink.Reset();  // completes the file
    std::ifstream in(szScratch, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline std::string PcmWave(const std::string& szScratch, int32_t nRate, int nChannels,
                           int32_t nFrames) {
    return WaveBytes(szScratch, LWaveFile::OpenSinkPCM(szScratch, nRate, 0, 16, nChannels),
                     nFrames);
}

// Mono GSM 06.10 in WAV, as recorders send it.
inline std::string GsmWave(const std::string& szScratch, int32_t nRate, int32_t nFrames) {
    return WaveBytes(szScratch, LWaveFile::OpenSink(szScratch, LGSMWaveSink::Format(nRate)),
                     nFrames);
}

// Every sample of a WAV file, in chain units, with its format.
struct WaveContent {
    int32_t nRate = 0;
    int nChannels = 0;
    std::vector<int32_t> samples;
};

inline WaveContent ReadWave(const std::string& szPath) {
    LSoundSourceRef pSource = LWaveFile::OpenSource(szPath);
    WaveContent content{pSource->SampleRate(), pSource->Channels(), {}};
    if (pSource->Error() != LSOUND_OK) {
        return {};
    }
    int32_t nFrames = pSource->GetEndSample();
    content.samples.resize(size_t(nFrames) * content.nChannels);
    for (int32_t i = 0; i < nFrames; i += LSOUND_MAX_READ_FRAMES) {
        std::vector<int32_t> block(size_t(LSOUND_MAX_READ_FRAMES) * content.nChannels);
        pSource->Read(block.data(), LSOUND_MAX_READ_FRAMES);
        size_t nKeep = size_t(std::min(LSOUND_MAX_READ_FRAMES, nFrames - i)) * content.nChannels;
        std::copy_n(block.begin(), nKeep, content.samples.begin() + long(i) * content.nChannels);
    }
    return content;
}
