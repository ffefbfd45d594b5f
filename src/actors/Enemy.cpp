// STUB: enemies are spawned but neither move nor draw yet.
#include "actors/Enemy.h"

const EnemyType EnemyTypes[30] = {};
const MotionScript MotionScripts[30] = {};
void Enemy::Spawn(float x, float y, int32_t type, bool carriesItem) {
  for (EnemyRecord& r : records) {
    if (r.active) continue;
    r.active = 1;
    r.carriesItem = carriesItem ? 1 : 0;
    r.lockedOn = 0;
    r.flash = 0;
    r.step = 0;
    r.stepFrames = 0;
    r.hp = (type >= 0 && type < 30) ? EnemyTypes[type].hitPoints : 0;
    r.x = x;
    r.y = y;
    r.spin = 0;
    r.type = type;
    r.age = 0;
    return;
  }
}
void Enemy::Update() {}
void Enemy::Draw() {}
void Enemy::FireFan(int32_t, int32_t, float, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) {}
void Enemy::FireHoming(int32_t, int32_t, int32_t, int32_t, int32_t) {}
