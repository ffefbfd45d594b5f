// The title scene: the menu cursor and its lock, the choices, the glows and the cursor pulse.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "actors/Enemy.h"
#include "common/Trig.h"
#include "music/Chmidi.h"
#include "sound/Chsound.h"
#include "support/SceneFixture.h"

namespace {

using Draw = testing_support::SpriteDraw;
using Recorder = testing_support::DrawRecorder;

// GoogleTest builds a fresh fixture for each test, so the cursor, counters, settings and sound
// records that one test changes do not reach the next. Tests either drive whole frames through
// FrameWith or Frame, or call Title() directly after setting frameCount by hand.
class TitleScene : public testing_support::SceneFixture {
 protected:
  void SetUp() override { StartGame(3); }
};

// Checks the running total of played sounds after each frame against the cursor moves. A held key
// adds nothing: Up takes row 0 to 3 and the total to 1, and the second frame of Up leaves it at 1.
// Three separate presses of Down then bring the total to 4 on row 2.
TEST_F(TitleScene, EveryCursorMoveClicksAndNothingElseDoes) {
  using platform::KeyDown;
  using platform::KeyUp;
  using platform::KeyZ;
  ASSERT_TRUE(game->chsound->ready);
  ASSERT_EQ(game->chsound->soundCount, 1) << "SHOT is sound 0";
  struct Step {
    std::initializer_list<uint8_t> keys;
    // The total since the start of the test, not the plays of this step alone.
    int32_t plays;
  };
  // Rows 0 -> 3 -> 0 -> 1 -> 2, then Z on Credit, which is silent.
  const Step steps[] = {{{KeyUp}, 1},   {{KeyUp}, 1}, {{}, 1},        {{KeyDown}, 2}, {{}, 2},
                        {{KeyDown}, 3}, {{}, 3},      {{KeyDown}, 4}, {{}, 4},        {{KeyZ}, 4}};
  int i = 0;
  for (const Step& s : steps) {
    FrameWith(s.keys);
    EXPECT_EQ(audio.record->plays, s.plays) << "step " << i;
    ++i;
  }
  EXPECT_EQ(game->titleCursor, TitleCredit);
  EXPECT_EQ(game->scene, SceneTitle);
  // With SE switched off the menu is silent.
  game->settings.soundOn = 0;
  // The cursor still has to go from row 2 to row 3 here, which shows that the unchanged total
  // comes from the setting and not from a cursor that failed to move.
  FrameWith({KeyDown});
  FrameWith({});
  EXPECT_EQ(game->titleCursor, TitleQuit);
  EXPECT_EQ(audio.record->plays, 4);
}

TEST_F(TitleScene, StartPlaysTheMusicOnlyWhenBgmIsOn) {
  ASSERT_TRUE(game->chmidi->opened);
  game->settings.musicOn = 0;
  FrameWith({platform::KeyZ});
  ASSERT_EQ(game->scene, ScenePlay);
  EXPECT_FALSE(game->chmidi->playing);
  EXPECT_EQ(audio.record->timerStarts, 0);
  for (int i = 0; i < 200; ++i) FrameWith({});
  EXPECT_EQ(audio.record->timerStarts, 0) << "and it is never started later in that game";

  // The second half reuses the same game, so the scene and the fade are put back by hand. A fade
  // still running would make the title ignore Z.
  game->Reset();
  game->scene = SceneTitle;
  game->fadeCount = 0;
  game->settings.musicOn = 1;
  FrameWith({platform::KeyZ});
  ASSERT_EQ(game->scene, ScenePlay);
  EXPECT_TRUE(game->chmidi->playing);
  EXPECT_TRUE(audio.record->timerRunning);
  EXPECT_TRUE(game->chmidi->loaded) << "BGM1 was found and parsed";
}

// A move locks the cursor until a frame with neither Up nor Down. Adding Up while Down is still
// held therefore leaves row 0 alone, and after a release, pressing both at once goes from 0 to 3:
// Up wins.
TEST_F(TitleScene, CursorMovesOncePerPressAndWrapsBothWays) {
  using platform::KeyDown;
  using platform::KeyUp;
  struct Step {
    std::initializer_list<uint8_t> keys;
    int32_t cursor;
  };
  const Step steps[] = {{{KeyUp}, 3},   {{KeyUp}, 3},
                        {{}, 3},        {{KeyDown}, 0},
                        {{KeyDown}, 0}, {{}, 0},
                        {{KeyDown}, 1}, {{}, 1},
                        {{KeyDown}, 2}, {{}, 2},
                        {{KeyDown}, 3}, {{}, 3},
                        {{KeyDown}, 0}, {{KeyDown, KeyUp}, 0},
                        {{}, 0},        {{KeyUp, KeyDown}, 3}};
  int i = 0;
  for (const Step& s : steps) {
    FrameWith(s.keys);
    EXPECT_EQ(game->titleCursor, s.cursor) << "step " << i;
    ++i;
  }
}

TEST_F(TitleScene, ButtonOneIsIgnoredWhileTheFadeRunsButTheCursorMoves) {
  game->fadeCount = 16;
  game->titleCursor = 1;
  for (int i = 0; i < 16; ++i) {
    // Down is given on odd frames only, and the even ones release the cursor lock, so each of the
    // eight presses counts: 1 + 8 = 9, and 9 mod 4 is row 1 again. Z stays held throughout, and
    // the frame after the loop still takes it as a choice without a release.
    FrameWith({platform::KeyZ, static_cast<uint8_t>(i % 2 ? platform::KeyDown : 0)});
    ASSERT_EQ(game->scene, SceneTitle) << "fade frame " << i;
  }
  EXPECT_EQ(game->fadeCount, 0);
  EXPECT_EQ(game->titleCursor, 1) << "eight presses of Down from row 1 wrap round to it";
  FrameWith({platform::KeyZ});
  EXPECT_EQ(game->scene, SceneOption) << "row 1 chosen once the fade is over";
  EXPECT_EQ(game->fadeCount, 16 - 1) << "the option scene's fade has begun with this frame";
  EXPECT_EQ(game->screenChanged, 0);
}

TEST_F(TitleScene, CreditDoesNothingAndQuitEndsTheGame) {
  game->titleCursor = TitleCredit;
  FrameWith({platform::KeyZ});
  EXPECT_EQ(game->scene, SceneTitle);
  EXPECT_EQ(game->titleCursor, TitleCredit);
  game->titleCursor = TitleQuit;
  FrameWith({platform::KeyZ});
  EXPECT_EQ(game->scene, SceneQuit);
}

TEST_F(TitleScene, StartResetsAndStartsANewGameFromScoreZero) {
  game->score = 4321;  // left over from an earlier game
  game->enemies->records[3].active = 1;
  // A count well away from 0 tells the cases apart: without the reset the frame would end at 41,
  // with it at 1.
  game->frameCount = 40;
  FrameWith({platform::KeyZ});
  EXPECT_EQ(game->scene, ScenePlay);
  EXPECT_EQ(game->score, 0);
  EXPECT_EQ(game->enemies->records[3].active, 0);
  EXPECT_EQ(game->frameCount, 1) << "reset in the middle of the frame, then counted";
}

// The jitter count survives the start of a new game. The frame that starts play takes two steps
// off it, one by the title and one by the play rule, so it goes from 15 to 13; the next frame
// takes one.
TEST_F(TitleScene, AJitterLeftOverIsSpentOnTheFirstPlayFrames) {
  game->frameCount = 1;  // n mod 60 = 1: the swirl starts to jitter
  FrameWith({});
  EXPECT_EQ(game->jitterCount, 15);
  FrameWith({platform::KeyZ});  // Start, jitter 14 after the title's own step
  ASSERT_EQ(game->scene, ScenePlay);
  EXPECT_EQ(game->jitterCount, 13) << "the play rule presented this frame with jitter";
  FrameWith({});
  EXPECT_EQ(game->jitterCount, 12);
}

TEST_F(TitleScene, TheCursorFollowsTheSlantedMenuAndPulses) {
  Recorder rec;
  game->chdraw->observer = &rec;
  std::vector<int32_t> cells;
  for (int32_t n = 0; n < 55; ++n) {
    rec.draws.clear();
    game->frameCount = n;
    game->Title();
    const std::vector<Draw> cursor = rec.Slot(SheetSelect);
    ASSERT_EQ(cursor.size(), 1u);
    cells.push_back(cursor[0].cell);
    EXPECT_EQ(cursor[0].mode, Add);
  }
  // One cell per five frames over a cycle of 55: n = 27 gives index 5 and cell 0. Both ends are
  // cell 5, so that cell stays for ten frames across the seam.
  const int32_t expected[11] = {5, 4, 3, 2, 1, 0, 1, 2, 3, 4, 5};
  for (int32_t n = 0; n < 55; ++n) EXPECT_EQ(cells[n], expected[n / 5]) << "n " << n;
  for (int32_t row = 0; row < 4; ++row) {
    game->titleCursor = row;
    rec.draws.clear();
    game->Title();
    const Draw d = rec.Slot(SheetSelect)[0];
    EXPECT_EQ(d.x, 196 + 8 * row);
    EXPECT_EQ(d.y, 98 + 38 * row);
  }
  // The recorder is a local while the game belongs to the fixture and outlives it, so the pointer
  // is taken back before the test ends.
  game->chdraw->observer = nullptr;
}

TEST_F(TitleScene, GlowsOrbitTheCentreAThirdOfATurnApart) {
  Recorder rec;
  game->chdraw->observer = &rec;
  game->frameCount = 0;
  game->Title();
  const std::vector<Draw> glows = rec.Slot(SheetSun);
  ASSERT_EQ(glows.size(), 3u);
  // n = 0: step 6 degrees, rx = ry = 60, level 254.
  EXPECT_FLOAT_EQ(game->titleAngle, 6.0f);
  // The step is added before drawing, so the first glow is already at 6 degrees, with the others
  // 120 and 240 further on. The cast drops the fraction: the first glow's x is about 187.67 and is
  // drawn at 187.
  const int32_t angles[3] = {6, 126, 246};
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(glows[k].cell, k);
    EXPECT_EQ(glows[k].level, 254);
    EXPECT_EQ(glows[k].x, static_cast<int32_t>(CosTable[angles[k]] * 60.0f + 128));
    EXPECT_EQ(glows[k].y, static_cast<int32_t>(SinTable[angles[k]] * 60.0f + 88));
  }
  rec.draws.clear();
  game->frameCount = 127;
  game->Title();
  EXPECT_EQ(rec.Slot(SheetSun)[0].level, 0) << "the glow fades out at n = 127";
  game->chdraw->observer = nullptr;
}

