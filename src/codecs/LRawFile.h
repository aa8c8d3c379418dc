#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "audio/LSoundSource.h"
#include "codecs/ByteOrder.h"
#include "codecs/G711.h"
#include "codecs/LAudioFile.h"
#include "codecs/LRawSettings.h"
#include "codecs/LSRCPCMFile.h"

// Headerless sample data: the whole file is audio and its size is its length, looked at afresh
// each time, so a file that grows gets longer. Otherwise it reads like WAV PCM data.
class LRawFileDataSoundSourceBase : public LSRCPCMFileBase {
public:
    LRawFileDataSoundSourceBase(std::unique_ptr<LAudioFile> pFile, int32_t nRate, int nChannels,
                                int nBytesPerSample, int32_t nPeak);

    // There is no size field that a writer could complete, so the file never counts as growing.
    bool IsStreaming() override { return false; }
};

// One sample format of the raw codec table: its size, its peak and its conversion to chain units.
template <class T>
class LRawFileDataSoundSource : public LRawFileDataSoundSourceBase {
public:
    LRawFileDataSoundSource(std::unique_ptr<LAudioFile> pFile, int32_t nRate, int nChannels)
        : LRawFileDataSoundSourceBase(std::move(pFile), nRate, nChannels, T::nBytes, T::nPeak) {}

protected:
    void Convert(const uint8_t* pIn, int32_t* pOut, size_t nSamples) const override {
        for (size_t i = 0; i < nSamples; ++i) {
            pOut[i] = T::Decode(pIn + i * T::nBytes);
        }
    }
};

struct LRawMuLaw {
    static constexpr int nBytes = 1;
    static constexpr int32_t nPeak = LSOUND_PEAK_G711;
    static int32_t Decode(const uint8_t* p) { return LSampleFrom16(G711MuLawDecode(*p)); }
};

struct LRawALaw {
    static constexpr int nBytes = 1;
    static constexpr int32_t nPeak = LSOUND_PEAK_G711;
    static int32_t Decode(const uint8_t* p) { return LSampleFrom16(G711ALawDecode(*p)); }
};

struct LRawPCM16LE {
    static constexpr int nBytes = 2;
    static constexpr int32_t nPeak = LSOUND_PEAK_16BIT;
    static int32_t Decode(const uint8_t* p) {
        return LSampleFrom16(static_cast<int16_t>(ReadLE16(p)));
    }
};

struct LRawUnsigned8 {
    static constexpr int nBytes = 1;
    static constexpr int32_t nPeak = LSOUND_PEAK_16BIT;
    static int32_t Decode(const uint8_t* p) { return (*p - 128) * 4096; }
};

struct LRawSigned8 {
    static constexpr int nBytes = 1;
    static constexpr int32_t nPeak = LSOUND_PEAK_16BIT;
    static int32_t Decode(const uint8_t* p) { return static_cast<int8_t>(*p) * 4096; }
};

struct LRawPCM16BE {
    static constexpr int nBytes = 2;
    static constexpr int32_t nPeak = LSOUND_PEAK_16BIT;
    static int32_t Decode(const uint8_t* p) {
        return LSampleFrom16(static_cast<int16_t>(p[0] << 8 | p[1]));
    }
};

class LRawFile {
public:
    // Never null: an unknown codec gives the placeholder with error 1, a file that cannot be
    // opened error 4. Dialogic ADPCM is always mono, whatever the settings say.
    static LSoundSourceRef OpenSource(const std::string& path, const LRawSettings& settings);
    // With the settings the user last stored.
    static LSoundSourceRef OpenStoredSource(const std::string& path);
    // ".vox" and ".raw" files, without regard to case.
    static bool IsRawFileType(const std::string& path);
};
