/*
 * Tests the copy-file process. Process with a source and a destination copies in chunks of 32768
 * bytes and reports its texts and progress through RecordingController. That controller records
 * texts, progress values and errors, and can report a stop at a given check. A stop removes the
 * partial copy. A failed open, or a copy onto the source itself, gives LPROCESS_FAILED.
 */
#include "runtime/LProcessCopyFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "RecordingController.h"
#include "TempFolder.h"

namespace {

std::string Pattern(size_t size) {
    std::string data(size, '\0');
    for (size_t i = 0; i < size; ++i) {
        // i*7 alone would repeat every 256 bytes; the added i/251 shifts each later run, so a
        // misplaced or dropped chunk cannot match by chance.
        data[i] = static_cast<char>(i * 7 + i / 251);
    }
    return data;
}

TEST(LProcessCopyFile, CopiesInChunksWithProgress) {
    TempFolder dir;
    std::string data = Pattern(100000);
    WriteText(dir / "in.wav", data);
    RecordingController controller;
    EXPECT_EQ(Process(controller, {dir / "in.wav", dir / "copy.wav"}), LPROCESS_SUCCEEDED);
    EXPECT_TRUE(ReadText(dir / "copy.wav") == data);
    EXPECT_EQ(controller.texts, (std::vector<std::string>{"0:Copy File", "1:copy.wav"}));
    // 100000 bytes make four chunks: three of 32768 and one of 1696. Progress starts with 0, then
    // gives one value before each chunk with the share copied so far: 0, step, 2*step and 3*step.
    const double step = 32768.0 / 100000.0;
    ASSERT_EQ(controller.progress.size(), 5u);
    EXPECT_DOUBLE_EQ(controller.progress[0], 0);
    EXPECT_DOUBLE_EQ(controller.progress[1], 0);
    EXPECT_DOUBLE_EQ(controller.progress[2], step);
    EXPECT_DOUBLE_EQ(controller.progress[3], 2 * step);
    EXPECT_DOUBLE_EQ(controller.progress[4], 3 * step);
    EXPECT_TRUE(controller.errors.empty());
}

TEST(LProcessCopyFile, AnEmptyFileGivesAnEmptyCopyAndNoProgressStep) {
    TempFolder dir;
    WriteText(dir / "empty.wav", "");
    // An existing destination is overwritten, and an empty source produces only the initial
    // progress value.
    WriteText(dir / "copy.wav", "old contents");
    RecordingController controller;
    EXPECT_EQ(Process(controller, {dir / "empty.wav", dir / "copy.wav"}), LPROCESS_SUCCEEDED);
    EXPECT_EQ(ReadText(dir / "copy.wav"), "");
    EXPECT_EQ(controller.progress, (std::vector<double>{0}));
}

TEST(LProcessCopyFile, StopRemovesThePartialCopy) {
    TempFolder dir;
    WriteText(dir / "in.wav", Pattern(100000));
    // With the stop reported at the third check, three progress values are recorded and the
    // destination file is deleted.
    RecordingController controller(2);  // stopped at the third check
    EXPECT_EQ(Process(controller, {dir / "in.wav", dir / "copy.wav"}), LPROCESS_STOPPED);
    EXPECT_FALSE(std::filesystem::exists(dir / "copy.wav"));
    EXPECT_EQ(controller.progress.size(), 3u);
    EXPECT_TRUE(controller.errors.empty());
}

TEST(LProcessCopyFile, FailsWhenEitherFileCannotBeOpened) {
    TempFolder dir;
    RecordingController controller;
    EXPECT_EQ(Process(controller, {dir / "missing.wav", dir / "copy.wav"}), LPROCESS_FAILED);
    // A missing source fails before any destination is created.
    EXPECT_FALSE(std::filesystem::exists(dir / "copy.wav"));
    WriteText(dir / "in.wav", "data");
    // A destination inside a folder that does not exist also fails.
    EXPECT_EQ(Process(controller, {dir / "in.wav", dir / "no/such/copy.wav"}), LPROCESS_FAILED);
    // A copy onto itself is refused instead of truncating the source.
    EXPECT_EQ(Process(controller, {dir / "in.wav", dir / "in.wav"}), LPROCESS_FAILED);
    EXPECT_EQ(ReadText(dir / "in.wav"), "data");
}

}  // namespace
