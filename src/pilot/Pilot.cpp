// The lookahead search and the scratch game it runs in.
#include "pilot/Pilot.h"

#include <cstring>

#include "actors/Player.h"
#include "core/Game.h"
#include "core/GameState.h"
#include "input/Chinput.h"
#include "platform/Clock.h"
#include "platform/InputDevice.h"
#include "platform/Window.h"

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

const uint8_t KeyCodes[7] = {platform::KeyUp,    platform::KeyDown, platform::KeyLeft,
                             platform::KeyRight, platform::KeyZ,    platform::KeyX,
                             platform::KeyC};

// The scratch game's keyboard: it holds whatever the search holds.
class PilotKeyboard : public platform::KeyboardDevice {
 public:
  explicit PilotKeyboard(const uint8_t* held) : held_(held) {}
  bool Acquire() override { return true; }
  platform::DeviceResult GetState(uint8_t keys[256]) override {
    std::memset(keys, 0, 256);
    for (int i = 0; i < 7; ++i) {
      if (*held_ & (1u << i)) keys[KeyCodes[i]] = 0x80;
    }
    return platform::DeviceResult::Ok;
  }

 private:
  const uint8_t* held_;
};

// Time stands still for the scratch game: it never waits between its frames.
class StillClock : public platform::Clock {
 public:
  int32_t NowMs() override { return 1000; }
  void SleepMs(int32_t) override {}
};

StillClock stillClock;

}  // namespace

// A window with a keyboard and no display. Without a display the drawing layer keeps its pixels
// to itself, but every actor still runs its Draw, where some of them count down or draw random
// numbers: the scratch game decides its frames exactly as the live one does.
class ScratchWindow : public platform::Window {
 public:
  std::unique_ptr<platform::Display> CreateDisplay() override { return nullptr; }
  int32_t DesktopBitsPerPixel() override { return 16; }
  bool GetWindowRect(platform::Rect* rect) override {
    *rect = platform::Rect{0, 0, 320, 240};
    return true;
  }
  bool MoveWindow(const platform::Rect&) override { return true; }
  bool GetClientRect(platform::Rect* rect) override { return GetWindowRect(rect); }
  bool ClientToScreen(int32_t*, int32_t*) override { return true; }
  int32_t ShowCursor(bool show) override { return cursor += show ? 1 : -1; }
  std::unique_ptr<platform::KeyboardDevice> CreateKeyboard() override {
    return std::make_unique<PilotKeyboard>(&held);
  }
  std::unique_ptr<platform::JoystickDevice> CreateFirstJoystick() override { return nullptr; }

  uint8_t held = 0;
  int32_t cursor = 0;
};

Pilot::Pilot(const Game& live) : window_(std::make_unique<ScratchWindow>()) {
  GameStart start;
  start.windowed = true;
  start.clock = &stillClock;
  start.silent = true;
  scratch_ = std::make_unique<Game>(window_.get(), start);
  state_ = std::make_unique<GameState>();
  live.SaveState(state_.get());
}

Pilot::~Pilot() = default;

uint8_t Pilot::NextButtons(const Game& game) {
  if (game.scene == SceneTitle) {
    // Start, once the title has faded in.
    return game.fadeCount == 0 && game.titleCursor == 0 ? BitFire : 0;
  }
  if (game.scene < ScenePlay || game.scene > 5) return 0;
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
  return DirectionBits[best] | extras;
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
  Game& g = *scratch_;
  g.RestoreState(state);
  g.settings.frameWait = 0;
  const Player& p = *g.player;
  const int32_t score0 = g.score;
  int32_t hp = p.hp;
  int64_t value = 0;
  int32_t picked = 0;
  for (int32_t f = 0; f < Horizon; ++f) {
    window_->held = static_cast<uint8_t>((f < HoldFrames ? DirectionBits[d] : 0) | BitFire |
                                         (f == 0 ? extras : 0));
    const int32_t powerBefore = p.powerCount;
    g.Frame();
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