// Away from n = 0 the wobble and both radii take part: a few hundred frames in a row follow the
// orbit frame by frame, the angle carried over from one frame to the next.
TEST_F(TitleScene, GlowsFollowTheWobblingOrbitFrameAfterFrame) {
  Recorder rec;
  game->chdraw->observer = &rec;
  testing_support::MenuOrbit orbit;
  // The game and the separate orbit model must start from the same angle and step once per n. An
  // extra call of Title() in the loop would put them out of step for the rest of the run.
  game->titleAngle = 0;
  for (int32_t n = 0; n < 400; ++n) {
    rec.draws.clear();
    game->frameCount = n;
    game->Title();
    int32_t angles[3];
    orbit.Step(n, angles);
    const std::vector<Draw> glows = rec.Slot(SheetSun);
    ASSERT_EQ(glows.size(), 3u);
    for (int k = 0; k < 3; ++k) {
      ASSERT_EQ(glows[k].x, static_cast<int32_t>(CosTable[angles[k]] * orbit.rx + 128))
          << "n " << n << " glow " << k;
      ASSERT_EQ(glows[k].y, static_cast<int32_t>(SinTable[angles[k]] * orbit.ry + 88))
          << "n " << n << " glow " << k;
    }
  }
  game->chdraw->observer = nullptr;
}

