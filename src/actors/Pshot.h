// The player-shot pool: triple shots, waves, homing missiles and option shots.
#pragma once

#include <cstdint>

#include "actors/ActorContext.h"
#include "actors/ShotMotion.h"
#include "draw/SheetSlot.h"

class Enemy;

// How a player shot is drawn: its kind's sprite, or a missile's fading trail.
enum ShotLook : int32_t {
  LookSprite = 0,
  LookMissile = 2,
};

struct PlayerShotRecord {
  uint8_t active = 0;
  float trailX[14] = {};
  float trailY[14] = {};
  float vx = 0;
  float vy = 0;
  int32_t kind = 0;
  ShotMotion motion = MotionStraight;
  ShotLook look = LookSprite;
  int32_t age = 0;
  float target = 0;
};

struct PlayerShotKind {
  int32_t damage;
  SheetSlot sheet;
  int32_t cell;
  int32_t width;
  int32_t height;
};

extern const PlayerShotKind PlayerShotKinds[20];

// The pool as a saved game carries it.
struct PshotState {
  static constexpr int32_t Capacity = 80;
  PlayerShotRecord records[Capacity];
};

class Pshot : public PshotState {
 public:
  explicit Pshot(const ActorContext& context);

  void Spawn(float x, float y, float vx, float vy, int32_t kind, ShotMotion motion, ShotLook look);
  void Update();
  void Draw();

  Enemy* enemies = nullptr;
  Chdraw& chdraw;
};
