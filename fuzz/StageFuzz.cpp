// Fuzzes the stage runner over arbitrary stage data, frame after frame as the play scene runs it:
// the script's events reach a real ship, enemy set, shot pools, text lines and background, which
// then move and draw with the game's own sheets on a memory display.
//
// Input: byte 0 says how much of the data the runner believes is unread (0x00..0x7F: that many
// bytes more than there are; 0x80..0xFF: that many fewer); the rest is the stage data.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <vector>

#include "actors/Enemy.h"
#include "actors/Eshot.h"
#include "actors/GameSettings.h"
#include "actors/Player.h"
#include "actors/Pshot.h"
#include "common/Random.h"
#include "common/Trig.h"
#include "core/AssetTable.h"
#include "draw/Chdraw.h"
#include "input/Chinput.h"
#include "stage/Back.h"
#include "stage/Stage.h"
#include "stage/Telop.h"
#include "support/FakeWindow.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

// A run stops after this many frames (a script of a thousand bytes rarely has more), then every
// line of text or enemy the script started gets some frames more to move.
constexpr int32_t MaxFrames = 1024;
constexpr int32_t TailFrames = 30;

struct World {
  testing_support::FakeWindow window;
  Random random;
  Chdraw draw{random};
  Chinput input;  // never created: no button is ever held
  GameSettings settings;
  const ActorContext context{draw, input, random};
  Player player{context};
  Pshot playerShots{context};
  Enemy enemies{context};
  Eshot enemyShots{context};
  Telop telops{context};
  Back background{context};
  Stage stage;
  int32_t endCountdown = 0;

  World() {
    FillTrigTables();
    Check(draw.Create(&window, 320, 240, false, 16));
    for (const SheetRow& row : SheetTable)
      Check(draw.LoadSheet(row.name, row.cellWidth, row.cellHeight));
  }

  // Every run starts from the same state, the random source included, so a finding replays.
  void Reset() {
    random.Seed(1);
    static_cast<PlayerState&>(player) = PlayerState();
    static_cast<PshotState&>(playerShots) = PshotState();
    static_cast<EnemyState&>(enemies) = EnemyState();
    static_cast<EshotState&>(enemyShots) = EshotState();
    static_cast<TelopState&>(telops) = TelopState();
    static_cast<BackState&>(background) = BackState();
    stage = Stage();
    endCountdown = 0;
    player.playerShots = &playerShots;
    player.enemies = &enemies;
    enemies.player = &player;
    enemies.enemyShots = &enemyShots;
    enemyShots.player = &player;
    enemyShots.settings = &settings;
    playerShots.enemies = &enemies;
    stage.player = &player;
    stage.enemies = &enemies;
    stage.background = &background;
    stage.telops = &telops;
    stage.endCountdown = &endCountdown;
  }

  // The play scene's order, without the collisions (they belong to the game object). Drawn are
  // the ship, the enemies and the texts, whose places the script gives; the shot pools and the
  // background only move: how they look follows from the actors' own rules, and drawing a few
  // hundred shot trails a frame would make each run a hundred times slower.
  void Frame() {
    const size_t cursor = stage.cursor;
    const int32_t remaining = stage.remaining;
    stage.Run();
    Check(stage.cursor <= stage.data.size());
    if (remaining > 0 && cursor < stage.data.size()) {
      // Every run moves on, and only by what it read, unless it gave up on the rest.
      Check(stage.remaining >= 0);
      Check(stage.remaining == 0 || stage.cursor > cursor);
      Check(stage.remaining == 0 ||
            stage.cursor - cursor == static_cast<size_t>(remaining - stage.remaining));
    } else {
      Check(stage.cursor == cursor && stage.remaining == remaining);
    }
    for (const EnemyRecord& r : enemies.records) {
      Check(!r.active || (r.type >= 0 && r.type < static_cast<int32_t>(std::size(EnemyTypes))));
    }
    player.Update();
    playerShots.Update();
    enemies.Update();
    enemyShots.Update();
    telops.Update();
    background.Scroll();
    player.Draw();
    enemies.Draw();
    telops.Draw();
    Check(!draw.canvas->Locked());
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  static World* world = new World();
  world->Reset();
  Stage& stage = world->stage;
  // Exactly the script's bytes, so that a read past them leaves the heap block.
  stage.data.assign(data + 1, data + size);
  stage.data.shrink_to_fit();
  const int32_t length = static_cast<int32_t>(size - 1);
  stage.remaining = data[0] < 0x80 ? length + data[0] : length - (data[0] & 0x7F);

  int32_t frames = 0;
  while (frames < MaxFrames && stage.remaining > 0 && stage.cursor < stage.data.size()) {
    world->Frame();
    ++frames;
  }
  for (int32_t i = 0; i < TailFrames; ++i) world->Frame();
  return 0;
}
