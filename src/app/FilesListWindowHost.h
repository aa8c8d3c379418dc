#pragma once

#include <functional>
#include <memory>

#include "dictation/FilesListHost.h"

class FilesListArrivalSound;
class LSoundOutDriver;
class QWidget;
class FilesListView;
class TypingPad;

// The dictation list's host in the main window: questions as message boxes, the notes in the
// typing pad, focus on the list view, Save As through the container writer, the arrival sound
// through a player of its own. The dispatch dialog belongs to its subsystem, which plugs it in;
// until then dispatching leaves a trace line and changes nothing.
class FilesListWindowHost : public FilesListHost {
public:
    // Without a driver the arrival sound uses the sound system's own.
    explicit FilesListWindowHost(QWidget* pWindow, LSoundOutDriver* pSoundDriver = nullptr);
    ~FilesListWindowHost() override;

    void SetWidgets(FilesListView* pView, TypingPad* pPad);
    // The main window enables its toolbar buttons and menu items that need a selection.
    void SetFileCommandsHandler(std::function<void(bool)> handler);
    // Opens the dispatch dialog for one dictation; true when it ended with OK.
    void SetDispatchDialog(std::function<bool(const DispatchRequest&)> dialog);

    std::string NotesText() override;
    void SetNotesText(const std::string& text) override;
    ListAnswer Ask(const std::string& text, const std::string& caption) override;
    void BringToFront() override;
    void EnableFileCommands(bool enable) override;
    void FocusList() override;
    void ShowBusy(bool busy) override;
    bool RunDispatchDialog(const DispatchRequest& request) override;
    void SaveDictationAs(const CurrentDictation& dictation) override;
    void PlayArrivalSound(const std::string& wavPath) override;

    // Writes the record and its audio as a container file, in the "Saving file..." progress
    // window; true when it succeeded. A failure is shown in a message box, a stop is not.
    bool SaveDictationFile(const std::string& containerPath, const std::string& datPath);

private:
    QWidget* pWindow;
    FilesListView* pView = nullptr;
    TypingPad* pPad = nullptr;
    std::function<void(bool)> fileCommandsHandler;
    std::function<bool(const DispatchRequest&)> dispatchDialog;
    std::unique_ptr<FilesListArrivalSound> pArrivalSound;
};
