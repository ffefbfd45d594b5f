// A held timer makes no call, whether fired from outside (the audio callback) or by its own
// thread, and goes on once let go: the music of a paused game holds and resumes.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/MidiTimer.h"

namespace {

void Count(void* user) {
  ++*static_cast<std::atomic<int>*>(user);
}

// Waits up to 10 s for `calls` to pass `count`; the machine may be loaded.
bool PassesWithin(const std::atomic<int>& calls, int count) {
  for (int i = 0; i < 10000 && calls.load() <= count; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return calls.load() > count;
}

TEST(MidiTimerHold, FiredFromOutsideNothingHappensWhileHeld) {
  std::atomic<int> calls{0};
  platform::MidiTimer timer(false);
  ASSERT_TRUE(timer.Start(10, &Count, &calls));
  timer.Fire();
  EXPECT_EQ(calls.load(), 1);
  timer.Hold(true);
  timer.Fire();
  timer.Fire();
  EXPECT_EQ(calls.load(), 1);
  timer.Hold(false);
  timer.Fire();
  EXPECT_EQ(calls.load(), 2);
  timer.Stop();
}

TEST(MidiTimerHold, OwnThreadStopsCallingWhileHeldAndGoesOn) {
  std::atomic<int> calls{0};
  platform::MidiTimer timer(true);
  timer.Hold(true);  // held before it starts, as an output opened during a pause
  ASSERT_TRUE(timer.Start(1, &Count, &calls));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(calls.load(), 0);
  timer.Hold(false);
  ASSERT_TRUE(PassesWithin(calls, 3));
  timer.Hold(true);
  // A call already under way may still end after Hold returns; none starts after it.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  const int held = calls.load();
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(calls.load(), held);
  timer.Hold(false);
  EXPECT_TRUE(PassesWithin(calls, held));
  timer.Stop();
}

}  // namespace
