// The cursor of the title's menu and of the option screen: a row stepped by Up and Down, once a
// press, round from either end to the other, and the pulsing highlight drawn on it. Each scene
// keeps its own row and lock among its fields (they are part of a saved game) and its own way of
// placing the highlight.
#pragma once

#include <cstdint>

#include "common/Wave.h"

struct MenuCursor {
  int32_t first;  // the top row
  int32_t last;   // the bottom row

  // One frame of Up and Down. While the lock is open, either key moves *row one row (Up when
  // both come in the same frame) and closes it; it opens again only once both keys are up, so a
  // key held down moves the row once. True in the frame the row moved, for the menus that click.
  bool Step(bool up, bool down, int32_t* row, uint8_t* lock) const;

  // The highlight's cell in frame n: from 5 down to 0 and back up, a cell every 5 frames, so it
  // repeats every 55 frames.
  static constexpr int32_t PulseCell(int32_t n) { return TriangleWave(n / 5, 5, 11); }
};
