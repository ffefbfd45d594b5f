// STUB: the ship is placed but does not move or fire yet.
#include "actors/Player.h"

int32_t Player::formation = 0;
uint8_t Player::formationLatch = 0;
int32_t Player::missileTurn = 0;

void Player::Place(int32_t x, int32_t y, bool resetSize) {
  if (resetSize) {
    halfWidth = 16;
    halfHeight = 16;
  }
  active = 1;
  for (int32_t i = 0; i < TrailLength; ++i) {
    trailX[i] = x;
    trailY[i] = y;
  }
  invulnerable = 80;
  hp = 10;
  frame = 0;
  powerCount = 0;
  const int32_t stock[9] = {7, 0, 2, 1, 0, 2, 0, 3, 0};
  for (int32_t i = 0; i < 9; ++i) powerStock[i] = stock[i];
}
void Player::Update() { ++frame; }
void Player::Draw() {}
void Player::FireWave(int32_t, int32_t, float) {}
void Player::FireShot(int32_t, int32_t, float, float) {}
void Player::FireMissile(int32_t, int32_t, int32_t, int32_t) {}
void Player::FireAimed(int32_t, int32_t) {}
