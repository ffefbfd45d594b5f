// The enemy set: every enemy follows its type's motion script, one step of which moves it by a
// whole-pixel offset for some frames and may run a fire pattern in each of them.
#include "actors/Enemy.h"

#include <cmath>

#include "actors/Eshot.h"
#include "actors/Player.h"
#include "actors/ShotMotion.h"
#include "common/Distance.h"
#include "common/Random.h"
#include "common/Trig.h"
#include "draw/Chdraw.h"
#include "draw/SheetSlot.h"

constexpr EnemyType EnemyTypes[30] = {
    // score, sheet, cell, boxWidth, boxHeight, halfWidth, halfHeight, hitPoints
    {300, SheetEnemy1, 0, 16, 16, 8, 8, 200},  {400, SheetEnemy1, 0, 16, 16, 8, 8, 100},
    {900, SheetEnemy1, 0, 16, 16, 8, 8, 100},  {500, SheetEnemy1, 0, 16, 16, 8, 8, 200},
    {1000, SheetEnemy1, 0, 16, 16, 8, 8, 300}, {1000, SheetEnemy1, 0, 16, 16, 8, 8, 300},
};

// Steps are {dx, dy, frames, fire, move} with fire a FirePattern; every step not written out
// stands still for one frame.
constexpr MotionScript MotionScripts[30] = {
    // Type 0: sweeps in along a curve, slows, sprays slow shots to the left, flees right.
    {{{-6, 4, 3, 0, 0},
      {-6, 3, 3, 0, 0},
      {-7, 1, 3, 0, 0},
      {-7, 0, 3, 0, 0},
      {-8, 0, 3, 0, 0},
      {-6, 0, 3, 0, 0},
      {-3, 0, 3, 0, 0},
      {3, 0, 15, PatternSpray, 0},
      {6, 0, 100, 0, 0}}},
    // Types 1 and 2, mirror images: fly left, turn back diagonally, one aimed shot, leave.
    {{{-4, 0, 60, 0, 0}, {6, 3, 20, 0, 0}, {6, 0, 1, PatternAimed, 0}, {6, 0, 100, 0, 0}}},
    {{{-4, 0, 60, 0, 0}, {6, -3, 20, 0, 0}, {6, 0, 1, PatternAimed, 0}, {6, 0, 100, 0, 0}}},
    // Type 3: drifts left in a wave; three one-frame steps fire: step 5 a homing pair (6), steps
    // 16 and 27 a large aimed shot (2). Written as numbers to keep the grid.
    {{
        {-2, -5, 4, 0, 0}, {-2, -4, 4, 0, 0}, {-2, -3, 4, 0, 0}, {-2, -2, 4, 0, 0},  // 0
        {-2, -1, 4, 0, 0}, {-2, 0, 0, 6, 0},  {-2, 0, 4, 0, 0},  {-2, 1, 4, 0, 0},   // 4
        {-2, 2, 4, 0, 0},  {-2, 3, 4, 0, 0},  {-2, 4, 4, 0, 0},  {-2, 5, 4, 0, 0},   // 8
        {-2, 4, 4, 0, 0},  {-2, 3, 4, 0, 0},  {-2, 2, 4, 0, 0},  {-2, 1, 4, 0, 0},   // 12
        {-2, 0, 0, 2, 0},  {-2, 0, 4, 0, 0},  {-2, -2, 4, 0, 0}, {-2, -2, 4, 0, 0},  // 16
        {-2, -3, 4, 0, 0}, {-2, -4, 4, 0, 0}, {-2, -5, 4, 0, 0}, {-2, -4, 4, 0, 0},  // 20
        {-2, -3, 4, 0, 0}, {-2, -2, 4, 0, 0}, {-2, -1, 4, 0, 0}, {-2, 0, 0, 2, 0},   // 24
        {-2, 0, 4, 0, 0},  {-2, 1, 4, 0, 0},  {-2, 2, 4, 0, 0},  {-2, 3, 4, 0, 0},   // 28
        {-2, 4, 4, 0, 0},  {-2, 5, 4, 0, 0},  {-2, 4, 4, 0, 0},  {-2, 3, 4, 0, 0},   // 32
        {-2, 2, 4, 0, 0},  {-2, 1, 4, 0, 0},  {-2, 0, 4, 0, 0},  {-2, -2, 4, 0, 0},  // 36
        {-2, -2, 4, 0, 0}, {-2, -3, 4, 0, 0}, {-2, -4, 4, 0, 0}, {-2, -5, 4, 0, 0},  // 40
        {-2, -4, 4, 0, 0}, {-2, -3, 4, 0, 0}, {-2, -2, 4, 0, 0}, {-2, -1, 4, 0, 0},  // 44
        {-2, 0, 4, 0, 0},  {-2, 1, 4, 0, 0},  {-2, 2, 4, 0, 0},  {-2, 3, 4, 0, 0},   // 48
        {-2, 4, 4, 0, 0},  {-2, 5, 4, 0, 0},  {-2, 4, 4, 0, 0},  {-2, 3, 4, 0, 0},   // 52
        {-2, 2, 4, 0, 0},  {-2, 1, 4, 0, 0},  {-2, 0, 4, 0, 0},  {-2, -2, 4, 0, 0},  // 56
        {-2, -2, 4, 0, 0}, {-2, -3, 4, 0, 0}, {-2, -4, 4, 0, 0}, {-2, -5, 4, 0, 0},  // 60
        {-2, -4, 4, 0, 0}, {-2, -3, 4, 0, 0}, {-2, -2, 4, 0, 0}, {-2, -1, 4, 0, 0},  // 64
        {-2, 0, 4, 0, 0},  {-2, 1, 4, 0, 0},  {-2, 2, 4, 0, 0},  {-2, 3, 4, 0, 0},   // 68
        {-2, 4, 4, 0, 0},  {-2, 5, 4, 0, 0},  {-2, 4, 4, 0, 0},  {-2, 3, 4, 0, 0},   // 72
        {-2, 2, 4, 0, 0},  {-2, 1, 4, 0, 0},  {-2, 0, 4, 0, 0},  {-2, -2, 4, 0, 0},  // 76
        {-2, -2, 4, 0, 0}, {-2, -3, 4, 0, 0}, {-2, -4, 4, 0, 0}, {-2, -5, 4, 0, 0},  // 80
        {-2, -4, 4, 0, 0}, {-2, -3, 4, 0, 0}, {-2, -2, 4, 0, 0}, {-2, -1, 4, 0, 0},  // 84
        {-2, 0, 4, 0, 0},  {-2, 1, 4, 0, 0},  {-2, 2, 4, 0, 0},  {-2, 3, 4, 0, 0},   // 88
        {-2, 4, 4, 0, 0},  {-2, 5, 4, 0, 0},  {-2, 4, 4, 0, 0},  {-2, 3, 4, 0, 0},   // 92
        {-2, 2, 4, 0, 0},  {-2, 1, 4, 0, 0},  {-2, 0, 4, 0, 0},  {-2, -2, 4, 0, 0},  // 96
        {-2, -2, 4, 0, 0}, {-2, -3, 4, 0, 0}, {-2, -4, 4, 0, 0},                     // 100
    }},
    // Type 4: brakes in, bursts, leaves.
    {{{-10, 0, 6, 0, 0},
      {-5, 0, 6, 0, 0},
      {-3, 0, 6, 0, 0},
      {-2, 0, 6, 0, 0},
      {0, 0, 5, PatternBurst, 0},
      {6, 0, 100, 0, 0}}},
    // Type 5: halts, fires a spray that turns as it goes, keeps spraying while it retreats,
    // then flies off.
    {{{-6, 0, 20, 0, 0},
      {0, 0, 5, 0, 0},
      {0, 0, 20, PatternRotor, 0},
      {3, 0, 15, PatternRotor, 0},
      {6, 0, 100, 0, 0}}},
};

