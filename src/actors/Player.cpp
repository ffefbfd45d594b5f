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

// Where each option sits, from the ship, in the two fixed formations: row n - 1 for n options.
constexpr OptionPosition RearOffsets[3][3] = {
    {{-20, 0}},
    {{-20, 10}, {-20, -10}},
    {{-20, 20}, {-20, -20}, {-15, 0}},
};
constexpr OptionPosition FrontOffsets[3][3] = {
    {{30, 0}},
    {{30, 30}, {30, -30}},
    {{30, 30}, {30, -30}, {-30, 0}},
};

// The vertical speed of each option's shot in the front formation: the first option (below the
// ship once there are two) fans down, the second up, the third, behind the ship, fires straight.
constexpr float FrontSpread[3] = {1.0f, -1.0f, 0.0f};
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
  Steer(b);
  if (b[Button3]) TakePowerUp();
  SwitchFormation(b[Button2]);
  PlaceOptions();
  if (b[Button1]) Fire();
  ++frame;
}

void Player::Steer(const ButtonState& b) {
  if (b[Up] || b[Down] || b[Left] || b[Right]) {
    for (int32_t i = TrailLength - 1; i >= 1; --i) {
      trailX[i] = trailX[i - 1];
      trailY[i] = trailY[i - 1];
    }
  }

  // With opposite keys pressed together, Up and Left take precedence.
  const int32_t dy = b[Up] ? -1 : b[Down] ? 1 : 0;
  const int32_t dx = b[Left] ? -1 : b[Right] ? 1 : 0;
  const int32_t v = 10 - powerStock[PowerSpeed];
  int32_t x = trailX[0];
  int32_t y = trailY[0];
  if (dx != 0 && dy != 0) {
    // 0.7 of the speed on each axis, the sum cut toward zero.
    const double diagonal = 0.7 * v;
    y = static_cast<int32_t>(y + dy * diagonal);
    x = static_cast<int32_t>(x + dx * diagonal);
  } else {
    y += dy * v;
    x += dx * v;
  }
  if (x < 0) x = 0;
  if (x > 320) x = 320;
  if (y < 20) y = 20;
  if (y > 240) y = 240;
  trailX[0] = x;
  trailY[0] = y;
}

void Player::TakePowerUp() {
  if (powerCount == 0) return;
  const int32_t s = (powerCount - 1) % 9;
  if (powerStock[s] == 0) return;
  powerStock[s] -= 1;
  // The laser and the wave shut each other out: taking either gives the other its whole stock.
  if (s == PowerLaser) {
    powerStock[PowerWave] = 1;
  } else if (s == PowerWave) {
    powerStock[PowerLaser] = 2;
  }
  powerCount = 0;
}

void Player::SwitchFormation(bool held) {
  if (!held) {
    formationLatch = 0;
  } else if (formationLatch == 0) {
    formation += 1;
    formationLatch = 1;
  }
}

void Player::PlaceOptions() {
  const int32_t x = trailX[0];
  const int32_t y = trailY[0];
  const int32_t n = OptionCount();
  auto placeAt = [&](const OptionPosition(&offsets)[3][3]) {
    if (n < 1 || n > 3) return;
    for (int32_t i = 0; i < n; ++i) {
      options[i] = {x + offsets[n - 1][i].x, y + offsets[n - 1][i].y};
    }
  };
  switch (formation % 4) {
    case Trail:
      for (int32_t i = 0; i < 3; ++i) {
        options[i].x = trailX[5 * (i + 1)];
        options[i].y = trailY[5 * (i + 1)];
      }
      break;
    case Rear:
      placeAt(RearOffsets);
      break;
    case Front:
      placeAt(FrontOffsets);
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
}

void Player::Fire() {
  const bool evenFrame = frame % 2 == 0;
  FireMainWeapon(evenFrame);
  if ((powerStock[PowerHoming] == 1 && frame % 16 == 0) ||
      (powerStock[PowerHoming] == 0 && frame % 8 == 0)) {
    FireMissile(trailX[0], trailY[0], 6, 20);
  }
  if (evenFrame) FireFromOptions();
}

// The wave, the three-way shot or the laser beam, whichever the stock leaves the ship.
void Player::FireMainWeapon(bool evenFrame) {
  const int32_t x = trailX[0];
  const int32_t y = trailY[0];
  if (powerStock[PowerWave] == 0) {
    if (evenFrame) FireWave(x + 6, y, 10.0f);
  } else if (powerStock[PowerLaser] == 2) {
    if (evenFrame) {
      FireShot(x + 6, y, 12.0f, 0);
      FireShot(x + 4, y - 16, 12.0f, 0);
      FireShot(x + 4, y + 16, 12.0f, 0);
    }
  } else {
    // The beam is drawn and hits from this flag; it fires nothing into the pool.
    laserOn = 1;
  }
}

void Player::FireFromOptions() {
  const int32_t n = OptionCount();
  switch (formation % 4) {
    case Trail:
    case Rear:
      for (int32_t i = 0; i < n; ++i) FireShot(options[i].x, options[i].y, 12.0f, 0);
      break;
    case Front:
      // Last option first: the order decides which pool slot each shot takes.
      if (n >= 1 && n <= 3) {
        for (int32_t i = n - 1; i >= 0; --i) {
          FireShot(options[i].x, options[i].y, 12.0f, FrontSpread[i]);
        }
      }
      break;
    default:
      for (int32_t i = 0; i < n; ++i) FireAimed(options[i].x, options[i].y);
      break;
  }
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
