#pragma once

#include <functional>
#include <string>

#include "runtime/LProcessController.h"

// What the user is told when a file cannot be loaded; null says nothing.
struct LMediaMessages {
    const char* szCannotOpen = nullptr;    // no format, stream or codec for the file
    const char* szCannotDecode = nullptr;  // opened, but the audio turned out damaged
};

// Decodes an audio file of any format FFmpeg's libraries read into the record's 16-bit PCM WAV
// at the file's own rate and channels. Runs on the load queue's worker: progress follows the
// bytes read, a stop is noticed before each block (the partial WAV is removed), and a file that
// cannot be opened or decoded to its end fails (2) with the message given for it.
struct LMediaDecode {
    std::string szPath;
    std::string szWavPath;
    LMediaMessages messages;
    // Tried in place of the cannot-open message when the libraries cannot open the file.
    std::function<int(LProcessController& controller)> otherwise;
};

int Process(LProcessController& controller, const LMediaDecode& decode);

// The decoders of the load pipeline that go through LMediaDecode, one per family of formats
// with its own messages (DecodeMedia: those that have none), and the one for VoiceIt files,
// which nothing on Linux decodes.
int DecodeRealAudioFamily(LProcessController& controller, const std::string& szPath,
                          const std::string& szWav);
int DecodeSonyVoice(LProcessController& controller, const std::string& szPath,
                    const std::string& szWav);
int DecodeDss(LProcessController& controller, const std::string& szPath, const std::string& szWav);
int DecodeMedia(LProcessController& controller, const std::string& szPath,
                const std::string& szWav);
int DecodeVoiceIt(LProcessController& controller, const std::string& szPath,
                  const std::string& szWav);
