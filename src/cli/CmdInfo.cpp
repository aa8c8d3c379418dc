/*
 * Opens one audio file with the raw-format options and prints its rate, channel count, frame
 * count, length in milliseconds, whether it streams and its error code. It fails with
 * kExitUnusable when the source reports an error.
 */
#include <cstdio>

#include "audio/LSoundTime.h"
#include "cli/CliArgs.h"
#include "cli/CliOutput.h"
#include "cli/Commands.h"
#include "cli/RawOptions.h"

int RunInfo(int argc, char** argv) {
    CliArgs args(argc, argv, WithRawOptions({}));
    const RawOptions raw = ReadRawOptions(args);
    if (!args.Error().empty() || args.Positional().size() != 1) {
        CliError(args.Error().empty() ? "usage: orvanta-cli info FILE" : args.Error());
        return kExitUsage;
    }
    const std::string& path = args.Positional()[0];
    LSoundSourceRef pSource = OpenInput(path, raw);
    const int32_t nFrames = pSource->GetEndSample();
    std::printf("rate: %d\nchannels: %d\nframes: %d\nduration_ms: %d\nstreaming: %s\nerror: %d\n",
                pSource->SampleRate(), pSource->Channels(), nFrames,
                LFramesToMilliseconds(nFrames, pSource->SampleRate()),
                pSource->IsStreaming() ? "yes" : "no", pSource->Error());
    // The fields are printed before this check, even for a failed open, so the error code reaches
    // standard output ahead of the message on standard error.
    if (pSource->Error() != LSOUND_OK) {
        CliError(path + " " + SourceErrorText(pSource->Error()));
        return kExitUnusable;
    }
    return 0;
}