namespace {
constexpr int32_t TypeCount = 30;
constexpr int32_t StepCount = 256;

bool Outside(float x, float y) {
  return x <= -80 || x >= 400 || y <= -80 || y >= 280;
}
}  // namespace

Enemy::Enemy(const ActorContext& context) : chdraw(context.draw), random(context.random) {}

void Enemy::Spawn(float x, float y, int32_t type, bool carriesItem) {
  // A type outside the tables would make every later update read past them.
  if (type < 0 || type >= TypeCount) return;
  for (EnemyRecord& r : records) {
    if (r.active) continue;
    r.active = 1;
    r.carriesItem = carriesItem ? 1 : 0;
    r.lockedOn = 0;
    r.flash = 0;
    r.step = 0;
    r.stepFrames = 0;
    r.hp = EnemyTypes[type].hitPoints;
    r.x = x;
    r.y = y;
    r.spin = 0;
    r.type = type;
    r.age = 0;
    return;
  }
}

void Enemy::Update() {
  const int32_t px = player->trailX[0];
  const int32_t py = player->trailY[0];
  for (EnemyRecord& r : records) {
    if (!r.active) continue;
    const MotionStep& s = MotionScripts[r.type].steps[r.step];

    if (s.move == 0 || s.move == 1) {
      r.x += s.dx;
      r.y += s.dy;
    } else if (s.move != -1) {
      r.active = 0;
    }

    const int32_t ex = static_cast<int32_t>(r.x);
    const int32_t ey = static_cast<int32_t>(r.y);
    switch (s.fire) {
      case PatternAimed:
      case PatternAimedLarge:
        FireFan(ex, ey, 3.0f, static_cast<int64_t>(px - r.x), static_cast<int64_t>(py - r.y), 1, 0,
                0, s.fire == PatternAimed ? 0 : 3);
        break;
      case PatternBurst:
        r.spin += 1;
        for (int32_t i = 0; i < 6; ++i) {
          const int32_t kind = (i % 2 == 0) ? random.Next() % 4 + 2 : random.Next() % 2;
          const int32_t dy = random.Next() % 400 - 200;
          const int32_t dx = random.Next() % 400 - 200;
          FireFan(ex, ey, r.spin + 2, dx, dy, 1, 10, 15, kind);
        }
        break;
      case PatternRotor:
        for (int32_t i = 0; i < 4; ++i) {
          const int32_t n = static_cast<int32_t>(r.spin);
          FireFan(ex, ey, 6.0f, static_cast<int32_t>(200 * CosTable[ReduceDegrees(12 * n)]),
                  static_cast<int32_t>(200 * SinTable[ReduceDegrees(8 * n)]), 1, 10, 15, 2);
          r.spin += 1;
        }
        break;
      case PatternSpray:
        FireFan(ex, ey, 2.0f, -400, random.Next() % 800 - 400, 1, 10, 15, 0);
        break;
      case PatternHomingPair:
        FireHoming(ex, ey, 10, 10, 9);
        FireHoming(ex, ey, 10, -10, 9);
        break;
      default:
        break;
    }

    r.stepFrames += 1;
    if (r.stepFrames >= s.frames) {
      r.stepFrames = 0;
      r.step += 1;
    }
    if (r.step >= StepCount || Outside(r.x, r.y)) r.active = 0;
    r.age += 1;
  }
}

