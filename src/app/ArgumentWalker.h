#pragma once

#include <string>
#include <vector>

// What the command-line options ask of the main window.
class RunArgumentsActions {
public:
    virtual ~RunArgumentsActions() = default;

    virtual void Play() = 0;
    // Closes the main window once the current event has been handled (orderly shutdown).
    virtual void PostClose() = 0;
    virtual void Done() = 0;
    virtual void Dispatch() = 0;
    // Deletes the selected dictations without asking.
    virtual void Delete() = 0;
    // Selects the rows loaded from path and deselects every other; true when one matched.
    virtual bool SelectByLoadFile(const std::string& path) = 0;
    // Queues a file for loading, keeping the original.
    virtual void QueueLoad(const std::string& path) = 0;
    virtual void Minimise() = 0;
    // Shows the window (maximised when it is maximised, else restored) and activates it.
    virtual void BringToFront() = 0;
};

// The argument vector with every file it names made absolute against szStartFolder, the folder
// the program was started from; options and absolute paths stay as they are. The program changes
// folder before it works the arguments off, and a running copy has a folder of its own.
std::vector<std::string> AbsoluteArgumentPaths(const std::vector<std::string>& arguments,
                                               const std::string& szStartFolder);

// Interprets one start's argument vector (index 0, the program's path, is skipped). Option
// names compare without regard to case; anything that is no option is a file to load.
class ArgumentWalker {
public:
    explicit ArgumentWalker(RunArgumentsActions& actions) : actions(actions) {}

    // bBringToFront: the arguments came from a later start, whose user expects the window.
    void Walk(const std::vector<std::string>& arguments, bool bBringToFront);

private:
    enum class Step { Next, EndWalk, Return };
    Step WalkOne(const std::vector<std::string>& arguments, size_t& i, bool& bFront);
    // The options that take a path: select the dictation loaded from it, then act.
    void OnLoadFile(const std::string& szOption, const std::string& path);

    RunArgumentsActions& actions;
};
