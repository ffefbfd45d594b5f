// The stage runner: plays the stage script one frame of events at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class Player;
class Enemy;
class Back;
class Telop;

class Stage {
 public:
  // Stage 0 is "STAGE1". A missing resource leaves the runner empty.
  void Load(int32_t stageNumber);
  void Run();

  std::vector<uint8_t> data;
  size_t cursor = 0;
  int32_t remaining = 0;

  // Links, set once by the game object. The game's end countdown is the one field of the game
  // object the script writes.
  int32_t* endCountdown = nullptr;
  Player* player = nullptr;
  Enemy* enemies = nullptr;
  Back* background = nullptr;
  Telop* telops = nullptr;
};
