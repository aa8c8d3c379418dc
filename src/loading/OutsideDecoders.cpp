/*
 * Decodes .ogg, .flac and .aac files, either with a command-line program or with FFmpeg's
 * libraries. When the machine-wide store names a decoder, Decode runs it directly. Otherwise it
 * tries LMediaDecode first, with a fallback that, for a regular file only, looks up a decoder
 * (store, then PATH, then install on demand) and runs it. RunOutsideDecoder builds the command
 * line, waits for the program, checks that a readable WAV was left, and sets the WAV's
 * permissions.
 */
#include "loading/OutsideDecoders.h"

#include <filesystem>
#include <system_error>

#include "audio/LSoundSource.h"
#include "codecs/LWaveFile.h"
#include "loading/InstallOnDemand.h"
#include "loading/LoadMedia.h"
#include "platform/ProcessRun.h"
#include "platform/ProgramPath.h"
#include "runtime/DataFolders.h"
#include "runtime/DebugLog.h"
#include "runtime/SettingsDefaults.h"

namespace {

namespace fs = std::filesystem;

// One hour, in milliseconds.
constexpr int kDecoderTimeoutMs = 3600000;

// Empty when the store holds no path for this component.
std::string StoredPath(const OutsideDecoder& decoder) {
    return ReadRegistryAt(kComponentPath, decoder.szComponent);
}

// For kOggDecoder, this names program oggdec and package vorbis-tools.
std::string MissingMessage(const OutsideDecoder& decoder) {
    return std::string("Orvanta cannot find the decoder \"") + decoder.szComponent +
           "\" that this file needs. Please install the package " + decoder.szPackage +
           " (sudo apt install " + decoder.szPackage + "), which provides " + decoder.szProgram +
           ", or name the decoder's path as \"Path\" in the section \"Components\\" +
           decoder.szComponent + "\" of the machine-wide registry.ini.";
}

// A stop or failure from the lookup is returned unchanged, and the lookup's message stays set.
int FindAndRun(LProcessController& controller, const OutsideDecoder& decoder,
               const std::string& szPath, const std::string& szWav) {
    std::string szProgram;
    int r = Process(controller, LProcessGetComponentPath{decoder, szProgram});
    if (r != LPROCESS_SUCCEEDED) {
        return r;
    }
    return RunOutsideDecoder(controller, decoder, szProgram, szPath, szWav);
}

int Decode(LProcessController& controller, const OutsideDecoder& decoder, const std::string& szPath,
           const std::string& szWav) {
    // A decoder named in the store is used without trying the libraries first.
    if (!StoredPath(decoder).empty()) {
        return FindAndRun(controller, decoder, szPath, szWav);
    }
    // A pipe or device the libraries refused would hold the program, and the queue, for an hour.
    auto otherwise = [&](LProcessController& inner) {
        // The error_code overload turns a missing or unreadable path into false instead of an
        // exception.
        std::error_code error;
        return fs::is_regular_file(szPath, error) ? FindAndRun(inner, decoder, szPath, szWav)
                                                  : LPROCESS_FAILED;
    };
    // The fallback only covers files the libraries cannot open. A file they open but cannot decode
    // fails without a message and never reaches the outside decoder.
    return Process(controller, LMediaDecode{szPath, szWav, {}, otherwise});
}

}  // namespace

int Process(LProcessController& controller, const LProcessGetComponentPath& find) {
    // szPath is a reference member, so these assignments write the caller's string even through
    // the const struct.
    find.szPath = StoredPath(find.decoder);
    if (find.szPath.empty()) {
        find.szPath = FindProgramOnPath(find.decoder.szProgram);
    }
    if (find.szPath.empty()) {
        // Only a stop ends the lookup here. After a failed install the store is read again, and an
        // empty result leads to the message naming the package.
        if (Process(controller, LInstallOnDemand{find.decoder.szComponent}) == LPROCESS_STOPPED) {
            return LPROCESS_STOPPED;
        }
        find.szPath = StoredPath(find.decoder);
    }
    if (find.szPath.empty()) {
        DebugTrace("Process(LProcessGetComponentPath) no %s", find.decoder.szComponent);
        controller.SetError(MissingMessage(find.decoder));
        return LPROCESS_FAILED;
    }
    return LPROCESS_SUCCEEDED;
}

int RunOutsideDecoder(LProcessController& controller, const OutsideDecoder& decoder,
                      const std::string& szProgram, const std::string& szPath,
                      const std::string& szWav) {
    controller.SetProgress(0);
    // Program, then options, then output WAV, then input. For kFlacDecoder this reads: flac -d -o
    // "wav" "input". The options are not quoted, so each word is a separate argument.
    std::string szCommandLine = QuoteCommandLineArgument(szProgram) + " " + decoder.szOptions +
                                " " + QuoteCommandLineArgument(szWav) + " " +
                                QuoteCommandLineArgument(szPath);
    // A stop, a failed start or the timeout is returned unchanged, with no check of the WAV.
    int r = ProcessRunCommandLineProcess(controller, szCommandLine, kDecoderTimeoutMs);
    if (r != LPROCESS_SUCCEEDED) {
        return r;
    }
    // A normal exit is not taken on trust: the WAV must open as a sound source, or the run fails.
    if (LWaveFile::OpenSource(szWav)->Error() != LSOUND_OK) {
        DebugTrace("RunOutsideDecoder %s left no readable WAV", decoder.szComponent);
        return LPROCESS_FAILED;
    }
    // The program made the file under its own umask; in the data folder a dictation is the
    // user's alone.
    std::error_code error;
    fs::permissions(szWav, fs::perms(FileCreationMode(szWav)), error);
    // A permission error fails the decode even though the WAV itself was written.
    return error ? LPROCESS_FAILED : LPROCESS_SUCCEEDED;
}

int DecodeOgg(LProcessController& controller, const std::string& szPath, const std::string& szWav) {
    return Decode(controller, kOggDecoder, szPath, szWav);
}

int DecodeFlac(LProcessController& controller, const std::string& szPath,
               const std::string& szWav) {
    return Decode(controller, kFlacDecoder, szPath, szWav);
}

int DecodeAac(LProcessController& controller, const std::string& szPath, const std::string& szWav) {
    return Decode(controller, kAacDecoder, szPath, szWav);
}
