#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "app/ArgumentWalker.h"
#include "app/MainDialog.h"
#include "app/QtQueuedNotifyDispatcher.h"
#include "app/ThemeIcons.h"
#include "platform/SingleInstance.h"
#include "runtime/DataFolders.h"
#include "runtime/DebugLog.h"
#include "runtime/OfdLock.h"

namespace {

// The folder of the running executable; argument 0 when the system does not say.
std::filesystem::path ExecutableFolder(const char* szArgument0) {
    std::error_code error;
    std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) {
        executable = std::filesystem::absolute(szArgument0, error);
    }
    return executable.parent_path();
}

// Once per start, in a box over the window once it is up, and on stderr and in the debug log for
// a start from a terminal. The box does not hold up the start: the window works its arguments
// and later starts off meanwhile.
void ReportOpenDataFolders(QWidget* pWindow) {
    const std::string szWarning = DataFoldersPrivacyWarning();
    if (szWarning.empty()) {
        return;
    }
    DebugTrace("main data folders open to others");
    std::fprintf(stderr, "Orvanta: %s\n", szWarning.c_str());
    QTimer::singleShot(0, pWindow, [pWindow, szWarning] {
        auto* pBox = new QMessageBox(QMessageBox::Warning, QStringLiteral("Orvanta"),
                                     QString::fromStdString(szWarning), QMessageBox::Ok, pWindow);
        pBox->setAttribute(Qt::WA_DeleteOnClose);
        pBox->open();
    });
}

}  // namespace

// Starts are serialised on the run lock. A start that finds a running Orvanta hands it its
// command line and ends; the first start runs the main window, which releases the lock once its
// own arguments are worked off. Every path answers 0.
int main(int argc, char** argv) {
    std::error_code error;
    const std::filesystem::path startFolder = std::filesystem::current_path(error);
    std::vector<std::string> arguments =
        AbsoluteArgumentPaths(std::vector<std::string>(argv, argv + argc), startFolder.string());
    std::filesystem::current_path(ExecutableFolder(argv[0]), error);

    const std::string szDataFolder = DataFolder();
    CurrentFolder();
    DoneFolder();
    StatusFolder();
    auto pRunLock = std::make_unique<OfdPathLock>(RunLockPath(szDataFolder));
    DebugTrace("main run lock taken");
    RunForward forward = RunArgumentsForward(szDataFolder, arguments);
    if (forward == RunForward::Broken) {
        // The running window closed before taking the arguments; once it has stopped
        // listening, this start becomes the program proper.
        forward = RunArgumentsForward(szDataFolder, arguments);
    }
    if (forward == RunForward::Foreign) {
        std::fprintf(stderr,
                     "Orvanta: another user's program holds %s; this start's command line is not "
                     "handed to it\n",
                     RunSocketPath(szDataFolder).c_str());
        return 0;
    }
    if (forward != RunForward::NoInstance) {
        DebugTrace("main arguments handed to the running Orvanta (%s)",
                   forward == RunForward::Delivered ? "done" : "not taken");
        return 0;
    }

    QApplication application(argc, argv);
    // The desktop matches the window to orvanta.desktop, and so to its icon and name.
    QGuiApplication::setDesktopFileName(QStringLiteral("orvanta"));
    QApplication::setWindowIcon(ApplicationIcon());
    QtQueuedNotifyDispatcher dispatcher;
    SetDefaultNotifyDispatcher(&dispatcher);
    LRunArgumentsServer server(szDataFolder);
    MainDialog dialog;
    dialog.SetStart(std::move(arguments), std::move(pRunLock), &server);
    ReportOpenDataFolders(&dialog);
    dialog.exec();
    return 0;
}
