#pragma once

#include <string>

#include "runtime/LProcessController.h"

// Runs a Process function from the command line: progress as a percentage on a line of its own
// when standard error is a terminal, errors as one line on standard error.
class LConsoleController : public LProcessController {
public:
    explicit LConsoleController(std::string szWhat);
    ~LConsoleController() override;

    void SetText(const std::string&, int) override {}
    void SetProgress(double fraction) override;
    bool IsStopped() override { return false; }
    int Wait(int milliseconds) override;
    int WaitForHandle(int fd, int milliseconds) override;
    void SetError(const std::string& text) override;

private:
    std::string szWhat;
    bool bTerminal;
    int nShownPercent = -1;
};

// One line "orvanta-cli: text" on standard error.
void CliError(const std::string& text);

// What a source's error code means, for the line on standard error.
std::string SourceErrorText(int nError);
