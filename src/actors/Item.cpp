// The power capsules: a random kick out of the destroyed carrier that dies away at once, then a
// drift to the left at one pixel per frame, spinning.
#include "actors/Item.h"

#include "common/Random.h"
#include "common/Trig.h"
#include "common/Wave.h"
#include "draw/Chdraw.h"
#include "draw/SheetSlot.h"

Item::Item(const ActorContext& context) : chdraw(context.draw), random(context.random) {}

void Item::Spawn(int32_t x, int32_t y) {
  for (ItemRecord& r : records) {
    if (r.active) continue;
    r.active = 1;
    r.x = x;
    r.y = y;
    const int32_t a = random.Next() % 360;
    r.vx = 10 * CosTable[a] + 10;
    r.vy = 20 * SinTable[a];
    r.age = 0;
    return;
  }
}

void Item::Update() {
  for (ItemRecord& r : records) {
    if (!r.active) continue;
    r.x = static_cast<int32_t>(r.x - 1 + r.vx);
    r.y = static_cast<int32_t>(r.y + r.vy);
    r.vx = static_cast<float>(r.vx * 0.25);
    r.vy = static_cast<float>(r.vy * 0.25);
    if (r.x < -10) r.active = 0;
    if (r.y < 20) r.y = 20;
    if (r.y > 240) r.y = 240;
    r.age += 1;
  }
}

void Item::Draw() {
  for (const ItemRecord& r : records) {
    if (!r.active) continue;
    chdraw.DrawSprite(r.x - 6, r.y - 6, SheetPower, TriangleWave(r.age, 5, 10), Keyed, 255);
  }
}
