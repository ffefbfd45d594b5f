// The play scene: every collection in its fixed order, the collisions, the drawing back to
// front, the HUD on top and the end countdown.
#include <cstdio>

#include "actors/Bomb.h"
#include "actors/Enemy.h"
#include "actors/Eshot.h"
#include "actors/Item.h"
#include "actors/Player.h"
#include "actors/Pshot.h"
#include "common/Wave.h"
#include "core/Game.h"
#include "draw/Chdraw.h"
#include "draw/SheetSlot.h"
#include "music/Chmidi.h"
#include "stage/Back.h"
#include "stage/Stage.h"
#include "stage/Telop.h"

void Game::Play() {
  stage->Run();
  player->Update();
  playerShots->Update();
  enemies->Update();
  enemyShots->Update();
  bombs->Update();
  items->Update();
  telops->Update();
  background->Scroll();

  // Collisions come after every update and before any drawing, so they test the positions this
  // frame has moved to.
  HitPlayer();
  HitEnemies();

  background->Draw();
  playerShots->Draw();
  player->Draw();
  enemies->Draw();
  items->Draw();
  enemyShots->Draw();
  bombs->Draw();
  telops->Draw();

  const int32_t n = frameCount;
  char digits[16];
  std::snprintf(digits, sizeof digits, "%d", static_cast<int>(score));
  telops->DrawText(10, 5, "Score=", 0);
  telops->DrawText(58, 5, digits, 0);
  if (player->powerCount != 0) {
    // powerCount counts from 1 and wraps over the nine slots: 1 gives slot 0, 9 gives 8, 10 gives
    // 0 again.
    const int32_t k = (player->powerCount - 1) % 9;
    int32_t level = 64;
    if (player->powerStock[k] != 0) {
      // 4n mod 510 repeats every 255 frames: reducing n first keeps 4n from overflowing.
      level = TriangleWave(4 * (n % 255), 255, 510);
    }
    chdraw->DrawSprite(262, 10 + 16 * k, SheetPowerUp, 0, Add, level);
  }
  telops->DrawText(125, 5, "HP=", 0);
  for (int32_t i = 0; i < player->hp; ++i) {
    chdraw->DrawSprite(150 + 8 * i, 5, SheetSShot, 6 + (n / 3) % 2, Keyed, 255);
  }
  // Cell 0 is the highlight drawn above, so slot i takes cell i + 1; an empty slot stays dim at
  // 64.
  for (int32_t i = 0; i < 9; ++i) {
    chdraw->DrawSprite(262, 10 + 16 * i, SheetPowerUp, i + 1, Add,
                       player->powerStock[i] != 0 ? 255 : 64);
  }

  // Zero means no ending is running; otherwise the count falls by one a frame, and the frame that
  // finds 1 returns to the title.
  if (endCountdown != 0) {
    // The decrement below moves the count off this value in the same frame, so the text spawns
    // once.
    if (endCountdown == EndCountdownFrames) telops->Spawn(120, 110, 0, "GAME OVER", 290);
    if (endCountdown == 1) {
      Reset();
      scene = SceneTitle;
      chdraw->Snapshot();
      fadeCount = 16;
      chmidi->Stop();
    } else {
      --endCountdown;
    }
  }
}
