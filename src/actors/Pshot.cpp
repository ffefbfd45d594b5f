// The player-shot pool: straight shots whose kind cycles as they age, and homing missiles that
// pick an enemy, swing about it and leave a fading trail.
#include "actors/Pshot.h"

#include "actors/Enemy.h"
#include "common/Distance.h"
#include "draw/Chdraw.h"
#include "draw/SheetSlot.h"

constexpr PlayerShotKind PlayerShotKinds[20] = {
    // damage, sheet, cell, width, height
    {5, SheetMyShotH, 0, 16, 16},    // homing missile
    {10, SheetMyShotS, 0, 16, 16},   // plain shot, three-frame cycle
    {10, SheetMyShotS, 1, 16, 16},   //
    {10, SheetMyShotS, 2, 16, 16},   //
    {10, SheetMyShotL1, 0, 128, 2},  //
    {10, SheetMyShotL2, 0, 128, 2},  //
    {20, SheetMyShotW3, 0, 8, 32},   // wave, first stage
    {10, SheetMyShotW3, 1, 8, 32},   //
    {10, SheetMyShotW2, 0, 16, 48},  // wave, second stage
    {5, SheetMyShotW2, 1, 16, 48},   //
    {5, SheetMyShotW2, 2, 16, 48},   //
    {5, SheetMyShotW1, 0, 16, 64},   // wave, full size, three-frame cycle
    {5, SheetMyShotW1, 1, 16, 64},   //
    {5, SheetMyShotW1, 2, 16, 64},   //
};

namespace {

// The kind a straight shot takes in each update after its first.
int32_t NextKind(int32_t kind) {
  switch (kind) {
    case 1:
      return 2;
    case 2:
      return 3;
    case 3:
      return 1;
    case 6:
      return 8;
    case 8:
      return 11;
    case 11:
      return 12;
    case 12:
      return 13;
    case 13:
      return 11;
    default:
      return kind;
  }
}

bool Outside(float x, float y, float limit, float right, float bottom) {
  return x <= -limit || x >= right || y <= -limit || y >= bottom;
}
// The nearest active enemy (squared whole-pixel distance, the higher slot on a tie), among the
// unlocked ones only when `unlockedOnly`; -1 when there is none.
int32_t NearestEnemy(const Enemy& enemies, float x, float y, bool unlockedOnly) {
  int64_t best = 134217727;
  int32_t found = -1;
  for (int32_t i = 0; i < Enemy::Capacity; ++i) {
    const EnemyRecord& e = enemies.records[i];
    if (!e.active || (unlockedOnly && e.lockedOn)) continue;
    const int64_t d = SquaredDistance(static_cast<int64_t>(e.x - x), static_cast<int64_t>(e.y - y));
    if (d <= best) {
      best = d;
      found = i;
    }
  }
  return found;
}
}  // namespace

Pshot::Pshot(const ActorContext& context) : chdraw(context.draw) {}

void Pshot::Spawn(float x, float y, float vx, float vy, int32_t kind, ShotMotion motion,
                  ShotLook look) {
  for (PlayerShotRecord& r : records) {
    if (r.active) continue;
    r.active = 1;
    for (int32_t e = 0; e < 14; ++e) {
      r.trailX[e] = x;
      r.trailY[e] = y;
    }
    r.vx = vx;
    r.vy = vy;
    r.kind = kind;
    r.motion = motion;
    r.look = look;
    r.target = 0;
    r.age = 0;
    return;
  }
}

void Pshot::Update() {
  for (PlayerShotRecord& r : records) {
    if (!r.active) continue;
    if (r.motion == MotionStraight) {
      r.trailX[0] += r.vx;
      r.trailY[0] += r.vy;
      if (r.age != 0) {
        const int32_t next = NextKind(r.kind);
        if (r.kind == 8) r.vx = 12;
        r.kind = next;
      }
      if (Outside(r.trailX[0], r.trailY[0], 40, 400, 280)) r.active = 0;
      r.age += 1;
    } else if (r.motion == MotionHoming) {
      for (int32_t e = 12; e >= 1; --e) {
        r.trailX[e] = r.trailX[e - 1];
        r.trailY[e] = r.trailY[e - 1];
      }
      float& x = r.trailX[0];
      float& y = r.trailY[0];

      int32_t ax = 400;
      int32_t ay = 120;
      // A target in slot 0 reads as "no target", so such a missile chooses again every frame.
      const int32_t slot = static_cast<int32_t>(r.target);
      if (r.target != 0 && slot >= 0 && slot < Enemy::Capacity && enemies->records[slot].active) {
        ax = static_cast<int32_t>(enemies->records[slot].x);
        ay = static_cast<int32_t>(enemies->records[slot].y);
      } else {
        int32_t chosen = NearestEnemy(*enemies, x, y, true);
        if (chosen < 0) chosen = NearestEnemy(*enemies, x, y, false);
        if (chosen >= 0) {
          EnemyRecord& e = enemies->records[chosen];
          ax = static_cast<int32_t>(e.x);
          ay = static_cast<int32_t>(e.y);
          e.lockedOn = 1;
          r.target = static_cast<float>(chosen);
        }
      }
      if (ax < 0 || ax > 320 || ay < 0 || ay > 200) {
        ax = 400;
        ay = 120;
      }

      if (r.age <= 5) {
        x += r.vx;
        y += r.vy;
      } else {
        x += r.vx / 6;
        y += r.vy / 6;
        r.vy = static_cast<float>(r.vy + (ay - y) * static_cast<float>(r.age) * 0.0005);
        r.vx = static_cast<float>(r.vx + (ax - x) * static_cast<float>(r.age) * 0.0005);
      }

      if (Outside(r.trailX[11], r.trailY[11], 80, 400, 280)) r.active = 0;
      r.age += 1;
    }
  }
}

void Pshot::Draw() {
  static constexpr int32_t MissileElements[7] = {12, 10, 8, 6, 4, 2, 0};
  static constexpr int32_t MissileLevels[7] = {64, 96, 128, 140, 172, 224, 255};
  for (const PlayerShotRecord& r : records) {
    if (!r.active) continue;
    const PlayerShotKind& k = PlayerShotKinds[r.kind];
    const int32_t w = k.width / 2;
    const int32_t h = k.height / 2;
    if (r.look == LookSprite) {
      chdraw.DrawSprite(static_cast<int32_t>(r.trailX[0] - w),
                        static_cast<int32_t>(r.trailY[0] - h), k.sheet, k.cell, Add, 255);
    } else if (r.look == LookMissile) {
      for (int32_t j = 0; j < 7; ++j) {
        const int32_t e = MissileElements[j];
        chdraw.DrawSprite(static_cast<int32_t>(r.trailX[e] - w),
                          static_cast<int32_t>(r.trailY[e] - h), k.sheet, 6 - j, Add,
                          MissileLevels[j]);
      }
    }
  }
}
