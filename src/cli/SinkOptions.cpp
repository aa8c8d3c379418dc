#include "cli/SinkOptions.h"

#include "audio/LPRSourceToSink.h"
#include "cli/CliOutput.h"
#include "cli/Commands.h"
#include "codecs/LWaveFile.h"

namespace {

constexpr long kMaxRate = 196000;
constexpr long kMaxChannels = 255;

}  // namespace

int WriteToWave(CliArgs& args, LSoundSourceRef pSource, int nBits, const std::string& szWhat) {
    const std::optional<long> nRate = args.Number("rate", pSource->SampleRate(), 1, kMaxRate);
    const std::optional<long> nChannels =
        args.Number("channels", pSource->Channels(), 1, kMaxChannels);
    if (!nRate || !nChannels) {
        CliError(args.Error());
        return kExitUsage;
    }
    const std::string& output = args.Positional()[1];
    LOutputFile file(output);
    LSoundSinkRef pSink = LWaveFile::OpenSinkPCM(file.TempPath(), static_cast<int32_t>(*nRate), 0,
                                                 nBits, static_cast<int>(*nChannels));
    if (!pSink || pSink->Error() != 0) {
        CliError(output + " cannot be written");
        return kExitUnusable;
    }
    LConsoleController controller(szWhat);
    if (LPRSourceToSink::Process(controller, std::move(pSource), std::move(pSink)) !=
        LPROCESS_SUCCEEDED) {
        CliError(output + " was not written");
        return kExitUnusable;
    }
    controller.SetProgress(1.0);
    if (!file.Commit()) {
        CliError(output + " cannot be written");
        return kExitUnusable;
    }
    return 0;
}
