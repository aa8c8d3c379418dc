// orvanta-cli: the audio engine from the command line.

#include <cstring>

#include "cli/CliOutput.h"
#include "cli/Commands.h"

namespace {

// Printed in full to standard output for help, and to standard error before a usage exit.
constexpr const char* kUsage =
    "usage: orvanta-cli info FILE\n"
    "       orvanta-cli convert FILE OUT.wav [--bits 8|16] [--rate HZ] [--channels N]\n"
    "       orvanta-cli render FILE OUT.wav [--start MS] [--length MS] [--speed PCT]\n"
    "                   [--target-speed PCT] [--ramp MS] [--highpass HZ] [--levels DB,DB,...]\n"
    "                   [--rate HZ] [--channels N]\n"
    "       orvanta-cli devices [--input]\n"
    "       orvanta-cli play FILE [--device N] [--speed PCT] [--start MS] [--volume DB]\n"
    "       orvanta-cli record OUT.wav [--device N] [--rate HZ] [--channels N]\n"
    "                   [--threshold DB] [--hold MS] [--max MS]\n"
    "       orvanta-cli load FILE... [--delete]\n"
    "       orvanta-cli dct-header FILE\n"
    "       orvanta-cli save-dct RECORD.dat OUT.dct\n"
    "       orvanta-cli bookmarks RECORD.dat\n"
    "       orvanta-cli attachments RECORD.dat [--add FILE...] [--remove NAME...]\n"
    "       orvanta-cli recover [RECORD.dat]\n"
    "       orvanta-cli pedals [--port N] [--device NAME] [--seconds S]\n"
    "       orvanta-cli poll [--loop N] [--wait MS] [--computer NAME]\n"
    "       orvanta-cli status-files\n"
    "       orvanta-cli dispatch RECORD.dat --to ADDR [--subject TEXT] [--attach FILE]\n"
    "       orvanta-cli forward RECORD.dat (--email ADDR | --folder DIR | --ftp URL)\n"
    "       .vox and .raw input: [--raw-codec 0..6] [--raw-rate HZ] [--raw-channels 1|2]\n";

}  // namespace

int main(int argc, char** argv) {
    // Help is checked before the command table, so "help" and "--help" never reach a subcommand
    // and always exit 0.
    if (argc >= 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "help") == 0)) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    // The names in the table are distinct, so the order of the entries does not change which
    // handler runs.
    struct Command {
        const char* szName;
        int (*pRun)(int, char**);
    };
    const Command aCommands[] = {{"info", RunInfo},
                                 {"convert", RunConvert},
                                 {"render", RunRender},
                                 {"devices", RunDevices},
                                 {"play", RunPlay},
                                 {"record", RunRecord},
                                 {"load", RunLoad},
                                 {"dct-header", RunDctHeader},
                                 {"save-dct", RunSaveDct},
                                 {"bookmarks", RunBookmarks},
                                 {"attachments", RunAttachments},
                                 {"recover", RunRecover},
                                 {"pedals", RunPedals},
                                 {"poll", RunPoll},
                                 {"status-files", RunStatusFiles},
                                 {"dispatch", RunDispatch},
                                 {"forward", RunForwardDictation}};
    // A linear search by exact, case-sensitive name. The argc test keeps argv[1] from being read
    // when no command was given.
    for (const Command& command : aCommands) {
        if (argc >= 2 && std::strcmp(argv[1], command.szName) == 0) {
            // The handler sees only the words after the command name: argv + 2 skips the program
            // and the command, so its argv[0] is the first operand or option, and its argc may be
            // 0.
            return command.pRun(argc - 2, argv + 2);
        }
    }
    // No command and an unknown command are both usage errors: the message comes first, then the
    // usage text, then exit 2.
    CliError(argc >= 2 ? std::string("unknown command ") + argv[1] : "no command given");
    std::fputs(kUsage, stderr);
    return kExitUsage;
}
