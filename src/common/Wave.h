// The rising and falling levels and cells that glow and pulse with a frame counter.
#pragma once

#include <cstdint>

// |peak - phase mod period|: down from peak to 0 one step a unit of phase, then back up. A period
// of 2 * peak climbs to peak - 1 before it starts again; an odd one shows peak twice in a row.
// The callers scale a counter into the phase, and reduce a counter that can get large before
// they scale it, so that the phase stays in 32 bits.
constexpr int32_t TriangleWave(int32_t phase, int32_t peak, int32_t period) {
  const int32_t level = peak - phase % period;
  return level < 0 ? -level : level;
}
