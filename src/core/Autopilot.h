// A player at the seven buttons who is not a person. Before each frame the shell shows it the
// game and holds the buttons it names, exactly as an input script's keyboard would: the game
// cannot tell it from a player. The pilot itself lives above the shell (src/pilot/); the program
// file hands the shell the function that starts one.
#pragma once

#include <cstdint>
#include <memory>

class Game;

class Autopilot {
 public:
  virtual ~Autopilot() = default;
  // The buttons for the coming frame, as bits in the order U D L R Z X C.
  virtual uint8_t NextButtons(const Game& game) = 0;
};

// Makes a pilot for this game (built once, before the first frame).
using StartAutopilot = std::unique_ptr<Autopilot> (*)(const Game& game);
