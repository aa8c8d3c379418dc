/*
 * Decodes an audio file through MediaDecoder into a 16-bit PCM WAV written by an LWaveFile sink.
 * Process opens the decoder, and if that fails runs the job's fallback or reports its cannot-open
 * message. DecodeInto opens the sink at the decoder's rate and channels, and CopyBlocks then pumps
 * blocks until the end, a damaged block, a stop or the WAV size limit. The family wrappers differ
 * only in the messages they pass. The VoiceIt entry fails at once.
 */
#include "loading/LoadMedia.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "audio/LSoundSource.h"
#include "codecs/LWaveFile.h"
#include "platform/MediaDecoder.h"
#include "runtime/DebugLog.h"

namespace {

// A WAV header counts its data in 32 bits.
constexpr int64_t kMaxWaveDataBytes = int64_t(UINT32_MAX) - 46;

// Used only as the cannot-open message, so a RealAudio file that opens but turns out damaged fails
// without a message.
constexpr const char* kRealAudioMessage =
    "Unable to open file with FFmpeg.\n\nThis might mean the file is damaged or its codec is "
    "not among the FFmpeg libraries installed on this computer.\n\nTo resolve this, attempt to "
    "play the file with ffplay (package ffmpeg) manually.";

// The same text serves for both open and decode failures of these files.
constexpr const char* kSonyVoiceMessage =
    "Unable to open file. The FFmpeg libraries on this computer cannot decode this dvf or msv "
    "file, and Sony's decoder for them exists only as a plugin for Windows Media Player. To load "
    "it, convert it to WAV or MP3 on a Windows computer first; see "
    "https://www.brannoch.com/orvanta/sony-voice-files.";

// DSS files get separate texts for a file that cannot be opened and one that fails part way.
constexpr const char* kDssOpenMessage =
    "Unable to open DSS file.\nThis means the file might not be a true DSS file or the file is "
    "corrupt.";
constexpr const char* kDssDecodeMessage = "Unable to start decoding DSS file.";

// Shown by DecodeVoiceIt without any attempt to open the file.
constexpr const char* kVoiceItMessage =
    "Unable to load the VoiceIt file.\n\nNo decoder for VoiceIt .sri files exists on Linux. "
    "Please convert the file to WAV with the VoiceIt software on a Windows computer and load "
    "that.";

// A null message leaves the controller's error untouched, so DecodeMedia, which passes no
// messages, fails silently.
void Report(LProcessController& controller, const char* szMessage) {
    if (szMessage) {
        controller.SetError(szMessage);
    }
}

// Copies the decoded blocks into the sink until the end, a damaged block or a stop.
int CopyBlocks(LProcessController& controller, MediaDecoder& decoder, LSoundSinkBase& sink) {
    const int nChannels = decoder.Channels();
    // Two bytes per 16-bit sample times the channel count. For stereo that is 4 bytes a frame, so
    // the limit allows about 1,073,741,812 frames, roughly 6.8 hours at 44100 Hz.
    const int64_t nFrameBytes = 2 * int64_t(nChannels);
    std::vector<int16_t> block;
    std::vector<int32_t> chain;
    int64_t nFrames = 0;
    for (;;) {
        if (controller.IsStopped()) {
            return LPROCESS_STOPPED;
        }
        // Read fills block with interleaved samples. Any status other than kSamples ends the copy:
        // kEnd succeeds and anything else counts as damage.
        MediaDecoder::Status status = decoder.Read(block);
        if (status != MediaDecoder::Status::kSamples) {
            return status == MediaDecoder::Status::kEnd ? LPROCESS_SUCCEEDED : LPROCESS_FAILED;
        }
        const int64_t nBlockFrames = int64_t(block.size()) / nChannels;
        // The running total is checked before the block is written, so the WAV never grows past
        // what its 32-bit header can count.
        if ((nFrames + nBlockFrames) * nFrameBytes > kMaxWaveDataBytes) {
            DebugTrace("Process(LMediaDecode) the audio is longer than a WAV file can hold");
            return LPROCESS_FAILED;
        }
        // One conversion buffer is reused for every block and only reallocates when a block is
        // larger.
        chain.resize(block.size());
        for (size_t i = 0; i < block.size(); i++) {
            chain[i] = LSampleFrom16(block[i]);
        }
        // The sink takes a frame count, not a sample count.
        sink.Write(chain.data(), int32_t(nBlockFrames));
        // A write error, such as a full disk, ends the copy at the block that failed.
        if (sink.Error() != 0) {
            return LPROCESS_FAILED;
        }
        nFrames += nBlockFrames;
        controller.SetProgress(decoder.Progress());
    }
}

int DecodeInto(LProcessController& controller, MediaDecoder& decoder, const LMediaDecode& job) {
    LSoundSinkRef pSink =
        LWaveFile::OpenSinkPCM(job.szWavPath, decoder.SampleRate(), 0, 16, decoder.Channels());
    // A sink that cannot be created fails without a message.
    if (pSink->Error() != 0) {
        return LPROCESS_FAILED;
    }
    int r = CopyBlocks(controller, decoder, *pSink);
    // The decode message is only for a failure inside CopyBlocks. Sink and Finish failures say
    // nothing.
    if (r == LPROCESS_FAILED) {
        DebugTrace("Process(LMediaDecode) FAILED while decoding %s", job.szPath.c_str());
        Report(controller, job.messages.szCannotDecode);
    }
    if (r == LPROCESS_SUCCEEDED && !pSink->Finish()) {
        r = LPROCESS_FAILED;
    }
    // The sink reference is dropped before the file is removed. On failure, the partial WAV is
    // left in place.
    if (r == LPROCESS_STOPPED) {
        pSink = nullptr;
        std::remove(job.szWavPath.c_str());
    }
    return r;
}

int DecodeWith(LProcessController& controller, const std::string& szPath, const std::string& szWav,
               LMediaMessages messages) {
    // Every wrapper runs without a fallback, so an unopenable file always ends with the
    // cannot-open message.
    return Process(controller, LMediaDecode{szPath, szWav, messages, nullptr});
}

}  // namespace

