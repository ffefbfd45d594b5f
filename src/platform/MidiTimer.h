// The periodic timer behind MidiOutput::StartTimer. Either something outside fires it (the
// audio callback, once per period of output samples) or it runs a thread of its own that keeps
// to absolute deadlines, so that it does not drift.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "platform/MidiOutput.h"

namespace platform {

class MidiTimer {
 public:
  explicit MidiTimer(bool ownThread) : ownThread_(ownThread) {}
  ~MidiTimer();
  MidiTimer(const MidiTimer&) = delete;
  MidiTimer& operator=(const MidiTimer&) = delete;

  // Semantics of MidiOutput::StartTimer / StopTimer.
  bool Start(int32_t periodMs, TimerCallback callback, void* user);
  void Stop();
  // One call of the callback, if the timer runs and no call is in progress.
  void Fire();
  // 0 while stopped.
  int32_t PeriodMs();
  // While held no call is made; let go, the timer picks up a whole period from then, with no
  // calls to catch up.
  void Hold(bool held);

 private:
  void ThreadMain();
  // Runs one call with the lock released around it.
  void CallLocked(std::unique_lock<std::mutex>& held);

  const bool ownThread_;
  std::mutex mutex_;
  std::condition_variable changed_;
  TimerCallback callback_ = nullptr;
  void* user_ = nullptr;
  int32_t periodMs_ = 0;
  bool running_ = false;
  bool held_ = false;
  bool busy_ = false;
  std::thread::id busyThread_;
  uint64_t generation_ = 0;
  bool quit_ = false;
  std::thread thread_;
};

}  // namespace platform
