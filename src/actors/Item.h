// The power capsules dropped by destroyed carriers.
#pragma once

#include <cstdint>

struct ItemRecord {
  uint8_t active = 0;
  int32_t x = 0;
  int32_t y = 0;
  float vx = 0;
  float vy = 0;
  int32_t age = 0;
};

class Item {
 public:
  static constexpr int32_t Capacity = 10;

  void Spawn(int32_t x, int32_t y);
  void Update();
  void Draw();

  ItemRecord records[Capacity];
};
