// STUB: enemies are not spawned yet.
#include "actors/Enemy.h"

const EnemyType EnemyTypes[30] = {};
const MotionScript MotionScripts[30] = {};
void Enemy::Spawn(float, float, int32_t, bool) {}
void Enemy::Update() {}
void Enemy::Draw() {}
void Enemy::FireFan(int32_t, int32_t, float, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) {}
void Enemy::FireHoming(int32_t, int32_t, int32_t, int32_t, int32_t) {}
