// Explosion effects: 24 frames of additive clouds on the BOMB sheet; with effects on a turning
// ring of pieces flying apart, with effects off a single cloud.
#include "actors/Bomb.h"

#include "actors/GameSettings.h"
#include "common/Random.h"
#include "common/Trig.h"
#include "draw/Chdraw.h"
#include "draw/SheetSlot.h"

namespace {
// Ages 0 to 23 are drawn; Update frees the record when its age reaches 24.
constexpr int32_t Lifetime = 24;

// Places one cloud at `distance` pixels from the centre, in the direction `angle`. Callers pass
// angles past a full turn (270 + 230 = 500 at age 23), so they are reduced before indexing the
// tables.
void DrawPiece(Chdraw& chdraw, int32_t x, int32_t y, int32_t angle, int32_t distance, int32_t cell,
               int32_t level) {
  const int32_t a = ReduceDegrees(angle);
  chdraw.DrawSprite(static_cast<int32_t>(x - 24 + distance * CosTable[a]),
                    static_cast<int32_t>(y - 24 + distance * SinTable[a]), SheetBomb, cell, Add,
                    level);
}
}  // namespace

Bomb::Bomb(const ActorContext& context) : chdraw(context.draw), random(context.random) {}

// Takes the first free record; when all are active the explosion is dropped and no random number
// is drawn, so later random values depend on how full the records are.
void Bomb::Spawn(int32_t x, int32_t y, BombKind kind) {
  for (BombRecord& r : records) {
    if (r.active) continue;
    r.active = 1;
    r.x = x;
    r.y = y;
    r.age = 0;
    r.kind = kind;
    r.variant = random.Next() % 2;
    return;
  }
}

void Bomb::Update() {
  for (BombRecord& r : records) {
    if (!r.active) continue;
    r.age += 1;
    if (r.age >= Lifetime) r.active = 0;
  }
}

void Bomb::Draw() {
  const bool effects = settings->effectsOn != 0;
  for (const BombRecord& r : records) {
    if (!r.active) continue;
    // Fades from 255 at age 0 to 25 at age 23, so it stays positive for the whole lifetime.
    const int32_t level = 255 - 10 * r.age;
    const int32_t row = 12 * r.variant;
    // A new cell every four frames, from the variant's own row of 12: age 10 with variant 1 gives
    // 2 + 12 = 14.
    const int32_t slowCell = (r.age / 4) % 12 + row;
    if (effects) {
      if (r.kind == BombEnemy || r.kind == BombShipHit) {
        for (int32_t j = 0; j < 4; ++j)
          DrawPiece(chdraw, r.x, r.y, 90 * j + 10 * r.age, r.age, slowCell, level);
      } else if (r.kind == BombShipDestroyed) {
        // Two rings of eight: the outer flies twice as fast, and the inner is turned by 22
        // degrees, about half the 45-degree step, to fill its gaps.
        for (int32_t j = 0; j < 8; ++j) {
          DrawPiece(chdraw, r.x, r.y, 45 * j + 10 * r.age + 22, r.age, slowCell, level);
          DrawPiece(chdraw, r.x, r.y, 45 * j + 10 * r.age, 2 * r.age, slowCell, level);
        }
      }
    } else if (r.kind == BombEnemy) {
      chdraw.DrawSprite(r.x - 24, r.y - 24, SheetBomb, slowCell, Add, level);
    } else if (r.kind == BombShipHit || r.kind == BombShipDestroyed) {
      // Steps one cell per frame, so the row of 12 plays twice in a lifetime.
      chdraw.DrawSprite(r.x - 32, r.y - 32, SheetBomb, r.age % 12 + row, Add, level);
    }
  }
}
