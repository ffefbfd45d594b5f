// How a shot of either side moves: straight on at its speed, or steering toward its target with
// a trail behind it. The player's and the enemies' pools use the same two numbers.
#pragma once

#include <cstdint>

enum ShotMotion : int32_t {
  MotionStraight = 0,
  MotionHoming = 1,
};
