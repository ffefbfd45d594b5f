// The enemy-shot pool: straight bullets that animate as they fly, and homing shots that steer
// toward the ship for their first 120 frames and drag a 24-point trail.
#include "actors/Eshot.h"

#include <cmath>

#include "actors/GameSettings.h"
#include "actors/Player.h"
#include "draw/Chdraw.h"
#include "draw/SheetSlot.h"

constexpr EnemyShotKind EnemyShotKinds[20] = {
    // sheet, cell, width, height
    {SheetSShot, 0, 8, 8},   {SheetSShot, 6, 8, 8},    {SheetLShot, 0, 16, 16},
    {SheetLShot, 6, 16, 16}, {SheetLShot, 12, 16, 16}, {SheetLShot, 18, 16, 16},
    {SheetHShot, 0, 16, 16}, {SheetHShot, 1, 16, 16},  {SheetHShot, 2, 16, 16},
    {SheetHShot, 3, 16, 16}, {SheetHShot, 4, 16, 16},  {SheetHShot, 5, 16, 16},
};

namespace {
constexpr int32_t TrailLength = 24;
constexpr int32_t SteerFrames = 120;

bool Outside(float x, float y) {
  return x <= -80 || x >= 400 || y <= -80 || y >= 280;
}
}  // namespace

Eshot::Eshot(const ActorContext& context) : chdraw(context.draw) {}

void Eshot::Spawn(float x, float y, float vx, float vy, int32_t kind, ShotMotion motion,
                  int32_t trail) {
  for (EnemyShotRecord& r : records) {
    if (r.active) continue;
    r.active = 1;
    for (int32_t e = 0; e < TrailLength; ++e) {
      r.trailX[e] = x;
      r.trailY[e] = y;
    }
    r.vx = vx;
    r.vy = vy;
    r.kind = kind;
    r.motion = motion;
    r.trail = trail;
    r.age = 0;
    return;
  }
}

void Eshot::Update() {
  const int32_t px = player->trailX[0];
  const int32_t py = player->trailY[0];
  for (EnemyShotRecord& r : records) {
    if (!r.active) continue;
    if (r.motion == MotionStraight) {
      r.trailX[0] += r.vx;
      r.trailY[0] += r.vy;
      if (Outside(r.trailX[0], r.trailY[0])) r.active = 0;
    } else if (r.motion == MotionHoming) {
      for (int32_t e = TrailLength - 1; e >= 1; --e) {
        r.trailX[e] = r.trailX[e - 1];
        r.trailY[e] = r.trailY[e - 1];
      }
      float& x = r.trailX[0];
      float& y = r.trailY[0];
      x = static_cast<float>(x + r.vx * 0.0625);
      y = static_cast<float>(y + r.vy * 0.0625);
      const float dx = px - x;
      const float dy = py - y;
      // Each square is cut to a whole number and the two are added in double precision: the
      // stage may put the ship far enough away for either to pass 32 bits. Wherever they fit,
      // the length is the same as with 32-bit integers.
      const double squares =
          std::trunc(static_cast<double>(dx * dx)) + std::trunc(static_cast<double>(dy * dy));
      const float length = std::sqrt(static_cast<float>(squares));
      if (r.age < SteerFrames && length != 0) {
        r.vx += 4 * dx / length;
        r.vy += 4 * dy / length;
      }
      if (Outside(r.trailX[TrailLength - 1], r.trailY[TrailLength - 1])) r.active = 0;
    }
    r.age += 1;
  }
}

void Eshot::Draw() {
  const bool effects = settings->effectsOn != 0;
  for (const EnemyShotRecord& r : records) {
    if (!r.active) continue;
    const EnemyShotKind& k = EnemyShotKinds[r.kind];
    const int32_t w = k.width / 2;
    const int32_t h = k.height / 2;
    if (r.trail == 0) {
      chdraw.DrawSprite(static_cast<int32_t>(r.trailX[0] - w),
                        static_cast<int32_t>(r.trailY[0] - h), k.sheet, k.cell + r.age % 6, Keyed,
                        255);
    } else if (r.trail == 1) {
      for (int32_t i = 0; i < TrailLength; ++i) {
        chdraw.DrawSprite(static_cast<int32_t>(r.trailX[i] - w),
                          static_cast<int32_t>(r.trailY[i] - h), k.sheet, k.cell,
                          effects ? Add : Keyed, effects ? 255 - 10 * i : 255);
      }
    }
  }
}
