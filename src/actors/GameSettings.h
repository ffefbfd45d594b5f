// The player's settings, embedded in the game object. The enemy-shot and explosion pools keep a
// pointer to this record, so a change made on the option screen reaches them at once.
#pragma once

#include <cstdint>

enum Difficulty : int32_t {
  DifficultyEasy = 0,
  DifficultyNormal = 1,
  DifficultyHard = 2,
};

// The three ways of showing the canvas; the window is offered only on a 16-bit desktop.
enum ScreenMode : int32_t {
  ScreenDoubled = 0,   // full screen, the canvas stretched to twice its size
  ScreenUnscaled = 1,  // full screen, the canvas as it is in the middle
  ScreenWindow = 2,
};

struct GameSettings {
  Difficulty difficulty = DifficultyNormal;
  ScreenMode screenMode = ScreenDoubled;
  uint8_t frameWait = 1;
  uint8_t soundOn = 1;
  uint8_t musicOn = 1;
  uint8_t effectsOn = 1;
};
