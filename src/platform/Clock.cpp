// The millisecond clock over CLOCK_MONOTONIC, which never jumps with the wall clock.
#include "platform/Clock.h"

#include <time.h>

#include <cerrno>

namespace platform {

namespace {

constexpr int64_t NsPerMs = 1000000;
constexpr int64_t NsPerSecond = 1000000000;

int64_t MonotonicNs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<int64_t>(t.tv_sec) * NsPerSecond + t.tv_nsec;
}

// Sleeps until CLOCK_MONOTONIC reads `ns`; a signal's interruption only resumes the same wait.
void SleepUntilNs(int64_t ns) {
  timespec t{};
  t.tv_sec = static_cast<time_t>(ns / NsPerSecond);
  t.tv_nsec = static_cast<long>(ns % NsPerSecond);
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &t, nullptr) == EINTR) {
  }
}

class MonotonicClock : public Clock {
 public:
  MonotonicClock() : startNs_(MonotonicNs()) {}
  int32_t NowMs() override { return Reading(ElapsedMs()); }
  void SleepMs(int32_t ms) override {
    if (ms > 0) SleepUntilNs(MonotonicNs() + ms * NsPerMs);
  }
  void SleepUntilMs(int32_t deadlineMs) override {
    const int64_t elapsed = ElapsedMs();
    const int32_t left = static_cast<int32_t>(static_cast<uint32_t>(deadlineMs) -
                                              static_cast<uint32_t>(Reading(elapsed)));
    if (left <= 0) return;
    // The reading turns to the deadline at the very start of its millisecond: wake there.
    SleepUntilNs(startNs_ + (elapsed + left) * NsPerMs);
  }

 private:
  int64_t ElapsedMs() const { return (MonotonicNs() - startNs_) / NsPerMs; }
  static int32_t Reading(int64_t elapsedMs) {
    return static_cast<int32_t>(static_cast<uint32_t>(elapsedMs + 1000));
  }

  const int64_t startNs_;
};

}  // namespace

Clock& SystemClock() {
  static MonotonicClock clock;
  return clock;
}

}  // namespace platform
