#pragma once

#include <cstdint>
#include <string>

#include "loading/LProcessListThread.h"
#include "loading/LoadListItem.h"

// The program's two persistent work queues, in the data folder: "tload.dat", whose worker runs
// Process(LoadListItem) for each request, and "tspeechrec.dat" for speech recognition.
inline constexpr const char* kLoadListFile = "tload.dat";
inline constexpr const char* kSpeechRecListFile = "tspeechrec.dat";

// A speech-recognition request: the dictation's audio, the text file to append to, and options.
struct SpeechRecItem {
    char szWavPath[260];
    char szTextPath[260];
    uint32_t uOptions;
};
static_assert(sizeof(SpeechRecItem) == 524);

class LoadList : public LProcessListThread<LoadListItem> {
public:
    LoadList() : LProcessListThread<LoadListItem>(RunLoad, true) {}

    // Queues one file; false when the path does not fit a request or the queue cannot be written.
    bool AddFile(const std::string& szPath, bool bDeleteOriginal);

private:
    static int RunLoad(LProcessController& controller, LoadListItem& item) {
        return Process(controller, item);
    }
};

// No speech engine is built in: requests are dropped as failed.
class SpeechRecList : public LProcessListThread<SpeechRecItem> {
public:
    SpeechRecList() : LProcessListThread<SpeechRecItem>(RunSpeechRec, false) {}

private:
    static int RunSpeechRec(LProcessController& controller, SpeechRecItem& item);
};

// The queues of this process, created at first use.
LoadList& TheLoadList();
SpeechRecList& TheSpeechRecList();

// At main-window initialisation: both queues take their files in the data folder and resume
// the work left there. At shutdown: both workers are stopped (5000 ms each); a load under way
// stays first in its queue for the next start.
void StartLoadLists();
void StopLoadLists();
