/*
 * Opens WAV files as sources and sinks, choosing the class by the header's format tag. OpenSource
 * reads and checks the header, then SourceFor picks PCM classes, a registered handler or the
 * codec-service class, in that order. Sinks are chosen the same way, with PCM split by bit depth.
 */
#include "codecs/LWaveFile.h"

#include "codecs/LSNKACMFile.h"
#include "codecs/LSNKPCMFile.h"
#include "codecs/LSRCACMWave.h"
#include "codecs/LSRCPCMFile.h"
#include "codecs/WaveHeader.h"
#include "runtime/DebugLog.h"

namespace {

// Upper limits checked by OpenSource; a header outside them gives the parameters error.
constexpr uint32_t kMaxRate = 196000;
constexpr uint16_t kMaxChannels = 255;

// First handler with the tag wins; nullptr when none is registered.
const LWaveFormatHandler* FindHandler(uint16_t wTag) {
    for (const LWaveFormatHandler& handler : LWaveFormatHandlers()) {
        if (handler.wFormatTag == wTag) {
            return &handler;
        }
    }
    return nullptr;
}

LSoundSourceRef SourceFor(std::unique_ptr<LAudioFile> pFile, const LWaveHeader& header) {
    const LWaveFormat& format = header.format;
    const auto nRate = static_cast<int32_t>(format.nSamplesPerSec);
    // The 8-bit test comes first, so 12-bit PCM reaches LSRCPCM16File. PCM above 16 bits falls
    // through to the handler search and then LSRCACMWave.
    if (format.wFormatTag == WAVE_FORMAT_PCM && format.wBitsPerSample <= 8) {
        return LMakeRef<LSRCPCM8File>(std::move(pFile), header.nDataStart, header.uDataSize, nRate,
                                      format.nChannels);
    }
    if (format.wFormatTag == WAVE_FORMAT_PCM && format.wBitsPerSample <= 16) {
        return LMakeRef<LSRCPCM16File>(std::move(pFile), header.nDataStart, header.uDataSize, nRate,
                                       format.nChannels);
    }
    const LWaveFormatHandler* pHandler = FindHandler(format.wFormatTag);
    // A handler may register a sink only; a null source function sends the file to LSRCACMWave.
    if (pHandler != nullptr && pHandler->pOpenSource != nullptr) {
        return pHandler->pOpenSource(std::move(pFile), header.nDataStart, header.uDataSize, format);
    }
    return LMakeRef<LSRCACMWave>(std::move(pFile), header.nDataStart, header.uDataSize, format);
}

}  // namespace

LSoundSourceRef LWaveFile::OpenSource(const std::string& path) {
    auto pFile = std::make_unique<LAudioFile>();
    // A file that cannot be opened gives the open error; a header that cannot be read gives the
    // parameters error.
    if (!pFile->Open(path, LAudioFile::ReadOnly)) {
        DebugTrace("LWaveFile::OpenSource Unable to Open File: %s", path.c_str());
        return LMakeEmptySource(LSOUND_ERROR_OPEN);
    }
    LWaveHeader header;
    if (!ReadWaveHeader(*pFile, header)) {
        return LMakeEmptySource(LSOUND_ERROR_PARAMETERS);
    }
    const LWaveFormat& format = header.format;
    // Channels must be 1..kMaxChannels and the rate 1..kMaxRate.
    if (format.nChannels < 1 || format.nChannels > kMaxChannels || format.nSamplesPerSec < 1 ||
        format.nSamplesPerSec > kMaxRate) {
        DebugTrace("LWaveFile::OpenSource nChannels or nSamplesPerSec is invalid");
        return LMakeEmptySource(LSOUND_ERROR_PARAMETERS);
    }
    return SourceFor(std::move(pFile), header);
}

bool LWaveFile::IsPCMWave(const std::string& path) {
    LAudioFile file;
    LWaveHeader header;
    // Short-circuits: an unopenable file or unreadable header gives false, and only the tag is
    // checked, not the bit depth.
    return file.Open(path, LAudioFile::ReadOnly) && ReadWaveHeader(file, header) &&
           header.format.wFormatTag == WAVE_FORMAT_PCM;
}

LSoundSinkRef LWaveFile::OpenSinkPCM(const std::string& path, int32_t nRate, int32_t iStartFrame,
                                     int nBitsPerSample, int nChannels) {
    // For example, 12 bits gets a 16-bit sink; 24 bits gets the trace and null.
    if (nBitsPerSample >= 1 && nBitsPerSample <= 8) {
        return LMakeRef<LSNKPCM8File>(path, nRate, iStartFrame, nChannels);
    }
    if (nBitsPerSample >= 9 && nBitsPerSample <= 16) {
        return LMakeRef<LSNKPCM16File>(path, nRate, iStartFrame, nChannels);
    }
    DebugTrace(
        "LWaveFile::OpenSinkPCM BitsPerSample too large - use BUILD_SUPPORT_32BITSAMPLEFORMATS");
    return nullptr;
}

LSoundSinkRef LWaveFile::OpenSink(const std::string& path, const LWaveFormat& format) {
    // PCM tags always go to OpenSinkPCM with start frame 0, so PCM above 16 bits returns null and
    // never reaches a handler.
    if (format.wFormatTag == WAVE_FORMAT_PCM) {
        return OpenSinkPCM(path, static_cast<int32_t>(format.nSamplesPerSec), 0,
                           format.wBitsPerSample, format.nChannels);
    }
    const LWaveFormatHandler* pHandler = FindHandler(format.wFormatTag);
    if (pHandler != nullptr && pHandler->pOpenSink != nullptr) {
        return pHandler->pOpenSink(path, format);
    }
    return LMakeRef<LSNKACMFile>(path, format);
}
