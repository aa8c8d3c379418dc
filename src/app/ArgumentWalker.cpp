#include "app/ArgumentWalker.h"

#include <algorithm>
#include <cctype>

#include "runtime/DebugLog.h"

namespace {

bool SameOption(const std::string& szArgument, const char* szOption) {
    std::string szLower(szArgument);
    std::transform(szLower.begin(), szLower.end(), szLower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return szLower == szOption;
}

const char* const kLoadFileOptions[] = {"-donefile", "-dispatchfile", "-deletefile", "-selectfile"};

}  // namespace

void ArgumentWalker::Walk(const std::vector<std::string>& arguments, bool bBringToFront) {
    bool bFront = true;
    for (size_t i = 1; i < arguments.size(); ++i) {
        Step step = WalkOne(arguments, i, bFront);
        if (step == Step::Return) {
            return;
        }
        if (step == Step::EndWalk) {
            break;
        }
    }
    if (!bFront) {
        actions.Minimise();
    } else if (bBringToFront) {
        actions.BringToFront();
    }
}

ArgumentWalker::Step ArgumentWalker::WalkOne(const std::vector<std::string>& arguments, size_t& i,
                                             bool& bFront) {
    const std::string& szArgument = arguments[i];
    if (SameOption(szArgument, "/install")) {
        // The installer's welcome dictation plays; the window stays as it is.
        actions.Play();
        return Step::Return;
    }
    for (const char* szOption : kLoadFileOptions) {
        if (SameOption(szArgument, szOption)) {
            if (i + 1 >= arguments.size()) {
                DebugTrace("ArgumentWalker::Walk %s without a path", szOption);
                return Step::EndWalk;
            }
            OnLoadFile(szOption, arguments[++i]);
            return Step::Next;
        }
    }
    if (SameOption(szArgument, "-back")) {
        bFront = false;
    } else if (SameOption(szArgument, "-front")) {
        bFront = true;
    } else if (SameOption(szArgument, "-exit")) {
        actions.PostClose();
    } else if (SameOption(szArgument, "-done")) {
        actions.Done();
    } else if (SameOption(szArgument, "-dispatch")) {
        actions.Dispatch();
    } else if (SameOption(szArgument, "-delete")) {
        actions.Delete();
    } else {
        actions.QueueLoad(szArgument);
    }
    return Step::Next;
}

void ArgumentWalker::OnLoadFile(const std::string& szOption, const std::string& path) {
    if (!actions.SelectByLoadFile(path)) {
        return;
    }
    if (szOption == "-donefile") {
        actions.Done();
    } else if (szOption == "-dispatchfile") {
        actions.Dispatch();
    } else if (szOption == "-deletefile") {
        actions.Delete();
    }
}
