#pragma once

#include <string>

class StatusFileUpdater;

// The parts of the program that the main window drives but that live in other subsystems:
// the load queue, the foot pedals, the worker threads. Each arrives with its own
// subsystem, which overrides its operations; until then an operation writes a trace line or
// does nothing.
class MainSubsystems {
public:
    virtual ~MainSubsystems() = default;

    // Adds a load request to the persistent load list; false when it was not added.
    virtual bool QueueLoad(const std::string& path, bool bDeleteOriginal);
    // Adds a load request for a CD track (drive and track 0-based); false when it was not added.
    virtual bool QueueCdTrack(int iDrive, int iTrack);

    // At main-window initialisation: the load and speech-recognition lists resume their work,
    // the status files are rebuilt and the incoming loader starts polling.
    virtual void StartWorkers();
    // What rebuilds the status files after the list rewrote the records' statuses.
    virtual StatusFileUpdater* StatusUpdater();
    // Asks the incoming loader to fetch from its manual sources now.
    virtual void LoadNow();

    // The shutdown steps, in the order the main window calls them.
    virtual void StopPedals();
    // The incoming loader, the status rebuild, the load list and the speech-recognition list,
    // 5000 ms each.
    virtual void StopWorkers();
};
