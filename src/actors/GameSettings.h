// The player's settings, embedded in the game object. The enemy-shot and explosion pools keep a
// pointer to this record, so a change made on the option screen reaches them at once.
#pragma once

#include <cstdint>

struct GameSettings {
  int32_t difficulty = 1;  // 0 Easy, 1 Normal, 2 Hard
  int32_t screenMode = 0;  // 0 full screen doubled, 1 full screen unscaled, 2 window
  uint8_t frameWait = 1;
  uint8_t soundOn = 1;
  uint8_t musicOn = 1;
  uint8_t effectsOn = 1;
};
