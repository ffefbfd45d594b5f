// STUB: no explosions yet.
#include "actors/Bomb.h"

void Bomb::Spawn(int32_t, int32_t, int32_t) {}
void Bomb::Update() {}
void Bomb::Draw() {}
