// The play scene: the HUD, and the end countdown that shows "GAME OVER" and returns to the title.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "actors/Enemy.h"
#include "actors/Player.h"
#include "draw/Chdraw.h"
#include "music/Chmidi.h"
#include "stage/Stage.h"
#include "stage/Telop.h"
#include "support/SceneFixture.h"

namespace {

using Draw = testing_support::SpriteDraw;

class PlayScene : public testing_support::SceneFixture {
 protected:
  void SetUp() override {
    StartGame(9);
    game->scene = ScenePlay;
    // An empty script: nothing but what a test sets up happens.
    game->stage->data.clear();
    game->stage->remaining = 0;
    game->player->Place(100, 120, true);
  }
  // The HUD draws of one play frame: the font cells at y 5 and the power-up column.
  std::vector<Draw> HudFrame() {
    testing_support::DrawRecorder rec;
    game->chdraw->observer = &rec;
    game->Frame();
    game->chdraw->observer = nullptr;
    std::vector<Draw> hud;
    for (const Draw& d : rec.draws) {
      if ((d.y == 5 && (d.slot == SheetLFont || d.slot == SheetSShot)) || d.slot == SheetPowerUp)
        hud.push_back(d);
    }
    return hud;
  }
  // The text drawn character by character from x0 on, 8 pixels apart, until a gap.
  static std::string Text(const std::vector<Draw>& draws, int32_t x0) {
    std::string s;
    for (int32_t x = x0;; x += 8) {
      bool found = false;
      for (const Draw& d : draws) {
        if (d.slot == SheetLFont && d.x == x) {
          s += static_cast<char>(d.cell + 0x20);
          found = true;
          break;
        }
      }
      if (!found) return s;
    }
  }
};

TEST_F(PlayScene, ScoreDigitsGrowRightWithoutPadding) {
  struct Case {
    int32_t score;
    const char* shown;
  } cases[] = {{0, "0"}, {7, "7"}, {1234560, "1234560"}, {2147483647, "2147483647"}};
  for (const Case& c : cases) {
    game->score = c.score;
    const std::vector<Draw> hud = HudFrame();
    EXPECT_EQ(Text(hud, 10), std::string("Score=") + c.shown) << "the digits follow on at x 58";
    EXPECT_EQ(Text(hud, 58), c.shown) << c.score;
    EXPECT_EQ(Text(hud, 125), "HP=");
  }
}

TEST_F(PlayScene, OnePipPerHitPoint) {
  for (int32_t hp : {10, 3, 0, -2}) {
    game->player->hp = hp;
    std::vector<int32_t> xs;
    for (const Draw& d : HudFrame()) {
      if (d.slot == SheetSShot) {
        xs.push_back(d.x);
        EXPECT_TRUE(d.cell == 6 || d.cell == 7);
        EXPECT_EQ(d.mode, Keyed);
      }
    }
    ASSERT_EQ(static_cast<int32_t>(xs.size()), hp > 0 ? hp : 0) << hp;
    if (hp == 10) {
      EXPECT_EQ(xs.front(), 150);
      EXPECT_EQ(xs.back(), 222);
    }
  }
}

TEST_F(PlayScene, PowerUpBarHighlightsTheSlotTheNextPowerUpTakes) {
  struct Case {
    int32_t powerCount;
    bool highlight;
    int32_t row;
  } cases[] = {{0, false, 0}, {1, true, 0},  {4, true, 3},
               {9, true, 8},  {10, true, 0}, {20, true, 1}};
  for (const Case& c : cases) {
    game->player->powerCount = c.powerCount;
    std::vector<Draw> bars, labels;
    for (const Draw& d : HudFrame()) {
      if (d.slot == SheetPowerUp) (d.cell == 0 ? bars : labels).push_back(d);
    }
    ASSERT_EQ(labels.size(), 9u);
    for (int32_t i = 0; i < 9; ++i) {
      EXPECT_EQ(labels[i].cell, i + 1);
      EXPECT_EQ(labels[i].y, 10 + 16 * i);
      EXPECT_EQ(labels[i].level, game->player->powerStock[i] != 0 ? 255 : 64) << i;
    }
    ASSERT_EQ(bars.size(), c.highlight ? 1u : 0u) << c.powerCount;
    if (c.highlight) {
      EXPECT_EQ(bars[0].x, 262);
      EXPECT_EQ(bars[0].y, 10 + 16 * c.row) << c.powerCount;
      if (game->player->powerStock[c.row] == 0) {
        EXPECT_EQ(bars[0].level, 64) << "a dim bar over an exhausted slot";
      }
    }
  }
}

TEST_F(PlayScene, GameOverThenTheTitle299FramesLaterWithTheMusicStopped) {
  ASSERT_TRUE(game->chmidi->Play("BGM1", false));
  game->frameCount = 0;
  game->endCountdown = 300;  // as the ship's destruction leaves it
  game->Frame();
  bool gameOver = false;
  for (const TelopLine& l : game->telops->lines) {
    if (l.active && std::string(reinterpret_cast<const char*>(l.text)) == "GAME OVER") {
      gameOver = true;
      EXPECT_EQ(l.x, 120);
      EXPECT_EQ(l.y, 110);
      EXPECT_EQ(l.delay, 290);
    }
  }
  EXPECT_TRUE(gameOver);
  int32_t frames = 0;
  while (game->scene == ScenePlay && frames < 1000) {
    game->Frame();
    ++frames;
  }
  EXPECT_EQ(frames, 299);
  EXPECT_EQ(game->scene, SceneTitle);
  EXPECT_EQ(game->fadeCount, 15) << "the fade began in that frame";
  EXPECT_EQ(game->endCountdown, 0);
  EXPECT_FALSE(game->chmidi->playing);
  EXPECT_FALSE(audio.record->timerRunning);
  for (const TelopLine& l : game->telops->lines) EXPECT_EQ(l.active, 0);
}

TEST_F(PlayScene, ADestructionDuringTheCountdownStartsItAgain) {
  game->endCountdown = 300;
  game->Frame();
  for (int i = 0; i < 100; ++i) game->Frame();
  EXPECT_EQ(game->endCountdown, 199);
  game->endCountdown = 300;
  game->Frame();
  int lines = 0;
  for (const TelopLine& l : game->telops->lines) lines += l.active;
  EXPECT_EQ(lines, 2) << "a second GAME OVER";
  int32_t frames = 0;
  while (game->scene == ScenePlay && frames < 1000) {
    game->Frame();
    ++frames;
  }
  EXPECT_EQ(frames, 299);
}

// The power-up highlight blinks with 4n mod 510 and the HP pips with n / 3: near the counter's
// limit they show what an endless count would, and across its wrap they go on without a jump.
TEST_F(PlayScene, TheHudNearTheCountersLimitAndAcrossItsWrap) {
  game->player->powerCount = 1;  // slot 0 holds stock: its bar blinks
  ASSERT_NE(game->player->powerStock[0], 0);
  auto highlight = [](const std::vector<Draw>& hud) {
    for (const Draw& d : hud) {
      if (d.slot == 16 && d.cell == 0) return d.level;
    }
    return -1;
  };
  // The bar's level and the first HP pip's cell, as one number.
  auto blink = [&](const std::vector<Draw>& hud) {
    for (const Draw& d : hud) {
      if (d.slot == 4) return highlight(hud) * 10 + d.cell;
    }
    return -1;
  };
  for (int32_t n : {(int32_t{1} << 29) + 1, Game::FrameCountWrap - 1, INT32_MAX - 1}) {
    game->frameCount = n;
    const int64_t level = 255 - (4 * static_cast<int64_t>(n)) % 510;
    EXPECT_EQ(highlight(HudFrame()), level < 0 ? -level : level) << n;
  }
  // Across the wrap, against the same frames of an endless count at 512978400.
  std::vector<int32_t> wrapped, endless;
  game->frameCount = Game::FrameCountWrap - 3;
  for (int i = 0; i < 6; ++i) wrapped.push_back(blink(HudFrame()));
  EXPECT_EQ(game->frameCount, 3);
  game->frameCount = 512978400 - 3;
  for (int i = 0; i < 6; ++i) endless.push_back(blink(HudFrame()));
  EXPECT_EQ(wrapped, endless);
}

}  // namespace
