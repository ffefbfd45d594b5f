// The menus' cursor on its own: one row a press, the lock that holds a held key to one move, the
// wrap at either end of menus that need not start at row 0, and the pulse of its highlight.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/Game.h"
#include "core/MenuCursor.h"

namespace {

struct Press {
  bool up, down;
  int32_t row;  // after the frame
  bool moved;
  uint8_t lock;
};

struct Sequence {
  const char* name;
  MenuCursor menu;
  int32_t start;
  std::vector<Press> frames;
};

const Sequence Sequences[] = {
    {"the option screen's six rows",
     {OptionDifficulty, OptionReturn},
     OptionDifficulty,
     {
         {true, false, 5, true, 1},    // Up from the top wraps to the bottom
         {true, false, 5, false, 1},   // held: no second move
         {true, true, 5, false, 1},    // Down added while Up is held: still locked
         {false, true, 5, false, 1},   // Up let go, Down still held: still locked
         {false, false, 5, false, 0},  // both up: the lock opens
         {false, true, 0, true, 1},    // Down from the bottom wraps to the top
         {false, false, 0, false, 0},
         {false, true, 1, true, 1},
         {false, false, 1, false, 0},
         {true, true, 0, true, 1},  // both in one frame: Up wins
         {false, false, 0, false, 0},
         {false, true, 1, true, 1},
         {false, false, 1, false, 0},
         {false, true, 2, true, 1},
     }},
    {"the title's four rows",
     {TitleStart, TitleQuit},
     TitleQuit,
     {
         {false, true, 0, true, 1},
         {false, false, 0, false, 0},
         {true, false, 3, true, 1},
         {false, false, 3, false, 0},
         {true, false, 2, true, 1},
     }},
    {"a menu of rows 2 to 4",
     {2, 4},
     2,
     {
         {true, false, 4, true, 1},
         {false, false, 4, false, 0},
         {false, true, 2, true, 1},
         {false, false, 2, false, 0},
         {false, true, 3, true, 1},
     }},
};

TEST(MenuCursor, MovesOnceAPressAndWrapsAtBothEnds) {
  for (const Sequence& run : Sequences) {
    SCOPED_TRACE(run.name);
    int32_t row = run.start;
    uint8_t lock = 0;
    int i = 0;
    for (const Press& p : run.frames) {
      const bool moved = run.menu.Step(p.up, p.down, &row, &lock);
      EXPECT_EQ(row, p.row) << "frame " << i;
      EXPECT_EQ(moved, p.moved) << "frame " << i;
      EXPECT_EQ(lock, p.lock) << "frame " << i;
      ++i;
    }
  }
}

TEST(MenuCursor, ALockLeftClosedIgnoresTheKeysUntilBothAreUp) {
  const MenuCursor menu{OptionDifficulty, OptionReturn};
  int32_t row = OptionSound;
  uint8_t lock = 1;  // a key still held from the frame the menu was entered in
  EXPECT_FALSE(menu.Step(false, true, &row, &lock));
  EXPECT_FALSE(menu.Step(true, false, &row, &lock));
  EXPECT_EQ(row, OptionSound);
  EXPECT_FALSE(menu.Step(false, false, &row, &lock));
  EXPECT_TRUE(menu.Step(false, true, &row, &lock));
  EXPECT_EQ(row, OptionMusic);
}

TEST(MenuCursor, ThePulseIsTheCellTheScenesDrewBefore) {
  auto before = [](int32_t n) {
    int32_t pulse = 5 - (n / 5) % 11;
    if (pulse < 0) pulse = -pulse;
    return pulse;
  };
  // Several 55-frame turns from 0, the last frames before the counter wraps, the largest count.
  const int64_t windows[][2] = {{0, 300},
                                {Game::FrameCountWrap - 300, Game::FrameCountWrap - 1},
                                {INT32_MAX - 300, INT32_MAX}};
  for (const auto& w : windows) {
    for (int64_t n = w[0]; n <= w[1]; ++n) {
      const auto frame = static_cast<int32_t>(n);
      ASSERT_EQ(MenuCursor::PulseCell(frame), before(frame)) << "frame " << n;
    }
  }
}

}  // namespace
