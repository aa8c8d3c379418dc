/*
 * Opens headerless audio files as sound sources. OpenSource checks the codec code and opens the
 * file, and MakeSource picks either a sample format type for LRawFileDataSoundSource or the
 * Dialogic ADPCM source. The raw sources are PCM file readers that start at offset 0 with the
 * streaming size marker, so their length follows the file size.
 */
#include "codecs/LRawFile.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "codecs/LSRCVOX.h"
#include "codecs/WaveHeader.h"
#include "runtime/DebugLog.h"

LRawFileDataSoundSourceBase::LRawFileDataSoundSourceBase(std::unique_ptr<LAudioFile> pFile,
                                                         int32_t nRate, int nChannels,
                                                         int nBytesPerSample, int32_t nPeak)
    // Offset 0 lies before any size field, so the base finds none and follows the file size.
    : LSRCPCMFileBase(std::move(pFile), 0, kStreamingSize, nRate, nChannels, nBytesPerSample) {
    DebugTrace(
        "LRawFileDataSoundSourceBase::LRawFileDataSoundSourceBase File Length is Unspecified - use "
        "the length");
    // A channel count of 0 is flagged as a parameter error, though the source is still built.
    if (nChannels == 0) {
        DebugTrace(
            "LRawFileDataSoundSourceBase::LRawFileDataSoundSourceBase sizeofT or nChans == 0");
        SetError(LSOUND_ERROR_PARAMETERS);
    }
    // The peak comes from the sample format type, for example LSOUND_PEAK_G711 for the two G.711
    // laws.
    SetPeak(nPeak);
}

namespace {

template <class T>
LSoundSourceRef MakeRaw(std::unique_ptr<LAudioFile> pFile, const LRawSettings& settings) {
    return LMakeRef<LRawFileDataSoundSource<T>>(std::move(pFile), settings.nSampleRate,
                                                settings.nChannels);
}

LSoundSourceRef MakeSource(int32_t iCodec, std::unique_ptr<LAudioFile> pFile,
                           const LRawSettings& settings) {
    switch (iCodec) {
        case LRAW_CODEC_DIALOGIC_ADPCM:
            // Only the rate is passed; settings.nChannels is not used.
            return LMakeRef<LSRCVOX>(std::move(pFile), settings.nSampleRate);
        case LRAW_CODEC_MULAW:
            return MakeRaw<LRawMuLaw>(std::move(pFile), settings);
        case LRAW_CODEC_ALAW:
            return MakeRaw<LRawALaw>(std::move(pFile), settings);
        case LRAW_CODEC_PCM16_LE:
            return MakeRaw<LRawPCM16LE>(std::move(pFile), settings);
        case LRAW_CODEC_UNSIGNED8:
            return MakeRaw<LRawUnsigned8>(std::move(pFile), settings);
        case LRAW_CODEC_SIGNED8:
            return MakeRaw<LRawSigned8>(std::move(pFile), settings);
        // Every other in-range code reads 16-bit big-endian PCM.
        default:
            return MakeRaw<LRawPCM16BE>(std::move(pFile), settings);
    }
}

}  // namespace

LSoundSourceRef LRawFile::OpenSource(const std::string& path, const LRawSettings& settings) {
    // The range is checked here so that MakeSource's default never hides an unknown code.
    if (settings.iCodec < 0 || settings.iCodec >= LRAW_CODEC_COUNT) {
        DebugTrace("LRawFile::OpenSource iCodec is wrong");
        return LMakeEmptySource(LSOUND_ERROR_EMPTY);
    }
    auto pFile = std::make_unique<LAudioFile>();
    if (!pFile->Open(path, LAudioFile::ReadOnly)) {
        DebugTrace("LRawFile::OpenSource Unable to Open File: %s", path.c_str());
        return LMakeEmptySource(LSOUND_ERROR_OPEN);
    }
    return MakeSource(settings.iCodec, std::move(pFile), settings);
}

LSoundSourceRef LRawFile::OpenStoredSource(const std::string& path) {
    // The stored settings are loaded afresh on every call.
    return OpenSource(path, LRawSettings::Load());
}

bool LRawFile::IsRawFileType(const std::string& path) {
    // Only the last extension counts: "a.raw.bak" does not match, and a name that is just ".raw"
    // has no extension under std::filesystem rules.
    std::string szExtension = std::filesystem::path(path).extension().string();
    std::transform(szExtension.begin(), szExtension.end(), szExtension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return szExtension == ".vox" || szExtension == ".raw";
}
