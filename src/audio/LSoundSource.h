#pragma once

#include <cstdint>

#include "audio/LCounted.h"

// Chain samples are signed 32-bit; a 16-bit sample v travels as v << 4.
inline constexpr int32_t LSOUND_PEAK_16BIT = 0x7fff0;       // 16-bit material, the 16-bit limit
inline constexpr int32_t LSOUND_PEAK_G711 = 0x7e000;        // G.711 sources
inline constexpr int32_t LSOUND_PEAK_GSM = 0xfffe0;         // GSM sources
inline constexpr int32_t LSOUND_PEAK_LIMIT_MAX = 0x3fffff;  // the peak limiter's ceiling
inline constexpr int32_t LSOUND_PEAK_WIDE = 0x200000;       // placeholder, ADPCM, MP3, mix

// Largest frame count a consumer asks for in one Read; file sources size their buffers for it.
inline constexpr int32_t LSOUND_MAX_READ_FRAMES = 8192;

// Source error codes; any non-zero value makes consumers refuse the source.
enum : uint8_t {
    LSOUND_OK = 0,
    LSOUND_ERROR_EMPTY = 1,       // the empty placeholder: no audio
    LSOUND_ERROR_INNER = 2,       // the wrapped source was already in error
    LSOUND_ERROR_PARAMETERS = 3,  // rate <= 0 or no channels (or not a usable file)
    LSOUND_ERROR_OPEN = 4,        // the file could not be opened
    LSOUND_ERROR_CODEC = 5,       // the codec could not be opened or sized
};

inline int16_t LSampleTo16(int32_t x) {
    return static_cast<int16_t>((x + 8) >> 4);
}
inline int32_t LSampleFrom16(int16_t v) {
    return static_cast<int32_t>(v) * 16;
}

class LSoundSourceBase : public LCounted {
public:
    // Invalid parameters (rate <= 0, no channels, more than 255) leave a usable 44100 Hz mono
    // source with error 3 so that arithmetic on it stays safe.
    LSoundSourceBase(int32_t nSampleRate, int nChannels, int32_t nPeak);

    // Always fills the whole request (at most 8192 frames); silence past either end.
    virtual void Read(int32_t* pSamples, int32_t nFrames) = 0;
    // The frame that the next Read delivers.
    virtual int32_t GetPosition() = 0;
    virtual int32_t GetEndSample() = 0;
    // Frames before 0 or after the end are allowed and read as silence.
    virtual void Seek(int32_t iFrame);
    // True while the source reads a file that is still growing.
    virtual bool IsStreaming();
    // Called by a consumer that reached the end of a streaming source.
    virtual void WaitForData(int nMilliseconds);
    // Factories pass the placeholder through instead of wrapping it.
    virtual bool IsPlaceholder() const { return false; }

    int32_t SampleRate() const { return nSampleRate; }
    int Channels() const { return nChannels; }
    int32_t Peak() const { return nPeak; }
    uint8_t Error() const { return uError; }

protected:
    void SetSampleRate(int32_t nRate);
    void SetChannels(int nChans) { nChannels = static_cast<uint8_t>(nChans); }
    void SetPeak(int32_t nNewPeak) { nPeak = nNewPeak; }
    void SetError(uint8_t uCode) { uError = uCode; }

private:
    int32_t nSampleRate = 44100;
    int32_t nPeak;
    uint8_t nChannels = 1;
    uint8_t uError = LSOUND_OK;
};

using LSoundSourceRef = LRef<LSoundSourceBase>;

// Holders use this instead of a null source: silence of length 0.
class LSRCEmpty : public LSoundSourceBase {
public:
    explicit LSRCEmpty(uint8_t uErrorCode = LSOUND_ERROR_EMPTY);

    void Read(int32_t* pSamples, int32_t nFrames) override;
    int32_t GetPosition() override { return 0; }
    int32_t GetEndSample() override { return 0; }
    bool IsPlaceholder() const override { return true; }
};

LSoundSourceRef LMakeEmptySource(uint8_t uErrorCode = LSOUND_ERROR_EMPTY);

// A source that wraps one inner source: takes over its format, holds one reference on it for its
// whole life, and forwards whatever it does not change.
class LSRCFilterBase : public LSoundSourceBase {
public:
    explicit LSRCFilterBase(LSoundSourceRef pInnerSource);

    int32_t GetPosition() override { return pInner->GetPosition(); }
    int32_t GetEndSample() override { return pInner->GetEndSample(); }
    void Seek(int32_t iFrame) override { pInner->Seek(iFrame); }
    bool IsStreaming() override { return pInner->IsStreaming(); }
    void WaitForData(int nMilliseconds) override { pInner->WaitForData(nMilliseconds); }

protected:
    // Filters that can raise the level (high-pass, rate conversion) make room for it.
    void DoublePeakIfRoom();

    LSoundSourceRef pInner;
};

// Builds a filter over a chain, or hands the chain back when the filter is not needed. Used by
// value on the stack, carrying its parameters as fields.
class LSRCFilterFactory {
public:
    virtual ~LSRCFilterFactory() = default;

    // The placeholder is passed through unchanged; anything else goes to CreateFilter.
    LSoundSourceRef Create(const LSoundSourceRef& pInnerSource) const;
    // Replaces the chain by the factory's result.
    void Apply(LSoundSourceRef& pChain) const { pChain = Create(pChain); }

protected:
    virtual LSoundSourceRef CreateFilter(const LSoundSourceRef& pInnerSource) const = 0;
};
