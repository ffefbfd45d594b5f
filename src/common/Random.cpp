// std::minstd_rand is fully specified by the standard, so its sequence is the same everywhere.
#include "common/Random.h"

#include <random>

namespace {
std::minstd_rand engine;
}

namespace Random {

void Seed(uint32_t seed) {
  engine.seed(seed);
}

int32_t Next() {
  return static_cast<int32_t>(engine());
}

}  // namespace Random
