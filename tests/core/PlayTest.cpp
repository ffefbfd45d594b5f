// The play scene: the HUD, and the end countdown that shows "GAME OVER" and returns to the title.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "actors/Enemy.h"
#include "actors/Player.h"
#include "core/GameState.h"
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

// Each HUD element in the picture itself. Two frames run from the same saved moment, the second
// with one value changed: only pixels under the colour of the element's new sprite at its place
// change, and they reach every side of that colour. A keyed sprite shows its cell's own pixels
// there; an added one over a bright background may leave some as they were.
TEST_F(PlayScene, EachHudElementLandsOnItsOwnPixels) {
  using Change = std::function<void(Player&, int32_t & score)>;
  struct Case {
    const char* name;
    int32_t frameCount;
    Change before, after;
    int32_t x, y, slot, cell;
    DrawMode mode;
  };
  const auto hp = [](int32_t n) -> Change { return [n](Player& p, int32_t&) { p.hp = n; }; };
  const auto score = [](int32_t n) -> Change { return [n](Player&, int32_t& s) { s = n; }; };
  const auto power = [](int32_t count, int32_t stock) -> Change {
    return [count, stock](Player& p, int32_t&) {
      p.powerCount = count;
      p.powerStock[4] = stock;
    };
  };
  const Case cases[] = {
      {"the first hit point's pip", 1, hp(0), hp(1), 150, 5, SheetSShot, 6, Keyed},
      {"the pips' other cell from the third frame", 3, hp(0), hp(1), 150, 5, SheetSShot, 7, Keyed},
      {"and back from the sixth", 6, hp(0), hp(1), 150, 5, SheetSShot, 6, Keyed},
      {"the tenth pip", 0, hp(9), hp(10), 222, 5, SheetSShot, 6, Keyed},
      {"a second score digit", 0, score(3), score(33), 66, 5, SheetLFont, Telop::GlyphCell('3'),
       Keyed},
      {"the bar over the slot the fifth power-up takes", 0, power(0, 1), power(5, 1), 262, 74,
       SheetPowerUp, 0, Add},
      {"the fifth slot's label lit by its stock", 0, power(0, 0), power(0, 1), 262, 74,
       SheetPowerUp, 5, Add},
  };
  auto state = std::make_unique<GameState>();
  auto picture = std::make_unique<DrawPicture>();
  game->SaveState(state.get());
  game->SavePicture(picture.get());
  auto frameWith = [&](int32_t frameCount, const Change& change) {
    game->RestoreState(*state);
    game->RestorePicture(*picture);
    game->frameCount = frameCount;
    change(*game->player, game->score);
    game->Frame();
    return window.screen->presented.back().pixels;  // the whole 320 x 240 canvas
  };
  struct Box {
    int32_t left = 320, top = 240, right = -1, bottom = -1;
    void Add(int32_t x, int32_t y) {
      left = std::min(left, x), right = std::max(right, x);
      top = std::min(top, y), bottom = std::max(bottom, y);
    }
    bool operator==(const Box& o) const {
      return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
    }
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<uint16_t> without = frameWith(c.frameCount, c.before);
    const std::vector<uint16_t> with = frameWith(c.frameCount, c.after);
    const SpriteSheet& sheet = game->chdraw->sheets[c.slot];
    const int32_t cellX = c.cell % sheet.columns * sheet.cellWidth;
    const int32_t cellY = c.cell / sheet.columns * sheet.cellHeight;
    Box colour, changed;
    int32_t strays = 0, miscoloured = 0;
    for (int32_t y = 0; y < 240; ++y) {
      for (int32_t x = 0; x < 320; ++x) {
        const int32_t u = x - c.x, v = y - c.y;
        const bool inCell = u >= 0 && u < sheet.cellWidth && v >= 0 && v < sheet.cellHeight;
        // Black in a cell is the colour key: it draws nothing.
        const uint16_t own = inCell ? sheet.surface->PixelAt(cellX + u, cellY + v) : 0;
        const bool change = without[y * 320 + x] != with[y * 320 + x];
        if (own != 0) colour.Add(x, y);
        if (change) changed.Add(x, y);
        strays += change && own == 0;
        miscoloured += c.mode == Keyed && own != 0 && with[y * 320 + x] != own;
      }
    }
    ASSERT_GE(colour.right, 0) << "the cell has colour";
    EXPECT_EQ(strays, 0) << "pixels changed off the sprite";
    EXPECT_TRUE(changed == colour) << "changed x " << changed.left << ".." << changed.right
                                   << ", y " << changed.top << ".." << changed.bottom;
    EXPECT_EQ(miscoloured, 0);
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
