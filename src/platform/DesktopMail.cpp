/*
 * Finds and drives the desktop's mail program through xdg-email. DesktopMailAvailable needs
 * xdg-email on the PATH and a mailto handler that xdg-mime reports. DesktopMailSendProcess builds
 * the argument list with DesktopMailArguments and spawns xdg-email. It then polls for the child's
 * exit in 100 ms slices, so the controller can end the wait between them.
 */
#include "platform/DesktopMail.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>

#include "platform/ProcessRun.h"
#include "runtime/DebugLog.h"

namespace {

constexpr int kWaitSliceMs = 100;

// Searches each ':'-separated PATH entry for an executable file of that name; empty entries are
// skipped, and an unset PATH finds nothing.
bool OnPath(const std::string& program) {
    const char* szPath = std::getenv("PATH");
    std::istringstream folders(szPath ? szPath : "");
    std::string folder;
    while (std::getline(folders, folder, ':')) {
        if (!folder.empty() && access((folder + "/" + program).c_str(), X_OK) == 0) {
            return true;
        }
    }
    return false;
}

// What `xdg-mime query default x-scheme-handler/mailto` prints.
std::string MailtoHandler() {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        return {};
    }
    const pid_t pid =
        ProcessSpawn({"xdg-mime", "query", "default", "x-scheme-handler/mailto"}, fds[1]);
    // The parent must drop its write end, or read() would never see end-of-file after the child
    // exits.
    close(fds[1]);
    std::string text;
    char buffer[256];
    ssize_t n = 0;
    // When the spawn failed (pid not positive), nothing is read and the result is empty.
    while (pid > 0 && (n = read(fds[0], buffer, sizeof(buffer))) > 0) {
        text.append(buffer, static_cast<size_t>(n));
    }
    close(fds[0]);
    if (pid > 0) {
        waitpid(pid, nullptr, 0);
    }
    // Only the first line counts, so "mail.desktop\n" gives "mail.desktop"; empty output gives an
    // empty string, which reads as no handler.
    return text.substr(0, text.find_first_of("\r\n"));
}

}  // namespace

bool DesktopMailAvailable() {
    return OnPath("xdg-email") && !MailtoHandler().empty();
}

// Order is fixed: options first, then one --attach per file, then the recipient last. Example:
// subject "Hi", empty body and one file give {"xdg-email", "--utf8", "--subject", "Hi",
// "--attach", path, szTo}.
std::vector<std::string> DesktopMailArguments(const DesktopMailMessage& message) {
    // xdg-email refuses an option with an empty text, so an empty field is left out.
    std::vector<std::string> arguments = {"xdg-email", "--utf8"};
    const std::pair<const char*, const std::string*> texts[] = {{"--subject", &message.szSubject},
                                                                {"--body", &message.szBody}};
    for (const auto& [szOption, pText] : texts) {
        if (!pText->empty()) {
            arguments.push_back(szOption);
            arguments.push_back(*pText);
        }
    }
    for (const std::string& path : message.attachments) {
        arguments.push_back("--attach");
        arguments.push_back(path);
    }
    arguments.push_back(message.szTo);
    return arguments;
}

int DesktopMailSendProcess(LProcessController& controller, const DesktopMailMessage& message) {
    const pid_t pid = ProcessSpawn(DesktopMailArguments(message));
    if (pid < 0) {
        DebugTrace("DesktopMailSendProcess cannot start xdg-email");
        return LPROCESS_FAILED;
    }
    for (;;) {
        int status = 0;
        const pid_t ended = waitpid(pid, &status, WNOHANG);
        if (ended == pid) {
            // Only a normal exit with code 0 succeeds; a child ended by a signal counts as failed.
            return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? LPROCESS_SUCCEEDED
                                                                 : LPROCESS_FAILED;
        }
        if (ended < 0) {
            return LPROCESS_FAILED;
        }
        if (controller.Wait(kWaitSliceMs) != 0) {
            // On a stop, xdg-email is left running instead of being waited for, and the call
            // reports stopped.
            ProcessLeaveRunning(pid);
            return LPROCESS_STOPPED;
        }
    }
}