void Enemy::Draw() {
  for (EnemyRecord& r : records) {
    if (!r.active) continue;
    if (r.flash != 0 && r.age % 2 != 0) {
      r.flash += 1;
      if (r.flash >= 11) r.flash = 0;
      continue;
    }
    const EnemyType& t = EnemyTypes[r.type];
    chdraw.DrawSprite(static_cast<int32_t>(r.x - t.halfWidth),
                      static_cast<int32_t>(r.y - t.halfHeight), t.sheet, t.cell + (r.age / 4) % 6,
                      Keyed, 255);
  }
}

void Enemy::FireFan(int32_t x, int32_t y, float speed, int64_t dx, int64_t dy, int32_t count,
                    int32_t spacing, int32_t angleStep, int32_t shotKind) {
  if (dx == 0 && dy == 0) return;
  // The stage may put the ship far enough from an enemy for the squares to pass 32 bits; wherever
  // they fit, the length is the same.
  const int64_t squares = SquaredDistance(dx, dy);
  const float length = std::sqrt(static_cast<float>(squares));
  const float ux = dx / length;
  const float uy = dy / length;
  for (int32_t i = 0; i < count; ++i) {
    int32_t angle;
    int32_t offset;
    if (count % 2 != 0) {
      const int32_t k = i - (count - 1) / 2;
      angle = k * angleStep;
      offset = k * spacing;
    } else {
      const int32_t k = i - count / 2;
      angle = k * angleStep + angleStep / 2;
      offset = k * spacing + spacing / 2;
    }
    angle = ReduceDegrees(angle);
    const float c = CosTable[angle];
    const float s = SinTable[angle];
    enemyShots->Spawn(x - offset * uy, y + offset * ux, speed * (ux * c - uy * s),
                      speed * (ux * s + uy * c), shotKind, MotionStraight, 0);
  }
}

void Enemy::FireHoming(int32_t x, int32_t y, int32_t vx, int32_t vy, int32_t shotKind) {
  enemyShots->Spawn(static_cast<float>(x), static_cast<float>(y), static_cast<float>(vx),
                    static_cast<float>(vy), shotKind, MotionHoming, 1);
}
