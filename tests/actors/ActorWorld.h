// A small world for the actor tests: every actor collection built and wired as the game object
// builds them, a fake keyboard behind the input layer and a recorder of every sprite drawn.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "actors/Bomb.h"
#include "actors/Enemy.h"
#include "actors/Eshot.h"
#include "actors/GameSettings.h"
#include "actors/Item.h"
#include "actors/Player.h"
#include "actors/Pshot.h"
#include "common/Random.h"
#include "draw/Chdraw.h"
#include "draw/SheetSlot.h"
#include "input/Chinput.h"
#include "support/FakeWindow.h"

namespace actor_tests {

// The tests build expected calls as brace lists, so the order of the fields matters. The mode is
// kept as a plain integer.
struct DrawCall {
  int32_t x, y, slot, cell, mode, level;
  bool operator==(const DrawCall& o) const {
    return x == o.x && y == o.y && slot == o.slot && cell == o.cell && mode == o.mode &&
           level == o.level;
  }
};

// GoogleTest finds this operator by itself and prints both calls readably when a comparison fails.
inline std::ostream& operator<<(std::ostream& out, const DrawCall& c) {
  return out << "(" << c.x << ", " << c.y << ", slot " << c.slot << ", cell " << c.cell << ", mode "
             << c.mode << ", level " << c.level << ")";
}

// Calls pile up in drawing order until a test clears them, so a test that looks at one frame
// clears the list before that Draw.
class DrawRecorder : public DrawObserver {
 public:
  void OnDrawSprite(int32_t x, int32_t y, int32_t slot, int32_t cell, DrawMode mode,
                    int32_t level) override {
    calls.push_back({x, y, slot, cell, mode, level});
  }
  std::vector<DrawCall> calls;
};

// GoogleTest makes a new fixture object for each test, so pools, recorder and random sequence
// start afresh every time.
class ActorWorld : public ::testing::Test {
 protected:
  // Drawing and input must exist before the world, because the context is made from the objects
  // they point to.
  void SetUp() override {
    draw = std::make_unique<Chdraw>(random);
    draw->observer = &recorder;
    input = std::make_unique<Chinput>();
    input->Create(&window);

    world = std::make_unique<World>(ActorContext{*draw, *input, random});
    World& w = *world;
    // The links point at members of the one heap-held World, so they stay valid as long as it
    // lives.
    w.player.playerShots = &w.playerShots;
    w.player.enemies = &w.enemies;
    w.enemies.player = &w.player;
    w.enemies.enemyShots = &w.enemyShots;
    w.playerShots.enemies = &w.enemies;
    w.enemyShots.player = &w.player;
    w.enemyShots.settings = &w.settings;
    w.bombs.settings = &w.settings;
  }

  // Holds exactly the buttons named by the letters U D L R Z X C.
  void Hold(const char* keys) {
    uint8_t* k = window.screen->keys;
    // Clearing the whole state first makes each call replace the one before; Hold("") releases
    // everything.
    for (int32_t i = 0; i < 256; ++i) k[i] = 0;
    for (const char* c = keys; *c; ++c) {
      switch (*c) {
        case 'U':
          k[platform::KeyUp] = 0x80;
          break;
        case 'D':
          k[platform::KeyDown] = 0x80;
          break;
        case 'L':
          k[platform::KeyLeft] = 0x80;
          break;
        case 'R':
          k[platform::KeyRight] = 0x80;
          break;
        case 'Z':
          k[platform::KeyZ] = 0x80;
          break;
        case 'X':
          k[platform::KeyX] = 0x80;
          break;
        case 'C':
          k[platform::KeyC] = 0x80;
          break;
        default:
          // This marks the test as failed but lets it run on with the remaining letters.
          ADD_FAILURE() << "unknown key " << *c;
      }
    }
  }

  // A ship under control at (x, y) that is no longer blinking.
  void PlaceShip(int32_t x, int32_t y) {
    // Place goes first, so the two assignments below win over whatever it leaves in those fields.
    world->player.Place(x, y, true);
    world->player.controllable = 1;
    world->player.invulnerable = 0;
  }

  int32_t ActiveShots() const {
    int32_t n = 0;
    // Adding up the flags counts the shots because an active record holds 1 and a free one 0.
    for (const PlayerShotRecord& r : world->playerShots.records) n += r.active;
    return n;
  }
  int32_t ActiveEnemyShots() const {
    int32_t n = 0;
    for (const EnemyShotRecord& r : world->enemyShots.records) n += r.active;
    return n;
  }

  struct World {
    explicit World(const ActorContext& c)
        : player(c), enemies(c), playerShots(c), enemyShots(c), items(c), bombs(c) {}
    Player player;
    Enemy enemies;
    Pshot playerShots;
    Eshot enemyShots;
    Item items;
    Bomb bombs;
    GameSettings settings;
  };

  // Members are destroyed in reverse order: the world goes first, then input and drawing, and last
  // the recorder and window they were given pointers to. Keep this order when adding members.
  testing_support::FakeWindow window;
  DrawRecorder recorder;
  Random random;  // seeded 1, as the engine starts
  std::unique_ptr<Chdraw> draw;
  std::unique_ptr<Chinput> input;
  std::unique_ptr<World> world;
};

}  // namespace actor_tests