// Under the jittered base picture, its two added layers at full level, every frame.
TEST_F(TitleScene, TheBasePictureCarriesBothAddedLayers) {
  Recorder rec;
  game->chdraw->observer = &rec;
  game->frameCount = 5;
  game->Title();
  std::vector<std::pair<int32_t, int32_t>> added;
  for (const Draw& d : rec.Slot(SheetTitle)) {
    if (d.mode == Keyed) continue;  // the base, drawn a row at a time
    EXPECT_EQ(d.mode, Add);
    EXPECT_EQ(d.x, 0);
    EXPECT_EQ(d.y, 0);
    added.push_back({d.cell, d.level});
  }
  // Comparing the whole list also fails on a missing, repeated or swapped layer.
  EXPECT_EQ(added, (std::vector<std::pair<int32_t, int32_t>>{{1, 255}, {2, 255}}));
  game->chdraw->observer = nullptr;
}

// The title's picture repeats every 30175200 frames (the least common multiple of 60, 720, 1080,
// 1440, 1800, 254 and 55). Left on for days, the count gets to values where 2n no longer fits
// in 32 bits; the glows must still pulse as the formula says.
TEST_F(TitleScene, TheCountNearItsLimitDrawsWhatAnEndlessCountWould) {
  constexpr int32_t Period = 30175200;
  Recorder rec;
  game->chdraw->observer = &rec;
  auto draws = [&](int32_t n) {
    rec.draws.clear();
    // The angle carries over from call to call, so it is zeroed to let the high and the low count
    // start alike.
    game->titleAngle = 0;
    game->frameCount = n;
    game->Title();
    return rec.draws;
  };
  // At 2^30, 2n is 2147483648, one more than a signed 32-bit value holds. Its remainder by 508 is
  // 8, so the expected level is 254 - 8 = 246; 127 frames later the remainder is 262, and the
  // level is 8 after the sign is dropped.
  for (int32_t n : {int32_t{1} << 30, (int32_t{1} << 30) + 127, Game::FrameCountWrap - 1,
                    INT32_MAX - 1, INT32_MAX}) {
    SCOPED_TRACE(n);
    const std::vector<Draw> high = draws(n);
    // Read before the next call of draws, which clears the recorder and fills it with the low
    // count's picture.
    const std::vector<Draw> glows = rec.Slot(18);
    ASSERT_EQ(glows.size(), 3u);
    const int64_t level = 254 - (2 * static_cast<int64_t>(n)) % 508;
    EXPECT_EQ(glows[0].level, level < 0 ? -level : level);
    const std::vector<Draw> low = draws(n % Period);
    ASSERT_EQ(high.size(), low.size());
    for (size_t i = 0; i < high.size(); ++i) {
      EXPECT_EQ(high[i].x, low[i].x) << i;
      EXPECT_EQ(high[i].y, low[i].y) << i;
      EXPECT_EQ(high[i].cell, low[i].cell) << i;
      EXPECT_EQ(high[i].level, low[i].level) << i;
    }
  }
  game->chdraw->observer = nullptr;
}

