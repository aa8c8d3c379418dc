#pragma once

#include <cstdint>
#include <vector>

#include "audio/LCounted.h"

// Sink error flags.
enum : uint8_t {
    LSINK_ERROR_BAD = 0x01,  // bad channel count, or the sink could not open or write its target
};

class LSoundSinkBase : public LCounted {
public:
    // 0 channels are replaced by 1 and flagged as an error.
    LSoundSinkBase(int32_t nSampleRate, int nChannels);

    // Consumes frames of interleaved chain samples and advances the position.
    virtual void Write(const int32_t* pSamples, int32_t nFrames) = 0;
    // Moves the write position.
    virtual void Seek(int32_t iFrame) { nPosition = iFrame; }
    // Completes the target once nothing more is to be written: what the sink still holds reaches
    // it, and a file gets its final header. Answers false, with the error flag set, when that
    // failed or the sink was in error before. A file sink does this when destroyed if no one did.
    virtual bool Finish() { return uError == 0; }

    int32_t Position() const { return nPosition; }
    int32_t SampleRate() const { return nSampleRate; }
    int Channels() const { return nChannels; }
    uint8_t Error() const { return uError; }

protected:
    void Advance(int32_t nFrames) { nPosition += nFrames; }
    void SetPosition(int32_t iFrame) { nPosition = iFrame; }
    void SetError(uint8_t uFlags) { uError |= uFlags; }

private:
    int32_t nPosition = 0;
    int32_t nSampleRate;
    uint8_t nChannels;
    uint8_t uError = 0;
};

using LSoundSinkRef = LRef<LSoundSinkBase>;

// A sink that converts what it receives and passes it on to an inner sink.
class LSNKConvertBase : public LSoundSinkBase {
public:
    LSNKConvertBase(LSoundSinkRef pInnerSink, int32_t nSampleRate, int nChannels);

    // Flushes what is pending, then moves the inner sink and takes over its position.
    void Seek(int32_t iFrame) override;
    // Flushes what is pending, then finishes the inner sink and takes over its error.
    bool Finish() override;

protected:
    virtual void Flush() {}
    // Takes over the inner sink's error, so that whoever holds this sink learns of lost audio.
    void WriteInner(const int32_t* pSamples, int32_t nFrames);

    LSoundSinkRef pInner;
};

// Between one and two channels: stereo becomes the mean of left and right, mono is written to
// both channels.
class LSNKChannelConvert : public LSNKConvertBase {
public:
    LSNKChannelConvert(LSoundSinkRef pInnerSink, int nIncomingChannels);
    void Write(const int32_t* pSamples, int32_t nFrames) override;

private:
    void Convert(const int32_t* pIn, int32_t nFrames);

    std::vector<int32_t> buffer;
};

// The sink to write nChannels-channel audio into pTarget: pTarget itself when the counts match,
// a converter between 1 and 2 channels, and none for any other pair.
LSoundSinkRef LSinkForChannels(const LSoundSinkRef& pTarget, int nChannels);
