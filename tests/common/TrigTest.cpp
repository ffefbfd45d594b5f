// The trigonometric tables: the values the game has always played with, ready before main.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>

#include "common/Trig.h"

namespace {

// Read while the program's globals are made, before main: a test program or tool whose first
// reader runs this early must not see empty tables.
const float quarterSineBeforeMain = SinTable[90];
const float halfCosineBeforeMain = CosTable[180];

TEST(Trig, HoldTheirValuesBeforeMain) {
  EXPECT_EQ(quarterSineBeforeMain, 1.0f);
  EXPECT_EQ(halfCosineBeforeMain, -1.0f);
}

uint32_t Bits(float f) {
  uint32_t u = 0;
  std::memcpy(&u, &f, sizeof u);
  return u;
}

// Bit for bit the floats of the C library's sin and cos of the same double angles: every frame of
// the committed replays depends on the last bit of each.
TEST(Trig, MatchTheLibraryToTheLastBit) {
  const double twoPi = 6.283185307179586;
  for (int i = 0; i < 360; ++i) {
    const long double wide = static_cast<long double>(i) * (1.0 / 360.0) * twoPi;
    const double x = static_cast<double>(wide);
    EXPECT_EQ(Bits(SinTable[i]), Bits(static_cast<float>(std::sin(x)))) << "sin of " << i;
    EXPECT_EQ(Bits(CosTable[i]), Bits(static_cast<float>(std::cos(x)))) << "cos of " << i;
  }
}

}  // namespace
