/*
 * Implements the convert subcommand: reads raw-input options and the output sample size, opens the
 * input, and writes it as a wave file.
 */
#include "audio/LPRSourceToSink.h"
#include "cli/CliArgs.h"
#include "cli/CliOutput.h"
#include "cli/Commands.h"
#include "cli/RawOptions.h"
#include "cli/SinkOptions.h"

int RunConvert(int argc, char** argv) {
    CliArgs args(argc, argv, WithRawOptions({"bits", "rate", "channels"}));
    const RawOptions raw = ReadRawOptions(args);
    const std::optional<long> nBits = args.Number("bits", 16, 8, 16);
    // Number only checks the range 8 to 16; this rejects the values between.
    if (nBits && *nBits != 8 && *nBits != 16) {
        CliError("--bits wants 8 or 16");
        return kExitUsage;
    }
    // A failed Number leaves nBits empty but sets the error text, so the dereference below only
    // runs with a value.
    if (!args.Error().empty() || args.Positional().size() != 2) {
        CliError(args.Error().empty()
                     ? "usage: orvanta-cli convert FILE OUT.wav [--bits 8|16] [--rate HZ] "
                       "[--channels N]"
                     : args.Error());
        return kExitUsage;
    }
    LSoundSourceRef pSource = OpenInput(args.Positional()[0], raw);
    if (pSource->Error() != LSOUND_OK) {
        CliError(args.Positional()[0] + " " + SourceErrorText(pSource->Error()));
        return kExitUnusable;
    }
    return WriteToWave(args, std::move(pSource), static_cast<int>(*nBits), "converting");
}
