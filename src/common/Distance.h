// Squared whole-pixel distances for the hit, pick-up and targeting rules.
#pragma once

#include <algorithm>
#include <cstdint>

// Stage data may place and move the ship anywhere in 32 bits, so an offset from it can need 33
// bits and its square 66. Offsets are clamped to the 32-bit range first: every range the game
// asks about is below 2^31, and an offset past the clamp is beyond all of them either way.
// Wherever the 32-bit form of dx*dx + dy*dy fits, this is the same number.
inline int64_t SquaredDistance(int64_t dx, int64_t dy) {
  constexpr int64_t Far = INT32_MAX;
  dx = std::clamp<int64_t>(dx, -Far, Far);
  dy = std::clamp<int64_t>(dy, -Far, Far);
  return dx * dx + dy * dy;
}
