#pragma once

#include <string>

// What the dictation list needs from the window and the subsystems around it. The list is
// window-free; the main window, the transport and the status-file thread plug in here, and
// tests answer in their place.

enum class ListAnswer { Yes, No, Cancel };

// The dictation the transport plays: empty paths when there is none.
struct CurrentDictation {
    std::string szDat;
    std::string szWav;
    long nDurationMs = 0;
    long nRecordingStart = 0;  // tenths of a second since local midnight of "date"
};

// What the dispatch dialog is opened with for one dictation.
struct DispatchRequest {
    std::string szDat;
    std::string szSenderEmail;
    std::string szName;
    std::string szNotesPath;
    std::string szAttachmentPath;  // the last attachment, empty when there is none
};

class FilesListHost {
public:
    virtual ~FilesListHost() = default;

    // The typing pad.
    virtual std::string NotesText() = 0;
    virtual void SetNotesText(const std::string& text) = 0;

    // A question with a question icon and Yes/No/Cancel.
    virtual ListAnswer Ask(const std::string& text, const std::string& caption) = 0;
    virtual void BringToFront() = 0;
    // The file commands (toolbar buttons and menu items) that need a selected row.
    virtual void EnableFileCommands(bool enable) = 0;
    virtual void FocusList() = 0;
    // The hourglass while the Done folder is purged.
    virtual void ShowBusy(bool busy) = 0;

    // Answers true when the dialog ended with OK and the work went out.
    virtual bool RunDispatchDialog(const DispatchRequest& request) = 0;
    // Saves the current dictation as a container file (the Save As command).
    virtual void SaveDictationAs(const CurrentDictation& dictation) = 0;
    // The "new dictation" sound, played once beside the dictation being played.
    virtual void PlayArrivalSound(const std::string& wavPath) = 0;
};

// The transport as the list drives it.
class DictationPlayer {
public:
    virtual ~DictationPlayer() = default;
    virtual bool IsPlaying() = 0;
    virtual void Stop() = 0;
    virtual void Play() = 0;
    // A new current dictation, or none (empty paths): the transport sets its duration, puts the
    // position to 0 and enables its buttons only while there is a dictation.
    virtual void SetDictation(const CurrentDictation& dictation) = 0;
    virtual void SetPosition(long milliseconds) = 0;
    // The current dictation grew: its loader finished writing the audio.
    virtual void SetDuration(long milliseconds) = 0;
};

// Rebuilds the status files from the records after the list rewrote their "status".
class StatusFileUpdater {
public:
    virtual ~StatusFileUpdater() = default;
    virtual void StartStatusUpdate() = 0;
};

// Whoever shows the list (a list view) hears of each change here.
class FilesListObserver {
public:
    virtual ~FilesListObserver() = default;
    // Rows were added, removed or reordered, or the sort column changed.
    virtual void RowsReset() = 0;
    virtual void RowChanged(int row) = 0;
    virtual void SelectionChanged() = 0;
};
