// The triangle wave against the formulas the three glows were written with before they shared
// it, counter by counter, across their turning points and up to the largest counters they get.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

#include "common/Wave.h"

namespace {

static_assert(TriangleWave(0, 5, 11) == 5 && TriangleWave(5, 5, 11) == 0,
              "usable where a constant is needed");

struct Glow {
  const char* name;
  int32_t (*before)(int32_t n);  // the formula as it stood
  int32_t (*now)(int32_t n);     // the same glow through the helper, as its caller writes it
  int32_t highest;               // the largest counter the caller hands it
  int32_t dimmest, brightest;    // the levels it swings between (odd ones only at a step of 4)
};

const Glow Glows[] = {
    {"title sun",
     [](int32_t n) {
       int32_t glow = 254 - (2 * (n % 254)) % 508;
       if (glow < 0) glow = -glow;
       return glow;
     },
     [](int32_t n) { return TriangleWave(2 * (n % 254), 254, 508); }, INT32_MAX, 0, 254},
    {"power-up in the HUD",
     [](int32_t n) {
       int32_t level = 255 - (4 * (n % 255)) % 510;
       if (level < 0) level = -level;
       return level;
     },
     [](int32_t n) { return TriangleWave(4 * (n % 255), 255, 510); }, INT32_MAX, 1, 255},
    // The ship's frame count is scaled unreduced: 4t fits up to a quarter of the range.
    {"ship's options",
     [](int32_t t) {
       const int32_t level = 255 - (4 * t) % 510;
       return level < 0 ? -level : level;
     },
     [](int32_t t) { return TriangleWave(4 * t, 255, 510); }, INT32_MAX / 4, 1, 255},
};

TEST(TriangleWave, GivesEveryGlowTheLevelsItsOwnFormulaGave) {
  // Windows of counters: from 0 over several turns of each wave, around 2^30, at the frame
  // counter's last value before it wraps to 0 (2051913600), and at each glow's highest counter.
  constexpr int64_t Windows[] = {0, int64_t{1} << 30, 2051913600, INT32_MAX};
  constexpr int64_t Half = 1500;
  for (const Glow& glow : Glows) {
    SCOPED_TRACE(glow.name);
    int32_t lowest = INT32_MAX;
    int32_t highest = INT32_MIN;
    for (int64_t centre : Windows) {
      const int64_t from = std::max<int64_t>(0, std::min<int64_t>(centre, glow.highest) - Half);
      const int64_t to = std::min<int64_t>(glow.highest, centre + Half);
      for (int64_t n = from; n <= to; ++n) {
        const int32_t level = glow.now(static_cast<int32_t>(n));
        ASSERT_EQ(level, glow.before(static_cast<int32_t>(n))) << "counter " << n;
        lowest = std::min(lowest, level);
        highest = std::max(highest, level);
      }
    }
    EXPECT_EQ(lowest, glow.dimmest);
    EXPECT_EQ(highest, glow.brightest);
  }
}

}  // namespace
