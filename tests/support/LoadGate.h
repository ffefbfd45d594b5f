// Holds a soundfont's loading back, as a slow disk would, until the test lets it go. The
// hook it hands out keeps the gate's state alive, and the gate opens when it goes, so that no
// loading thread waits on it forever.
#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

namespace testing_support {

class LoadGate {
 public:
  ~LoadGate() { Open(); }
  // For FluidSynthesizer::Open and SdlAudioHost::Start: waits until the gate is open.
  std::function<void()> Hook() const {
    std::shared_ptr<State> state = state_;
    return [state] {
      std::unique_lock<std::mutex> held(state->mutex);
      ++state->waiting;
      state->changed.notify_all();
      state->changed.wait(held, [&] { return state->open; });
    };
  }
  void Open() {
    {
      std::lock_guard<std::mutex> guard(state_->mutex);
      state_->open = true;
    }
    state_->changed.notify_all();
  }
  // Blocks until `n` loads are held at the gate (or went through it).
  void WaitForLoads(int n) const {
    std::unique_lock<std::mutex> held(state_->mutex);
    state_->changed.wait(held, [&] { return state_->waiting >= n; });
  }

 private:
  struct State {
    std::mutex mutex;
    std::condition_variable changed;
    bool open = false;
    int waiting = 0;
  };
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace testing_support
