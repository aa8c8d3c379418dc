/*
 * Tests LSignalObject as a manual-reset event exposed through the descriptor from Handle(). Set
 * and Reset may be repeated without effect, and Test and Wait leave the state as it is. Wait wakes
 * when another thread sets the signal. WaitSignalDual waits on the signal and one more descriptor,
 * and says which one is ready.
 */
#include "runtime/LSignalObject.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

TEST(LSignalObject, ManualResetEvent) {
    LSignalObject signal;
    // The descriptor is non-negative and can be passed to another object's WaitSignalDual.
    ASSERT_GE(signal.Handle(), 0);
    EXPECT_FALSE(signal.Test());
    EXPECT_FALSE(signal.Wait(10));
    signal.Set();
    signal.Set();
    EXPECT_TRUE(signal.Test());
    // Wait(0) returns at once with the current set state.
    EXPECT_TRUE(signal.Wait(0));
    EXPECT_TRUE(signal.Test());  // stays set until reset
    signal.Reset();
    EXPECT_FALSE(signal.Test());
    signal.Reset();
    EXPECT_FALSE(signal.Test());
}

TEST(LSignalObject, WaitWakesWhenAnotherThreadSets) {
    LSignalObject signal;
    std::thread setter([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        signal.Set();
    });
    EXPECT_TRUE(signal.Wait(LWAIT_INFINITE));
    setter.join();
}

TEST(LSignalObject, WaitSignalDualSaysWhichHappened) {
    LSignalObject stop;
    LSignalObject other;
    EXPECT_EQ(stop.WaitSignalDual(other.Handle(), 10), LSIGNAL_TIMEOUT);
    other.Set();
    EXPECT_EQ(stop.WaitSignalDual(other.Handle(), 1000), LSIGNAL_HANDLE);
    stop.Set();
    EXPECT_EQ(stop.WaitSignalDual(other.Handle(), 1000), LSIGNAL_SIGNALLED);  // both: the signal
    other.Reset();
    // With only the signal set, the result is LSIGNAL_SIGNALLED even with a timeout of 0.
    EXPECT_EQ(stop.WaitSignalDual(other.Handle(), 0), LSIGNAL_SIGNALLED);
    stop.Reset();
    // No second descriptor: a plain wait on the signal.
    EXPECT_EQ(stop.WaitSignalDual(-1, 5), LSIGNAL_TIMEOUT);

    std::thread setter([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        other.Set();
    });
    // An infinite wait wakes when the other descriptor is set from another thread.
    EXPECT_EQ(stop.WaitSignalDual(other.Handle(), LWAIT_INFINITE), LSIGNAL_HANDLE);
    setter.join();
}

}  // namespace
