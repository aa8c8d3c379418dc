#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "loading/DctFormat.h"
#include "runtime/LProcessController.h"

// Reads a .dct container into a dictation record: the record keys, the notes (base + ".txt"),
// the attachments (base + stored name), the tracks (base + "_1.owf", ...) and the audio
// converted for playback (the .wav). Runs on the load queue's worker. A failed load removes the
// files it made; its record's .dat is the caller's to delete.
struct LoadDCTProcess {
    std::string szContainerPath;
    std::string szWavPath;
    std::string szDatPath;
};

int Process(LProcessController& controller, const LoadDCTProcess& load);

// The user's key text for an author: "key<sender id>" in section "encrypt" of "settings.ini".
std::string DCTKeyText(uint32_t uSenderId);

// What the load dialog and the incoming loader show of a container without loading it.
struct DCTHeaderSummary {
    uint32_t uSenderId = 0;
    uint32_t uNumber = 0;
    uint32_t uDate = 0;
    uint8_t uPriority = 0;
    bool bEncrypted = false;
    std::array<std::string, DCT_STRING_COUNT> szStrings;  // UTF-8, name first
    std::string szNote;  // at most 255 bytes; "Encrypted" for an encrypted container
};

// true when the container's header could be read; a cancel notice is named "Cancel Notice".
bool DCTLoadHeader(const std::string& szPath, DCTHeaderSummary& summary);
