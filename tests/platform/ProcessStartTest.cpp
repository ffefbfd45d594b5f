// The process's age read from /proc/self/stat, whatever its command name holds.
#include <gtest/gtest.h>
#include <sys/prctl.h>

#include <chrono>
#include <thread>

#include "platform/ProcessStart.h"

namespace {

// Each test runs in a process of its own that has just started: its age is a few seconds at
// most, and it grows with the time slept. A field read one place off gives the boot time, a size
// in bytes or zero instead.
TEST(ProcessStart, IsTheAgeOfThisProcessWhateverItsNameHolds) {
  char old[17] = {};
  ASSERT_EQ(prctl(PR_GET_NAME, old), 0);
  for (const char* name : {"veldrane", "a) b) c", "(x) 1 2 3 4", ")"}) {
    ASSERT_EQ(prctl(PR_SET_NAME, name), 0);
    const double before = platform::MsSinceProcessStart();
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
    const double after = platform::MsSinceProcessStart();
    EXPECT_GE(before, 0) << name;
    EXPECT_LT(before, 120000) << name;
    EXPECT_GE(after - before, 40) << name;
    EXPECT_LT(after - before, 40000) << name;
  }
  prctl(PR_SET_NAME, old);
}

}  // namespace
