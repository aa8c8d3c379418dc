#pragma once

#include <string>
#include <vector>

#include "runtime/LProcessController.h"

// The desktop's own mail program, reached through xdg-email: it opens a new message with the
// recipients, subject, text and files filled in, for the user to send.

// True when xdg-email is on the PATH and the desktop has a program for mailto: links.
bool DesktopMailAvailable();

struct DesktopMailMessage {
    std::string szTo;  // passed whole, as one recipient
    std::string szSubject;
    std::string szBody;
    std::vector<std::string> attachments;
};

// The xdg-email arguments for the message (the program's name first).
std::vector<std::string> DesktopMailArguments(const DesktopMailMessage& message);

// Runs xdg-email and waits for it. 0 when it ended with exit code 0; 1 stopped (it is left to
// finish); 2 when it could not be started or failed.
int DesktopMailSendProcess(LProcessController& controller, const DesktopMailMessage& message);
