// The player's ship with its up to three options and the nine power-up slots of the HUD.
#pragma once

#include <cstdint>

#include "actors/ActorContext.h"

class Pshot;
class Enemy;
struct ButtonState;

enum PowerSlot : int32_t {
  PowerSpeed = 0,
  PowerMissile = 1,
  PowerHoming = 2,
  PowerWave = 3,
  PowerZShot = 4,
  PowerLaser = 5,
  PowerALaser = 6,
  PowerOption = 7,
  PowerShield = 8,
};

enum Formation : int32_t { Trail = 0, Rear = 1, Front = 2, Orbit = 3 };

struct OptionPosition {
  int32_t x = 0;
  int32_t y = 0;
};

// The ship as a saved game carries it: plain data, no links.
struct PlayerState {
  static constexpr int32_t TrailLength = 21;

  uint8_t active = 0;
  uint8_t controllable = 0;
  int32_t trailX[TrailLength] = {};
  int32_t trailY[TrailLength] = {};
  int32_t invulnerable = 0;
  int32_t halfWidth = 16;
  int32_t halfHeight = 16;
  int32_t hp = 0;
  int32_t powerCount = 0;
  int32_t powerStock[9] = {};
  uint8_t laserOn = 0;
  int32_t frame = 0;
  OptionPosition options[3];

  // Module-level values of the unit: they live for the whole run, never reset between games.
  int32_t formation = 0;
  uint8_t formationLatch = 0;
  int32_t missileTurn = 0;
};

class Player : public PlayerState {
 public:
  explicit Player(const ActorContext& context);

  void Place(int32_t x, int32_t y, bool resetSize);
  void Update();
  void Draw();

  void FireWave(int32_t x, int32_t y, float vx);
  void FireShot(int32_t x, int32_t y, float vx, float vy);
  void FireMissile(int32_t x, int32_t y, int32_t directions, int32_t radius);
  void FireAimed(int32_t x, int32_t y);

  // Options in use: 3 - powerStock[PowerOption].
  int32_t OptionCount() const { return 3 - powerStock[PowerOption]; }

  Pshot* playerShots = nullptr;
  Enemy* enemies = nullptr;
  Chdraw& chdraw;
  Chinput& chinput;
  Random& random;

 private:
  // The steps of Update, in the order it takes them.
  void Steer(const ButtonState& b);
  void TakePowerUp();
  void SwitchFormation(bool held);
  void PlaceOptions();
  void Fire();
  void FireMainWeapon(bool evenFrame);
  void FireFromOptions();
};
