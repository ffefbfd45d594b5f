// The game object: start-up defaults, Reset, the asset table, and the frame loop's dispatch,
// presentation choice and pacing.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "actors/Bomb.h"
#include "actors/Enemy.h"
#include "actors/Eshot.h"
#include "actors/Item.h"
#include "actors/Player.h"
#include "actors/Pshot.h"
#include "core/Game.h"
#include "draw/Chdraw.h"
#include "draw/SheetSlot.h"
#include "input/Chinput.h"
#include "stage/Telop.h"
#include "support/FakeClock.h"
#include "support/FakeWindow.h"

namespace {

struct SlotRow {
  const char* name;
  int32_t width, height, cellWidth, cellHeight, cells;
};
const SlotRow Slots[28] = {
    {"TITLE", 320, 720, 320, 240, 3},   {"SELECT", 96, 16, 16, 16, 6},
    {"SFONT", 160, 50, 5, 10, 160},     {"LFONT", 192, 60, 6, 12, 160},
    {"SSHOT", 96, 8, 8, 8, 12},         {"LSHOT", 192, 32, 16, 16, 24},
    {"HSHOT", 96, 16, 16, 16, 6},       {"POWER", 96, 16, 16, 16, 6},
    {"ENEMY1", 96, 16, 16, 16, 6},      {"MYSHOTL1", 320, 64, 320, 16, 4},
    {"MYSHOTL2", 320, 128, 320, 32, 4}, {"MYSHOTH", 112, 16, 16, 16, 7},
    {"MYSHOTS", 48, 16, 16, 16, 3},     {"MYSHOTW1", 48, 64, 16, 64, 3},
    {"MYSHOTW2", 48, 48, 16, 48, 3},    {"MYSHOTW3", 16, 32, 8, 32, 2},
    {"POWERUP", 48, 160, 48, 16, 10},   {"BOMB", 576, 96, 48, 48, 24},
    {"SUN", 192, 128, 64, 64, 6},       {"MYCHAR", 32, 32, 32, 32, 1},
    {"MYOPTION", 96, 32, 32, 32, 3},    {"BACK1", 320, 240, 320, 240, 1},
    {"BACK2", 320, 240, 320, 240, 1},   {"BACK3", 320, 240, 320, 240, 1},
    {"OPTION", 320, 240, 320, 240, 1},  {"OPTIONTEXT", 141, 224, 141, 28, 8},
    {"HSTRIPE", 320, 16, 320, 4, 4},    {"VSTRIPE", 16, 240, 4, 240, 4},
};

void ExpectTheSlotTable(const Game& game) {
  ASSERT_EQ(game.chdraw->sheetCount, SheetCount);
  for (int32_t slot = 0; slot < SheetCount; ++slot) {
    const SpriteSheet& s = game.chdraw->sheets[slot];
    const SlotRow& r = Slots[slot];
    ASSERT_NE(s.surface, nullptr) << r.name;
    EXPECT_EQ(s.surface->Width(), r.width) << r.name;
    EXPECT_EQ(s.surface->Height(), r.height) << r.name;
    EXPECT_EQ(s.cellWidth, r.cellWidth) << r.name;
    EXPECT_EQ(s.cellHeight, r.cellHeight) << r.name;
    EXPECT_EQ(s.cellCount, r.cells) << r.name;
  }
}

class GameObject : public ::testing::Test {
 protected:
  void SetUp() override {
    start.clock = &clock;
    game = std::make_unique<Game>(&window, start);
  }
  testing_support::FakeWindow window;
  testing_support::FakeClock clock;
  GameStart start;
  std::unique_ptr<Game> game;
};

TEST_F(GameObject, StartsOnTheTitleWithEverythingAtItsDefaults) {
  EXPECT_EQ(game->scene, SceneTitle);
  EXPECT_EQ(game->score, 0);
  EXPECT_EQ(game->frameCount, 0);
  EXPECT_EQ(game->endCountdown, 0);
  EXPECT_EQ(game->fadeCount, 0);
  EXPECT_EQ(game->jitterCount, 0);
  EXPECT_EQ(game->screenChanged, 0);
  EXPECT_EQ(game->settings.difficulty, DifficultyNormal);
  EXPECT_EQ(game->settings.screenMode, ScreenDoubled);
  EXPECT_EQ(game->settings.frameWait, 1);
  EXPECT_EQ(game->settings.soundOn, 1);
  EXPECT_EQ(game->settings.musicOn, 1);
  EXPECT_EQ(game->settings.effectsOn, 1);
  EXPECT_EQ(game->desktop16, 1) << "the fake desktop runs at 16 bits";
  EXPECT_TRUE(game->chdraw->doubled);
  EXPECT_TRUE(game->chdraw->fullScreen);
  EXPECT_EQ(game->player->active, 0);
  for (const auto& r : game->enemies->records) EXPECT_EQ(r.active, 0);
  for (const auto& r : game->enemyShots->records) EXPECT_EQ(r.active, 0);
  EXPECT_EQ(game->enemyShots->settings, &game->settings) << "a pointer to the record, no copy";
  EXPECT_EQ(game->bombs->settings, &game->settings);
  EXPECT_EQ(game->player->playerShots, game->playerShots.get());
  EXPECT_EQ(game->enemies->player, game->player.get());
}

// The settings given to the start are the game's before its first frame; the screen mode held
// and the display opened are apart (a replay watched in another mode than it was recorded in).
TEST(GameStartSettings, ReachTheGameAndLeaveTheDisplayToWindowed) {
  testing_support::FakeWindow window;
  testing_support::FakeClock clock;
  GameStart start;
  start.clock = &clock;
  start.settings.difficulty = DifficultyHard;
  start.settings.screenMode = ScreenWindow;
  start.settings.soundOn = 0;
  start.settings.musicOn = 0;
  start.settings.effectsOn = 0;
  start.settings.frameWait = 0;
  Game game(&window, start);
  EXPECT_EQ(game.settings.difficulty, 2);
  EXPECT_EQ(game.settings.screenMode, 2);
  EXPECT_EQ(game.settings.soundOn, 0);
  EXPECT_EQ(game.settings.musicOn, 0);
  EXPECT_EQ(game.settings.effectsOn, 0);
  EXPECT_EQ(game.settings.frameWait, 0);
  EXPECT_TRUE(game.chdraw->fullScreen) << "the display follows `windowed`, not the mode held";
}

TEST_F(GameObject, ItStartsWithTheSettingsItIsGivenInTheirScreenMode) {
  // The display is set up as the option screen's Return sets it up for the shell's choice.
  struct Case {
    int32_t mode;
    bool windowed, unscaled;
    bool fullScreen, doubled;
  } cases[] = {
      {0, false, false, true, true}, {1, false, true, true, false}, {2, true, false, false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode * 10 + c.windowed);
    game.reset();
    GameStart given = start;
    given.settings.screenMode = static_cast<ScreenMode>(c.mode);
    given.windowed = c.windowed;
    given.unscaled = c.unscaled;
    given.settings.difficulty = DifficultyHard;
    given.settings.soundOn = 0;
    given.settings.musicOn = 0;
    given.settings.effectsOn = 0;
    given.keys.keys[Button1] = 0x1E;
    game = std::make_unique<Game>(&window, given);
    EXPECT_EQ(game->settings.screenMode, c.mode);
    EXPECT_EQ(game->chdraw->fullScreen, c.fullScreen);
    EXPECT_EQ(window.screen->fullScreen, c.fullScreen);
    EXPECT_EQ(game->chdraw->doubled, c.doubled);
    EXPECT_EQ(game->settings.difficulty, 2);
    EXPECT_EQ(game->settings.soundOn, 0);
    EXPECT_EQ(game->settings.musicOn, 0);
    EXPECT_EQ(game->settings.effectsOn, 0);
    EXPECT_EQ(game->settings.frameWait, 1) << "not a setting: pacing is the command line's";
    EXPECT_EQ(game->chinput->keys.keys[Button1], 0x1E);
    EXPECT_EQ(game->enemyShots->settings, &game->settings);
  }
}

TEST_F(GameObject, TheTwentyEightSheetsFillTheirSlots) {
  ExpectTheSlotTable(*game);
}

TEST_F(GameObject, TheTitlePictureIsDrawnAndSnapshottedAtStartUp) {
  // The snapshot holds the title picture; the first fade frame would show it.
  bool anyLight = false;
  for (int y = 0; y < 240 && !anyLight; ++y) {
    for (int x = 0; x < 320; ++x) anyLight |= game->chdraw->effectSurface->PixelAt(x, y) != 0;
  }
  EXPECT_TRUE(anyLight);
  // It is the base picture with both layers added over it: drawn again the same way on a black
  // canvas, it matches pixel for pixel (added first, the base would cover the first layer).
  Chdraw& draw = *game->chdraw;
  ASSERT_TRUE(draw.canvas->Fill(0));
  draw.DrawSprite(0, 0, SheetTitle, 0, Keyed, 255);
  draw.DrawSprite(0, 0, SheetTitle, 1, Add, 255);
  draw.DrawSprite(0, 0, SheetTitle, 2, Add, 255);
  int32_t differing = 0;
  for (int y = 0; y < 240; ++y) {
    for (int x = 0; x < 320; ++x) {
      differing += draw.canvas->PixelAt(x, y) != draw.effectSurface->PixelAt(x, y);
    }
  }
  EXPECT_EQ(differing, 0);
}

TEST_F(GameObject, ResetClearsEveryPoolAndTheTwoCountersOnly) {
  game->player->Place(50, 60, true);
  game->player->controllable = 1;
  game->enemies->records[29].active = 1;
  game->playerShots->records[79].active = 1;
  game->enemyShots->records[299].active = 1;
  game->telops->lines[9].active = 1;
  game->bombs->records[19].active = 1;
  game->items->records[9].active = 1;
  game->frameCount = 55;
  game->endCountdown = 17;
  game->score = 1234;
  game->fadeCount = 9;
  game->jitterCount = 3;
  game->settings.effectsOn = 0;
  game->Reset();
  EXPECT_EQ(game->player->active, 0);
  EXPECT_EQ(game->player->controllable, 0);
  EXPECT_EQ(game->enemies->records[29].active, 0);
  EXPECT_EQ(game->playerShots->records[79].active, 0);
  EXPECT_EQ(game->enemyShots->records[299].active, 0);
  EXPECT_EQ(game->telops->lines[9].active, 0);
  EXPECT_EQ(game->bombs->records[19].active, 0);
  EXPECT_EQ(game->items->records[9].active, 0);
  EXPECT_EQ(game->frameCount, 0);
  EXPECT_EQ(game->endCountdown, 0);
  EXPECT_EQ(game->score, 1234);
  EXPECT_EQ(game->fadeCount, 9);
  EXPECT_EQ(game->jitterCount, 3);
  EXPECT_EQ(game->settings.effectsOn, 0);
}

// Records which scene drew: the title draws its glows (SUN), the option scene its picture
// (OPTION), the play scene its HUD (POWERUP).
struct SceneSpy : DrawObserver {
  void OnDrawSprite(int32_t, int32_t, int32_t slot, int32_t, DrawMode, int32_t) override {
    if (slot == SheetSun) title = true;
    if (slot == SheetOption) option = true;
    if (slot == SheetPowerUp) play = true;
  }
  bool title = false, option = false, play = false;
};

TEST_F(GameObject, EachSceneValueRunsItsSceneAndChoosesItsPresentation) {
  struct Case {
    int32_t scene;
    bool title, option, play;
    int32_t presented, fadeAfter, jitterAfter, frameCountAfter;
  } cases[] = {
      // fade 5 and jitter 5 going in; the title and option scenes spend a jitter step
      // themselves, the play scenes through the jittered presentation.
      {0, true, false, false, 1, 4, 4, 1},  {1, false, true, false, 1, 4, 4, 1},
      {2, false, false, true, 1, 5, 4, 1},  {3, false, false, true, 1, 5, 4, 1},
      {4, false, false, true, 1, 5, 4, 1},  {5, false, false, true, 1, 5, 4, 1},
      {6, false, false, false, 0, 5, 5, 1}, {7, false, false, false, 0, 5, 5, 0},
  };
  for (const Case& c : cases) {
    SceneSpy spy;
    game->chdraw->observer = &spy;
    game->scene = static_cast<Scene>(c.scene);
    game->fadeCount = 5;
    game->jitterCount = 5;
    game->frameCount = 0;
    const size_t before = window.screen->presented.size();
    game->Frame();
    game->chdraw->observer = nullptr;
    EXPECT_EQ(spy.title, c.title) << "scene " << c.scene;
    EXPECT_EQ(spy.option, c.option) << "scene " << c.scene;
    EXPECT_EQ(spy.play, c.play) << "scene " << c.scene;
    EXPECT_EQ(static_cast<int32_t>(window.screen->presented.size() - before), c.presented)
        << "scene " << c.scene;
    EXPECT_EQ(game->fadeCount, c.fadeAfter) << "scene " << c.scene;
    EXPECT_EQ(game->jitterCount, c.jitterAfter) << "scene " << c.scene;
    EXPECT_EQ(game->frameCount, c.frameCountAfter) << "scene " << c.scene;
    game->Reset();
  }
}

TEST_F(GameObject, TheFirstFrameIsUnpacedAndEveryLaterOneHeldPast25Ms) {
  game->Frame();
  EXPECT_TRUE(clock.sleeps.empty()) << "the mark starts at 0, long past";
  const int32_t first = game->frameMark;
  game->Frame();
  EXPECT_GE(game->frameMark - first, 26);
  ASSERT_FALSE(clock.sleeps.empty()) << "it sleeps";
  // A frame that took long already needs no wait.
  const size_t sleeps = clock.sleeps.size();
  clock.now = game->frameMark + 40;
  game->Frame();
  EXPECT_EQ(clock.sleeps.size(), sleeps);
}

// A clock that stands still while it is read, so that only sleeping moves it: a wait that polls
// it instead of sleeping to the deadline shows in the reads (after 50 in a row it moves on a
// millisecond, so that such a wait still ends).
class StillClock : public testing_support::FakeClock {
 public:
  StillClock() { stepPerRead = 0; }
  int32_t NowMs() override {
    if (++readsInARow > 50) {
      ++now;
      readsInARow = 0;
    }
    return FakeClock::NowMs();
  }
  void SleepMs(int32_t ms) override {
    readsInARow = 0;
    FakeClock::SleepMs(ms);
  }
  int32_t readsInARow = 0;
};

TEST_F(GameObject, EachPacedFrameSleepsOnceToItsDeadlineWithoutPolling) {
  StillClock still;
  start.clock = &still;
  game.reset();
  game = std::make_unique<Game>(&window, start);
  game->Frame();
  // Frames that take no time, then one whose work took 10 ms: each sleeps exactly to 26 ms
  // after the last mark, and the marks keep the period without drift.
  const int32_t workMs[] = {0, 0, 0, 10};
  for (int32_t work : workMs) {
    const int32_t mark = game->frameMark;
    still.now += work;
    still.sleeps.clear();
    const int32_t reads = still.reads;
    game->Frame();
    EXPECT_EQ(still.sleeps, std::vector<int32_t>{26 - work}) << "after " << work << " ms of work";
    EXPECT_EQ(game->frameMark, mark + 26) << "after " << work << " ms of work";
    EXPECT_LE(still.reads - reads, 4) << "after " << work << " ms of work: the wait polls";
  }
}

// The frame is held while the clock reads at most 25 ms past the mark, and it goes at once at
// 26; the signed difference keeps that true where the 32-bit reading wraps.
TEST_F(GameObject, AFrameGoesOnlyOnceTheClockIsMoreThan25MsPastTheMark) {
  struct Case {
    const char* name;
    int32_t mark, work;
    std::vector<int32_t> sleeps;
  } cases[] = {
      {"25 ms after the mark it waits 1 ms", 5000, 25, {1}},
      {"26 ms after it goes", 5000, 26, {}},
      {"before the wrap, 25 ms", INT32_MAX - 10, 25, {1}},
      {"across the wrap, 26 ms", INT32_MAX - 10, 26, {}},
  };
  StillClock still;
  start.clock = &still;
  game.reset();
  game = std::make_unique<Game>(&window, start);
  for (const Case& c : cases) {
    game->frameMark = c.mark;
    still.now = static_cast<int32_t>(static_cast<uint32_t>(c.mark) + static_cast<uint32_t>(c.work));
    still.sleeps.clear();
    game->Frame();
    EXPECT_EQ(still.sleeps, c.sleeps) << c.name;
    const int32_t paced = std::max(c.work, 26);
    EXPECT_EQ(game->frameMark, static_cast<int32_t>(static_cast<uint32_t>(c.mark) + paced))
        << c.name;
  }
}

TEST_F(GameObject, WithoutFrameWaitTheMarkIsStillTaken) {
  game->settings.frameWait = 0;
  clock.stepPerRead = 0;
  game->Frame();
  const int32_t first = game->frameMark;
  game->Frame();
  EXPECT_TRUE(clock.sleeps.empty());
  EXPECT_EQ(game->frameMark, first) << "no wait: the mark is the clock as it stands";
  clock.now += 3;
  game->Frame();
  EXPECT_EQ(game->frameMark, first + 3);
}

TEST_F(GameObject, TheQuitFrameIsPacedAndCountedButNotPresented) {
  game->titleCursor = TitleQuit;
  window.screen->keys[platform::KeyZ] = 0x80;
  game->Frame();  // the first frame: unpaced
  ASSERT_EQ(game->scene, SceneQuit);
  EXPECT_EQ(game->frameCount, 1);
  EXPECT_TRUE(window.screen->presented.empty());
  const int32_t reads = clock.reads;
  game->Frame();
  EXPECT_EQ(game->frameCount, 1) << "a further frame does nothing at all";
  EXPECT_EQ(clock.reads, reads) << "not even the clock";
}

TEST_F(GameObject, WithoutAWindowTheGameRunsOnWithoutAPicture) {
  game.reset();
  Game blind(nullptr, start);
  EXPECT_FALSE(blind.chdraw->ready);
  for (int i = 0; i < 5; ++i) blind.Frame();
  EXPECT_EQ(blind.frameCount, 5);
}

}  // namespace
