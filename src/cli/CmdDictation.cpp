// The dictation list's bookmarks, attachments and done dictations, for scripts and
// administrators: the same operations the windows run, one line per item, fields separated by
// tabs since names and descriptions may hold blanks.

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "cli/CliOutput.h"
#include "cli/Commands.h"
#include "dictation/Attachments.h"
#include "dictation/Bookmarks.h"
#include "dictation/RecordText.h"
#include "dictation/Recovery.h"
#include "runtime/DataFolders.h"
#include "runtime/FilePaths.h"
#include "runtime/Settings.h"

namespace {

// Only checks for a regular file; the record's contents are not read here.
bool IsRecordFile(const char* szPath) {
    std::error_code error;
    return std::filesystem::is_regular_file(szPath, error);
}

struct AttachmentsArgs {
    std::vector<std::string> add;
    std::vector<std::string> remove;
};

// The words after the record: "--add" and "--remove" each take the words up to the next option.
bool ParseAttachmentsArgs(int argc, char** argv, AttachmentsArgs& args) {
    // Null until the first "--add" or "--remove", so a leading file word is a usage error; each
    // option may repeat and may take no words.
    std::vector<std::string>* pTarget = nullptr;
    for (int i = 0; i < argc; i++) {
        if (std::strcmp(argv[i], "--add") == 0) {
            pTarget = &args.add;
        } else if (std::strcmp(argv[i], "--remove") == 0) {
            pTarget = &args.remove;
        } else if (!pTarget || std::strncmp(argv[i], "--", 2) == 0) {
            return false;
        } else {
            pTarget->push_back(argv[i]);
        }
    }
    return true;
}

bool AddFiles(const std::string& szDat, const std::vector<std::string>& files) {
    bool bAll = true;
    for (const std::string& szFile : files) {
        // An already attached file is reported but does not fail the command; only Failed does.
        switch (AddAttachment(szDat, szFile)) {
            case AttachResult::Added:
                break;
            case AttachResult::AlreadyAttached:
                CliError(szFile + " is attached already; the attached copy is kept");
                break;
            case AttachResult::Failed:
                CliError("cannot attach " + szFile);
                bAll = false;
                break;
        }
    }
    return bAll;
}

// Removes every listed item of these names at once, so the positions stay those of one listing.
bool RemoveNames(const std::string& szDat, const std::vector<std::string>& removed) {
    const std::vector<std::string> names = AttachmentNames(szDat);
    std::vector<int> positions;
    bool bAll = true;
    for (const std::string& szName : removed) {
        const size_t nBefore = positions.size();
        for (size_t i = 0; i < names.size(); ++i) {
            // Stored names are compared after TextFromRecordBytes, so the user gives the name as
            // listed; every item with that name is taken.
            if (TextFromRecordBytes(names[i]) == szName) {
                positions.push_back(int(i));
            }
        }
        // No new position means the name matched nothing; it is reported and the other names still
        // go ahead.
        if (positions.size() == nBefore) {
            CliError(szName + " is not attached");
            bAll = false;
        }
    }
    // RemoveAttachments runs only when something matched; a write failure overrides the per-name
    // result.
    if (!positions.empty() && !RemoveAttachments(szDat, positions)) {
        CliError("cannot write " + szDat);
        return false;
    }
    return bAll;
}

void PrintAttachments(const std::string& szDat) {
    const std::vector<std::string> names = AttachmentNames(szDat);
    for (size_t i = 0; i < names.size(); ++i) {
        // Index, name and size, separated by tabs; the index is the position in the same
        // AttachmentNames listing.
        std::printf("%zu\t%s\t%s\n", i, TextFromRecordBytes(names[i]).c_str(),
                    AttachmentSizeText(AttachmentFile(szDat, names[i])).c_str());
    }
}

void PrintDoneDictations() {
    // Lists records in the done folder as file name, name, date text and sender.
    for (const DoneDictation& done : ListDoneDictations(DoneFolder())) {
        std::printf("%s\t%s\t%s\t%s\n", _GetFileFromPath(done.szDat).c_str(), done.szName.c_str(),
                    DoneDateText(done.nDate).c_str(), done.szSender.c_str());
    }
}

}  // namespace

int RunBookmarks(int argc, char** argv) {
    if (argc != 1) {
        CliError("usage: orvanta-cli bookmarks RECORD.dat");
        return kExitUsage;
    }
    if (!IsRecordFile(argv[0])) {
        CliError(std::string("cannot read the dictation record ") + argv[0]);
        return kExitUnusable;
    }
    // The position is written through SettingsFormatPosition from the bookmark's milliseconds.
    for (const Bookmark& bookmark : ReadBookmarks(argv[0])) {
        std::printf("%d\t%s\t%s\t%s\n", bookmark.iNumber,
                    SettingsFormatPosition(bookmark.nMs).c_str(), bookmark.szCreated.c_str(),
                    bookmark.szDescription.c_str());
    }
    return 0;
}

int RunAttachments(int argc, char** argv) {
    AttachmentsArgs args;
    // argv[0] is the record; the remaining words hold the --add and --remove lists.
    if (argc < 1 || !ParseAttachmentsArgs(argc - 1, argv + 1, args)) {
        CliError("usage: orvanta-cli attachments RECORD.dat [--add FILE...] [--remove NAME...]");
        return kExitUsage;
    }
    const std::string szDat = argv[0];
    if (!IsRecordFile(szDat.c_str())) {
        CliError("cannot read the dictation record " + szDat);
        return kExitUnusable;
    }
    // Adds run before removals, and both run even if one fails, so the listing printed afterwards
    // shows the final state.
    const bool bAdded = AddFiles(szDat, args.add);
    const bool bRemoved = RemoveNames(szDat, args.remove);
    PrintAttachments(szDat);
    // Any failed add or removal gives kExitUnusable, though the other changes stay made.
    return bAdded && bRemoved ? 0 : kExitUnusable;
}

int RunRecover(int argc, char** argv) {
    if (argc > 1) {
        CliError("usage: orvanta-cli recover [RECORD.dat]");
        return kExitUsage;
    }
    // With no record, only lists the done dictations.
    if (argc == 0) {
        PrintDoneDictations();
        return 0;
    }
    // A name only: the record must be one of "Done", not a path to elsewhere.
    const std::string szName = argv[0];
    const std::string szDat = FilePathCat(DoneFolder(), szName);
    // Rejects separators, an extension other than .dat (case ignored) or a missing file, so only a
    // file directly in the done folder is recovered.
    if (szName.find_first_of("/\\") != std::string::npos ||
        !EqualsNoCase(_GetFileExtension(szName), ".dat") || !IsRecordFile(szDat.c_str())) {
        CliError("no done dictation " + szName);
        return kExitUnusable;
    }
    // The current folder is created first, so the record has somewhere to move back to.
    CreateFolderPath(CurrentFolder());
    const std::string szRecovered = RecoverDictation(szDat, CurrentFolder());
    // An empty path means the move back failed; the message says the record stays in the done
    // folder.
    if (szRecovered.empty()) {
        CliError("cannot move every file of " + szName + " back; it stays in " + DoneFolder());
        return kExitUnusable;
    }
    std::printf("%s\n", szRecovered.c_str());
    return 0;
}
