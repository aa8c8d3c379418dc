#include "app/MainSubsystems.h"

#include "loading/LoadList.h"
#include "loading/Status.h"
#include "runtime/DebugLog.h"

bool MainSubsystems::QueueLoad(const std::string& path, bool bDeleteOriginal) {
    if (!TheLoadList().AddFile(path, bDeleteOriginal)) {
        DebugTrace("MainSubsystems::QueueLoad not queued %s", path.c_str());
        return false;
    }
    return true;
}

void MainSubsystems::StartWorkers() {
    StartLoadLists();
    TheStatus().StartStatusUpdate();
}

StatusFileUpdater* MainSubsystems::StatusUpdater() {
    return &TheStatus();
}

void MainSubsystems::CloseDock() {}

void MainSubsystems::StopPedals() {}

void MainSubsystems::StopWorkers() {
    TheStatus().StopThreadTimed(5000);
    StopLoadLists();
}
