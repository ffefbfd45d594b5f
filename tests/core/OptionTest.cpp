// The option scene: stepping each setting, the two locks, Screen's cycle, and Return with the
// display re-created only when Screen was touched.
#include <gtest/gtest.h>

#include <vector>

#include "common/Trig.h"
#include "draw/Chdraw.h"
#include "draw/SheetSlot.h"
#include "support/SceneFixture.h"

namespace {

// Each test drives the game frame by frame with a list of held keys. SetUp leaves the title cursor
// on Option, so one Z press opens the scene. The helpers end on released keys, and tests that need
// a held button call FrameWith directly instead. Some tests skip Enter and set the scene, row and
// fade count by hand.
class OptionScene : public testing_support::SceneFixture {
 protected:
  void SetUp() override {
    StartGame(5);
    game->titleCursor = TitleOption;
  }
  // Enters the option scene from the title's Option row and waits out the fade.
  void Enter() {
    FrameWith({platform::KeyZ});
    ASSERT_EQ(game->scene, SceneOption);
    while (game->fadeCount != 0) FrameWith({});
  }
  // The empty second frame is the release. Without it two presses in a row would look like one
  // held key, and the second would step nothing.
  void Press(uint8_t key) {
    FrameWith({key});
    FrameWith({});
  }
  // Moves with Down only, so a row above the cursor is reached by wrapping past Return. The final
  // Z steps that row's setting, or leaves the scene on Return.
  void Choose(OptionRow row) {
    while (game->optionCursor != row) Press(platform::KeyDown);
    Press(platform::KeyZ);
  }
};

TEST_F(OptionScene, EachPressStepsItsSettingOnceAndShowsItAtOnce) {
  Enter();
  Choose(OptionDifficulty);
  EXPECT_EQ(game->settings.difficulty, 2);
  // Z stays down for three frames. One step takes difficulty from 2 round to 0, while a step on
  // each frame would go 2, 0, 1, 2 and end where it began.
  FrameWith({platform::KeyZ});
  FrameWith({platform::KeyZ});
  FrameWith({platform::KeyZ});
  EXPECT_EQ(game->settings.difficulty, 0) << "held, it steps once";
  FrameWith({});
  Press(platform::KeyZ);
  EXPECT_EQ(game->settings.difficulty, 1);
  Choose(OptionSound);
  EXPECT_EQ(game->settings.soundOn, 0);
  Choose(OptionMusic);
  EXPECT_EQ(game->settings.musicOn, 0);
  Choose(OptionEffect);
  EXPECT_EQ(game->settings.effectsOn, 0);
  Press(platform::KeyZ);
  EXPECT_EQ(game->settings.effectsOn, 1);
}

TEST_F(OptionScene, ScreenCyclesThroughWindowOnlyOnASixteenBitDesktop) {
  for (int desktop16 : {1, 0}) {
    game->desktop16 = static_cast<uint8_t>(desktop16);
    game->settings.screenMode = ScreenDoubled;
    std::vector<int32_t> seen;
    game->optionCursor = OptionScreen;
    game->scene = SceneOption;
    game->fadeCount = 0;
    // Four presses go one past the longest cycle, so the wrap shows as well. From 0 the three-mode
    // cycle reads 1, 2, 0, 1; without a 16-bit desktop mode 2, the window, is left out and it
    // reads 1, 0, 1, 0.
    for (int i = 0; i < 4; ++i) {
      Press(platform::KeyZ);
      seen.push_back(game->settings.screenMode);
    }
    const std::vector<int32_t> expected =
        desktop16 ? std::vector<int32_t>{1, 2, 0, 1} : std::vector<int32_t>{1, 0, 1, 0};
    EXPECT_EQ(seen, expected) << "desktop16 " << desktop16;
    EXPECT_EQ(game->screenChanged, 1);
  }
}

TEST_F(OptionScene, FirstVisitActsOnTheHeldButtonLaterVisitsWaitForARelease) {
  game->confirmLock = 0;
  // Z held from choosing Option on the title, all through the fade.
  FrameWith({platform::KeyZ});
  ASSERT_EQ(game->scene, SceneOption);
  while (game->fadeCount != 0) FrameWith({platform::KeyZ});
  // Input is ignored while the fade runs, so difficulty still has its starting value although Z
  // was down in each of those frames.
  EXPECT_EQ(game->settings.difficulty, 1);
  FrameWith({platform::KeyZ});
  EXPECT_EQ(game->settings.difficulty, 2) << "first visit: the held button acts on row 0";

  Choose(OptionReturn);  // which leaves the lock set
  ASSERT_EQ(game->scene, SceneTitle);
  while (game->fadeCount != 0) FrameWith({});
  game->titleCursor = TitleOption;
  // Z is held again from the title, but now the lock is set and the cursor rests on Return. If the
  // held button counted here, the scene would close as soon as the fade ended.
  FrameWith({platform::KeyZ});
  ASSERT_EQ(game->scene, SceneOption);
  EXPECT_EQ(game->optionCursor, OptionReturn) << "the cursor is still on Return";
  while (game->fadeCount != 0) FrameWith({platform::KeyZ});
  FrameWith({platform::KeyZ});
  EXPECT_EQ(game->scene, SceneOption) << "later visits: nothing until Z is released";
  FrameWith({});
  FrameWith({platform::KeyZ});
  EXPECT_EQ(game->scene, SceneTitle);
}

TEST_F(OptionScene, ReturnWithoutTouchingScreenReloadsNothing) {
  Enter();
  const int32_t applied = game->settingsApplied;
  Choose(OptionSound);
  EXPECT_EQ(game->settingsApplied, applied) << "a setting stepped is not yet applied";
  // The surface's address stands for its identity: if it is unchanged after Return, the sheet was
  // not loaded again.
  const platform::Surface* titleSheet = game->chdraw->sheets[SheetTitle].surface.get();
  const int32_t modeCalls = window.screen->setModeCalls;
  Choose(OptionReturn);
  EXPECT_EQ(game->scene, SceneTitle);
  EXPECT_EQ(game->settingsApplied, applied + 1) << "Return applies them, so they are kept";
  EXPECT_EQ(game->fadeCount, 14) << "the press frame and the release frame faded";
  EXPECT_EQ(window.screen->setModeCalls, modeCalls);
  EXPECT_EQ(game->chdraw->sheets[SheetTitle].surface.get(), titleSheet);
}

TEST_F(OptionScene, SteppingScreenRoundStillRecreatesTheDisplayWithTheSameSheets) {
  Enter();
  // Three presses come back to the starting mode only in the three-mode cycle; with two modes they
  // would go 0, 1, 0, 1. Ending on the same mode shows that having stepped Screen is what rebuilds
  // the display, not a difference in its value.
  game->desktop16 = 1;
  game->optionCursor = OptionScreen;
  for (int i = 0; i < 3; ++i) Press(platform::KeyZ);  // 0 -> 1 -> 2 -> 0
  ASSERT_EQ(game->settings.screenMode, ScreenDoubled);
  const platform::Surface* titleSheet = game->chdraw->sheets[SheetTitle].surface.get();
  const int32_t modeCalls = window.screen->setModeCalls;
  Choose(OptionReturn);
  EXPECT_EQ(window.screen->setModeCalls, modeCalls + 1);
  EXPECT_NE(game->chdraw->sheets[SheetTitle].surface.get(), titleSheet)
      << "every sheet was loaded again";
  // Reloading fills the same table again, so the count does not grow, and the cell sizes and
  // counts are set up anew with the surfaces.
  EXPECT_EQ(game->chdraw->sheetCount, SheetCount);
  EXPECT_EQ(game->chdraw->sheets[SheetVStripe].cellWidth, 4);
  EXPECT_EQ(game->chdraw->sheets[SheetOptionText].cellCount, 8);
  EXPECT_TRUE(game->chdraw->fullScreen);
  EXPECT_TRUE(game->chdraw->doubled);
}

TEST_F(OptionScene, TheThreeScreenModesOnReturn) {
  struct Case {
    ScreenMode mode;
    bool fullScreen, doubled;
  } cases[] = {
      {ScreenUnscaled, true, false}, {ScreenWindow, false, false}, {ScreenDoubled, true, true}};
  game->desktop16 = 1;
  for (const Case& c : cases) {
    game->scene = SceneOption;
    game->fadeCount = 0;
    // Set by hand because Screen is never stepped here. Return re-creates the display only when
    // this is set, and without it the mode written below would not reach the screen.
    game->screenChanged = 1;
    game->settings.screenMode = c.mode;
    game->optionCursor = OptionReturn;
    game->confirmLock = 0;
    Press(platform::KeyZ);
    ASSERT_EQ(game->scene, SceneTitle);
    EXPECT_EQ(game->chdraw->fullScreen, c.fullScreen) << c.mode;
    EXPECT_EQ(window.screen->fullScreen, c.fullScreen) << c.mode;
    EXPECT_EQ(game->chdraw->doubled, c.doubled) << c.mode;
    EXPECT_EQ(game->chdraw->sheetCount, SheetCount) << c.mode;
    // The presented frame lands where the mode says.
    const platform::Rect& last = window.screen->presented.back().destination;
    if (!c.fullScreen) {
      EXPECT_EQ(last.Width(), 320) << c.mode;
    } else if (c.doubled) {
      EXPECT_EQ(last, (platform::Rect{0, 0, 640, 480})) << c.mode;
    } else {
      // A Rect holds edges, not a size. The 320 x 240 picture centred on 640 x 480 leaves margins
      // of 160 and 120, so it ends at 480 and 360. Doubled, it fills the whole screen.
      EXPECT_EQ(last, (platform::Rect{160, 120, 480, 360})) << c.mode;
    }
  }
}

using Draw = testing_support::SpriteDraw;

// The picture of the option screen: its sheet over the title, the cursor on each row, and the
// cell that names each setting's value beside it.
TEST_F(OptionScene, TheCursorAndEachValueSitOnTheirRows) {
  testing_support::DrawRecorder rec;
  game->chdraw->observer = &rec;
  game->scene = SceneOption;
  struct Case {
    int32_t row;
    Difficulty difficulty;
    ScreenMode screen;
    uint8_t sound, music, effects;
    int32_t cursorX, cursorY;
  } cases[] = {
      {OptionDifficulty, DifficultyEasy, ScreenDoubled, 1, 0, 1, 10, 63},
      {OptionScreen, DifficultyHard, ScreenUnscaled, 0, 1, 0, 10, 91},
      {OptionEffect, DifficultyNormal, ScreenWindow, 0, 0, 1, 10, 175},
      {OptionReturn, DifficultyEasy, ScreenDoubled, 1, 1, 0, 104, 203},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    game->optionCursor = c.row;
    game->settings.difficulty = c.difficulty;
    game->settings.screenMode = c.screen;
    game->settings.soundOn = c.sound;
    game->settings.musicOn = c.music;
    game->settings.effectsOn = c.effects;
    rec.draws.clear();
    // Option is called directly, without a frame around it, so the recorder holds the draws of
    // this one call and the sizes below are exact.
    game->Option();
    const std::vector<Draw> sheet = rec.Slot(SheetOption);
    ASSERT_EQ(sheet.size(), 1u);
    EXPECT_TRUE(sheet[0].x == 0 && sheet[0].y == 0 && sheet[0].cell == 0 && sheet[0].mode == Add &&
                sheet[0].level == 255);
    const std::vector<Draw> cursor = rec.Slot(SheetSelect);
    ASSERT_EQ(cursor.size(), 1u);
    EXPECT_EQ(cursor[0].x, c.cursorX);
    EXPECT_EQ(cursor[0].y, c.cursorY);
    const std::vector<Draw> values = rec.Slot(SheetOptionText);
    ASSERT_EQ(values.size(), 5u);
    // The text sheet's eight cells are shared out: 0 to 2 for difficulty, 3 to 5 for the screen
    // mode, 6 for on and 7 for off. The Screen row's case, with mode 1, sound off, music on and
    // effects off, gives 4, 7, 6, 7 after its difficulty.
    const int32_t cells[5] = {c.difficulty, c.screen + 3, 7 - c.sound, 7 - c.music, 7 - c.effects};
    for (int32_t i = 0; i < 5; ++i) {
      EXPECT_EQ(values[i].x, 160) << i;
      EXPECT_EQ(values[i].y, 64 + 28 * i) << i;
      EXPECT_EQ(values[i].cell, cells[i]) << i;
      EXPECT_EQ(values[i].mode, Add) << i;
      EXPECT_EQ(values[i].level, 255) << i;
    }
  }
  // The recorder is local to this test and the game holds only its address, so it is detached
  // before it goes out of scope.
  game->chdraw->observer = nullptr;
}

// The three level and three upright stripes cross where the title's glows would orbit, about
// the screen's middle, frame after frame.
TEST_F(OptionScene, StripesFollowTheWobblingOrbit) {
  testing_support::DrawRecorder rec;
  game->chdraw->observer = &rec;
  game->scene = SceneOption;
  // The scene's angle carries over from call to call. It starts at 0 to be in phase with the fresh
  // reference orbit, and Option and Step must then each run once per n, or the two drift apart.
  game->optionAngle = 0;
  testing_support::MenuOrbit orbit;
  for (int32_t n = 0; n < 400; ++n) {
    rec.draws.clear();
    game->frameCount = n;
    game->Option();
    int32_t angles[3];
    orbit.Step(n, angles);
    const std::vector<Draw> level = rec.Slot(SheetHStripe);
    const std::vector<Draw> upright = rec.Slot(SheetVStripe);
    ASSERT_EQ(level.size(), 3u);
    ASSERT_EQ(upright.size(), 3u);
    for (int32_t k = 0; k < 3; ++k) {
      // The centre is added before the fraction is dropped, and the order matters: an offset of
      // -3.5 gives 114.5 and so 114, while cutting it first would give 115. The upright stripes
      // are 4 wide, so 158 puts their middle on 160.
      ASSERT_EQ(level[k].y, static_cast<int32_t>(SinTable[angles[k]] * orbit.ry + 118))
          << "n " << n << " stripe " << k;
      ASSERT_EQ(upright[k].x, static_cast<int32_t>(CosTable[angles[k]] * orbit.rx + 158))
          << "n " << n << " stripe " << k;
      ASSERT_EQ(level[k].cell, k);
      ASSERT_EQ(upright[k].cell, k);
    }
  }
  game->chdraw->observer = nullptr;
}

}  // namespace
