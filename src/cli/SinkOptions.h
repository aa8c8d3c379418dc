#pragma once

#include <cstdint>
#include <string>

#include "audio/LSoundSource.h"
#include "cli/CliArgs.h"

// Why nFrames frames of the source, counted at its rate, do not fit the nBits-bit WAV that
// --rate and --channels ask for, as " at N Hz" for the rate at which they do not fit; empty when
// they fit. The frames must fit 32 bits at both rates and the data the header's size field.
std::string WaveTooLongText(CliArgs& args, const LSoundSourceBase& source, int64_t nFrames,
                            int nBits);

// Copies the source into the PCM WAV file named by the second positional argument, at the
// --rate and --channels asked for (the source's own when absent), with progress. The file
// appears only when it is complete. A source too long for that WAV is a usage error. Answers the
// exit code.
int WriteToWave(CliArgs& args, LSoundSourceRef pSource, int nBits, const std::string& szWhat);
