/*
 * Tests LLockFile, a lock taken through a ".lck" file placed beside the locked path. The lock name
 * swaps the extension for ".lck". A lock held by another process, or by another LLockFile in this
 * process, refuses a second Lock. Unlock removes the lock file, and a lock file left behind by a
 * killed holder does not block anyone. One LLockFile holds one lock at a time, and locking another
 * path gives up the earlier lock.
 */
#include "runtime/LLockFile.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "ChildProcess.h"
#include "TempFolder.h"

namespace fs = std::filesystem;

namespace {

TEST(LLockFile, LockNames) {
    // When the name has no extension (as with "/in.box/memo" and ".hidden"), or its extension is
    // ".LCK" in capitals, ".lck" is appended instead of swapped in.
    EXPECT_EQ(LLockFile::LockPathFor("/in/memo.wav"), "/in/memo.lck");
    EXPECT_EQ(LLockFile::LockPathFor("/in/memo.dct"), "/in/memo.lck");
    EXPECT_EQ(LLockFile::LockPathFor("/in.box/memo"), "/in.box/memo.lck");
    EXPECT_EQ(LLockFile::LockPathFor("/in/memo.LCK"), "/in/memo.LCK.lck");
    EXPECT_EQ(LLockFile::LockPathFor("/in/.hidden"), "/in/.hidden.lck");
}

TEST(LLockFile, ASecondProgramIsRefusedUntilTheFirstUnlocks) {
    TempFolder dir;
    std::string wav = dir / "memo.wav";
    // Static, so the release lambda, which captures nothing, can reach it; that lambda's Unlock
    // removes memo.lck, which is checked after Release.
    static LLockFile childLock;
    ChildProcess holder([&] { return childLock.Lock(wav) && childLock.Held(); },
                        [] { childLock.Unlock(); });
    ASSERT_TRUE(holder.Took());
    EXPECT_TRUE(fs::exists(dir / "memo.lck"));
    LLockFile lock;
    EXPECT_FALSE(lock.Lock(wav));
    // Files that differ only in their extension share the lock.
    EXPECT_FALSE(lock.Lock(dir / "memo.dct"));
    // A different title gets its own lock file, and this object moves its lock there.
    EXPECT_TRUE(lock.Lock(dir / "other.wav"));

    holder.Release();
    EXPECT_FALSE(fs::exists(dir / "memo.lck"));
    EXPECT_TRUE(lock.Lock(wav));
    EXPECT_TRUE(lock.Held());
    EXPECT_FALSE(fs::exists(dir / "other.lck"));  // the earlier lock was given up
    lock.Unlock();
    EXPECT_FALSE(fs::exists(dir / "memo.lck"));
}

TEST(LLockFile, AFileLeftByACrashHoldsNoLock) {
    TempFolder dir;
    std::string wav = dir / "memo.wav";
    ChildProcess holder([&] {
        static LLockFile lock;
        return lock.Lock(wav);
    });
    ASSERT_TRUE(holder.Took());
    // KillHard ends the child without an Unlock, so memo.lck stays on disk; a new Lock still
    // succeeds because the file by itself holds no lock.
    holder.KillHard();
    EXPECT_TRUE(fs::exists(dir / "memo.lck"));  // left behind
    LLockFile lock;
    EXPECT_TRUE(lock.Lock(wav));
    EXPECT_TRUE(lock.Held());
    lock.Unlock();
    EXPECT_FALSE(fs::exists(dir / "memo.lck"));
}

TEST(LLockFile, TwoLocksInOneProcessContendToo) {
    TempFolder dir;
    LLockFile first;
    LLockFile second;
    EXPECT_TRUE(first.Lock(dir / "a.wav"));
    // The same title with a different extension, from a second object in this process, is refused.
    EXPECT_FALSE(second.Lock(dir / "a.dat"));
    first.Unlock();
    EXPECT_TRUE(second.Lock(dir / "a.dat"));
}

TEST(LLockFile, AnUncreatableLockFileCountsAsLocked) {
    TempFolder dir;
    LLockFile lock;
    // The folder is missing, so no lock file can be made; Lock still reports success, but Held()
    // is false.
    EXPECT_TRUE(lock.Lock(dir / "missing/memo.wav"));
    EXPECT_FALSE(lock.Held());
}

}  // namespace
