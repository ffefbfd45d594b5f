// The enemy-shot pool: straight bullets and homing shots with 24-point trails.
#pragma once

#include <cstdint>

#include "actors/ActorContext.h"
#include "actors/ShotMotion.h"
#include "draw/SheetSlot.h"

class Player;
struct GameSettings;

struct EnemyShotRecord {
  uint8_t active = 0;
  float trailX[24] = {};
  float trailY[24] = {};
  float vx = 0;
  float vy = 0;
  int32_t kind = 0;
  ShotMotion motion = MotionStraight;
  int32_t trail = 0;
  int32_t age = 0;
};

struct EnemyShotKind {
  SheetSlot sheet;
  int32_t cell;
  int32_t width;
  int32_t height;
};

extern const EnemyShotKind EnemyShotKinds[20];

// The pool as a saved game carries it.
struct EshotState {
  static constexpr int32_t Capacity = 300;
  EnemyShotRecord records[Capacity];
};

class Eshot : public EshotState {
 public:
  explicit Eshot(const ActorContext& context);

  void Spawn(float x, float y, float vx, float vy, int32_t kind, ShotMotion motion, int32_t trail);
  void Update();
  void Draw();

  Player* player = nullptr;
  const GameSettings* settings = nullptr;
  Chdraw& chdraw;
};
