/*
 * Test doubles shared by the transport tests: a writer for small PCM WAV files, a sound device
 * that plays nothing but keeps the chain and reports to its listener, a display that records what
 * the window would show, and a timer that only remembers its interval. Tests write a dictation
 * with WriteTestWav, hand it to the transport, then move time themselves with
 * FakeTransportDevice::PlayTo, EndOfAudio, or by reading pLastChain directly. Every fake works on
 * the caller's thread, so listener callbacks happen inside the call that caused them.
 */
#pragma once

#include <cstdint>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "audio/LSoundTime.h"
#include "transport/TransportInterfaces.h"

// A 16-bit PCM WAV file of the given length whose every sample holds nValue.
inline void WriteTestWav(const std::string& path, int32_t nMilliseconds, int32_t nRate = 8000,
                         int nChannels = 1, int16_t nValue = 0) {
    const uint32_t nFrames = static_cast<uint32_t>(LMillisecondsToFrames(nMilliseconds, nRate));
    // Data bytes are frames times two bytes times channels; 24000 mono frames give 48000 bytes.
    const uint32_t nData = nFrames * 2u * static_cast<uint32_t>(nChannels);
    std::ofstream out(path, std::ios::binary);
    // Each value is written as its in-memory bytes.
    auto put32 = [&out](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto put16 = [&out](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    out.write("RIFF", 4);
    // The RIFF size counts everything after this field: the 36 bytes of "WAVE", the fmt chunk and
    // the data header, plus the data.
    put32(36 + nData);
    out.write("WAVEfmt ", 8);
    // A 16-byte PCM fmt chunk: format 1, channels, rate, byte rate of rate times two times
    // channels, block align of two times channels, 16 bits.
    put32(16);
    put16(1);
    put16(static_cast<uint16_t>(nChannels));
    put32(static_cast<uint32_t>(nRate));
    put32(static_cast<uint32_t>(nRate) * 2u * static_cast<uint32_t>(nChannels));
    put16(static_cast<uint16_t>(2 * nChannels));
    put16(16);
    out.write("data", 4);
    put32(nData);
    // nData / 2 samples, all nValue, so a nonzero value gives a constant signal that tests can
    // detect.
    const std::vector<int16_t> samples(nData / 2, nValue);
    out.write(reinterpret_cast<const char*>(samples.data()), nData);
}

// Plays nothing: it keeps the chain it was given and reports like the sound player, on the
// caller's thread. Tests move the "heard" position with PlayTo.
class FakeTransportDevice : public TransportDevice {
public:
    void SetListener(LSoundPlayerListener* pNew) override {
        // A null listener falls back to the built-in quiet one, so pListener always points at a
        // listener.
        pListener = pNew != nullptr ? pNew : &quiet;
    }
    void SetDevice(int32_t iDevice) override { iDeviceSet = iDevice; }
    void SetOutputVolume(int32_t iDevice, int nLevelDB) override {
        volumes.emplace_back(iDevice, nLevelDB);
    }
    bool Start(LSoundSourceRef pChain) override {
        // Stops any earlier chain first, which sends OnStop; the new chain is kept in pLastChain
        // even when the start fails, so tests can inspect what would have played.
        Stop();
        ++nStarts;
        pLastChain = pChain;
        // A failed start sends no OnPlay and leaves nothing playing.
        if (bFailStart || pChain->Error() != LSOUND_OK) {
            return false;
        }
        pPlaying = std::move(pChain);
        // On success the listener hears OnPlay and then the start position.
        pListener->OnPlay(0);
        Report();
        return true;
    }
    void Stop() override {
        // Stopping with nothing playing sends no OnStop.
        if (!pPlaying) {
            return;
        }
        pPlaying = {};
        pListener->OnStop(0);
    }
    void Seek(int32_t iFrame) override {
        // Seeks only while playing, counting each and reporting the new position.
        if (!pPlaying) {
            return;
        }
        ++nSeeks;
        pPlaying->Seek(iFrame);
        Report();
    }
    bool IsPlaying() const override { return static_cast<bool>(pPlaying); }
    int32_t Position() const override { return pPlaying ? pPlaying->GetPosition() : 0; }
    int32_t SampleRate() const override { return pPlaying ? pPlaying->SampleRate() : 44100; }
    int32_t EndSample() override { return pPlaying ? pPlaying->GetEndSample() : 0; }

    // The audio up to nMs has been heard.
    void PlayTo(int32_t nMs) {
        // Needs a chain playing: it seeks it to the frame for nMs and reports that position, as if
        // the audio up to there had been heard.
        pPlaying->Seek(LMillisecondsToFrames(nMs, pPlaying->SampleRate()));
        Report();
    }
    // The audio ran out: the last position, then the stop.
    void EndOfAudio() {
        // The end position is reported before Stop, so the listener sees it before OnStop.
        pListener->OnPosition(0, LFramesToMilliseconds(EndSample(), SampleRate()));
        Stop();
    }
    // Where the chain being played starts, in milliseconds.
    int32_t PositionMs() const { return LFramesToMilliseconds(Position(), SampleRate()); }

    LSoundSourceRef pLastChain;
    int32_t iDeviceSet = -1;
    std::vector<std::pair<int32_t, int>> volumes;
    int nStarts = 0;
    int nSeeks = 0;
    bool bFailStart = false;

private:
    void Report() { pListener->OnPosition(0, PositionMs()); }

    LSoundPlayerListener quiet;
    LSoundPlayerListener* pListener = &quiet;
    LSoundSourceRef pPlaying;
};

// Remembers what the window would show.
class FakeTransportDisplay : public TransportDisplay {
public:
    void SetTimeText(const std::string& szText) override { szTime = szText; }
    void SetPositionScroll(int nPercent) override { nPositionScroll = nPercent; }
    void SetTitle(const std::string& szNew) override {
        // Every title is also appended to titles, so tests can count how often the title changed.
        szTitle = szNew;
        titles.push_back(szNew);
    }
    void SetSpeedLabel(const std::string& szText) override { szSpeedLabel = szText; }
    void SetSpeedScroll(int nValue) override { nSpeedScroll = nValue; }
    void SetPlayChecked(bool bChecked) override { bPlayChecked = bChecked; }
    void EnableLevels(bool bEnable) override { bLevelsEnabled = bEnable; }
    void SetLevels(const LSoundLevels& newLevels) override { levels = newLevels; }
    void EnableButtons(bool bEnable) override { bButtonsEnabled = bEnable; }
    // Reads nVolume, which tests may seed before a volume command.
    int VolumeDB() override { return nVolume; }
    void SetVolumeDB(int nLevelDB) override { nVolume = nLevelDB; }
    void ShowChannels(int nChannels) override { nChannelsShown = nChannels; }
    void CloseChannels() override { nChannelsShown = 0; }
    const LChannelSettings& ChannelSettings() override { return channels; }
    void ShowWarning(const std::string& szText, const std::string& szCaption) override {
        warnings.emplace_back(szText, szCaption);
    }

    std::string szTime;
    // -1 until the transport first sets it.
    int nPositionScroll = -1;
    std::string szTitle;
    std::vector<std::string> titles;
    std::string szSpeedLabel;
    int nSpeedScroll = -1;
    bool bPlayChecked = false;
    bool bLevelsEnabled = false;
    LSoundLevels levels;
    bool bButtonsEnabled = false;
    int nVolume = 0;
    int nChannelsShown = 0;
    LChannelSettings channels;
    std::vector<std::pair<std::string, std::string>> warnings;
};

class FakeTransportTimer : public TransportTimer {
public:
    // Start only records the interval and nothing fires by itself; tests call the owner's timer
    // handler. Stop sets 0, which Running reads as stopped.
    void Start(int nMilliseconds) override { nRunningMs = nMilliseconds; }
    void Stop() override { nRunningMs = 0; }
    bool Running() const { return nRunningMs > 0; }

    int nRunningMs = 0;
};
