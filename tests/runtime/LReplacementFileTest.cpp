/*
 * Tests LReplacementFile, which writes to a temporary path in the target's folder and replaces the
 * target only on Commit. WriteAndMaybeCommit writes "new" to the temporary path, commits if asked,
 * and lets the object go out of scope. It then records the target's content and how many entries
 * the folder holds. A count of one when there is a target, and zero when there is none, shows that
 * no temporary file was left behind.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "runtime/LReplacementFile.h"
#include "runtime/TempFolder.h"

namespace {

namespace fs = std::filesystem;

// What a writer leaves behind: the target's content (nullopt when there is no target) and
// whether anything else remains in the folder.
struct Outcome {
    bool bCommitted;
    std::optional<std::string> target;
    size_t nFilesInFolder;
};

Outcome WriteAndMaybeCommit(const TempFolder& folder, bool bCommit, bool bSync) {
    const std::string szTarget = folder / "out.dct";
    Outcome outcome{false, std::nullopt, 0};
    {
        LReplacementFile file(szTarget);
        // The temporary file must sit in the same folder as the target.
        EXPECT_EQ(fs::path(file.TempPath()).parent_path(), fs::path(szTarget).parent_path());
        WriteText(file.TempPath(), "new");
        // Commit is called only when bCommit is set; the object is destroyed at the end of this
        // block, after which an uncommitted temporary file must be gone.
        outcome.bCommitted = bCommit && file.Commit(bSync);
    }
    if (fs::exists(szTarget)) {
        outcome.target = ReadText(szTarget);
    }
    // Counts every entry in the folder, so any leftover temporary file pushes the count above the
    // expected value.
    outcome.nFilesInFolder = size_t(std::distance(fs::directory_iterator(folder.path()), {}));
    return outcome;
}

TEST(LReplacementFile, TheTargetChangesOnlyWhenCommittedAndNoTemporaryFileStays) {
    const struct {
        bool bEarlierFile;
        bool bCommit;
        bool bSync;
        std::optional<std::string> target;
    } cases[] = {
        {false, true, false, "new"}, {false, true, true, "new"},          {true, true, true, "new"},
        {true, false, false, "old"}, {false, false, false, std::nullopt},
    };
    for (const auto& c : cases) {
        TempFolder folder;
        if (c.bEarlierFile) {
            WriteText(folder / "out.dct", "old");
        }
        const Outcome outcome = WriteAndMaybeCommit(folder, c.bCommit, c.bSync);
        EXPECT_EQ(outcome.bCommitted, c.bCommit);
        EXPECT_EQ(outcome.target, c.target) << c.bEarlierFile << c.bCommit << c.bSync;
        EXPECT_EQ(outcome.nFilesInFolder, c.target ? 1u : 0u);
    }
}

TEST(LReplacementFile, ATargetThatCannotBeReplacedFailsTheCommit) {
    TempFolder folder;
    // A non-empty directory under the target name cannot be replaced, so the commit fails; the
    // directory's content stays and it is the only entry left.
    fs::create_directory(folder / "out.dct");
    WriteText(folder / "out.dct/inside", "kept");
    EXPECT_FALSE(WriteAndMaybeCommit(folder, true, true).bCommitted);
    EXPECT_EQ(ReadText(folder / "out.dct/inside"), "kept");
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), {}), 1);

    // The folder is missing and nothing was written, so Commit fails both with and without sync.
    LReplacementFile nothingWritten(folder / "missing/out.dct");
    EXPECT_FALSE(nothingWritten.Commit(true));
    EXPECT_FALSE(nothingWritten.Commit(false));
}

}  // namespace
