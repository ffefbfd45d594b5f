// The screenshot of the next presented picture, as both hosts take it: only a picture presented
// after the request, only the first of them, the shown part of the surface alone, and handed
// over once.
#include <gtest/gtest.h>

#include <vector>

#include "platform/Bitmap.h"
#include "platform/PresentCapture.h"
#include "platform/Surface.h"

namespace {

using platform::PresentCapture;
using platform::Rect;
using platform::Surface;

// A surface whose every pixel is `value`.
Surface Filled(uint16_t value) {
  Surface s(8, 6, platform::GreenMask565);
  s.Fill(value);
  return s;
}

// The decoded capture's size and first pixel packed back.
struct Shot {
  int32_t width, height;
  uint16_t pixel;
};
Shot Decode(const std::vector<uint8_t>& bmp) {
  platform::Image im;
  EXPECT_TRUE(platform::DecodeBitmap(bmp.data(), bmp.size(), &im));
  if (im.rgb.empty()) return {0, 0, 0};
  return {im.width, im.height,
          platform::PackPixel(im.rgb[0], im.rgb[1], im.rgb[2], platform::GreenMask565)};
}

TEST(PresentCapture, KeepsTheFirstPictureAfterTheRequestAndHandsItOverOnce) {
  const Surface red = Filled(0xF800);
  const Surface green = Filled(0x07E0);
  PresentCapture capture;
  std::vector<uint8_t> bmp = {1, 2, 3};

  capture.OnPresented(red, Rect{0, 0, 8, 6});
  EXPECT_FALSE(capture.Take(&bmp)) << "nothing was asked for";
  EXPECT_TRUE(bmp.empty());

  capture.Request();
  EXPECT_FALSE(capture.Take(&bmp)) << "nothing presented since";
  capture.OnPresented(green, Rect{0, 0, 8, 6});
  EXPECT_FALSE(capture.Take(&bmp)) << "the request ended with the last Take";

  capture.Request();
  capture.OnPresented(green, Rect{2, 1, 7, 4});
  capture.OnPresented(red, Rect{0, 0, 8, 6});
  ASSERT_TRUE(capture.Take(&bmp));
  const Shot shot = Decode(bmp);
  EXPECT_EQ(shot.width, 5);
  EXPECT_EQ(shot.height, 3);
  EXPECT_EQ(shot.pixel, 0x07E0) << "the first picture after the request";
  EXPECT_FALSE(capture.Take(&bmp));
  EXPECT_TRUE(bmp.empty());

  // A second request drops a picture kept and not taken.
  capture.Request();
  capture.OnPresented(red, Rect{0, 0, 8, 6});
  capture.Request();
  capture.OnPresented(green, Rect{0, 0, 8, 6});
  ASSERT_TRUE(capture.Take(&bmp));
  EXPECT_EQ(Decode(bmp).pixel, 0x07E0);
}

TEST(PresentCapture, APictureThatCannotBeWrittenKeepsTheRequestOpen) {
  const Surface green = Filled(0x07E0);
  PresentCapture capture;
  std::vector<uint8_t> bmp;
  capture.Request();
  capture.OnPresented(green, Rect{3, 3, 3, 5});  // no width
  capture.OnPresented(green, Rect{0, 0, 4, 4});
  ASSERT_TRUE(capture.Take(&bmp));
  EXPECT_EQ(Decode(bmp).width, 4);
}

}  // namespace
