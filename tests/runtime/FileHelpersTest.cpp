/*
 * Tests the file helpers. FileReadText reads at most 65536 bytes and gives no result for an empty
 * or missing file, while FileReadAll returns the whole file. FileInUse sees opens held by other
 * processes. DeleteFolderAndFiles and its recursive form remove files, but remove a folder only
 * when nothing is left in it. Open handles are held by ChildProcess children, and FileInUse turns
 * false again once such an object goes out of scope.
 */
#include "runtime/FileHelpers.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "ChildProcess.h"
#include "TempFolder.h"
#include "runtime/LFile.h"

namespace fs = std::filesystem;

namespace {

TEST(FileHelpers, WholeFileReadIsCutAt65536Bytes) {
    TempFolder dir;
    std::string text;
    // Builds over 100 KiB of numbered lines, so the text is well past the 65536-byte cut and the
    // two reads must differ.
    for (int i = 0; text.size() < 100 * 1024; ++i) {
        text += "line " + std::to_string(i) + "\n";
    }
    ASSERT_TRUE(FileWriteText(dir / "big.txt", text));
    std::optional<std::string> head = FileReadText(dir / "big.txt");
    ASSERT_TRUE(head);
    EXPECT_EQ(*head, text.substr(0, 65536));
    std::optional<std::string> all = FileReadAll(dir / "big.txt");
    ASSERT_TRUE(all);
    EXPECT_EQ(*all, text);

    ASSERT_TRUE(FileWriteText(dir / "empty.txt", ""));
    EXPECT_EQ(fs::file_size(dir / "empty.txt"), 0u);
    // An empty file gives nullopt from FileReadText but an empty string from FileReadAll; a
    // missing file gives nullopt from both.
    EXPECT_FALSE(FileReadText(dir / "empty.txt"));
    EXPECT_EQ(FileReadAll(dir / "empty.txt"), std::string());
    EXPECT_FALSE(FileReadText(dir / "missing.txt"));
    EXPECT_FALSE(FileReadAll(dir / "missing.txt"));

    // Rewriting the large file with shorter text truncates it, so only "short" remains.
    ASSERT_TRUE(FileWriteText(dir / "big.txt", "short"));
    EXPECT_EQ(ReadText(dir / "big.txt"), "short");
}

TEST(FileHelpers, FileInUseSeesOpensOfOtherProcesses) {
    TempFolder dir;
    std::string path = dir / "memo.wav";
    WriteText(path, "data");
    // Old enough that the two-second rule cannot answer for it.
    struct timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
    utimensat(AT_FDCWD, path.c_str(), old, 0);
    // With no opener the old file is not in use, and a missing file is not in use either.
    EXPECT_FALSE(FileInUse(path));
    EXPECT_FALSE(FileInUse(dir / "missing.wav"));
    {
        // The child opens the file for writing and keeps the descriptor while it lives; the
        // assertion makes sure that open succeeded before FileInUse is asked.
        ChildProcess writer([&] { return open(path.c_str(), O_WRONLY) >= 0; });
        ASSERT_TRUE(writer.Took());
        EXPECT_TRUE(FileInUse(path));
    }
    EXPECT_FALSE(FileInUse(path));
    {
        // The static LFile keeps the open alive in the child after the lambda returns; a
        // share-none read open must also count as in use.
        ChildProcess holder([&] {
            static LFile file;
            return file.Open(path, LFILE_READ, LFILE_SHARE_NONE, LFileDisposition::OpenExisting);
        });
        ASSERT_TRUE(holder.Took());
        EXPECT_TRUE(FileInUse(path));
    }
    EXPECT_FALSE(FileInUse(path));
}

TEST(FileHelpers, DeleteFolderAndFiles) {
    TempFolder dir;
    std::string folder = dir / "tmp";
    fs::create_directories(folder + "/sub");
    WriteText(folder + "/a.wav", "a");
    WriteText(folder + "/b", "b");
    // A sub-folder stays, so the folder does too.
    EXPECT_FALSE(DeleteFolderAndFiles(folder));
    // The files are removed even though the call returned false because the sub-folder kept the
    // folder alive.
    EXPECT_FALSE(fs::exists(folder + "/a.wav"));
    EXPECT_TRUE(fs::exists(folder + "/sub"));
    fs::remove(folder + "/sub");
    EXPECT_TRUE(DeleteFolderAndFiles(folder));
    EXPECT_FALSE(fs::exists(folder));
    // Names beginning with '.' are left alone.
    fs::create_directories(folder);
    WriteText(folder + "/.keep", "k");
    EXPECT_FALSE(DeleteFolderAndFiles(folder));
    EXPECT_TRUE(fs::exists(folder + "/.keep"));
    // A missing folder gives false.
    EXPECT_FALSE(DeleteFolderAndFiles(dir / "missing"));
}

TEST(FileHelpers, DeleteFolderAndFilesRecursive) {
    TempFolder dir;
    std::string folder = dir / "tmp";
    fs::create_directories(folder + "/one/two");
    WriteText(folder + "/x.wav", "x");
    WriteText(folder + "/one/y.wav", "y");
    WriteText(folder + "/one/two/z.wav", "z");
    // The recursive form goes down into each sub-folder, removes its files and then the
    // sub-folder, and finally removes the root.
    EXPECT_TRUE(DeleteFolderAndFilesRecursive(folder));
    EXPECT_FALSE(fs::exists(folder));
    // A sub-folder with a '.' in its name is not entered.
    fs::create_directories(folder + "/in.box");
    WriteText(folder + "/in.box/k.wav", "k");
    // The skipped folder keeps its file, so the root cannot be removed and the call returns false.
    EXPECT_FALSE(DeleteFolderAndFilesRecursive(folder));
    EXPECT_TRUE(fs::exists(folder + "/in.box/k.wav"));
}

}  // namespace
