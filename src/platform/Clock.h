// The millisecond clock (1 ms resolution) and sleep. The frame pacing and the music are the
// only users of wall time; tests hand the game a clock of their own.
#pragma once

#include <cstdint>

namespace platform {

class Clock {
 public:
  virtual ~Clock() = default;
  // Milliseconds as a wrapping 32-bit count; compare readings by their signed difference.
  virtual int32_t NowMs() = 0;
  virtual void SleepMs(int32_t ms) = 0;
  // Returns once NowMs() reads `deadlineMs` or later (by signed difference), at once when it
  // already does. The system clock sleeps to that instant on an absolute timer, so that the
  // wake-up is neither early nor pushed back by the time taken before the call.
  virtual void SleepUntilMs(int32_t deadlineMs) {
    const int32_t left =
        static_cast<int32_t>(static_cast<uint32_t>(deadlineMs) - static_cast<uint32_t>(NowMs()));
    if (left > 0) SleepMs(left);
  }
};

// The process's steady clock. Its first reading is 1000, so a mark that starts at 0 is always
// long past, and it needs almost 25 days of running to wrap.
Clock& SystemClock();

}  // namespace platform
