/*
 * Converts a WAV file's end sample to milliseconds at its sample rate; an opening error gives 0.
 */
#include "dictation/DictationAudio.h"

#include "audio/LSoundTime.h"
#include "codecs/LWaveFile.h"

long WavDurationMs(const std::string& wavPath) {
    const LSoundSourceRef source = LWaveFile::OpenSource(wavPath);
    if (source->Error() != LSOUND_OK) {
        return 0;
    }
    return LFramesToMilliseconds(source->GetEndSample(), source->SampleRate());
}
