#pragma once

#include <memory>
#include <string>

class LSoundOutDriver;
class LSoundPlayer;

// The sound played when a new dictation arrives: a player of its own beside the dictation's,
// so an arrival does not stop the typist's playback. Kept apart from the Qt code because the
// player's header uses a name that Qt reserves as a keyword.
class FilesListArrivalSound {
public:
    // Without a driver the sound system's own.
    explicit FilesListArrivalSound(LSoundOutDriver* pDriver = nullptr);
    ~FilesListArrivalSound();

    // Plays the WAV file once on the output device of settingsFile's "soundoutdevice".
    void Play(const std::string& wavPath, const std::string& settingsFile);

private:
    LSoundOutDriver* pDriver;
    std::unique_ptr<LSoundPlayer> pPlayer;
};
