#include "app/MainSubsystems.h"

#include "loading/LoadList.h"
#include "runtime/DebugLog.h"

void MainSubsystems::Play() {
    DebugTrace("MainSubsystems::Play no player");
}

void MainSubsystems::QueueLoad(const std::string& path, bool bDeleteOriginal) {
    if (!TheLoadList().AddFile(path, bDeleteOriginal)) {
        DebugTrace("MainSubsystems::QueueLoad not queued %s", path.c_str());
    }
}

void MainSubsystems::StartWorkers() {
    StartLoadLists();
}

void MainSubsystems::StorePlaybackPosition() {}

void MainSubsystems::CloseDock() {}

void MainSubsystems::StopPedalsAndHotkeys() {}

void MainSubsystems::StopPlayback() {}

void MainSubsystems::StopWorkers() {
    StopLoadLists();
}
