// Saving and restoring the game: a copy runs on beside the original frame for frame, and a
// restore rewinds exactly, in every scene.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "common/Trig.h"
#include "core/GameState.h"
#include "core/Replay.h"
#include "support/FakeAudio.h"
#include "support/FakeClock.h"
#include "support/FakeWindow.h"

namespace {

enum : uint8_t { Up = 1, Down = 2, Left = 4, Right = 8, Z = 16, X = 32, C = 64 };

// The buttons a player gives a game, frame by frame, from what the scene is: Start on the title;
// in play a walk over the field with fire held, the formation switched and a power-up taken now
// and then; after a game over a visit to the option scene that switches Effect, then play again.
class Buttons {
 public:
  uint8_t Next(int32_t scene) {
    if (scene != scene_) {
      previous_ = scene_;
      scene_ = scene;
      local_ = 0;
    }
    const int32_t n = local_++;
    ++t_;
    switch (scene) {
      case SceneTitle:
        if (n == 30 && previous_ == ScenePlay) return Down;  // to Option
        if (n == 30 && previous_ == SceneOption) return Up;  // back to Start
        return n == 34 ? Z : 0;
      case SceneOption: {
        // Down four times to Effect, switch it, Down to Return and leave.
        const uint8_t steps[13] = {Down, 0, Down, 0, Down, 0, Down, 0, Z, 0, Down, 0, Z};
        return n >= 20 && n < 46 && n % 2 == 0 ? steps[(n - 20) / 2] : 0;
      }
      default: {
        uint32_t h = static_cast<uint32_t>(t_ / 24) * 2654435761u;
        h ^= h >> 13;
        h = h * 2246822519u;
        h ^= h >> 15;
        const uint8_t walk[8] = {Right, Up, Down, Right, Up, Down, 0, Left};
        uint8_t b = walk[h % 8];
        if (n < 1100 ? t_ % 4 != 3 : t_ % 512 < 100) b |= Z;
        if (t_ % 150 < 3) b |= X;
        if (t_ % 70 < 2) b |= C;
        return b;
      }
    }
  }

 private:
  int32_t scene_ = -1;
  int32_t previous_ = -1;
  int32_t local_ = 0;
  int64_t t_ = 0;
};

// What a frame shows and leaves: a trace line, the replay checksum and the presented picture.
struct Shown {
  std::string trace;
  uint32_t checksum = 0;
  bool presented = false;
  uint64_t picture = 0;  // FNV-1a of the presented pixels
};

template <typename Records>
int CountActive(const Records& records) {
  int n = 0;
  for (const auto& r : records) n += r.active ? 1 : 0;
  return n;
}

// A game on its own memory window and clock.
class Side {
 public:
  explicit Side(uint32_t seed) {
    GameStart start;
    start.clock = &clock_;
    start.seed = seed;
    game = std::make_unique<Game>(&window_, start);
    game->settings.frameWait = 0;
  }
  // The game goes before the window and clock it uses, which are declared after it.
  ~Side() { game.reset(); }

  // One frame with the buttons in `bits` (bit i: Up, Down, Left, Right, Z, X, C).
  Shown Frame(uint8_t bits) {
    static constexpr uint8_t Keys[7] = {platform::KeyUp,    platform::KeyDown, platform::KeyLeft,
                                        platform::KeyRight, platform::KeyZ,    platform::KeyX,
                                        platform::KeyC};
    for (int i = 0; i < 7; ++i) window_.screen->keys[Keys[i]] = (bits >> i) & 1 ? 0x80 : 0;
    window_.screen->presented.clear();
    game->Frame();
    Shown s;
    const Game& g = *game;
    char line[256];
    std::snprintf(line, sizeof line,
                  "scene=%d n=%d score=%d hp=%d px=%d py=%d player=%d enemies=%d pshots=%d "
                  "eshots=%d items=%d bombs=%d telops=%d fade=%d jitter=%d",
                  g.scene, g.frameCount, g.score, g.player->hp, g.player->trailX[0],
                  g.player->trailY[0], g.player->active, CountActive(g.enemies->records),
                  CountActive(g.playerShots->records), CountActive(g.enemyShots->records),
                  CountActive(g.items->records), CountActive(g.bombs->records),
                  CountActive(g.telops->lines), g.fadeCount, g.jitterCount);
    s.trace = line;
    s.checksum = GameChecksum(g);
    if (!window_.screen->presented.empty()) {
      s.presented = true;
      s.picture = 14695981039346656037ull;
      for (uint16_t p : window_.screen->presented.back().pixels) {
        s.picture = (s.picture ^ (p & 0xFF)) * 1099511628211ull;
        s.picture = (s.picture ^ (p >> 8)) * 1099511628211ull;
      }
    }
    return s;
  }

  std::unique_ptr<Game> game;

