/*
 * Checks the command-line walk with two tables. The first feeds argument lists to
 * ArgumentWalker::Walk and compares the actions it asks for, in order, with the expected log. The
 * second checks that AbsoluteArgumentPaths makes relative paths absolute against a start folder
 * and leaves options as they are. Both tables leave out the program's path, and each loop puts it
 * back as the first argument before the call.
 */
#include "app/ArgumentWalker.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Records what the walk asked for; only "/known" was loaded into the list.
class RecordingActions : public RunArgumentsActions {
public:
    // Every call appends one entry, so a comparison checks both which actions ran and their order.
    std::vector<std::string> log;

    void Play() override { log.push_back("play"); }
    void PostClose() override { log.push_back("close"); }
    void Done() override { log.push_back("done"); }
    void Dispatch() override { log.push_back("dispatch"); }
    void Delete() override { log.push_back("delete"); }
    // Only "/known" counts as found. The "/unknown" rows show that a failed selection drops the
    // option's done step, while a later "-done" still runs.
    bool SelectByLoadFile(const std::string& path) override {
        log.push_back("select " + path);
        return path == "/known";
    }
    void QueueLoad(const std::string& path) override { log.push_back("load " + path); }
    void Minimise() override { log.push_back("minimise"); }
    void BringToFront() override { log.push_back("front"); }
};

struct WalkCase {
    std::vector<std::string> arguments;  // without the program's path
    bool bBringToFront;
    std::vector<std::string> expected;
};

// Reading the rows: "-back" turns the final "front" into "minimise", and the later of "-back" and
// "-front" wins. "/install" in any case leaves only "play", even with a file and "-exit" after it.
// Option names match in any case, but "-donefilex" is no option and is loaded as a file.
TEST(ArgumentWalker, OptionTable) {
    const WalkCase cases[] = {
        {{}, false, {}},
        {{}, true, {"front"}},
        {{"/tmp/a.dct"}, true, {"load /tmp/a.dct", "front"}},
        {{"-back", "/tmp/a.dct"}, true, {"load /tmp/a.dct", "minimise"}},
        {{"-back", "-front"}, false, {}},
        {{"-front", "-back"}, false, {"minimise"}},
        {{"/install", "/tmp/a.dct", "-exit"}, true, {"play"}},
        {{"/INSTALL"}, false, {"play"}},
        {{"-EXIT"}, false, {"close"}},
        {{"-Done", "-dispatch", "-DELETE"}, false, {"done", "dispatch", "delete"}},
        {{"-donefile", "/known"}, false, {"select /known", "done"}},
        {{"-DispatchFile", "/known"}, false, {"select /known", "dispatch"}},
        {{"-deletefile", "/known"}, false, {"select /known", "delete"}},
        {{"-selectfile", "/known"}, false, {"select /known"}},
        {{"-deletefile", "/unknown", "-done"}, false, {"select /unknown", "done"}},
        {{"-donefile", "/unknown"}, false, {"select /unknown"}},
        // The path is consumed even when it looks like an option.
        {{"-donefile", "-back"}, true, {"select -back", "front"}},
        // A path option as the last argument does nothing, but the window still follows -back.
        {{"-done", "-donefile"}, true, {"done", "front"}},
        {{"-back", "-selectfile"}, true, {"minimise"}},
        {{"-donefilex"}, false, {"load -donefilex"}},
    };
    for (const WalkCase& c : cases) {
        RecordingActions actions;
        // Argument 0 plays the program's path; the cases hold only what follows it.
        std::vector<std::string> arguments{"/usr/bin/orvanta"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        ArgumentWalker(actions).Walk(arguments, c.bBringToFront);
        std::string szCase;
        for (const std::string& szArgument : c.arguments) {
            szCase += szArgument + " ";
        }
        // The loop has no case number, so the message spells out the arguments and whether the
        // window was asked to come to the front.
        EXPECT_EQ(actions.log, c.expected) << szCase << (c.bBringToFront ? "(front)" : "");
    }
}

struct AbsoluteCase {
    std::vector<std::string> arguments;  // without the program's path
    std::vector<std::string> expected;
};

// Relative paths are joined to the folder without being normalised, so "../x.wav" becomes
// "/home/u/dl/../x.wav". Options keep their spelling, and an empty argument stays empty.
TEST(ArgumentWalker, RelativePathsBecomeAbsoluteAgainstTheStartFolder) {
    const AbsoluteCase cases[] = {
        {{"memo.dct"}, {"/home/u/dl/memo.dct"}},
        {{"sub/memo.dct", "../x.wav"}, {"/home/u/dl/sub/memo.dct", "/home/u/dl/../x.wav"}},
        {{"/tmp/a.dct"}, {"/tmp/a.dct"}},
        {{"-back", "-FRONT", "-exit", "-done", "-dispatch", "-delete", "/install"},
         {"-back", "-FRONT", "-exit", "-done", "-dispatch", "-delete", "/install"}},
        {{"-donefile", "memo.dct"}, {"-donefile", "/home/u/dl/memo.dct"}},
        {{"-SelectFile", "/known", "-deletefile", "a.mp3"},
         {"-SelectFile", "/known", "-deletefile", "/home/u/dl/a.mp3"}},
        // The walk reads the word after a path option as its path.
        {{"-dispatchfile", "-back"}, {"-dispatchfile", "/home/u/dl/-back"}},
        {{"-front", "-selectfile"}, {"-front", "-selectfile"}},
        {{"-donefilex"}, {"/home/u/dl/-donefilex"}},
        {{""}, {""}},
    };
    for (const AbsoluteCase& c : cases) {
        std::vector<std::string> arguments{"orvanta"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        std::vector<std::string> expected{"orvanta"};
        expected.insert(expected.end(), c.expected.begin(), c.expected.end());
        // arguments[1] exists in each case because every row holds at least one argument.
        EXPECT_EQ(AbsoluteArgumentPaths(arguments, "/home/u/dl"), expected) << arguments[1];
    }
}

}  // namespace
