// STUB: an empty pool until the enemy shots are built.
#include "actors/Eshot.h"

const EnemyShotKind EnemyShotKinds[20] = {};
void Eshot::Spawn(float, float, float, float, int32_t, int32_t, int32_t) {}
void Eshot::Update() {}
void Eshot::Draw() {}
