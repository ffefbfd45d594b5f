// No allocation after start-up: a busy stretch of play frames (every weapon, every enemy type
// firing, kills, capsules, explosions, hits) runs with the global allocator counted.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "actors/Bomb.h"
#include "actors/Enemy.h"
#include "actors/Eshot.h"
#include "actors/Item.h"
#include "actors/Player.h"
#include "actors/Pshot.h"
#include "core/Game.h"
#include "core/GameState.h"
#include "support/CountingAllocator.h"
#include "support/FakeWindow.h"

namespace {

TEST(Allocation, NoneInABusyStretchOfPlay) {
  testing_support::FakeWindow window;
  GameStart start;
  start.seed = 7;
  auto game = std::make_unique<Game>(&window, start);
  game->scene = ScenePlay;
  Player& ship = *game->player;
  ship.Place(60, 120, true);
  ship.controllable = 1;
  // A stock of 0 stands for a power already taken, so options and homing missiles are in use from
  // the first frame.
  ship.powerStock[PowerOption] = 0;
  ship.powerStock[PowerHoming] = 0;

  uint8_t* keys = window.screen->keys;
  int32_t mostEnemyShots = 0;
  int32_t kills = 0;
  int32_t hits = 0;
  long allocationsSeen = 0;
  for (int32_t frame = 0; frame < 3000; ++frame) {
    // Every 500 frames another main weapon: triple shot, wave, narrow and wide laser.
    const int32_t stretch = (frame / 500) % 4;
    ship.powerStock[PowerWave] = stretch == 1 ? 0 : 1;
    // The laser stock counts down: 2 is no laser, 1 the narrow one, 0 the wide one. Frame 1000
    // gives stretch 2 and so the narrow laser, frame 1500 the wide one, and frame 2000 is back at
    // the triple shot.
    ship.powerStock[PowerLaser] = stretch == 2 ? 1 : stretch == 3 ? 0 : 2;
    if (frame % 100 == 0) ship.formation += 1;
    // Topping up before hpBefore is read keeps the ship alive without hiding a hit.
    if (ship.hp < 3) ship.hp = 10;
    if (frame % 8 == 0) {
      // The type steps through 0 to 5, one every 8 frames, and each has its own height, from 40 to
      // 190.
      const int32_t type = (frame / 8) % 6;
      game->enemies->Spawn(320, static_cast<float>(40 + 30 * type), type, frame % 16 == 0);
    }
    for (int32_t i = 0; i < 256; ++i) keys[i] = 0;
    keys[platform::KeyZ] = 0x80;
    keys[(frame / 40) % 2 ? platform::KeyUp : platform::KeyDown] = 0x80;
    if (frame % 50 == 0) keys[platform::KeyC] = 0x80;

    // Taken after the spawn, so that a new enemy cannot mask a loss during Play.
    const int32_t scoreBefore = game->score;
    const int32_t hpBefore = ship.hp;
    int32_t enemiesBefore = 0;
    for (const EnemyRecord& e : game->enemies->records) enemiesBefore += e.active;

    // Only Play is counted; the running total is moved out and zeroed each frame so that nothing
    // is added twice.
    testing_support::countAllocations = true;
    game->Play();
    testing_support::countAllocations = false;
    allocationsSeen += testing_support::allocationsCounted;
    testing_support::allocationsCounted = 0;

    int32_t enemyShots = 0;
    for (const EnemyShotRecord& s : game->enemyShots->records) enemyShots += s.active;
    if (enemyShots > mostEnemyShots) mostEnemyShots = enemyShots;
    if (ship.hp < hpBefore) ++hits;
    int32_t enemiesAfter = 0;
    for (const EnemyRecord& e : game->enemies->records) enemiesAfter += e.active;
    // An enemy that merely leaves lowers the count without the score gain. A frame adds one at
    // most, however many enemies fall in it.
    if (enemiesAfter < enemiesBefore && game->score > scoreBefore + 100) ++kills;
  }
  EXPECT_EQ(allocationsSeen, 0);

  // The stretch must really have been busy for the count to mean something.
  EXPECT_GT(mostEnemyShots, 100);
  EXPECT_GT(kills, 50);
  EXPECT_GT(hits, 5);
  EXPECT_GT(game->score, 10000);
}

TEST(Allocation, NoneToSaveOrRestoreAGameInPlay) {
  testing_support::FakeWindow window;
  auto game = std::make_unique<Game>(&window);
  // Without this the 600 frames would be paced by the clock.
  game->settings.frameWait = 0;
  window.screen->keys[platform::KeyZ] = 0x80;  // Start, then fire
  for (int32_t frame = 0; frame < 600; ++frame) game->Frame();
  ASSERT_EQ(game->scene, ScenePlay);
  // The caller owns both buffers, so they are made before counting begins.
  auto state = std::make_unique<GameState>();
  auto picture = std::make_unique<DrawPicture>();

  testing_support::countAllocations = true;
  game->SaveState(state.get());
  game->SavePicture(picture.get());
  testing_support::countAllocations = false;
  game->Frame();  // the fake window keeps every picture, which allocates
  testing_support::countAllocations = true;
  game->RestoreState(*state);
  game->RestorePicture(*picture);
  testing_support::countAllocations = false;
  // The counter is not reset between the two counted stretches, so this covers saving and
  // restoring together.
  EXPECT_EQ(testing_support::allocationsCounted, 0);
  testing_support::allocationsCounted = 0;
  EXPECT_TRUE(picture->held);
}

// The control for the tests above: with a counter that never moved, their zeros would prove
// nothing.
TEST(Allocation, TheCounterSeesAnAllocation) {
  testing_support::countAllocations = true;
  auto p = std::make_unique<int>(3);
  testing_support::countAllocations = false;
  EXPECT_EQ(testing_support::allocationsCounted, 1);
  // The counter is global, so a leftover would spoil the next test that reads it.
  testing_support::allocationsCounted = 0;
}

}  // namespace
