// The stage runner: plays the stage script one frame of events at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "stage/StageEvents.h"

class Player;
class Enemy;
class Back;
class Telop;

// Frames from the end of a game (the ship lost, or the script's StageEnd) until the title is back:
// the game's end countdown starts from this.
constexpr int32_t EndCountdownFrames = 300;

// The runner's place in its script, as a saved game carries it.
struct StageState {
  int32_t loaded = -1;  // the stage number Load was last given; -1 before the first
  size_t cursor = 0;
  int32_t remaining = 0;
};

// The event codes are the runner's own names: Stage::EnemySpawn and so on.
class Stage : public StageEvents, public StageState {
 public:
  // Stage 0 is "STAGE1", stage n "STAGE<n+1>". A missing resource leaves the runner empty.
  void Load(int32_t stageNumber);
  // Runs the events of one frame, up to and including its EndFrame code.
  void Run();
  // Takes the place in the script a saved game had; loads that stage first when another one is
  // held, the only time this allocates.
  void RestoreState(const StageState& state);

  std::vector<uint8_t> data;

  // Links, set once by the game object. The game's end countdown is the one field of the game
  // object the script writes.
  int32_t* endCountdown = nullptr;
  Player* player = nullptr;
  Enemy* enemies = nullptr;
  Back* background = nullptr;
  Telop* telops = nullptr;

 private:
  // Hands one read event to what it moves: w holds its operand words, text ShowText's text.
  void Apply(uint8_t code, const int32_t* w, const char* text);
};
