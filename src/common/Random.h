// The game's one random source. Seeded once at start-up (calendar time, or --seed); the same
// seed and the same buttons per frame give the same game on any machine. Nothing else in the
// program may draw random numbers.
#pragma once

#include <cstdint>

namespace Random {

void Seed(uint32_t seed);
// A fresh non-negative integer; callers take it mod n.
int32_t Next();

}  // namespace Random
