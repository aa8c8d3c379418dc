#pragma once

#include <span>
#include <string>

#include "audio/LSoundSource.h"

// The one entry for opening an audio file as a source: the opener is chosen by the file name's
// extension (compared without regard to case). Never null; a file of a type no opener knows
// gives the placeholder with error 3, one that cannot be opened error 4.
LSoundSourceRef OpenSoundFile(const std::string& path);

// Whether OpenSoundFile knows the file's type (by its extension alone).
bool IsSoundFileType(const std::string& path);

// Adding a file type: write an opener of this type in your own files, declare it and add one
// line to the table in OpenSoundFile.cpp.
using LSoundFileOpenFn = LSoundSourceRef (*)(const std::string& path);

struct LSoundFileType {
    const char* szExtension;  // with the dot, lower case: ".wav"
    LSoundFileOpenFn pOpen;
};

std::span<const LSoundFileType> LSoundFileTypes();
