// STUB: no collisions yet.
#include "core/Game.h"

void Game::HitPlayer() {}
void Game::HitEnemies() {}
