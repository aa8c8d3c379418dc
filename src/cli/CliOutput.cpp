/*
 * Writes command-line errors, and a percentage progress line that is drawn only when standard
 * error is a terminal, to standard error. The console controller never stops, waits by sleeping
 * and turns errors into single error lines.
 */
#include "cli/CliOutput.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <thread>

namespace {

// Standard error is a terminal when its descriptor leads to a terminal device.
bool IsStandardErrorTerminal() {
    std::error_code error;
    const std::string target = std::filesystem::read_symlink("/proc/self/fd/2", error).string();
    // Reads the link behind descriptor 2; any read error counts as not a terminal.
    return !error && (target.rfind("/dev/pts/", 0) == 0 || target.rfind("/dev/tty", 0) == 0);
}

}  // namespace

void CliError(const std::string& text) {
    std::fprintf(stderr, "orvanta-cli: %s\n", text.c_str());
}

LConsoleController::LConsoleController(std::string what)
    : szWhat(std::move(what)), bTerminal(IsStandardErrorTerminal()) {}

LConsoleController::~LConsoleController() {
    // Ends the progress line only if one was drawn.
    if (bTerminal && nShownPercent >= 0) {
        std::fputc('\n', stderr);
    }
}

void LConsoleController::SetProgress(double fraction) {
    // Truncated, not rounded: 0.999 shows 99%; values outside 0..1 are clamped first.
    const int nPercent = static_cast<int>(std::clamp(fraction, 0.0, 1.0) * 100);
    if (bTerminal && nPercent != nShownPercent) {
        nShownPercent = nPercent;
        // The carriage return draws over the previous percentage, and a width of 3 keeps the line
        // length.
        std::fprintf(stderr, "\r%s %3d%%", szWhat.c_str(), nPercent);
        std::fflush(stderr);
    }
}

int LConsoleController::Wait(int milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    return 0;
}

// Ignores the handle and sleeps the full time before answering 2.
int LConsoleController::WaitForHandle(int, int milliseconds) {
    Wait(milliseconds);
    return 2;
}

void LConsoleController::SetError(const std::string& text) {
    CliError(text);
}

std::string SourceErrorText(int nError) {
    switch (nError) {
        case 1:
            return "holds no audio";
        case 3:
            return "is not a usable audio file";
        case 4:
            return "cannot be opened";
        case 5:
            return "uses a codec that is not supported";
        default:
            return "cannot be used (error " + std::to_string(nError) + ")";
    }
}
