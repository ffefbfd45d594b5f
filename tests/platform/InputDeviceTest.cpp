// The joystick axis scaling every back end shares: the raw ends reach the range's ends exactly,
// whatever the range, and nothing falls outside it.
#include <gtest/gtest.h>

#include <cstdint>

#include "platform/InputDevice.h"

namespace {

TEST(ScaleAxis, RawPositionsLandInTheRange) {
  struct Case {
    int32_t raw, min, max, scaled;
  } cases[] = {
      {-32768, -100, 100, -100},
      {32767, -100, 100, 100},
      {0, -100, 100, 0},
      {16384, -100, 100, 50},
      {-16384, -100, 100, -50},
      {-1, -100, 100, -1},
      {0, 0, 1, 0},
      {32767, 0, 1, 1},
      {0, 0, 1000, 500},
      {-32768, 7, 7, 7},
      {32767, 7, 7, 7},
      // The widest range: the product stays in 64 bits.
      {-32768, INT32_MIN, INT32_MAX, INT32_MIN},
      {32767, INT32_MIN, INT32_MAX, INT32_MAX},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::ScaleAxis(c.raw, c.min, c.max), c.scaled)
        << c.raw << " in " << c.min << ".." << c.max;
  }
}

}  // namespace
