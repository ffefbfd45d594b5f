// How a replay watched in a window moves on: paused, a frame at a time, or without pacing while
// Tab is held. Only when frames run changes, never what they are, so the replay still verifies.
#pragma once

#include <cstdint>

#include "platform/Host.h"

class ReplayViewer {
 public:
  struct Next {
    bool runFrame;  // false: no frame now, look again soon
    bool paced;     // the frame waits its turn as in play
  };

  // The viewer keys since the last call: what the loop does now.
  Next Take(const platform::ViewerKeys& keys);
  bool Paused() const { return paused_; }

 private:
  bool paused_ = false;
  int32_t steps_ = 0;  // frames asked for one by one while paused, not run yet
};
