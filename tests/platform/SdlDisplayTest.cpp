// Where full screen puts the 640x480 logical screen on outputs of every shape: the largest whole
// factor that fits, never below 1, centred.
#include <gtest/gtest.h>

#include "platform/sdl/SdlPlatform.h"

namespace {

TEST(LogicalScreenPlacement, LargestWholeFactorThatFitsCentred) {
  const struct {
    int32_t width, height, scale, x, y;
  } rows[] = {
      {640, 480, 1, 0, 0},       // exactly one logical screen
      {1280, 1024, 2, 0, 32},    // 5:4, bars above and below
      {1920, 1080, 2, 320, 60},  // 16:9: 2.25 high is no whole factor
      {1280, 960, 2, 0, 0},     {2560, 1440, 3, 320, 0}, {3840, 2160, 4, 640, 120},
      {1279, 959, 1, 319, 239},  // a pixel short of a factor of 2 in both directions
      {600, 400, 1, -20, -40},   // smaller than the logical screen: cut evenly on both sides
  };
  for (const auto& r : rows) {
    const platform::LogicalScreenPlacement p = platform::PlaceLogicalScreen(r.width, r.height);
    EXPECT_EQ(p.scale, r.scale) << r.width << "x" << r.height;
    EXPECT_EQ(p.x, r.x) << r.width << "x" << r.height;
    EXPECT_EQ(p.y, r.y) << r.width << "x" << r.height;
  }
}

}  // namespace
