// The incoming loader's benchmarks; each prints the seconds its timed part took.
//   incoming_bench download SERVER USER PASSWORD REMOTE LOCAL
//       one download with the FTP client, as the loader makes it;
//   incoming_bench pass COUNT
//       one "Manual one at a time" pass over a folder of COUNT waiting containers, each ranked
//       by priority and age before the most urgent is fetched (ORVANTA_DATA_DIR and
//       XDG_CONFIG_HOME name scratch folders).
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "dispatch/LFileTransferProtocol.h"
#include "loading/BGLoad.h"
#include "loading/DctFormat.h"
#include "runtime/DataFolders.h"
#include "runtime/FileHelpers.h"
#include "runtime/RegistryStore.h"

namespace {

class QuietController : public LProcessController {
public:
    void SetText(const std::string&, int) override {}
    void SetProgress(double) override {}
    bool IsStopped() override { return false; }
    int Wait(int) override { return 0; }
    int WaitForHandle(int, int) override { return 0; }
    void SetError(const std::string&) override {}
};

using Clock = std::chrono::steady_clock;

void PrintSeconds(Clock::time_point tStart) {
    std::chrono::duration<double> took = Clock::now() - tStart;
    std::printf("%.3f\n", took.count());
}

int Download(char** argv) {
    LFileTransferProtocol ftp;
    if (!ftp.LogOnServer(argv[0], argv[1], argv[2])) {
        std::fputs("incoming_bench: cannot log on\n", stderr);
        return 1;
    }
    QuietController controller;
    auto tStart = Clock::now();
    int nResult = ProcessFtpDownload(controller, argv[3], argv[4], ftp);
    PrintSeconds(tStart);
    return nResult == LPROCESS_SUCCEEDED ? 0 : 1;
}

std::string Container(uint32_t uNumber) {
    DCTHead head;
    head.uVersion = 1;
    head.uSenderId = 42;
    head.uNumber = uNumber;
    head.details.uPriority = static_cast<uint8_t>(uNumber % 100);
    head.nTracks = 1;
    DCTMemoryOutput output;
    DCTWriter writer(output, nullptr);
    writer.WriteHead(head);
    std::string track(256, 'a');
    writer.BeginTrack(static_cast<uint32_t>(track.size()));
    writer.WriteData(track.data(), track.size());
    writer.Finish();
    const std::vector<uint8_t>& bytes = output.Bytes();
    return std::string(bytes.begin(), bytes.end());
}

int Pass(int nCount) {
    std::string szFolder = DataFolder() + "/waiting";
    CreateFolderPath(szFolder);
    for (int i = 0; i < nCount; ++i) {
        FileWriteText(szFolder + "/d" + std::to_string(i) + ".dct",
                      Container(static_cast<uint32_t>(i)));
    }
    RegistryWriteInt(RegistryStore::Machine, "Incoming", "Count", 1);
    RegistryWriteInt(RegistryStore::Machine, "Incoming0", "Type", INCOMING_TYPE_FOLDER);
    RegistryWriteInt(RegistryStore::Machine, "Incoming0", "LoadMode", INCOMING_MANUAL_ONE);
    RegistryWriteString(RegistryStore::Machine, "Incoming0", "Folder", szFolder);
    int nQueued = 0;
    BGLoad loader(TheIncomingStatusState(), {}, [&nQueued](const std::string&) {
        ++nQueued;
        return true;
    });
    QuietController controller;
    // The files just written are on the disk before the clock starts, as waiting files are.
    sync();
    loader.LoadNow();
    auto tStart = Clock::now();
    loader.RunPass(controller);
    PrintSeconds(tStart);
    return nQueued == 1 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 7 && std::strcmp(argv[1], "download") == 0) {
        return Download(argv + 2);
    }
    if (argc == 3 && std::strcmp(argv[1], "pass") == 0 && std::atoi(argv[2]) > 0) {
        return Pass(std::atoi(argv[2]));
    }
    std::fputs(
        "usage: incoming_bench download SERVER USER PASSWORD REMOTE LOCAL\n"
        "       incoming_bench pass COUNT\n",
        stderr);
    return 2;
}
