#pragma once

#include <functional>

#include "dictation/FilesListHost.h"

class QWidget;
class FilesListView;
class TypingPad;

// The dictation list's host in the main window: questions as message boxes, the notes in the
// typing pad, focus on the list view, Save As through the container writer. The dispatch dialog
// and the arrival sound belong to the subsystems that do them, which plug in their handlers;
// until then these leave a trace line and change nothing.
class FilesListWindowHost : public FilesListHost {
public:
    explicit FilesListWindowHost(QWidget* pWindow);

    void SetWidgets(FilesListView* pView, TypingPad* pPad);
    // The main window enables its toolbar buttons and menu items that need a selection.
    void SetFileCommandsHandler(std::function<void(bool)> handler);
    // Opens the dispatch dialog for one dictation; true when it ended with OK.
    void SetDispatchDialog(std::function<bool(const DispatchRequest&)> dialog);
    void SetArrivalSound(std::function<void(const std::string&)> sound);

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
    // window; true when it succeeded.
    bool SaveDictationFile(const std::string& containerPath, const std::string& datPath);

private:
    QWidget* pWindow;
    FilesListView* pView = nullptr;
    TypingPad* pPad = nullptr;
    std::function<void(bool)> fileCommandsHandler;
    std::function<bool(const DispatchRequest&)> dispatchDialog;
    std::function<void(const std::string&)> arrivalSound;
};
