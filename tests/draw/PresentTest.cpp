// Presentation: the three display ways, snapshots, cross-fades and screen jitter.
#include <gtest/gtest.h>

#include "draw/Chdraw.h"
#include "support/FakeWindow.h"

namespace {

using platform::Rect;

class Presenting : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(draw.Create(&window, 320, 240, true, 16));
    draw.doubled = true;
  }
  const testing_support::Presentation& Last() const { return window.screen->presented.back(); }
  bool CanvasIsBlack() const {
    for (int y = 0; y < 240; ++y) {
      for (int x = 0; x < 320; ++x) {
        if (draw.canvas->PixelAt(x, y) != 0) return false;
      }
    }
    return true;
  }
  // Every pixel of the canvas holds its own x in the low bits, its row in the high bits.
  void PaintCanvas() {
    for (int y = 0; y < 240; ++y) {
      for (int x = 0; x < 320; ++x) {
        draw.canvas->SetPixel(x, y, static_cast<uint16_t>((y & 63) << 10 | (x & 0x3FF)));
      }
    }
  }
  testing_support::FakeWindow window;
  Random random;
  Chdraw draw{random};
};

TEST_F(Presenting, TheThreeWays) {
  ASSERT_TRUE(draw.Present());
  EXPECT_TRUE(Last().scaled);
  EXPECT_EQ(Last().destination, (Rect{0, 0, 640, 480})) << "doubled fills the 640x480 screen";

  draw.doubled = false;
  ASSERT_TRUE(draw.Present());
  EXPECT_FALSE(Last().scaled);
  EXPECT_EQ(Last().destination, (Rect{160, 120, 480, 360})) << "1:1 in the middle";

  ASSERT_TRUE(draw.Create(&window, 320, 240, false, 16));
  ASSERT_TRUE(draw.Present());
  const Rect& w = window.screen->windowRect;
  EXPECT_EQ(Last().destination, (Rect{w.left, w.top, w.left + 320, w.top + 240}))
      << "the window's client area, in screen coordinates";
  EXPECT_EQ(Last().source, (Rect{0, 0, 320, 240}));
}

// Doubled, a canvas of another size is stretched to twice its size about the screen's centre.
TEST_F(Presenting, DoubledCentresACanvasOfAnySize) {
  ASSERT_TRUE(draw.Create(&window, 160, 120, true, 16));
  ASSERT_TRUE(draw.Present());
  EXPECT_TRUE(Last().scaled);
  EXPECT_EQ(Last().source, (Rect{0, 0, 160, 120}));
  EXPECT_EQ(Last().destination, (Rect{160, 120, 480, 360}));
}

TEST_F(Presenting, PresentShowsTheCanvasThenClearsIt) {
  PaintCanvas();
  const uint16_t sample = draw.canvas->PixelAt(5, 7);
  ASSERT_TRUE(draw.Present());
  EXPECT_EQ(Last().pixels[7 * 320 + 5], sample);
  EXPECT_TRUE(CanvasIsBlack());
}

TEST_F(Presenting, AFailedCopyLeavesTheCanvasUncleared) {
  PaintCanvas();
  window.screen->failBlit = true;
  EXPECT_FALSE(draw.Present());
  EXPECT_FALSE(draw.PresentEffect(0, EffectKeep | EffectMix));
  EXPECT_FALSE(CanvasIsBlack());
  window.screen->failBlit = false;
  EXPECT_TRUE(draw.Present());
  EXPECT_TRUE(CanvasIsBlack());
}

TEST_F(Presenting, SnapshotThenLevelZeroMixShowsTheSnapshot) {
  PaintCanvas();
  ASSERT_TRUE(draw.Snapshot());
  const uint16_t saved = draw.canvas->PixelAt(100, 100);
  draw.canvas->Fill(0x1234);  // the next frame, drawn anew
  ASSERT_TRUE(draw.PresentEffect(0, EffectKeep | EffectMix));
  EXPECT_EQ(Last().pixels[100 * 320 + 100], saved);
  EXPECT_TRUE(CanvasIsBlack());
}

