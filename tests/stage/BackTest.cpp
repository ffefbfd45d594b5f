// The background: which column and row each layer takes, and when the sheets move on.
#include <gtest/gtest.h>

#include <vector>

#include "draw/Chdraw.h"
#include "input/Chinput.h"
#include "stage/Back.h"
#include "support/Bitmaps.h"
#include "support/FakeWindow.h"
#include "support/RegisteredResources.h"

namespace {

using testing_support::Rgb;

// Three sheets in slots 21..23 whose pixel tells sheet, column and row in even channel values,
// which survive the 5-6-5 saturating add: red = 2 (sheet + 1), green = 2 (x mod 32), blue =
// 2 (y mod 16).
class Background : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(draw.Create(&window, 320, 240, true, 16));
    testing_support::RegisterBitmap("FILLER", 1, 1, [](int32_t, int32_t) { return Rgb{0, 0, 0}; });
    for (int i = 0; i < 21; ++i) ASSERT_TRUE(draw.LoadSheet("FILLER", 0, 0));
    for (int sheet = 0; sheet < 3; ++sheet) {
      const std::string name = "BACK" + std::to_string(sheet + 1);
      testing_support::RegisterBitmap(name, 320, 240, [sheet](int32_t x, int32_t y) {
        return Rgb{static_cast<uint8_t>(2 * (sheet + 1) * 8),
                   static_cast<uint8_t>(2 * (x % 32) * 4), static_cast<uint8_t>(2 * (y % 16) * 8)};
      });
      ASSERT_TRUE(draw.LoadSheet(name.c_str(), 0, 0));
    }
  }
  void TearDown() override { platform::ClearRegisteredResources(); }
  struct Channels {
    int r, g, b;
    bool operator==(const Channels& o) const { return r == o.r && g == o.g && b == o.b; }
  };
  Channels At(int32_t x, int32_t y) const {
    const uint16_t p = draw.canvas->PixelAt(x, y);
    return Channels{p >> 11, (p >> 5) & 63, p & 31};
  }

  testing_support::FakeWindow window;
  Random random;
  Chdraw draw{random};
  Chinput input;
  Back back{ActorContext{draw, input, random}};
};

TEST_F(Background, FirstPlayFrameShowsColumn161AndRow121OfBack1) {
  back.Reset(0);
  back.Scroll();
  back.Draw();
  // Outside the band only the added row: row 121 of BACK1 (blue 2 * 9) at the canvas x.
  EXPECT_EQ(At(10, 50), (Channels{2, 20, 18}));
  EXPECT_EQ(At(79, 200), (Channels{2, 2 * 15, 18}));
  // In the band, column 161 of BACK1 (green 2 * 1, blue 2 * (y mod 16)) plus that row.
  EXPECT_EQ(At(80, 0), (Channels{4, 2 + 32, 18}));
  EXPECT_EQ(At(80, 5), (Channels{4, 2 + 32, 10 + 18}));
  EXPECT_EQ(At(239, 3), (Channels{4, 2 + 2 * 15, 6 + 18}));
  EXPECT_EQ(At(240, 3), (Channels{2, 2 * 16, 18}));
}

TEST_F(Background, TheColumnAndTheRowWrapAtTheSheetsEdges) {
  struct Row {
    int32_t scroll, y;
    Channels expected;
  };
  // x 96 adds no green of its own: green is twice the column mod 32, blue the band's y mod 16
  // plus the added row mod 16, both doubled.
  const Row rows[] = {
      {120, 0, {4, 2 * 24, 0}},         // column 280, row 240 wrapped to 0
      {120, 239, {4, 2 * 24, 2 * 15}},  // the band reaches the last canvas row
      {160, 0, {4, 0, 2 * 8}},          // column 320 wrapped to 0, row 280 to 40
  };
  for (const Row& r : rows) {
    back.Reset(0);
    back.scroll = r.scroll - 1;
    back.Scroll();
    back.Draw();
    EXPECT_EQ(At(96, r.y), r.expected) << "scroll " << r.scroll << ", y " << r.y;
  }
}

TEST_F(Background, SheetsMoveOnAfterTheFramesThatReachTheirMultiples) {
  back.Reset(0);
  std::vector<int32_t> bandChanges, overlayChanges, bandSheets;
  int32_t band = back.bandSheet, overlay = back.overlaySheet;
  for (int32_t s = 1; s <= 960; ++s) {
    back.Scroll();
    back.Draw();
    if (back.bandSheet != band) {
      bandChanges.push_back(s);
      bandSheets.push_back(back.bandSheet);
    }
    if (back.overlaySheet != overlay) overlayChanges.push_back(s);
    band = back.bandSheet;
    overlay = back.overlaySheet;
  }
  EXPECT_EQ(bandChanges, (std::vector<int32_t>{320, 640, 960}));
  EXPECT_EQ(overlayChanges, (std::vector<int32_t>{240, 480, 720, 960}));
  EXPECT_EQ(bandSheets, (std::vector<int32_t>{1, 2, 0})) << "BACK2, BACK3, then BACK1 again";
  EXPECT_EQ(back.overlaySheet, 1);
}

TEST_F(Background, ResetRestartsTheScrollButNotTheSheetCycles) {
  back.bandSheet = 2;
  back.overlaySheet = 1;
  back.scroll = 777;
  back.Reset(12345);
  EXPECT_EQ(back.scroll, 0);
  EXPECT_EQ(back.bandSheet, 2);
  EXPECT_EQ(back.overlaySheet, 1);
}

}  // namespace