 private:
  testing_support::FakeWindow window_;
  testing_support::FakeClock clock_;
};

void ExpectSame(const Shown& x, const Shown& y, int64_t t) {
  ASSERT_EQ(x.trace, y.trace) << "frame " << t;
  ASSERT_EQ(x.checksum, y.checksum) << "frame " << t << ": " << x.trace;
  ASSERT_TRUE(x.presented && y.presented) << "frame " << t << ": " << x.trace;
  ASSERT_EQ(x.picture, y.picture) << "frame " << t << ": " << x.trace;
}

// The scenes a stretch of frames went through, one bit each.
uint32_t SceneBit(int32_t scene) {
  return 1u << scene;
}

class GameStateTest : public ::testing::Test {
 protected:
  // The tables the game runs on, as the shell fills them before the first game: without them
  // every sine and cosine reads 0 and the moments below fall elsewhere. Alone, the suite ran on
  // empty tables; after any suite that fills them it failed.
  void SetUp() override { FillTrigTables(); }
  testing_support::FakeAudio audio;  // before the games: their layers open it
  std::unique_ptr<GameState> state = std::make_unique<GameState>();
  std::unique_ptr<DrawPicture> picture = std::make_unique<DrawPicture>();
};

TEST_F(GameStateTest, ACopyMadeAtFrame1000RunsOnBesideTheOriginal) {
  Side original(11);
  Buttons buttons;
  for (int64_t t = 0; t < 1000; ++t) original.Frame(buttons.Next(original.game->scene));
  ASSERT_EQ(original.game->scene, ScenePlay);
  ASSERT_EQ(CountActive(original.game->items->records), 1) << "a capsule on the field";
  original.game->SaveState(state.get());
  original.game->SavePicture(picture.get());
  ASSERT_TRUE(picture->held);

  // Another seed, never left the title: everything that differs must come from the state.
  Side copy(12);
  ASSERT_FALSE(copy.game->random == original.game->random);
  copy.game->RestoreState(*state);
  copy.game->RestorePicture(*picture);

  uint32_t scenes = 0;
  int32_t jitteredFrames = 0;
  for (int64_t t = 1000; t < 3000; ++t) {
    const uint8_t bits = buttons.Next(original.game->scene);
    const Shown x = original.Frame(bits);
    const Shown y = copy.Frame(bits);
    ASSERT_NO_FATAL_FAILURE(ExpectSame(x, y, t));
    ASSERT_TRUE(original.game->random == copy.game->random) << "frame " << t;
    scenes |= SceneBit(original.game->scene);
    jitteredFrames += original.game->jitterCount != 0;
  }
  // The stretch holds hits, the game over, the cross-fade back to the title, a visit to the
  // option scene and a new game: every way a picture is made.
  EXPECT_EQ(scenes, SceneBit(SceneTitle) | SceneBit(SceneOption) | SceneBit(ScenePlay));
  EXPECT_GT(jitteredFrames, 100);
  EXPECT_EQ(original.game->settings.effectsOn, 0) << "the option visit switched Effect off";
}

TEST_F(GameStateTest, RestoringRewindsExactlyInEveryScene) {
  // Moments before the start, as an explosion starts on the hit ship, just before the ship is
  // destroyed, in the cross-fade after the game over and on the option screen, each with the
  // stretch it rewinds.
  const struct {
    int64_t frame;
    int32_t scene;
    int64_t stretch;
  } moments[] = {{20, SceneTitle, 300},
                 {1809, ScenePlay, 150},
                 {1970, ScenePlay, 300},
                 {2280, SceneTitle, 25},
                 {2315, SceneOption, 300}};
  Side side(11);
  Buttons buttons;
  int64_t t = 0;
  for (const auto& moment : moments) {
    SCOPED_TRACE("rewind to frame " + std::to_string(moment.frame));
    for (; t < moment.frame; ++t) side.Frame(buttons.Next(side.game->scene));
    ASSERT_EQ(side.game->scene, moment.scene);
    side.game->SaveState(state.get());
    side.game->SavePicture(picture.get());
    const Buttons savedButtons = buttons;
    std::vector<Shown> first;
    for (int64_t i = 0; i < moment.stretch; ++i)
      first.push_back(side.Frame(buttons.Next(side.game->scene)));

    side.game->RestoreState(*state);
    side.game->RestorePicture(*picture);
    buttons = savedButtons;
    EXPECT_EQ(side.game->scene, moment.scene);
    for (int64_t i = 0; i < moment.stretch; ++i) {
      ASSERT_NO_FATAL_FAILURE(
          ExpectSame(first[i], side.Frame(buttons.Next(side.game->scene)), moment.frame + i));
    }
    t += moment.stretch;
  }
}

TEST_F(GameStateTest, TheRestoredGameKeepsItsOwnPacing) {
  Side saved(3);
  saved.game->settings.frameWait = 1;
  saved.game->settings.effectsOn = 0;
  saved.game->settings.difficulty = DifficultyHard;
  saved.game->SaveState(state.get());
  Side restored(4);
  restored.game->RestoreState(*state);
  EXPECT_EQ(restored.game->settings.frameWait, 0) << "pacing belongs to the running game";
  EXPECT_EQ(restored.game->settings.effectsOn, 0);
  EXPECT_EQ(restored.game->settings.difficulty, DifficultyHard);
}

}  // namespace
