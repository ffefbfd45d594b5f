// The game's one random source: an engine owned by the game object and handed by reference to
// whatever draws lots. Seeded once at start-up (calendar time, or --seed); the same seed and the
// same buttons per frame give the same game on any machine. Nothing else in the program may draw
// random numbers. It is plain data, so a saved game carries its place in the sequence.
#pragma once

#include <cstdint>
#include <random>

class Random {
 public:
  void Seed(uint32_t seed) { engine_.seed(seed); }
  // A fresh non-negative integer; callers take it mod n.
  int32_t Next() { return static_cast<int32_t>(engine_()); }

  bool operator==(const Random& other) const { return engine_ == other.engine_; }
  bool operator!=(const Random& other) const { return !(*this == other); }

 private:
  // std::minstd_rand is fully specified by the standard, so its sequence is the same everywhere.
  std::minstd_rand engine_;
};
