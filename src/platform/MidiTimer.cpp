// The sequencer's periodic timer: one call at a time, and a Stop after which no call starts.
#include "platform/MidiTimer.h"

#include <chrono>
#include <system_error>

namespace platform {

// Calls a callback periodically, from its own thread or whenever Fire is called, with one mutex
// over the state and one condition variable for its changes. Start, Stop and effective Hold calls
// advance a generation number, which makes the thread abandon its current wait and begin a new
// period. The mutex is released around the callback, so the callback may itself call Start or
// Stop.
MidiTimer::~MidiTimer() {
  Stop();
  {
    std::lock_guard<std::mutex> guard(mutex_);
    quit_ = true;
  }
  changed_.notify_all();
  if (thread_.joinable()) thread_.join();
}

bool MidiTimer::Start(int32_t periodMs, TimerCallback callback, void* user) {
  if (periodMs <= 0 || !callback) return false;
  std::unique_lock<std::mutex> held(mutex_);
  callback_ = callback;
  user_ = user;
  periodMs_ = periodMs;
  running_ = true;
  ++generation_;
  // The thread is made at the first Start and reused by later ones.
  if (ownThread_ && !thread_.joinable()) {
    try {
      thread_ = std::thread(&MidiTimer::ThreadMain, this);
    } catch (const std::system_error&) {
      running_ = false;
      return false;
    }
  }
  held.unlock();
  changed_.notify_all();
  return true;
}

void MidiTimer::Stop() {
  std::unique_lock<std::mutex> held(mutex_);
  running_ = false;
  ++generation_;
  changed_.notify_all();
  // The callback's own thread must not wait here: busy_ clears only after the callback returns.
  if (busy_ && busyThread_ != std::this_thread::get_id()) {
    changed_.wait(held, [this] { return !busy_; });
  }
}

void MidiTimer::Fire() {
  std::unique_lock<std::mutex> held(mutex_);
  // A tick that lands during a call is dropped, not queued.
  if (!running_ || busy_ || held_) return;
  CallLocked(held);
}

void MidiTimer::Hold(bool held) {
  {
    std::lock_guard<std::mutex> guard(mutex_);
    if (held_ == held) return;
    held_ = held;
    ++generation_;
  }
  changed_.notify_all();
}

int32_t MidiTimer::PeriodMs() {
  std::lock_guard<std::mutex> guard(mutex_);
  return running_ ? periodMs_ : 0;
}

// Entered and left with the lock held. The callback and its argument are copied first, since Start
// may replace them during the call.
void MidiTimer::CallLocked(std::unique_lock<std::mutex>& held) {
  busy_ = true;
  busyThread_ = std::this_thread::get_id();
  const TimerCallback callback = callback_;
  void* const user = user_;
  held.unlock();
  callback(user);
  held.lock();
  busy_ = false;
  changed_.notify_all();
}

void MidiTimer::ThreadMain() {
  using Clock = std::chrono::steady_clock;
  std::unique_lock<std::mutex> held(mutex_);
  while (!quit_) {
    if (!running_ || held_) {
      changed_.wait(held);
      continue;
    }
    const uint64_t generation = generation_;
    const Clock::duration period = std::chrono::milliseconds(periodMs_);
    Clock::time_point next = Clock::now() + period;
    for (;;) {
      const bool interrupted = changed_.wait_until(
          held, next, [&] { return quit_ || !running_ || generation_ != generation; });
      if (interrupted) break;
      CallLocked(held);
      if (quit_ || !running_ || generation_ != generation) break;
      // Counted from the previous deadline, not from now, so the time spent in calls does not add
      // up as drift.
      next += period;
      // After a long stall (a suspended process) the timer picks up from now instead of
      // firing a burst of calls to catch up.
      const Clock::time_point now = Clock::now();
      // With a 10 ms period, a deadline missed by 40 ms is caught up call by call; one missed by
      // 150 ms is not.
      if (now - next > std::chrono::milliseconds(100)) next = now + period;
    }
  }
}

}  // namespace platform
