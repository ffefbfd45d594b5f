// The enemy set: 30 slots, the type table and the motion scripts that drive every enemy.
#pragma once

#include <cstdint>

#include "actors/ActorContext.h"
#include "draw/SheetSlot.h"

class Player;
class Eshot;

struct EnemyRecord {
  uint8_t active = 0;
  float x = 0;
  float y = 0;
  int32_t hp = 0;
  int32_t flash = 0;
  uint8_t carriesItem = 0;
  uint8_t lockedOn = 0;
  int32_t type = 0;
  int32_t step = 0;
  int32_t stepFrames = 0;
  int32_t age = 0;
  float spin = 0;
};

struct EnemyType {
  int32_t score;
  SheetSlot sheet;
  int32_t cell;
  int32_t boxWidth;
  int32_t boxHeight;
  int32_t halfWidth;
  int32_t halfHeight;
  int32_t hitPoints;
};

// What an enemy fires in every frame of a motion step.
enum FirePattern : int32_t {
  PatternNone = 0,
  PatternAimed = 1,       // one small shot at the ship
  PatternAimedLarge = 2,  // one large shot at the ship
  PatternBurst = 3,       // six shots of random kinds and ways, faster every frame
  PatternRotor = 4,       // four shots along a turning Lissajous figure
  PatternSpray = 5,       // one slow shot to the left, up or down at random
  PatternHomingPair = 6,  // two homing shots, one up and one down
};

struct MotionStep {
  int32_t dx;
  int32_t dy;
  int32_t frames;
  int32_t fire;  // a FirePattern; any other value fires nothing
  int32_t move;
};

struct MotionScript {
  MotionStep steps[256];
};

extern const EnemyType EnemyTypes[30];
extern const MotionScript MotionScripts[30];

// The pool as a saved game carries it.
struct EnemyState {
  static constexpr int32_t Capacity = 30;
  EnemyRecord records[Capacity];
};

class Enemy : public EnemyState {
 public:
  explicit Enemy(const ActorContext& context);

  void Spawn(float x, float y, int32_t type, bool carriesItem);
  void Update();
  void Draw();
  void FireFan(int32_t x, int32_t y, float speed, int64_t dx, int64_t dy, int32_t count,
               int32_t spacing, int32_t angleStep, int32_t shotKind);
  void FireHoming(int32_t x, int32_t y, int32_t vx, int32_t vy, int32_t shotKind);

  Player* player = nullptr;
  Eshot* enemyShots = nullptr;
  Chdraw& chdraw;
  Random& random;
};
