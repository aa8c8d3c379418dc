/*
 * Opens an audio file by picking an opener from a fixed table by the lowercased extension of its
 * name. OpenSoundFile and IsSoundFileType search the table the same way, so any name one accepts
 * the other can open. An unknown extension gives an empty source that carries a parameter error,
 * never null.
 */
#include "codecs/OpenSoundFile.h"

#include <algorithm>
#include <cctype>

#include "codecs/LMP3Source.h"
#include "codecs/LRawFile.h"
#include "codecs/LWaveFile.h"
#include "runtime/DebugLog.h"

namespace {

// Adapts the LMP3Source constructor to the opener signature the table needs.
LSoundSourceRef OpenMp3File(const std::string& path) {
    return LMakeRef<LMP3Source>(path.c_str());
}

// Searched front to back; the first entry whose extension equals the name's lowercased extension
// wins.
const LSoundFileType g_aSoundFileTypes[] = {
    {".wav", LWaveFile::OpenSource},
    {".mp3", OpenMp3File},
    {".vox", LRawFile::OpenStoredSource},
    {".raw", LRawFile::OpenStoredSource},
};

// The text from the last dot on, in lower case. It is empty when there is no dot or the last dot
// lies in a folder name: "a.b/c" gives "", while "Take.MP3" gives ".mp3". An empty extension
// matches no entry.
std::string LowerExtension(const std::string& path) {
    const size_t iSlash = path.find_last_of("/\\");
    const size_t iDot = path.rfind('.');
    if (iDot == std::string::npos || (iSlash != std::string::npos && iDot < iSlash)) {
        return {};
    }
    std::string szExtension = path.substr(iDot);
    std::transform(szExtension.begin(), szExtension.end(), szExtension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return szExtension;
}

const LSoundFileType* FindType(const std::string& path) {
    const std::string szExtension = LowerExtension(path);
    for (const LSoundFileType& type : g_aSoundFileTypes) {
        if (szExtension == type.szExtension) {
            return &type;
        }
    }
    return nullptr;
}

}  // namespace

std::span<const LSoundFileType> LSoundFileTypes() {
    return g_aSoundFileTypes;
}

bool IsSoundFileType(const std::string& path) {
    return FindType(path) != nullptr;
}

LSoundSourceRef OpenSoundFile(const std::string& path) {
    const LSoundFileType* pType = FindType(path);
    if (pType == nullptr) {
        DebugTrace("OpenSoundFile no decoder for the file type: %s", path.c_str());
        return LMakeEmptySource(LSOUND_ERROR_PARAMETERS);
    }
    return pType->pOpen(path);
}
