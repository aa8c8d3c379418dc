#pragma once

#include <string>

#include "audio/LSoundSource.h"
#include "cli/CliArgs.h"

// Copies the source into the PCM WAV file named by the second positional argument, at the
// --rate and --channels asked for (the source's own when absent), with progress. The file
// appears only when it is complete. Answers the exit code.
int WriteToWave(CliArgs& args, LSoundSourceRef pSource, int nBits, const std::string& szWhat);
