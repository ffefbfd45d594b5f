// The game the pilot plays aside: a second game object, made once, with no display, no sound
// device and no music output, a clock that stands still and a keyboard that holds whatever the
// pilot says. Without a display the drawing layer keeps its pixels to itself, but every actor
// still runs its Draw, where some count down or draw random numbers: restored from the live
// game's state, it decides the coming frames exactly as the live game would (only the drawing
// layer's jitter cursor, which moves the picture alone, stays behind).
#pragma once

#include <cstdint>
#include <memory>

class Game;
struct GameState;

namespace pilot {

class ScratchWindow;

class ScratchGame {
 public:
  ScratchGame();
  ~ScratchGame();
  ScratchGame(const ScratchGame&) = delete;
  ScratchGame& operator=(const ScratchGame&) = delete;

  // Takes the live game's state, and never waits between frames whatever its settings say.
  void Restore(const GameState& state);
  // One frame holding `buttons` (bits in the order U D L R Z X C).
  void Frame(uint8_t buttons);

  const Game& game() const { return *game_; }
  Game& game() { return *game_; }

 private:
  std::unique_ptr<ScratchWindow> window_;  // outlives the game, whose input layer reads it
  std::unique_ptr<Game> game_;
};

}  // namespace pilot
