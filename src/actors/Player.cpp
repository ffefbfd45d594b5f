// The player's ship: movement, power-ups, option formations, firing and the laser beam.
#include "actors/Player.h"

#include <cmath>

#include "actors/Enemy.h"
#include "actors/Pshot.h"
#include "actors/ShotMotion.h"
#include "common/Distance.h"
#include "common/Random.h"
#include "common/Trig.h"
#include "common/Wave.h"
#include "draw/Chdraw.h"
#include "draw/SheetSlot.h"
#include "input/Chinput.h"

namespace {
constexpr int32_t PlayerShotPlain = 1;
constexpr int32_t PlayerShotWave = 6;
constexpr int32_t PlayerShotMissile = 0;
}  // namespace

Player::Player(const ActorContext& context)
    : chdraw(context.draw), chinput(context.input), random(context.random) {}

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

void Player::Update() {
  laserOn = 0;
  if (!active || !controllable) {
    ++frame;
    return;
  }

  ButtonState b;
  chinput.ReadButtons(&b);

  if (b[Up] || b[Down] || b[Left] || b[Right]) {
    for (int32_t i = TrailLength - 1; i >= 1; --i) {
      trailX[i] = trailX[i - 1];
      trailY[i] = trailY[i - 1];
    }
  }

  const int32_t v = 10 - powerStock[PowerSpeed];
  const double diagonal = 0.7 * v;
  int32_t x = trailX[0];
  int32_t y = trailY[0];
  if (b[Up] && b[Left]) {
    y = static_cast<int32_t>(y - diagonal);
    x = static_cast<int32_t>(x - diagonal);
  } else if (b[Up] && b[Right]) {
    y = static_cast<int32_t>(y - diagonal);
    x = static_cast<int32_t>(x + diagonal);
  } else if (b[Down] && b[Left]) {
    y = static_cast<int32_t>(y + diagonal);
    x = static_cast<int32_t>(x - diagonal);
  } else if (b[Down] && b[Right]) {
    y = static_cast<int32_t>(y + diagonal);
    x = static_cast<int32_t>(x + diagonal);
  } else if (b[Up]) {
    y -= v;
  } else if (b[Down]) {
    y += v;
  } else if (b[Left]) {
    x -= v;
  } else if (b[Right]) {
    x += v;
  }
  if (x < 0) x = 0;
  if (x > 320) x = 320;
  if (y < 20) y = 20;
  if (y > 240) y = 240;
  trailX[0] = x;
  trailY[0] = y;

  if (b[Button3] && powerCount != 0) {
    const int32_t s = (powerCount - 1) % 9;
    if (powerStock[s] != 0) {
      powerStock[s] -= 1;
      if (s == PowerLaser) {
        powerStock[PowerWave] = 1;
      } else if (s == PowerWave) {
        powerStock[PowerLaser] = 2;
      }
      powerCount = 0;
    }
  }

  if (!b[Button2]) {
    formationLatch = 0;
  } else if (formationLatch == 0) {
    formation += 1;
    formationLatch = 1;
  }

  const int32_t n = OptionCount();
  const int32_t shape = formation % 4;
  switch (shape) {
    case Trail:
      for (int32_t i = 0; i < 3; ++i) {
        options[i].x = trailX[5 * (i + 1)];
        options[i].y = trailY[5 * (i + 1)];
      }
      break;
    case Rear:
      if (n == 1) {
        options[0] = {x - 20, y};
      } else if (n == 2) {
        options[0] = {x - 20, y + 10};
        options[1] = {x - 20, y - 10};
      } else if (n == 3) {
        options[0] = {x - 20, y + 20};
        options[1] = {x - 20, y - 20};
        options[2] = {x - 15, y};
      }
      break;
    case Front:
      if (n == 1) {
        options[0] = {x + 30, y};
      } else if (n == 2) {
        options[0] = {x + 30, y + 30};
        options[1] = {x + 30, y - 30};
      } else if (n == 3) {
        options[0] = {x + 30, y + 30};
        options[1] = {x + 30, y - 30};
        options[2] = {x - 30, y};
      }
      break;
    case Orbit: {
      const float rho = 40 * SinTable[ReduceDegrees(2 * frame)];
      const int32_t base = ReduceDegrees(6 * frame);
      int32_t angles[3] = {base, ReduceDegrees(base + 180), 0};
      if (n == 3) {
        angles[1] = ReduceDegrees(base + 120);
        angles[2] = ReduceDegrees(base + 240);
      }
      for (int32_t i = 0; i < n; ++i) {
        options[i].x = static_cast<int32_t>(x + rho * CosTable[angles[i]]);
        options[i].y = static_cast<int32_t>(y + rho * SinTable[angles[i]]);
      }
      break;
    }
  }

  if (b[Button1]) {
    const bool evenFrame = frame % 2 == 0;
    if (powerStock[PowerWave] == 0) {
      if (evenFrame) FireWave(x + 6, y, 10.0f);
    } else if (powerStock[PowerLaser] == 2) {
      if (evenFrame) {
        FireShot(x + 6, y, 12.0f, 0);
        FireShot(x + 4, y - 16, 12.0f, 0);
        FireShot(x + 4, y + 16, 12.0f, 0);
      }
    } else {
      laserOn = 1;
    }

    if ((powerStock[PowerHoming] == 1 && frame % 16 == 0) ||
        (powerStock[PowerHoming] == 0 && frame % 8 == 0)) {
      FireMissile(x, y, 6, 20);
    }

    if (evenFrame) {
      if (shape == Trail || shape == Rear) {
        for (int32_t i = 0; i < n; ++i) FireShot(options[i].x, options[i].y, 12.0f, 0);
      } else if (shape == Front) {
        if (n == 1) {
          FireShot(options[0].x, options[0].y, 12.0f, 1.0f);
        } else if (n == 2) {
          FireShot(options[1].x, options[1].y, 12.0f, -1.0f);
          FireShot(options[0].x, options[0].y, 12.0f, 1.0f);
        } else if (n == 3) {
          FireShot(options[2].x, options[2].y, 12.0f, 0);
          FireShot(options[1].x, options[1].y, 12.0f, -1.0f);
          FireShot(options[0].x, options[0].y, 12.0f, 1.0f);
        }
      } else {
        for (int32_t i = 0; i < n; ++i) FireAimed(options[i].x, options[i].y);
      }
    }
  }

  ++frame;
}