TEST_F(Presenting, EffectFlagValues) {
  auto fillEffect = [&](uint16_t v) {
    draw.effectSurface->Fill(v);
    draw.canvas->Fill(0x5555);
  };
  // Plain: exactly Present (the canvas is shown, the effect surface untouched).
  fillEffect(0x0F0F);
  ASSERT_TRUE(draw.PresentEffect(77, EffectKeep | EffectPlain));
  EXPECT_EQ(Last().pixels[0], 0x5555);
  EXPECT_EQ(draw.effectSurface->PixelAt(0, 0), 0x0F0F);
  // Plain after a black clear: Present, and the effect surface left black.
  fillEffect(0x0F0F);
  ASSERT_TRUE(draw.PresentEffect(77, EffectClearBlack | EffectPlain));
  EXPECT_EQ(Last().pixels[0], 0x5555);
  EXPECT_EQ(draw.effectSurface->PixelAt(0, 0), 0);
  // A white clear, then nothing composed: the white effect surface is shown.
  fillEffect(0x0F0F);
  ASSERT_TRUE(draw.PresentEffect(77, EffectClearWhite));
  EXPECT_EQ(Last().pixels[0], 0xFFFF);
  // No composition, or two at once, or two starts at once: nothing composed, the effect
  // surface shown unchanged, the canvas cleared.
  for (int32_t effect : {0x001, 0xC01, 0x301, 0x003, 0x005}) {
    fillEffect(0x0F0F);
    ASSERT_TRUE(draw.PresentEffect(128, static_cast<EffectFlags>(effect))) << std::hex << effect;
    EXPECT_EQ(Last().pixels[0], 0x0F0F) << std::hex << effect;
    EXPECT_TRUE(CanvasIsBlack()) << std::hex << effect;
  }
  // Add: the canvas added onto the effect surface.
  draw.effectSurface->Fill(0x1082);
  draw.canvas->Fill(0x1082);
  ASSERT_TRUE(draw.PresentEffect(255, EffectKeep | EffectAdd));
  EXPECT_EQ(Last().pixels[0], 0x2104);
}

TEST_F(Presenting, CrossFadeMixesTheNewFrameIntoTheOldPicture) {
  draw.effectSurface->Fill(0);
  draw.canvas->Fill(0xFFFF);
  ASSERT_TRUE(draw.PresentEffect(128, EffectKeep | EffectMix));
  EXPECT_EQ(Last().pixels[0], 0x7BEF) << "level 128 is the exact half mix";
  draw.canvas->Fill(0xFFFF);
  ASSERT_TRUE(draw.PresentEffect(128, EffectKeep | EffectMix));
  EXPECT_EQ(Last().pixels[0], (0x7BEF >> 1 & 0x7BEF) + 0x7BEF) << "each step mixes into the last";
}

TEST_F(Presenting, JitterAtLevelZeroCopiesUnshiftedAndSpendsARandomValuePerRow) {
  PaintCanvas();
  std::vector<uint16_t> frame;
  for (int y = 0; y < 240; ++y) {
    for (int x = 0; x < 320; ++x) frame.push_back(draw.canvas->PixelAt(x, y));
  }
  draw.randomIndex = 10;
  ASSERT_TRUE(draw.PresentEffect(0, EffectKeep | EffectJitter));
  EXPECT_EQ(draw.randomIndex, static_cast<uint8_t>(10 + 240));
  EXPECT_EQ(Last().pixels, frame);
}

TEST_F(Presenting, JitterShiftsEveryRowAndKeepsTheUncoveredEnds) {
  for (int32_t i = 0; i < 256; ++i) draw.randomTable[i] = (i * 97 + 13) % 256;
  draw.randomIndex = 0;
  draw.effectSurface->Fill(0x7777);  // the previous shown frame
  PaintCanvas();
  ASSERT_TRUE(draw.PresentEffect(16, EffectKeep | EffectJitter));
  const auto& shown = Last().pixels;
  for (int32_t y = 0; y < 240; ++y) {
    const int32_t offset = ((16 * draw.randomTable[y % 256]) >> 8) - 8;
    ASSERT_GE(offset, -8);
    ASSERT_LE(offset, 7);
    for (int32_t x = 0; x < 320; ++x) {
      const int32_t from = x - offset;
      const uint16_t expected =
          (from >= 0 && from < 320) ? static_cast<uint16_t>((y & 63) << 10 | from) : 0x7777;
      ASSERT_EQ(shown[y * 320 + x], expected) << "x " << x << " y " << y;
    }
  }
}

}  // namespace
