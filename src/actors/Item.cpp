// STUB: no capsules yet.
#include "actors/Item.h"

void Item::Spawn(int32_t, int32_t) {}
void Item::Update() {}
void Item::Draw() {}
