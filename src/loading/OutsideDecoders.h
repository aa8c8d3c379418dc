#pragma once

#include <string>

#include "runtime/LProcessController.h"

// A command-line decoder that writes the record's WAV itself: its component name in the
// machine-wide store ("Path" under "Components\<name>"), the distribution's program that serves
// when the store names none, and the Debian package that provides that program.
struct OutsideDecoder {
    const char* szComponent;
    const char* szProgram;
    const char* szPackage;
    const char* szOptions;  // between the program and the output path
};

inline constexpr OutsideDecoder kOggDecoder{"oggdec", "oggdec", "vorbis-tools", "-o"};
inline constexpr OutsideDecoder kFlacDecoder{"flacdec", "flac", "flac", "-d -o"};
inline constexpr OutsideDecoder kAacDecoder{"aacdec", "faad", "faad", "-d  -o"};

// Finds the decoder: the path the store names, else the distribution's program on the PATH,
// else the path its installer wrote (LInstallOnDemand). Answers 1 when the install was stopped,
// 2 with a message that names the package to install when there is no decoder after all.
struct LProcessGetComponentPath {
    const OutsideDecoder& decoder;
    std::string& szPath;
};
int Process(LProcessController& controller, const LProcessGetComponentPath& find);

// Runs the decoder at szProgram on the input, writing szWav, and waits up to an hour for it.
// 0 once it has ended and left a WAV file that can be read; 1 when stopped (it is left to end
// by itself); 2 when it could not start, ran out of time or left no readable WAV.
int RunOutsideDecoder(LProcessController& controller, const OutsideDecoder& decoder,
                      const std::string& szProgram, const std::string& szPath,
                      const std::string& szWav);

// The load pipeline's decoders for .ogg, .flac and .aac. A decoder the store names decodes the
// file; otherwise FFmpeg's libraries do, and a file they cannot open goes to the decoder found
// by LProcessGetComponentPath.
int DecodeOgg(LProcessController& controller, const std::string& szPath, const std::string& szWav);
int DecodeFlac(LProcessController& controller, const std::string& szPath, const std::string& szWav);
int DecodeAac(LProcessController& controller, const std::string& szPath, const std::string& szWav);
