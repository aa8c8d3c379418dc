#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

// A forked child that takes some resource, reports that it holds it, and keeps it until the
// parent releases it (or kills it, to play a crash).
class ChildProcess {
public:
    // `take` runs in the child and answers whether it got the resource; the child keeps
    // everything it opened until Release(), then runs `give` (if any) and exits.
    explicit ChildProcess(const std::function<bool()>& take,
                          const std::function<void()>& give = {}) {
        int ready[2];
        int release[2];
        if (pipe(ready) != 0 || pipe(release) != 0) {
            return;
        }
        pid_ = fork();
        if (pid_ == 0) {
            close(ready[0]);
            close(release[1]);
            char answer = take() ? 'y' : 'n';
            (void)!write(ready[1], &answer, 1);
            char ignored;
            (void)!read(release[0], &ignored, 1);
            if (give) {
                give();
            }
            _exit(0);
        }
        close(ready[1]);
        close(release[0]);
        char answer = 'n';
        took_ = read(ready[0], &answer, 1) == 1 && answer == 'y';
        close(ready[0]);
        release_ = release[1];
    }
    ~ChildProcess() { Release(); }

    bool Took() const { return took_; }

    void Release() {
        if (release_ >= 0) {
            close(release_);  // the child's read returns and it exits
            release_ = -1;
        }
        Reap();
    }

    void KillHard() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
        }
        Release();
    }

private:
    void Reap() {
        if (pid_ > 0) {
            waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
    }
    pid_t pid_ = -1;
    int release_ = -1;
    bool took_ = false;
};
