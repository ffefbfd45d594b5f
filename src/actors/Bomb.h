// Explosion effects: 24 frames of additive clouds, a ring of pieces when effects are on.
#pragma once

#include <cstdint>

struct GameSettings;

struct BombRecord {
  uint8_t active = 0;
  int32_t x = 0;
  int32_t y = 0;
  int32_t kind = 0;
  int32_t age = 0;
  int32_t variant = 0;
};

class Bomb {
 public:
  static constexpr int32_t Capacity = 20;

  void Spawn(int32_t x, int32_t y, int32_t kind);
  void Update();
  void Draw();

  BombRecord records[Capacity];
  const GameSettings* settings = nullptr;
};
