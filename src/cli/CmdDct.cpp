#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>

#include "cli/CliOutput.h"
#include "cli/Commands.h"
#include "loading/LoadDCT.h"
#include "loading/SaveDCT.h"

namespace {

// The container's date, seconds since 1970, as local time.
std::string DateText(uint32_t uDate) {
    time_t t = time_t(uDate);
    struct tm calendar {};
    localtime_r(&t, &calendar);
    char szText[32];
    std::strftime(szText, sizeof szText, "%Y-%m-%d %H:%M:%S", &calendar);
    return szText;
}

// The packer takes a missing record key as its default, so a record it cannot read would
// become an empty container.
bool IsReadableRecord(const char* szPath) {
    std::error_code error;
    return std::filesystem::is_regular_file(szPath, error) && std::ifstream(szPath).good();
}

}  // namespace

int RunDctHeader(int argc, char** argv) {
    if (argc != 1) {
        CliError("usage: orvanta-cli dct-header FILE");
        return kExitUsage;
    }
    DCTHeaderSummary summary;
    if (!DCTLoadHeader(argv[0], summary)) {
        CliError(std::string(argv[0]) + " has no readable dictation header");
        return kExitUnusable;
    }
    std::printf("senderid: %u\nnumber: %u\ndate: %s\npriority: %u\nencrypted: %s\n",
                summary.uSenderId, summary.uNumber, DateText(summary.uDate).c_str(),
                unsigned(summary.uPriority), summary.bEncrypted ? "yes" : "no");
    for (size_t i = 0; i < DCT_STRING_COUNT; i++) {
        std::printf("%s: %s\n", g_szDCTStringKeys[i], summary.szStrings[i].c_str());
    }
    std::printf("notes: %s\n", summary.szNote.c_str());
    return 0;
}

int RunSaveDct(int argc, char** argv) {
    if (argc != 2) {
        CliError("usage: orvanta-cli save-dct RECORD.dat OUT.dct");
        return kExitUsage;
    }
    if (!IsReadableRecord(argv[0])) {
        CliError(std::string("cannot read the dictation record ") + argv[0]);
        return kExitUnusable;
    }
    // The packer replaces the file only with a complete container.
    LConsoleController controller("save-dct");
    if (Process(controller, SaveDCTProcess{argv[1], argv[0]}) != LPROCESS_SUCCEEDED) {
        CliError(std::string("cannot write ") + argv[1]);
        return kExitUnusable;
    }
    return 0;
}
