// The pilot: its scratch game foresees the live game exactly, its search allocates nothing, and
// it plays the same game twice from the same seed.
#include <gtest/gtest.h>

#include <memory>

#include "actors/Player.h"
#include "core/GameState.h"
#include "core/Replay.h"
#include "pilot/Pilot.h"
#include "pilot/ScratchGame.h"
#include "support/CountingAllocator.h"
#include "support/FakeAudio.h"
#include "support/FakeClock.h"
#include "support/FakeWindow.h"

namespace {

constexpr uint8_t Keys[7] = {platform::KeyUp,    platform::KeyDown, platform::KeyLeft,
                             platform::KeyRight, platform::KeyZ,    platform::KeyX,
                             platform::KeyC};

// A live game on a memory window, with a display that takes every picture.
class Live {
 public:
  explicit Live(uint32_t seed) {
    GameStart start;
    start.clock = &clock_;
    start.seed = seed;
    game = std::make_unique<Game>(&window_, start);
    game->settings.frameWait = 0;
  }
  // The game goes before the window and clock it uses, which are declared after it.
  ~Live() { game.reset(); }
  void Frame(uint8_t bits) {
    for (int i = 0; i < 7; ++i) window_.screen->keys[Keys[i]] = (bits >> i) & 1 ? 0x80 : 0;
    window_.screen->presented.clear();
    game->Frame();
  }
  std::unique_ptr<Game> game;

 private:
  testing_support::FakeWindow window_;
  testing_support::FakeClock clock_;
};

// Buttons that wander and get hit now and then: fire, formations and power-ups included.
uint8_t Wander(int64_t t, int32_t scene) {
  if (scene == SceneTitle) return t % 40 == 39 ? 16 : 0;
  uint32_t h = static_cast<uint32_t>(t / 20) * 2654435761u;
  h ^= h >> 13;
  const uint8_t walk[8] = {8, 1, 2, 8, 1, 2, 0, 4};
  uint8_t b = static_cast<uint8_t>(walk[h % 8] | 16);
  if (t % 150 < 3) b |= 32;
  if (t % 70 < 2) b |= 64;
  return b;
}

class PilotTest : public ::testing::Test {
 protected:
  testing_support::FakeAudio audio;  // before the games: their layers open it
  std::unique_ptr<GameState> state = std::make_unique<GameState>();
};

TEST_F(PilotTest, TheScratchGameFrameForFrameAsTheLiveGame) {
  Live live(5);
  pilot::ScratchGame scratch;
  int32_t hits = 0, jittered = 0, lastHp = 0;
  for (int64_t t = 0; t < 4000 && live.game->scene != SceneQuit; ++t) {
    const uint8_t bits = Wander(t, live.game->scene);
    live.game->SaveState(state.get());
    scratch.Restore(*state);
    live.Frame(bits);
    scratch.Frame(bits);
    const Game& a = *live.game;
    Game& b = scratch.game();
    // The jitter cursor moves only with pixels to move, and only the picture reads it.
    b.chdraw->randomIndex = a.chdraw->randomIndex;
    ASSERT_TRUE(a.random == b.random) << "frame " << t;
    ASSERT_EQ(GameChecksum(a), GameChecksum(b)) << "frame " << t;
    ASSERT_EQ(a.player->invulnerable, b.player->invulnerable) << "frame " << t;
    if (a.player->active && a.player->hp < lastHp) ++hits;
    lastHp = a.player->hp;
    jittered += a.jitterCount != 0;
  }
  // The stretch holds hits, each with its jitter and its invulnerable frames counted down in Draw.
  EXPECT_GT(hits, 2);
  EXPECT_GT(jittered, 30);
}

TEST_F(PilotTest, ItsSearchAllocatesNothing) {
  Live live(3);
  pilot::Pilot pilot(*live.game);
  int64_t t = 0;
  for (; t < 200; ++t) live.Frame(pilot.NextButtons(*live.game));
  ASSERT_EQ(live.game->scene, ScenePlay);
  ASSERT_TRUE(live.game->player->controllable) << "the ship is steered from here";
  const int64_t before = pilot.SimulatedFrames();
  testing_support::allocationsCounted = 0;
  testing_support::countAllocations = true;
  for (; t < 400; ++t) {
    const uint8_t bits = pilot.NextButtons(*live.game);
    testing_support::countAllocations = false;
    live.Frame(bits);
    testing_support::countAllocations = true;
  }
  testing_support::countAllocations = false;
  EXPECT_EQ(testing_support::allocationsCounted, 0);
  EXPECT_EQ(pilot.SimulatedFrames() - before,
            200 / pilot::Pilot::PlanFrames * pilot::Pilot::Directions * pilot::Pilot::Horizon);
}

TEST_F(PilotTest, TheSameSeedGivesTheSameMovesAndTheShipIsSpared) {
  Live first(9), second(9);
  pilot::Pilot a(*first.game), b(*second.game);
  uint8_t held = 0;
  for (int64_t t = 0; t < 1200; ++t) {
    const uint8_t x = a.NextButtons(*first.game);
    ASSERT_EQ(x, b.NextButtons(*second.game)) << "frame " << t;
    held |= x;
    first.Frame(x);
    second.Frame(x);
  }
  EXPECT_EQ(GameChecksum(*first.game), GameChecksum(*second.game));
  ASSERT_EQ(first.game->scene, ScenePlay);
  // It moved every way, fired, switched the formation and took a power-up.
  EXPECT_EQ(held, 0x7F);
  EXPECT_EQ(first.game->player->formation % 4, Orbit);
  EXPECT_GT(first.game->player->hp, 7) << "a stretch of 1200 frames costs a few hits at most";
}

}  // namespace
