/*
 * Builds load requests for the load queue and keeps one load queue and one speech queue per
 * process, which are pointed at their files in the data folder at start and stopped at shutdown.
 */
#include "loading/LoadList.h"

#include "runtime/DataFolders.h"
#include "runtime/DebugLog.h"
#include "runtime/FilePaths.h"

// A path that MakeLoadListItem refuses (empty, 260 characters or longer, or holding a line break)
// never reaches Add.
bool LoadList::AddFile(const std::string& szPath, bool bDeleteOriginal) {
    LoadListItem item;
    return MakeLoadListItem(szPath, bDeleteOriginal, item) && Add(item);
}

int SpeechRecList::RunSpeechRec(LProcessController&, SpeechRecItem&) {
    DebugTrace("SpeechRecList::RunSpeechRec no speech engine");
    return LPROCESS_FAILED;
}

// The static is built on the first call, and C++ makes that first construction thread-safe.
LoadList& TheLoadList() {
    static LoadList list;
    return list;
}

SpeechRecList& TheSpeechRecList() {
    static SpeechRecList list;
    return list;
}

void StartLoadLists() {
    TheLoadList().SetListFilePath(FilePathCat(DataFolder(), kLoadListFile));
    TheSpeechRecList().SetListFilePath(FilePathCat(DataFolder(), kSpeechRecListFile));
}

void StopLoadLists() {
    TheLoadList().StopThreadTimed(LPROCESSLIST_STOP_WAIT_MS);
    TheSpeechRecList().StopThreadTimed(LPROCESSLIST_STOP_WAIT_MS);
}
