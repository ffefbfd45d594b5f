// Explosion effects: 24 frames of additive clouds, a ring of pieces when effects are on.
#pragma once

#include <cstdint>

#include "actors/ActorContext.h"

struct GameSettings;

// What blew up; any other kind is shown as nothing.
enum BombKind : int32_t {
  BombEnemy = 0,
  BombShipHit = 1,
  BombShipDestroyed = 2,
};

struct BombRecord {
  uint8_t active = 0;
  int32_t x = 0;
  int32_t y = 0;
  BombKind kind = BombEnemy;
  int32_t age = 0;
  int32_t variant = 0;
};

// The pool as a saved game carries it.
struct BombState {
  static constexpr int32_t Capacity = 20;
  BombRecord records[Capacity];
};

class Bomb : public BombState {
 public:
  explicit Bomb(const ActorContext& context);

  void Spawn(int32_t x, int32_t y, BombKind kind);
  void Update();
  void Draw();

  const GameSettings* settings = nullptr;
  Chdraw& chdraw;
  Random& random;
};
