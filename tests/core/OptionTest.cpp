// The option scene: stepping each setting, the two locks, Screen's cycle, and Return with the
// display re-created only when Screen was touched.
#include <gtest/gtest.h>

#include "draw/Chdraw.h"
#include "support/SceneFixture.h"

namespace {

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
  void Press(uint8_t key) {
    FrameWith({key});
    FrameWith({});
  }
  void Choose(OptionRow row) {
    while (game->optionCursor != row) Press(platform::KeyDown);
    Press(platform::KeyZ);
  }
};

TEST_F(OptionScene, EachPressStepsItsSettingOnceAndShowsItAtOnce) {
  Enter();
  Choose(OptionDifficulty);
  EXPECT_EQ(game->settings.difficulty, 2);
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
  EXPECT_EQ(game->settings.difficulty, 1);
  FrameWith({platform::KeyZ});
  EXPECT_EQ(game->settings.difficulty, 2) << "first visit: the held button acts on row 0";

  Choose(OptionReturn);  // which leaves the lock set
  ASSERT_EQ(game->scene, SceneTitle);
  while (game->fadeCount != 0) FrameWith({});
  game->titleCursor = TitleOption;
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
      EXPECT_EQ(last, (platform::Rect{160, 120, 480, 360})) << c.mode;
    }
  }
}

}  // namespace
