// Twenty trips through the option screen, each stepping Screen and choosing Return: every one
// makes the display anew and loads every sheet and "SHOT" again. The sound table fills up with
// the 16th load of "SHOT" and refuses the rest without making voices; sound 0 still plays
// afterwards, the sheets stay the table's 28, and only one display is alive at a time.
#include <gtest/gtest.h>

#include <algorithm>

#include "draw/Chdraw.h"
#include "sound/Chsound.h"
#include "support/SceneFixture.h"

namespace {

class Recreation : public testing_support::SceneFixture {
 protected:
  void SetUp() override { StartGame(9); }
  void Press(uint8_t key) {
    FrameWith({key});
    FrameWith({});
  }
  void WaitFade() {
    while (game->fadeCount != 0) FrameWith({});
  }
};

TEST_F(Recreation, TwentyScreenChangesKeepEverySheetAndSoundZero) {
  using platform::KeyDown;
  using platform::KeyUp;
  using platform::KeyZ;
  ASSERT_EQ(game->desktop16, 1) << "the memory desktop offers all three screen modes";
  ASSERT_EQ(game->chsound->soundCount, 1);
  Press(KeyDown);  // title: Start -> Option
  for (int visit = 1; visit <= 20; ++visit) {
    SCOPED_TRACE(visit);
    Press(KeyZ);
    ASSERT_EQ(game->scene, SceneOption);
    WaitFade();
    while (game->optionCursor != OptionScreen) Press(KeyDown);
    Press(KeyZ);
    while (game->optionCursor != OptionReturn) Press(KeyDown);
    const int32_t modeCalls = window.screen->setModeCalls;
    Press(KeyZ);
    ASSERT_EQ(game->scene, SceneTitle);
    WaitFade();

    EXPECT_EQ(window.screen->setModeCalls, modeCalls + 1);
    EXPECT_EQ(window.screen->displaysAlive, 1);
    EXPECT_EQ(game->chdraw->fullScreen, game->settings.screenMode != ScreenWindow);
    EXPECT_EQ(game->chdraw->sheetCount, SheetCount);
    const int32_t loads = std::min(1 + visit, Chsound::MaxSounds);
    EXPECT_EQ(game->chsound->soundCount, loads);
    EXPECT_EQ(audio.record->voices, 4 * loads) << "a refused load makes no voices";
    // The picture after the fade comes from the new sheets.
    ASSERT_FALSE(window.screen->presented.empty());
    const std::vector<uint16_t>& last = window.screen->presented.back().pixels;
    EXPECT_TRUE(std::any_of(last.begin(), last.end(), [](uint16_t p) { return p != 0; }));
    window.screen->presented.clear();
  }

  // Up on the title clicks with sound 0, the first "SHOT", in turn through its voices.
  const int32_t plays = audio.record->plays;
  const int32_t voice = game->chsound->sounds[0].nextVoice;
  Press(KeyUp);
  EXPECT_EQ(game->titleCursor, TitleStart);
  EXPECT_EQ(audio.record->plays, plays + 1);
  EXPECT_EQ(game->chsound->sounds[0].nextVoice, (voice + 1) % Chsound::VoiceCount);
  EXPECT_EQ(game->chsound->sounds[1].nextVoice, 0);
}

}  // namespace
