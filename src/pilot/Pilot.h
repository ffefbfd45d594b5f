// The autopilot: it plays by looking ahead. Each frame of play it copies the game's state into a
// scratch game of its own, plays every candidate move there for a short while, and holds the
// buttons of the move that came out best: fewest hits first, then the points won (kills and
// grazes) and the power-ups picked up, then the ship's distance from a safe place on the left.
// It fires all the time, takes the power-ups it wants and switches the options to the formation
// that aims. It sees the game only through its saved state and moves it only through the seven
// buttons; it draws no random number of its own and reads no clock, so the same game gives the
// same moves.
#pragma once

#include <cstdint>
#include <memory>

#include "core/Autopilot.h"

class Game;
struct GameState;

namespace pilot {

class ScratchGame;

class Pilot : public Autopilot {
 public:
  // How far it looks: each candidate holds its direction for HoldFrames, then keeps still, and
  // is played for Horizon frames in all. The move chosen is held for PlanFrames (no more than
  // HoldFrames, so that the frames held are the frames foreseen) before the next search.
  static constexpr int32_t Directions = 9;
  static constexpr int32_t HoldFrames = 8;
  static constexpr int32_t Horizon = 20;
  static constexpr int32_t PlanFrames = 2;

  explicit Pilot(const Game& live);
  ~Pilot() override;

  uint8_t NextButtons(const Game& game) override;

  // Frames the search has played in the scratch game so far.
  int64_t SimulatedFrames() const { return simulated_; }

 private:
  // What the pilot presses besides the direction in the coming frame: fire, the power-up, the
  // formation.
  uint8_t Extras(const GameState& state) const;
  // The value of moving in direction `d` from `state`; larger is better.
  int64_t Rollout(const GameState& state, int32_t d, uint8_t extras);

  std::unique_ptr<ScratchGame> scratch_;
  std::unique_ptr<GameState> state_;
  int64_t simulated_ = 0;
  uint8_t plan_ = 0;      // the direction chosen by the last search
  int32_t planLeft_ = 0;  // frames it is still held
};

// The shell's hook (StartAutopilot).
std::unique_ptr<Autopilot> StartPilot(const Game& game);

}  // namespace pilot
