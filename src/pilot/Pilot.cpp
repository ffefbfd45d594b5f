// The lookahead search.
#include "pilot/Pilot.h"

#include "actors/Player.h"
#include "core/Game.h"
#include "core/GameState.h"
#include "input/Chinput.h"
#include "pilot/ScratchGame.h"

namespace pilot {

namespace {

// Button bits in the order U D L R Z X C, as replays and input scripts hold them.
constexpr uint8_t BitUp = 1u << Up;
constexpr uint8_t BitDown = 1u << Down;
constexpr uint8_t BitLeft = 1u << Left;
constexpr uint8_t BitRight = 1u << Right;
constexpr uint8_t BitFire = 1u << Button1;
constexpr uint8_t BitFormation = 1u << Button2;
constexpr uint8_t BitPowerUp = 1u << Button3;

// Keeping still comes first, so that of two equal moves the calmer one wins.
constexpr uint8_t DirectionBits[Pilot::Directions] = {0,
                                                      BitUp,
                                                      BitDown,
                                                      BitLeft,
                                                      BitRight,
                                                      BitUp | BitLeft,
                                                      BitUp | BitRight,
                                                      BitDown | BitLeft,
                                                      BitDown | BitRight};

// Where the ship waits when nothing threatens it: the enemies come from the right, so the left
// third of the screen leaves the most time to see a shot coming.
constexpr int32_t HomeX = 64;
constexpr int32_t HomeY = 130;

// The weights of the search's score.
constexpr int64_t HitCost = 1000000;      // per point of hp lost, more the sooner it comes
constexpr int64_t LossCost = 1000000000;  // the ship destroyed
constexpr int64_t PowerUpGain = 400;      // per capsule picked up
constexpr int64_t HomeCost = 3;           // per pixel from home at the end

}  // namespace

Pilot::Pilot(const Game& live)
    : scratch_(std::make_unique<ScratchGame>()), state_(std::make_unique<GameState>()) {
  live.SaveState(state_.get());
}

Pilot::~Pilot() = default;

uint8_t Pilot::NextButtons(const Game& game) {
  if (game.scene == SceneTitle) {
    // Start, once the title has faded in.
    return game.fadeCount == 0 && game.titleCursor == 0 ? BitFire : 0;
  }
  if (game.scene < ScenePlay || game.scene > 5) {
    planLeft_ = 0;
    return 0;
  }
  // The rest of the move chosen: only fire with it, as the search foresaw.
  if (planLeft_ > 0) {
    --planLeft_;
    return plan_ | BitFire;
  }
  game.SaveState(state_.get());
  const PlayerState& p = state_->player;
  // Before the ship is steerable (and after it is lost) fire is all there is to hold; on the
  // title it is Start again.
  if (!p.active || !p.controllable) return BitFire;

  const uint8_t extras = Extras(*state_);
  int32_t best = 0;
  int64_t bestValue = 0;
  for (int32_t d = 0; d < Directions; ++d) {
    const int64_t value = Rollout(*state_, d, extras);
    if (d == 0 || value > bestValue) {
      best = d;
      bestValue = value;
    }
  }
  plan_ = DirectionBits[best];
  planLeft_ = PlanFrames - 1;
  return plan_ | extras;
}

uint8_t Pilot::Extras(const GameState& state) const {
  const PlayerState& p = state.player;
  uint8_t keys = BitFire;
  if (p.powerCount != 0) {
    const int32_t s = (p.powerCount - 1) % 9;
    bool wanted = false;
    switch (s) {
      case PowerSpeed:
        // Up to half again the starting speed: faster still, one step is too coarse to slip
        // between shots.
        wanted = p.powerStock[s] > 5;
        break;
      case PowerHoming:
      case PowerLaser:
      case PowerOption:
        wanted = true;
        break;
      default:
        break;
    }
    if (wanted && p.powerStock[s] != 0) keys |= BitPowerUp;
  }
  // The orbiting options aim at the enemies. A press counts once the button was let go.
  if (p.formation % 4 != Orbit && !p.formationLatch) keys |= BitFormation;
  return keys;
}

int64_t Pilot::Rollout(const GameState& state, int32_t d, uint8_t extras) {
  scratch_->Restore(state);
  const Game& g = scratch_->game();
  const Player& p = *g.player;
  const int32_t score0 = g.score;
  int32_t hp = p.hp;
  int64_t value = 0;
  int32_t picked = 0;
  for (int32_t f = 0; f < Horizon; ++f) {
    const int32_t powerBefore = p.powerCount;
    scratch_->Frame(static_cast<uint8_t>((f < HoldFrames ? DirectionBits[d] : 0) | BitFire |
                                         (f == 0 ? extras : 0)));
    ++simulated_;
    if (p.powerCount > powerBefore) picked += p.powerCount - powerBefore;
    if (!p.active) return value - LossCost * (Horizon - f);
    if (p.hp < hp) {
      value -= HitCost * (hp - p.hp) * (2 * Horizon - f);
      hp = p.hp;
    }
  }
  int32_t dx = p.trailX[0] - HomeX;
  int32_t dy = p.trailY[0] - HomeY;
  if (dx < 0) dx = -dx;
  if (dy < 0) dy = -dy;
  value += static_cast<int64_t>(g.score - score0) + PowerUpGain * picked - HomeCost * (dx + dy);
  return value;
}

std::unique_ptr<Autopilot> StartPilot(const Game& game) {
  return std::make_unique<Pilot>(game);
}

}  // namespace pilot
