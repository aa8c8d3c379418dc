#pragma once

#include <string>

// A file written under a temporary name beside its target, which takes the target's name only
// once it is complete: a stop or a failure then leaves no broken file where one was asked for,
// and a file already there stays as it was.
class LReplacementFile {
public:
    explicit LReplacementFile(std::string szTarget);
    // Removes the temporary file unless it was committed; whoever writes it has closed it.
    ~LReplacementFile();
    LReplacementFile(const LReplacementFile&) = delete;
    LReplacementFile& operator=(const LReplacementFile&) = delete;

    // Where to write, in the target's folder so the rename never crosses file systems.
    const std::string& TempPath() const { return szTemp; }
    // Renames the written file over the target. With bSyncFirst its data reaches the disk
    // before the name does, so a crash cannot leave an empty file under the target's name.
    bool Commit(bool bSyncFirst);

private:
    std::string szTarget;
    std::string szTemp;
    bool bCommitted = false;
};
