/*
 * Implements the default subsystem operations against the load list, the status updater and an
 * incoming loader. Requests are added to the load list directly, and the worker threads are
 * started together at initialisation and stopped in one sequence at shutdown.
 */
#include "app/MainSubsystems.h"

#include "dispatch/IncomingFtpClient.h"
#include "loading/BGLoad.h"
#include "loading/CDROM.h"
#include "loading/LoadList.h"
#include "loading/Status.h"
#include "runtime/DebugLog.h"

namespace {

BGLoad& TheIncomingLoader() {
    // A function-local static, so the loader is built on first use. Each file it fetches is added
    // to the load list with the original to be deleted.
    static BGLoad loader(
        TheIncomingStatusState(), &IncomingFtpClient::Make,
        [](const std::string& szPath) { return TheLoadList().AddFile(szPath, true); });
    return loader;
}

}  // namespace

bool MainSubsystems::QueueLoad(const std::string& path, bool bDeleteOriginal) {
    if (!TheLoadList().AddFile(path, bDeleteOriginal)) {
        DebugTrace("MainSubsystems::QueueLoad not queued %s", path.c_str());
        return false;
    }
    return true;
}

bool MainSubsystems::QueueCdTrack(int iDrive, int iTrack) {
    LoadListItem item;
    // The CD request is added only if MakeCdTrackRequest filled the item successfully.
    return MakeCdTrackRequest(iDrive, iTrack, item) && TheLoadList().Add(item);
}

void MainSubsystems::StartWorkers() {
    StartLoadLists();
    TheStatus().StartStatusUpdate();
    TheIncomingLoader().Start(LTHREAD_PRIORITY_LOWEST);
}

void MainSubsystems::LoadNow() {
    TheIncomingLoader().LoadNow();
}

StatusFileUpdater* MainSubsystems::StatusUpdater() {
    return &TheStatus();
}

void MainSubsystems::StopPedals() {}

void MainSubsystems::StopWorkers() {
    // Each stop waits up to 5000 ms, with the incoming loader stopped first so it adds nothing
    // more to the load list.
    TheIncomingLoader().StopThreadTimed(5000);
    TheStatus().StopThreadTimed(5000);
    StopLoadLists();
}
