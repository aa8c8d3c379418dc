/*
 * Turns one start's arguments into calls on RunArgumentsActions. Walk steps through the words from
 * index 1, and WalkOne sorts each word as "/install", a path-taking option, a flag from the table,
 * or a file to queue. OnLoadFile then selects the dictation by path before acting on it.
 * AbsoluteArgumentPaths reads the vector by the same rules but only rewrites relative file paths,
 * so the two must change together when an option is added.
 */
#include "app/ArgumentWalker.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "runtime/DebugLog.h"

namespace {

// Lower-cases byte by byte before comparing, so "-DONE" matches the lower-case "-done". The cast
// to unsigned char keeps tolower defined for bytes above 127.
bool SameOption(const std::string& szArgument, const char* szOption) {
    std::string szLower(szArgument);
    std::transform(szLower.begin(), szLower.end(), szLower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return szLower == szOption;
}

// Each of these takes the following word as its path.
const char* const kLoadFileOptions[] = {"-donefile", "-dispatchfile", "-deletefile", "-selectfile"};

// The options that stand alone, with what each does; "/install" ends the walk and is handled
// on its own.
struct FlagOption {
    const char* szName;
    void (*pRun)(RunArgumentsActions& actions, bool& bFront);
};

// Flags run in the order they are given, so "-back -front" leaves the window in front.
const FlagOption kFlagOptions[] = {
    {"-back", [](RunArgumentsActions&, bool& bFront) { bFront = false; }},
    {"-front", [](RunArgumentsActions&, bool& bFront) { bFront = true; }},
    {"-exit", [](RunArgumentsActions& actions, bool&) { actions.PostClose(); }},
    {"-done", [](RunArgumentsActions& actions, bool&) { actions.Done(); }},
    {"-dispatch", [](RunArgumentsActions& actions, bool&) { actions.Dispatch(); }},
    {"-delete", [](RunArgumentsActions& actions, bool&) { actions.Delete(); }},
};

bool IsLoadFileOption(const std::string& szArgument) {
    return std::any_of(std::begin(kLoadFileOptions), std::end(kLoadFileOptions),
                       [&](const char* szOption) { return SameOption(szArgument, szOption); });
}

const FlagOption* FindFlagOption(const std::string& szArgument) {
    const auto it =
        std::find_if(std::begin(kFlagOptions), std::end(kFlagOptions),
                     [&](const FlagOption& flag) { return SameOption(szArgument, flag.szName); });
    return it == std::end(kFlagOptions) ? nullptr : it;
}

}  // namespace

// Index 0, the program's path, is never changed.
std::vector<std::string> AbsoluteArgumentPaths(const std::vector<std::string>& arguments,
                                               const std::string& szStartFolder) {
    std::vector<std::string> result(arguments);
    // Read as the walk reads them: the word after a path option is its path, even when it looks
    // like an option; any other word that is no option is a file to load.
    for (size_t i = 1; i < result.size(); ++i) {
        // A path option that has a word after it moves i onto that word, which then falls through
        // to be made absolute. With the start folder "/home/u", {"prog", "-DoneFile", "a.wav"}
        // becomes {"prog", "-DoneFile", "/home/u/a.wav"}. A path option with nothing after it is
        // skipped like a flag.
        if (IsLoadFileOption(result[i]) && i + 1 < result.size()) {
            ++i;
        } else if (FindFlagOption(result[i]) || IsLoadFileOption(result[i])) {
            continue;
        }
        const std::filesystem::path path(result[i]);
        // Empty words and absolute paths are left as they are.
        if (!path.empty() && path.is_relative()) {
            result[i] = (std::filesystem::path(szStartFolder) / path).string();
        }
    }
    return result;
}

void ArgumentWalker::Walk(const std::vector<std::string>& arguments, bool bBringToFront) {
    // A walk that ends early still applies the window state, while "/install" returns before it.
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
    // A "-back" anywhere wins over bBringToFront.
    if (!bFront) {
        actions.Minimise();
    } else if (bBringToFront) {
        actions.BringToFront();
    }
}

ArgumentWalker::Step ArgumentWalker::WalkOne(const std::vector<std::string>& arguments, size_t& i,
                                             bool& bFront) {
    const std::string& szArgument = arguments[i];
    // Any words after "/install" are never looked at.
    if (SameOption(szArgument, "/install")) {
        // The installer's welcome dictation plays; the window stays as it is.
        actions.Play();
        return Step::Return;
    }
    for (const char* szOption : kLoadFileOptions) {
        if (SameOption(szArgument, szOption)) {
            // The option is the last word, so ending the walk loses nothing.
            if (i + 1 >= arguments.size()) {
                DebugTrace("ArgumentWalker::Walk %s without a path", szOption);
                return Step::EndWalk;
            }
            // The pre-increment leaves i on the path, so the loop's own increment steps past it.
            OnLoadFile(szOption, arguments[++i]);
            return Step::Next;
        }
    }
    if (const FlagOption* pFlag = FindFlagOption(szArgument)) {
        pFlag->pRun(actions, bFront);
    } else {
        // Every unknown word is queued as a file, a misspelt option included.
        actions.QueueLoad(szArgument);
    }
    return Step::Next;
}

// szOption is the table's lower-case entry, not the user's spelling, so these exact comparisons
// hold whatever case was typed. "-selectfile" only selects, and nothing happens when no row
// matches.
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
