// The replay viewer: pause, steps while paused, the fast run while Tab is held.
#include <gtest/gtest.h>

#include "core/ReplayViewer.h"

namespace {

// Feeds one viewer a series of looks at the keys and checks after each whether a frame runs,
// whether it is paced and whether the viewer is paused. The viewer keeps its pause and its steps
// not yet run from one Take to the next, so each row depends on those before it and the order must
// stay.
TEST(ReplayViewer, PausesStepsAndRunsFastOnItsKeys) {
  struct Row {
    const char* what;
    platform::ViewerKeys keys;  // pause presses, step presses, Tab held
    bool runFrame, paced, pausedAfter;
  };
  // After "going on drops the steps not run", the row "nothing left" proves the drop: a step still
  // waiting would run there.
  const Row rows[] = {
      {"plays paced", {0, 0, false}, true, true, false},
      {"a step while playing is nothing", {0, 3, false}, true, true, false},
      {"Tab held: no pacing", {0, 0, true}, true, false, false},
      {"paused", {1, 0, false}, false, false, true},
      {"stays paused", {0, 0, false}, false, false, true},
      {"Tab held while paused runs nothing", {0, 0, true}, false, false, true},
      {"two steps: the first now", {0, 2, false}, true, false, true},
      {"the second next", {0, 0, false}, true, false, true},
      {"then none", {0, 0, false}, false, false, true},
      {"pressed twice between two looks: still paused", {2, 0, false}, false, false, true},
      {"a step left over", {0, 1, false}, true, false, true},
      {"two steps again: one now", {0, 2, false}, true, false, true},
      {"going on drops the steps not run", {1, 0, false}, true, true, false},
      {"paused and a step in one look", {1, 1, false}, true, false, true},
      {"nothing left", {0, 0, false}, false, false, true},
      {"going on with Tab held", {1, 0, true}, true, false, false},
  };
  ReplayViewer viewer;
  for (const Row& r : rows) {
    const ReplayViewer::Next next = viewer.Take(r.keys);
    EXPECT_EQ(next.runFrame, r.runFrame) << r.what;
    // Pacing is compared only when a frame runs.
    if (next.runFrame) {
      EXPECT_EQ(next.paced, r.paced) << r.what;
    }
    EXPECT_EQ(viewer.Paused(), r.pausedAfter) << r.what;
  }
}

}  // namespace
