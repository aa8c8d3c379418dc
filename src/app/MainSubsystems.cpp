#include "app/MainSubsystems.h"

#include "runtime/DebugLog.h"

void MainSubsystems::Play() {
    DebugTrace("MainSubsystems::Play no player");
}

void MainSubsystems::QueueLoad(const std::string& path, bool bDeleteOriginal) {
    DebugTrace("MainSubsystems::QueueLoad no load list for %s (delete %d)", path.c_str(),
               bDeleteOriginal ? 1 : 0);
}

void MainSubsystems::StorePlaybackPosition() {}

void MainSubsystems::CloseDock() {}

void MainSubsystems::StopPedalsAndHotkeys() {}

void MainSubsystems::StopPlayback() {}

void MainSubsystems::StopWorkers() {}
