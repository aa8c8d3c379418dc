#pragma once

#include <string>

#include "runtime/LProcessController.h"

// Packs a dictation record into a .dct container: the record's details, its notes, its
// attachments and its tracks (the kept track files, or the .wav for a record made from a plain
// audio file). Enciphered with the author's key when the user asked for re-encryption and a key
// is known. Runs in a progress dialog, for "Save As" and for forwarding. The container appears at
// its path only when it is complete: a stop or a failure leaves whatever was there, and a failure
// says why through the controller's error.
struct SaveDCTProcess {
    std::string szContainerPath;
    std::string szDatPath;
};

int Process(LProcessController& controller, const SaveDCTProcess& save);
