// The power capsules dropped by destroyed carriers.
#pragma once

#include <cstdint>

#include "actors/ActorContext.h"

struct ItemRecord {
  uint8_t active = 0;
  int32_t x = 0;
  int32_t y = 0;
  float vx = 0;
  float vy = 0;
  int32_t age = 0;
};

// The pool as a saved game carries it.
struct ItemState {
  static constexpr int32_t Capacity = 10;
  ItemRecord records[Capacity];
};

class Item : public ItemState {
 public:
  explicit Item(const ActorContext& context);

  void Spawn(int32_t x, int32_t y);
  void Update();
  void Draw();

  Chdraw& chdraw;
  Random& random;
};