void Player::Draw() {
  if (!active) return;
  const int32_t x = trailX[0];
  const int32_t y = trailY[0];
  const int32_t n = OptionCount();
  for (int32_t i = 0; i < n; ++i) {
    // The options glow from 255 down to 0 and back in about 128 frames.
    chdraw.DrawSprite(options[i].x - 16, options[i].y - 16, SheetMyOption, i, Add,
                      TriangleWave(4 * frame, 255, 510));
  }

  if (invulnerable == 0 || frame % 2 != 0) {
    chdraw.DrawSprite(x - halfWidth, y - halfHeight, SheetMyChar, 0, Keyed, 255);
  } else {
    invulnerable -= 1;
  }

  if (laserOn) {
    const int32_t cell = TriangleWave(frame, 3, 6);
    const int32_t level = 255 - random.Next() % 128;
    if (powerStock[PowerLaser] == 0) {
      chdraw.DrawSprite(x + halfWidth, y - 16, SheetMyShotL2, cell, Add, level);
    } else {
      chdraw.DrawSprite(x + halfWidth, y - 8, SheetMyShotL1, cell, Add, level);
    }
  }
}

void Player::FireWave(int32_t x, int32_t y, float vx) {
  playerShots->Spawn(static_cast<float>(x), static_cast<float>(y), vx, 0, PlayerShotWave,
                     MotionStraight, LookSprite);
}

void Player::FireShot(int32_t x, int32_t y, float vx, float vy) {
  playerShots->Spawn(static_cast<float>(x), static_cast<float>(y), vx, vy, PlayerShotPlain,
                     MotionStraight, LookSprite);
}

void Player::FireMissile(int32_t x, int32_t y, int32_t directions, int32_t radius) {
  const int32_t a = ReduceDegrees((360 / directions) * (missileTurn % directions));
  playerShots->Spawn(x + radius * CosTable[a], y + radius * SinTable[a], 3 * CosTable[a],
                     3 * SinTable[a], PlayerShotMissile, MotionHoming, LookMissile);
  missileTurn += 1;
}

void Player::FireAimed(int32_t ox, int32_t oy) {
  const int32_t px = trailX[0];
  const int32_t py = trailY[0];
  int64_t best = 2147483647;
  int32_t found = -1;
  for (int32_t i = 0; i < Enemy::Capacity; ++i) {
    const EnemyRecord& e = enemies->records[i];
    if (!e.active) continue;
    const int64_t d =
        SquaredDistance(static_cast<int64_t>(e.x - px), static_cast<int64_t>(e.y - py));
    if (d == 0) continue;
    if (d <= best) {
      best = d;
      found = i;
    }
  }

  float fx;
  float fy;
  float length;
  if (found >= 0) {
    const EnemyRecord& e = enemies->records[found];
    fx = e.x - ox;
    fy = e.y - oy;
    length = std::sqrt(static_cast<float>(best)) * (1.0f / 12.0f);
  } else {
    fx = static_cast<float>(420 - ox);
    fy = static_cast<float>(py - oy);
    length = std::sqrt(fx * fx + fy * fy) * (1.0f / 12.0f);
  }
  FireShot(ox, oy, fx / length, fy / length);
}
