/*
 * Moves a menu row with wrap-around: with rows 0 to 3, Up from 0 gives 3.
 */
#include "core/MenuCursor.h"

bool MenuCursor::Step(bool up, bool down, int32_t* row, uint8_t* lock) const {
  if (!up && !down) {
    *lock = 0;
    return false;
  }
  if (*lock) return false;
  *lock = 1;
  if (up) {
    *row = *row - 1 < first ? last : *row - 1;
  } else {
    *row = *row + 1 > last ? first : *row + 1;
  }
  return true;
}
