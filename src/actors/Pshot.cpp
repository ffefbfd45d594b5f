// STUB: an empty pool until the shots are built.
#include "actors/Pshot.h"

const PlayerShotKind PlayerShotKinds[20] = {};
void Pshot::Spawn(float, float, float, float, int32_t, int32_t, int32_t) {}
void Pshot::Update() {}
void Pshot::Draw() {}
