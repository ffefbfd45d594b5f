// On-screen text: glyph cells, typing, the cursor, line feeds, the split-apart exit, DrawText.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "draw/Chdraw.h"
#include "draw/SheetSlot.h"
#include "input/Chinput.h"
#include "stage/Telop.h"
#include "support/FakeWindow.h"

namespace {

// Checks Telop through the sprites it draws, without a window. Recorder observes Chdraw, verifies
// the sheet, mode and level of each sprite and keeps its position and cell. The Text fixture
// connects a Telop to that recorder; Update moves the lines on, and DrawFrame returns the sprites
// of one frame. A finished line is dropped while drawing, so the lifetime tests draw after an
// update before they read active.
struct Draw {
  int32_t x, y, cell;
};

struct Recorder : DrawObserver {
  void OnDrawSprite(int32_t x, int32_t y, int32_t slot, int32_t cell, DrawMode mode,
                    int32_t level) override {
    EXPECT_EQ(slot, SheetLFont);
    EXPECT_EQ(mode, Keyed);
    EXPECT_EQ(level, 255);
    draws.push_back(Draw{x, y, cell});
  }
  std::vector<Draw> draws;
};

class Text : public ::testing::Test {
 protected:
  void SetUp() override { draw.observer = &recorder; }
  // Draws one frame and returns what was drawn.
  std::vector<Draw> DrawFrame() {
    // Clearing first keeps earlier frames out of the result, and returning a copy lets a caller
    // keep it while later frames reuse the recorder.
    recorder.draws.clear();
    telop.Draw();
    return recorder.draws;
  }
  // Members are built in this order: draw refers to random, and telop's context refers to draw,
  // input and random, so telop must stay below them.
  Random random;
  Chdraw draw{random};  // not created: draws are only recorded
  Chinput input;
  Recorder recorder;
  Telop telop{ActorContext{draw, input, random}};
};

TEST(GlyphCell, ByteClasses) {
  // The sampled bytes from 0x20 to 0x7F give byte - 0x20, and those from 0xA1 to 0xDF give byte -
  // 0x40 (0xB1 is 177, so 113). The rest give 0, the same cell as a space.
  struct Case {
    int byte, cell;
  } cases[] = {{0x20, 0}, {'A', 33},  {0x5C, 60},  {0x7E, 94},  {0x7F, 95},
               {0xA0, 0}, {0xA1, 97}, {0xB1, 113}, {0xDF, 159}, {0xE0, 0},
               {0xFF, 0}, {0x0A, 0},  {0x00, 0},   {0x80, 0},   {0x9F, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(Telop::GlyphCell(static_cast<uint8_t>(c.byte)), c.cell) << std::hex << c.byte;
  }
}

TEST_F(Text, DemoStageTimeline) {
  telop.Spawn(100, 100, 0, "DEMO STAGE", 100);
  int32_t removedAfterMoving = -1;
  // Drawing comes before Update, so the frame at a given age has seen exactly that many updates.
  // The limit of 200 ends the loop if the line never leaves; the -1 then fails the last check.
  for (int32_t age = 0; age < 200; ++age) {
    const std::vector<Draw> d = DrawFrame();
    if (!telop.lines[0].active) {
      removedAfterMoving = age - 100;
      break;
    }
    // One character appears per two updates, and the cursor shows in each second block of 15. At
    // age 15 that is 7 characters plus the cursor, 8 sprites, with the cursor at x 156. The space
    // in the text counts as a sprite too.
    const int32_t typed = std::min(age / 2, 10);
    const bool cursor = (age / 15) % 2 == 1;
    ASSERT_EQ(static_cast<int32_t>(d.size()), typed + (cursor ? 1 : 0)) << "age " << age;
    if (typed > 0) {
      EXPECT_EQ(d[0].cell, 'D' - 0x20) << "age " << age;
    }
    if (cursor) {
      EXPECT_EQ(d.back().cell, 95) << "age " << age;
      EXPECT_EQ(d.back().x, 100 + 8 * typed) << "the cursor follows the last character";
    }
    if (age < 100 && typed > 1) {
      EXPECT_EQ(d[0].y, 100);
      EXPECT_EQ(d[1].y, 100);
    }
    if (age > 102 && typed == 10) {  // at 101 the split (0.8) still truncates away
      EXPECT_LT(d[0].y, 100) << "even characters rise, age " << age;
      EXPECT_GT(d[1].y, 100) << "odd characters fall, age " << age;
    }
    telop.Update();
  }
  // Removed in the draw after 23 moving updates (the frame's draw sees spread 0.4*23*24).
  EXPECT_EQ(removedAfterMoving, 23);
}

TEST_F(Text, AnEleventhSpawnIsIgnored) {
  for (int i = 0; i < 10; ++i) telop.Spawn(0, 12 * i, 0, "X", 100);
  // The first ten lines use y 0 to 108, so y 200 could only come from this spawn.
  telop.Spawn(0, 200, 0, "Y", 100);
  for (const TelopLine& l : telop.lines) {
    EXPECT_EQ(l.active, 1);
    EXPECT_NE(l.y, 200);
  }
}

TEST_F(Text, AMovingLineIsRemovedPastX480AndAStillOneNeverByX) {
  telop.Spawn(400, 100, 4, "GO", 0);
  telop.Spawn(400, 100, 0, "STAY", 1000000);
  int frames = 0;
  // At 20 steps x is exactly 480 and the line stays; step 21 makes it 484.
  while (telop.lines[0].active && frames < 100) {
    telop.Update();
    DrawFrame();
    ++frames;
  }
  EXPECT_FALSE(telop.lines[0].active);
  EXPECT_EQ(frames, 21) << "x 484 after 21 steps of 4";
  EXPECT_TRUE(telop.lines[1].active);
}

// A line leaves once its rising letters are above y -24 and its falling ones below y 320; one
// exactly at -24 is still there. At y 236 the spread reaches exactly 260 at the 25th step.
TEST_F(Text, ASplitLineExactlyAtTheTopEdgeStaysOneMoreFrame) {
  telop.Spawn(0, 236, 0, "AB", 0);
  for (int frame = 1; frame <= 25; ++frame) {
    telop.Update();
    DrawFrame();
    ASSERT_TRUE(telop.lines[0].active) << "frame " << frame;
  }
  // Compared exactly because the edge case depends on it: 236 - 260 is -24. The next step gives
  // 0.4*26*27 = 280.8, well past the edge.
  ASSERT_EQ(telop.lines[0].spread, 260.0f);
  telop.Update();
  DrawFrame();
  EXPECT_FALSE(telop.lines[0].active);
}

TEST_F(Text, SplittingApartEvenLettersRiseAndOddOnesFall) {
  telop.Spawn(50, 100, 0, "ABCDE", 0);
  // Ten updates type all five letters and spread them by 0.4*10*11 = 44, so the rows lie near y 56
  // and 144.
  for (int i = 0; i < 10; ++i) telop.Update();
  const std::vector<Draw> d = DrawFrame();
  ASSERT_GE(d.size(), 5u);
  EXPECT_LT(d[0].y, 60);
  EXPECT_GT(d[1].y, 140);
  for (size_t j = 2; j < 5; ++j) EXPECT_EQ(d[j].y, d[j % 2].y) << j;
}

TEST_F(Text, ALineFeedStartsTheNextRowAtTheLinesX) {
  telop.Spawn(50, 60, 0, "AB\nCD", 1000);
  // Ten updates type all five bytes. The line feed uses up one of them but draws no sprite, so
  // d[2] is C. The time of 1000 keeps the split from shifting the rows.
  for (int i = 0; i < 10; ++i) telop.Update();
  const std::vector<Draw> d = DrawFrame();
  ASSERT_GE(d.size(), 4u);
  EXPECT_EQ(d[0].x, 50);
  EXPECT_EQ(d[1].x, 58);
  EXPECT_EQ(d[2].x, 50) << "C at the line's x";
  EXPECT_EQ(d[2].y, 72) << "12 pixels lower";
  EXPECT_EQ(d[3].x, 58);
}

TEST_F(Text, AText300BytesLongIsCutAt255) {
  const std::string longText(300, 'W');
  telop.Spawn(0, 0, 0, longText.c_str(), 0);
  EXPECT_EQ(telop.lines[0].length, 255);
  EXPECT_EQ(telop.lines[0].text[255], 0);
  EXPECT_EQ(telop.lines[0].text[254], 'W');
}

TEST_F(Text, DrawTextSpacingAndStyles) {
  recorder.draws.clear();
  telop.DrawText(10, 5, "Score=", 0);
  ASSERT_EQ(recorder.draws.size(), 6u);
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(recorder.draws[i].x, 10 + 8 * i);
    EXPECT_EQ(recorder.draws[i].y, 5);
  }
  EXPECT_EQ(recorder.draws[5].cell, '=' - 0x20);
  recorder.draws.clear();
  telop.DrawText(10, 5, "", 0);
  // Style 1 draws nothing; the single check below covers this call and the empty text together.
  telop.DrawText(10, 5, "hidden", 1);
  EXPECT_TRUE(recorder.draws.empty());
}

}  // namespace