int Process(LProcessController& controller, const LMediaDecode& decode) {
    controller.SetProgress(0);
    std::string szWhy;
    // szWhy only goes to the trace.
    std::unique_ptr<MediaDecoder> pDecoder = OpenMediaDecoder(decode.szPath, szWhy);
    if (!pDecoder) {
        DebugTrace("Process(LMediaDecode) FAILED to open %s: %s", decode.szPath.c_str(),
                   szWhy.c_str());
        if (decode.otherwise) {
            // The fallback's result is returned as it is, and the cannot-open message is skipped.
            return decode.otherwise(controller);
        }
        Report(controller, decode.messages.szCannotOpen);
        return LPROCESS_FAILED;
    }
    return DecodeInto(controller, *pDecoder, decode);
}

int DecodeRealAudioFamily(LProcessController& controller, const std::string& szPath,
                          const std::string& szWav) {
    return DecodeWith(controller, szPath, szWav, {kRealAudioMessage, nullptr});
}

int DecodeSonyVoice(LProcessController& controller, const std::string& szPath,
                    const std::string& szWav) {
    return DecodeWith(controller, szPath, szWav, {kSonyVoiceMessage, kSonyVoiceMessage});
}

int DecodeDss(LProcessController& controller, const std::string& szPath, const std::string& szWav) {
    return DecodeWith(controller, szPath, szWav, {kDssOpenMessage, kDssDecodeMessage});
}

int DecodeMedia(LProcessController& controller, const std::string& szPath,
                const std::string& szWav) {
    return DecodeWith(controller, szPath, szWav, {});
}

// Both paths are ignored: nothing is opened, and the call always fails with the VoiceIt message.
int DecodeVoiceIt(LProcessController& controller, const std::string&, const std::string&) {
    controller.SetProgress(0);
    DebugTrace("Process(LVoiceItDecode) FAILED: no VoiceIt decoder on Linux");
    controller.SetError(kVoiceItMessage);
    return LPROCESS_FAILED;
}
