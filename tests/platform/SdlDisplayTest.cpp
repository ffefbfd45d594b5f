// Where the 320x240 picture lands on outputs of every shape: in the window and in full screen
// at the largest whole factor that fits (never below 1), filling with its 4:3 shape kept, or
// pixel for pixel; always centred.
#include <gtest/gtest.h>

#include "platform/sdl/SdlPlatform.h"

namespace {

using platform::Fit;

TEST(PicturePlacement, EachFitOnOutputsOfEveryShape) {
  const struct {
    int32_t outputWidth, outputHeight;
    Fit fit;
    int32_t x, y, width, height;
  } rows[] = {
      {640, 480, Fit::Whole, 0, 0, 640, 480},        // the default window
      {1000, 700, Fit::Whole, 180, 110, 640, 480},   // a window resized by hand: 3 does not fit
      {1024, 768, Fit::Whole, 32, 24, 960, 720},     // 4:3, three times
      {1280, 1024, Fit::Whole, 0, 32, 1280, 960},    // 5:4, bars above and below
      {1920, 1080, Fit::Whole, 320, 60, 1280, 960},  // 16:9: 4.5 high is no whole factor
      {3840, 2160, Fit::Whole, 480, 0, 2880, 2160},
      {959, 719, Fit::Whole, 159, 119, 640, 480},   // a pixel short of 3 in both directions
      {200, 100, Fit::Whole, -60, -70, 320, 240},   // smaller than the picture: cut evenly
      {1920, 1080, Fit::Fill, 240, 0, 1440, 1080},  // height decides
      {1280, 1024, Fit::Fill, 0, 32, 1280, 960},    // width decides
      {1366, 768, Fit::Fill, 171, 0, 1024, 768},
      {1000, 701, Fit::Fill, 32, 0, 935, 701},  // 934.67 rounds to 935
      {1920, 1080, Fit::Unscaled, 800, 420, 320, 240},
      {1024, 768, Fit::Unscaled, 352, 264, 320, 240},
  };
  for (const auto& r : rows) {
    const platform::Placement p =
        platform::PlacePicture(r.outputWidth, r.outputHeight, 320, 240, r.fit);
    const std::string where = std::to_string(r.outputWidth) + "x" + std::to_string(r.outputHeight) +
                              " fit " + std::to_string(static_cast<int>(r.fit));
    EXPECT_EQ(p.x, r.x) << where;
    EXPECT_EQ(p.y, r.y) << where;
    EXPECT_EQ(p.width, r.width) << where;
    EXPECT_EQ(p.height, r.height) << where;
  }
}

}  // namespace
