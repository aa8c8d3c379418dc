/*
 * Tests the path splitters and joiners against tables of cases. Each input is split into folder,
 * file name, extension and title, and is given a new extension. Both '/' and '\\' count as
 * separators. A dot counts only in the last component. Joins add a separator only when the folder
 * is non-empty and does not already end in one, and results are cut to kMaxPath characters, which
 * the last test shows is 259.
 */
#include "runtime/FilePaths.h"

#include <gtest/gtest.h>

namespace {

// One row holds an input path and the expected result of each splitter.
struct PathCase {
    const char* path;
    const char* folder;
    const char* file;
    const char* extension;
    const char* title;
    const char* withLck;  // _ApplyNewFileExtension(path, ".lck")
};

TEST(FilePaths, SplitAPath) {
    // A leading dot, as in ".profile", makes the whole name the extension with an empty title. A
    // trailing dot gives "." as the extension. Rows with no extension, an empty title or an empty
    // name come back unchanged from _ApplyNewFileExtension, while "/root.txt" keeps "/" as its
    // folder.
    const PathCase cases[] = {
        {"/data/Current/00000001.dat", "/data/Current", "00000001.dat", ".dat", "00000001",
         "/data/Current/00000001.lck"},
        {"C:\\Dict\\in.box\\memo", "C:\\Dict\\in.box", "memo", "", "memo",
         "C:\\Dict\\in.box\\memo"},
        {"/a.b/c", "/a.b", "c", "", "c", "/a.b/c"},
        {"/mixed\\sep/x.tar.gz", "/mixed\\sep", "x.tar.gz", ".gz", "x.tar",
         "/mixed\\sep/x.tar.lck"},
        {"name.wav", "", "name.wav", ".wav", "name", "name.lck"},
        {"/home/.profile", "/home", ".profile", ".profile", "", "/home/.profile"},
        {"/home/.hidden.wav", "/home", ".hidden.wav", ".wav", ".hidden", "/home/.hidden.lck"},
        {"/root.txt", "/", "root.txt", ".txt", "root", "/root.lck"},
        {"folder/", "folder", "", "", "", "folder/"},
        {"trailingdot.", "", "trailingdot.", ".", "trailingdot", "trailingdot.lck"},
        {"", "", "", "", "", ""},
    };
    for (const PathCase& c : cases) {
        EXPECT_EQ(_GetFolderFromPath(c.path), c.folder) << c.path;
        EXPECT_EQ(_GetFileFromPath(c.path), c.file) << c.path;
        EXPECT_EQ(_GetFileExtension(c.path), c.extension) << c.path;
        EXPECT_EQ(_GetFileTitle(c.path), c.title) << c.path;
        EXPECT_EQ(_ApplyNewFileExtension(c.path, ".lck"), c.withLck) << c.path;
    }
}

struct CatCase {
    const char* folder;
    const char* name;
    const char* suffix;
    const char* expected;
};

TEST(FilePaths, Join) {
    // A folder ending in '/' or '\\' gets no second separator, and an empty folder gives the bare
    // name.
    const CatCase cases[] = {
        {"/data", "x.wav", "", "/data/x.wav"},
        {"/data/", "x.wav", "", "/data/x.wav"},
        {"C:\\data\\", "x.wav", "", "C:\\data\\x.wav"},
        {"", "x.wav", "", "x.wav"},
        {"/data", "00000001", ".dat", "/data/00000001.dat"},
        {"", "base", ".txt", "base.txt"},
    };
    for (const CatCase& c : cases) {
        EXPECT_EQ(FilePathCatSuffix(c.folder, c.name, c.suffix), c.expected);
        // FilePathCat takes no suffix, so it is checked only on rows with an empty suffix.
        if (c.suffix[0] == '\0') {
            EXPECT_EQ(FilePathCat(c.folder, c.name), c.expected);
        }
    }
}

TEST(FilePaths, ResultsAreCutAt259Characters) {
    // 250 characters, plus '/', plus a 14-character name make 265 characters, which are cut to
    // 259.
    std::string folder(250, 'f');
    EXPECT_EQ(FilePathCat(folder, "0123456789.wav").size(), kMaxPath);
    EXPECT_EQ(FilePathCat(folder, "0123456789.wav"), (folder + "/0123456789.wav").substr(0, 259));
    // Here the file name alone is over the limit, so both the extracted name and the renamed path
    // are cut as well.
    std::string longName = "/x/" + std::string(300, 'n') + ".wav";
    EXPECT_EQ(_GetFileFromPath(longName).size(), kMaxPath);
    EXPECT_EQ(_ApplyNewFileExtension(longName, ".lck").size(), kMaxPath);
}

}  // namespace
