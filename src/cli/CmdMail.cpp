// dispatch and forward: the typed work back to the author, a dictation on to another typist,
// with the mail settings of the data folder.

#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>

#include "cli/CliOutput.h"
#include "cli/Commands.h"
#include "dictation/DictationRecord.h"
#include "dispatch/Dispatch.h"
#include "dispatch/Forward.h"
#include "dispatch/FtpListing.h"
#include "loading/Status.h"

namespace {

// Printed for any parse failure of its command.
constexpr char kDispatchUsage[] =
    "usage: orvanta-cli dispatch RECORD.dat --to ADDR [--subject TEXT] [--attach FILE]";
constexpr char kForwardUsage[] =
    "usage: orvanta-cli forward RECORD.dat (--email ADDR | --folder DIR | --ftp URL)";

// has_value on the target also marks an option as already given.
struct Option {
    const char* szName;
    std::optional<std::string>* pValue;
};

// The words after the record: each option once, with a value.
bool ParseOptions(int argc, char** argv, std::initializer_list<Option> options) {
    // Starts at 1 because argv[0] is the record path. For example, "r.dat --to a --to b" fails at
    // the second --to because to already holds "a".
    for (int i = 1; i < argc; ++i) {
        const Option* pOption = nullptr;
        for (const Option& option : options) {
            // Every option is scanned with no break, and the last match is kept; distinct names
            // mean at most one can match.
            pOption = std::strcmp(argv[i], option.szName) == 0 ? &option : pOption;
        }
        if (!pOption || i + 1 >= argc || pOption->pValue->has_value()) {
            return false;
        }
        *pOption->pValue = argv[++i];
    }
    // The record itself is required: with argc 0 the loop does not run and this returns false.
    return argc >= 1;
}

// Checks only that a regular file exists at the path. The error_code overload reports problems
// without throwing.
bool IsRecord(const std::string& datPath) {
    std::error_code error;
    if (std::filesystem::is_regular_file(datPath, error)) {
        return true;
    }
    CliError("cannot read the dictation record " + datPath);
    return false;
}

// The command ends right after the forward, so the status files are rebuilt before it does.
class StatusRebuildNow : public StatusFileUpdater {
public:
    // Rebuilds synchronously, so the status files are current before Process returns.
    void StartStatusUpdate() override { Status(TheIncomingStatusState()).Rebuild(); }
};

// Only LPROCESS_SUCCEEDED maps to 0; any other result maps to kExitUnusable.
int ResultCode(int result) {
    return result == LPROCESS_SUCCEEDED ? 0 : kExitUnusable;
}

// The forward's destination from the one option given.
std::optional<ForwardSettings> ForwardDestination(const std::optional<std::string>& email,
                                                  const std::optional<std::string>& folder,
                                                  const std::optional<std::string>& ftp) {
    // Each bool counts as 0 or 1, so giving none of the options, or two of them, yields nullopt
    // and the usage message.
    if (email.has_value() + folder.has_value() + ftp.has_value() != 1) {
        return std::nullopt;
    }
    // Starts from the stored forward settings, so every field not set below keeps its stored
    // value.
    ForwardSettings settings = ReadForwardSettings();
    if (email) {
        settings.method = ForwardMethod::Email;
        settings.szEmailTo = *email;
    } else if (folder) {
        settings.method = ForwardMethod::Folder;
        settings.szFolder = *folder;
    } else {
        // The URL is split into server, user, password and directory fields.
        const FtpLogOnPath path = SplitFtpLogOnPath(*ftp);
        settings.method = ForwardMethod::Ftp;
        settings.szFtpServer = path.szServer;
        settings.szFtpUserName = path.szUser;
        settings.szFtpPassword = path.szPassword;
        settings.szFtpDirectory = path.szDirectory;
    }
    return settings;
}

}  // namespace

int RunDispatch(int argc, char** argv) {
    std::optional<std::string> to, subject, attach;
    if (!ParseOptions(argc, argv,
                      {{"--to", &to}, {"--subject", &subject}, {"--attach", &attach}}) ||
        !to) {
        CliError(kDispatchUsage);
        return kExitUsage;
    }
    const std::string datPath = argv[0];
    if (!IsRecord(datPath)) {
        return kExitUnusable;
    }
    // The default attachment is the last one, at index attachments - 1; with no attachments it is
    // an empty path.
    const int attachments = AttachmentCount(datPath);
    DispatchFields fields = DispatchOpeningFields(
        {datPath, *to, ReadRecordString(datPath, kRecordName), RecordCompanion(datPath, ".txt"),
         attachments > 0 ? AttachmentPath(datPath, attachments - 1) : ""});
    // value_or keeps the default subject and attachment when the option is absent.
    fields.szSubject = subject.value_or(fields.szSubject);
    fields.szAttachment = attach.value_or(fields.szAttachment);
    const EmailSettings settings = ReadEmailSettings();
    LConsoleController controller("Sending Email");
    return ResultCode(
        SendMailProcess(controller, DispatchMailRequest(fields, settings), settings.bUseMAPI));
}

int RunForwardDictation(int argc, char** argv) {
    std::optional<std::string> email, folder, ftp;
    const bool bParsed =
        ParseOptions(argc, argv, {{"--email", &email}, {"--folder", &folder}, {"--ftp", &ftp}});
    // The destination is worked out even after a failed parse, but both results are checked
    // together.
    const std::optional<ForwardSettings> destination = ForwardDestination(email, folder, ftp);
    if (!bParsed || !destination) {
        CliError(kForwardUsage);
        return kExitUsage;
    }
    const std::string datPath = argv[0];
    if (!IsRecord(datPath)) {
        return kExitUnusable;
    }
    LConsoleController controller("Sending Dictation");
    // Passed to Process by address; it is local and lives until Process returns.
    StatusRebuildNow status;
    return ResultCode(Process(controller, ForwardSendProcess{datPath, &status, destination}));
}
