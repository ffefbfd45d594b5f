// Who hits whom, once per play frame: enemy shots and capsules against the ship, player shots and
// the laser against the enemies. The only writers of the score and the only source of damage.
#include <algorithm>

#include "actors/Bomb.h"
#include "actors/Enemy.h"
#include "actors/Eshot.h"
#include "actors/Item.h"
#include "actors/Player.h"
#include "actors/Pshot.h"
#include "common/Distance.h"
#include "core/Game.h"
#include "stage/Stage.h"

namespace {
// Settles the contacts of one play frame by walking the actors' pools and changing their records
// in place. HitPlayer compares squared distances from the ship's centre, while HitEnemies compares
// bounding boxes and then the laser's band. A record whose active flag is cleared is skipped by
// the rest of the pass, so a spent shot cannot hit twice. The results leave through hit points,
// score, spawned explosions and capsules, and through jitterCount and endCountdown.
constexpr int32_t InvulnerableAfterHit = 20;
constexpr int32_t JitterAfterHit = 16;
// In squared pixels, added to a squared radius; it is not a width in pixels.
constexpr int32_t GrazeMargin = 200;
constexpr int32_t GrazeBonus = 10;
// Also squared: a capsule is taken when it is less than 16 pixels away.
constexpr int32_t PickUpDistance = 256;
constexpr int32_t HitBonus = 10;
constexpr int32_t LaserDamage = 50;
constexpr int32_t FirstPiercingKind = 4;
constexpr int32_t HitTrailPoints = 12;
}  // namespace

void Game::HitPlayer() {
  if (!player->active) return;
  const int32_t px = player->trailX[0];
  const int32_t py = player->trailY[0];

  enum class Contact { None, Hit, Graze };
  // One point of an enemy shot against the ship, with its damage or graze bonus.
  auto touch = [&](float x, float y, int32_t squaredRadius) {
    // A hit sets this counter, so one call costs the ship at most one hit point, and it also stops
    // grazes. It likewise silences the remaining shots after the ship is destroyed, since the loop
    // goes on.
    if (player->invulnerable != 0) return Contact::None;
    const int64_t d = SquaredDistance(static_cast<int64_t>(x - px), static_cast<int64_t>(y - py));
    // For a shot 16 wide the squared radius is 64, so a hit needs a squared distance below 32: 5
    // pixels straight across (25) hits, 6 (36) does not. The graze limit below is then 264.
    if (d < squaredRadius / 2) {
      player->hp -= 1;
      player->invulnerable = InvulnerableAfterHit;
      if (player->hp <= 0) {
        bombs->Spawn(px, py, BombShipDestroyed);
        player->active = 0;
        endCountdown = EndCountdownFrames;
      } else {
        bombs->Spawn(px, py, BombShipHit);
      }
      jitterCount = JitterAfterHit;
      return Contact::Hit;
    }
    if (d < squaredRadius + GrazeMargin) {
      // Paid again in each frame the point stays within range.
      score += GrazeBonus;
      return Contact::Graze;
    }
    return Contact::None;
  };

  for (EnemyShotRecord& s : enemyShots->records) {
    if (!s.active) continue;
    const int32_t r = EnemyShotKinds[s.kind].width / 2;
    const int32_t squaredRadius = r * r;
    const Contact head = touch(s.trailX[0], s.trailY[0], squaredRadius);
    if (head == Contact::Hit && s.trail != 1) s.active = 0;
    // The trail is tested only when the head touched nothing. Its points 1 to 11 then count
    // separately, so one shot can pay up to 110 in a frame.
    if (head != Contact::None || s.trail != 1) continue;
    // The trail behind the head hits and grazes as well, but never goes away on a hit.
    for (int32_t p = 1; p < HitTrailPoints; ++p) touch(s.trailX[p], s.trailY[p], squaredRadius);
  }

  for (ItemRecord& item : items->records) {
    if (!item.active) continue;
    const int64_t dx = static_cast<int64_t>(item.x) - px;
    const int64_t dy = static_cast<int64_t>(item.y) - py;
    if (SquaredDistance(dx, dy) < PickUpDistance) {
      player->powerCount += 1;
      item.active = 0;
    }
  }
}

void Game::HitEnemies() {
  // With enemies in the outer loop, a shot that is used up goes to the overlapping enemy in the
  // lowest slot, while a piercing one can hurt several.
  for (EnemyRecord& e : enemies->records) {
    if (!e.active) continue;
    const EnemyType& t = EnemyTypes[e.type];

    auto destroy = [&](bool withSound) {
      const int32_t x = static_cast<int32_t>(e.x);
      const int32_t y = static_cast<int32_t>(e.y);
      bombs->Spawn(x, y, BombEnemy);
      if (e.carriesItem) items->Spawn(x, y);
      e.active = 0;
      if (withSound) PlaySound(0);
      score += t.score;
    };

    const int32_t enemyLeft = static_cast<int32_t>(e.x - t.halfWidth);
    const int32_t enemyRight = static_cast<int32_t>(e.x + t.halfWidth);
    const int32_t enemyTop = static_cast<int32_t>(e.y - t.halfHeight);
    const int32_t enemyBottom = static_cast<int32_t>(e.y + t.halfHeight);
    for (PlayerShotRecord& s : playerShots->records) {
      if (!s.active) continue;
      const PlayerShotKind& k = PlayerShotKinds[s.kind];
      const int32_t w = k.width / 2;
      const int32_t h = k.height / 2;
      const int32_t left = static_cast<int32_t>(s.trailX[0] - w);
      const int32_t right = static_cast<int32_t>(s.trailX[0] + w);
      const int32_t top = static_cast<int32_t>(s.trailY[0] - h);
      const int32_t bottom = static_cast<int32_t>(s.trailY[0] + h);
      // Two boxes meet when the span covering both is no longer than their sizes added. A shot 16
      // wide at x 100 covers 92 to 108; an enemy with halfWidth 8 and boxWidth 16 at 116 covers
      // 108 to 124. The span is 32, so mere touching counts; at 117 it is 33 and misses.
      if (k.width + t.boxWidth >= std::max(right, enemyRight) - std::min(left, enemyLeft) &&
          k.height + t.boxHeight >= std::max(bottom, enemyBottom) - std::min(top, enemyTop)) {
        // Kinds from 4 up stay active and do their damage again in each frame they overlap.
        if (s.kind < FirstPiercingKind) s.active = 0;
        // Any hit frees the enemy for the first, unlocked-only search of a homing missile.
        e.lockedOn = 0;
        e.hp -= k.damage;
        e.flash = 1;
        score += HitBonus;
      }
      if (e.hp <= 0) {
        destroy(true);
        break;
      }
    }
    if (!e.active || !player->laserOn) continue;

    const int32_t h = player->powerStock[PowerLaser] == 0 ? 16 : 8;
    const int32_t px = player->trailX[0];
    const int32_t py = player->trailY[0];
    // The beam has no right-hand limit and tests only the enemy's centre. With py 100 and h 8 the
    // centre must lie strictly between 92 and 108.
    if (static_cast<float>(px) < e.x && static_cast<float>(py - h) < e.y &&
        static_cast<float>(py + h) > e.y) {
      e.hp -= LaserDamage;
      e.flash = 1;
      score += HitBonus;
    }
    if (e.hp <= 0) destroy(false);
  }
}
