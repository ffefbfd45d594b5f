// The replay viewer's pause, steps and fast run.
#include "core/ReplayViewer.h"

ReplayViewer::Next ReplayViewer::Take(const platform::ViewerKeys& keys) {
  if (keys.pausePresses % 2 != 0) {
    paused_ = !paused_;
    steps_ = 0;
  }
  if (!paused_) return Next{true, !keys.fastHeld};
  steps_ += keys.stepPresses;
  if (steps_ == 0) return Next{false, false};
  --steps_;
  // A step is shown at once: it already waited for the key.
  return Next{true, false};
}