// The counter itself wraps before it overflows, at a multiple of every period a scene reads
// from it: the frames across the wrap are the frames an endless count gives at a multiple of
// those periods (512978400) that the scenes can still reach without wrapping.
TEST_F(TitleScene, TheFramesAcrossTheCountersWrapAreTheFramesOfAnEndlessCount) {
  // This is 17 times the title's own period of 30175200, so the title's picture repeats over it
  // too.
  constexpr int32_t Cycle = 512978400;
  static_assert(Game::FrameCountWrap % Cycle == 0, "the wrap is a whole number of cycles");
  for (int32_t scene : {SceneTitle, SceneOption}) {
    SCOPED_TRACE(scene);
    // Puts the fade, jitter, random index and both angles at the same start, so that the two runs
    // differ only in their count. It goes through Frame() because the count has to advance and
    // wrap by itself, and the recorder collects the draws of all four frames in order.
    auto run = [&](int32_t from) {
      Recorder rec;
      game->chdraw->observer = &rec;
      game->scene = static_cast<Scene>(scene);
      game->fadeCount = 0;
      game->jitterCount = 0;
      game->chdraw->randomIndex = 0;
      game->titleAngle = 0;
      game->optionAngle = 0;
      game->frameCount = from;
      std::vector<int32_t> counts;
      for (int32_t i = 0; i < 4; ++i) {
        game->Frame();
        counts.push_back(game->frameCount);
      }
      game->chdraw->observer = nullptr;
      return std::make_pair(rec.draws, counts);
    };
    const auto wrapped = run(Game::FrameCountWrap - 2);
    const auto endless = run(Cycle - 2);
    EXPECT_EQ(wrapped.second, (std::vector<int32_t>{Game::FrameCountWrap - 1, 0, 1, 2}));
    EXPECT_EQ(endless.second, (std::vector<int32_t>{Cycle - 1, Cycle, Cycle + 1, Cycle + 2}));
    ASSERT_EQ(wrapped.first.size(), endless.first.size());
    // Two empty recordings would match without comparing anything.
    ASSERT_FALSE(wrapped.first.empty());
    for (size_t i = 0; i < wrapped.first.size(); ++i) {
      const Draw& a = wrapped.first[i];
      const Draw& b = endless.first[i];
      EXPECT_TRUE(a.x == b.x && a.y == b.y && a.slot == b.slot && a.cell == b.cell &&
                  a.level == b.level)
          << "draw " << i;
    }
  }
}

}  // namespace
