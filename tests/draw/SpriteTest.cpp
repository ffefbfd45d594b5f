// Sprite drawing: clipping, the draw modes, stripes in both directions and line jitter.
#include <gtest/gtest.h>

#include "draw/Chdraw.h"
#include "support/Bitmaps.h"
#include "support/FakeWindow.h"
#include "support/RegisteredResources.h"

namespace {

using testing_support::Rgb;

// A 16x16 cell whose pixel encodes its own position: red = x, green = y (5-6-5 keeps both).
Rgb Coordinates(int32_t x, int32_t y) {
  // Blue is fixed at 8, which becomes 1 in five bits, so even position (0, 0) is not black. A
  // black pixel would be skipped by keyed drawing and missed by CountNonZero.
  return Rgb{static_cast<uint8_t>((x % 32) * 8), static_cast<uint8_t>((y % 64) * 4), 8};
}
uint16_t CoordinatePixel(int32_t x, int32_t y) {
  // The same colour as Coordinates, packed as 5-6-5. At (200, 17) red is 200 % 32 = 8 and green is
  // 17, so the value is 0x4000 | 0x0220 | 1 = 0x4221.
  return static_cast<uint16_t>((x % 32) << 11 | (y % 64) << 5 | 1);
}

// Each test starts with a 16-bit canvas of 320x240 and four loaded sheets. Slots are handed out in
// load order, so another LoadSheet in SetUp would shift the slot numbers the tests pass, including
// slot 4 for BACKDROP.
class Sprites : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(draw.Create(&window, 320, 240, true, 16));
    testing_support::RegisterBitmap("GRID", 48, 32, Coordinates);  // 3 columns of 16x16
    testing_support::RegisterBitmap("BIG", 32, 32, Coordinates);
    testing_support::RegisterBitmap("WHITE", 16, 16, [](int32_t, int32_t) {
      return Rgb{255, 255, 255};
    });
    testing_support::RegisterBitmap("HOLE", 4, 1, [](int32_t x, int32_t) {
      return x == 1 ? Rgb{0, 0, 0} : Rgb{255, 255, 255};
    });
    ASSERT_TRUE(draw.LoadSheet("GRID", 16, 16));   // slot 0
    ASSERT_TRUE(draw.LoadSheet("BIG", 32, 32));    // slot 1
    ASSERT_TRUE(draw.LoadSheet("WHITE", 16, 16));  // slot 2
    ASSERT_TRUE(draw.LoadSheet("HOLE", 0, 0));     // slot 3
  }
  // Registered bitmaps outlive the fixture, and two tests register different pictures as BACKDROP,
  // so the registry is emptied after each test.
  void TearDown() override { platform::ClearRegisteredResources(); }
  uint16_t At(int32_t x, int32_t y) const { return draw.canvas->PixelAt(x, y); }
  // Equals the number of drawn pixels only if the canvas was 0 beforehand, hence the Fill(0) calls
  // between draws.
  int CountNonZero() const {
    int n = 0;
    for (int y = 0; y < 240; ++y) {
      for (int x = 0; x < 320; ++x) n += At(x, y) != 0;
    }
    return n;
  }

  testing_support::FakeWindow window;
  Random random;
  // Built from random, so random has to be declared before it. Window also comes first and is
  // therefore destroyed after draw.
  Chdraw draw{random};
};

TEST_F(Sprites, ClippingAtTheCanvasEdges) {
  // Clipping to nothing counts as success, unlike a bad slot or cell index, which returns false.
  EXPECT_TRUE(draw.DrawSprite(-16, 0, 0, 0, Keyed, 255));
  EXPECT_EQ(CountNonZero(), 0) << "x = -16 shows nothing";

  EXPECT_TRUE(draw.DrawSprite(-15, 0, 0, 0, Keyed, 255));
  EXPECT_EQ(CountNonZero(), 16) << "x = -15 shows one column";
  EXPECT_EQ(At(0, 5), CoordinatePixel(15, 5)) << "the cell's rightmost column at canvas x 0";
  draw.canvas->Fill(0);

  EXPECT_TRUE(draw.DrawSprite(300, 230, 1, 0, Keyed, 255));
  EXPECT_EQ(CountNonZero(), 20 * 10) << "32x32 at (300, 230) clipped to 20x10";
  EXPECT_EQ(At(300, 230), CoordinatePixel(0, 0)) << "taken from the cell's top-left part";
  EXPECT_EQ(At(319, 239), CoordinatePixel(19, 9));
  draw.canvas->Fill(0);

  EXPECT_TRUE(draw.DrawSprite(0, -10, 0, 0, Keyed, 255));
  EXPECT_EQ(At(0, 0), CoordinatePixel(0, 10));
  EXPECT_TRUE(draw.DrawSprite(320, 0, 0, 0, Keyed, 255));
  EXPECT_TRUE(draw.DrawSprite(0, 240, 0, 0, Keyed, 255));
}

TEST_F(Sprites, CellsAreTakenRowByRow) {
  // With 3 columns, cell 5 is in column 5 % 3 = 2 and row 5 / 3 = 1. The sheet holds 3 x 2 = 6
  // cells, so 5 is the last valid index.
  ASSERT_TRUE(draw.DrawSprite(100, 100, 0, 5, Keyed, 255));
  EXPECT_EQ(At(100, 100), CoordinatePixel(32, 16)) << "cell 5 of a 3-column sheet is at (32, 16)";
  EXPECT_FALSE(draw.DrawSprite(0, 0, 0, 6, Keyed, 255)) << "beyond the cell count";
  EXPECT_FALSE(draw.DrawSprite(0, 0, 0, -1, Keyed, 255));
  EXPECT_FALSE(draw.DrawSprite(0, 0, 4, 0, Keyed, 255)) << "a slot not loaded";
  EXPECT_FALSE(draw.DrawSprite(0, 0, -1, 0, Keyed, 255));
}

TEST_F(Sprites, KeyedDrawingSkipsBlackAndIgnoresTheLevel) {
  draw.canvas->Fill(0x1234);
  ASSERT_TRUE(draw.DrawSprite(10, 10, 3, 0, Keyed, 0));
  EXPECT_EQ(At(10, 10), 0xFFFF) << "level 0 still draws in mode Keyed";
  EXPECT_EQ(At(11, 10), 0x1234) << "black is transparent";
  EXPECT_EQ(At(12, 10), 0xFFFF);
}

TEST_F(Sprites, BlendedModesAndTheirLevels) {
  struct Case {
    const char* what;
    DrawMode mode;
    int32_t level;
    uint16_t expected;  // white sprite over a canvas of 0x0841 (1, 2, 1 in 5-6-5)
  } cases[] = {
      {"Mix level 0 draws nothing", Mix, 0, 0x0841},
      {"Mix 256 is level 0", Mix, 256, 0x0841},
      {"Add level 0 draws nothing", Add, 0, 0x0841},
      {"Add 256 is level 0", Add, 256, 0x0841},
      {"mode 2 draws nothing", static_cast<DrawMode>(2), 255, 0x0841},
      {"mode 128 draws nothing", static_cast<DrawMode>(128), 77, 0x0841},
  };
  // The return value is true even when nothing is drawn, so only the pixel tells. Just the low
  // byte of the level counts: 256 acts as 0.
  for (const Case& c : cases) {
    draw.canvas->Fill(0x0841);
    EXPECT_TRUE(draw.DrawSprite(0, 0, 2, 0, c.mode, c.level)) << c.what;
    EXPECT_EQ(At(4, 4), c.expected) << c.what;
  }
  // Add 511 behaves as 255: the plain saturating add (white onto black loses the low bits).
  for (int32_t level : {255, 511}) {
    draw.canvas->Fill(0);
    ASSERT_TRUE(draw.DrawSprite(0, 0, 2, 0, Add, level));
    // The add halves each channel first: white becomes (15, 31, 15), or 0x7BEF. Doubling that
    // gives (30, 62, 30), or 0xF7DE.
    EXPECT_EQ(At(4, 4), 0xF7DE) << level;
    EXPECT_EQ(At(5, 4), 0xF7DE) << level;
  }
}

TEST_F(Sprites, MixAt255OnFiveFiveFiveGivesTheFourSharesOfWhite) {
  testing_support::FakeWindow window555;
  // Has to be set before Create, which picks Rgb555 from this five-bit green mask.
  window555.screen->greenMask = 0x3E0;
  Chdraw draw555{random};
  ASSERT_TRUE(draw555.Create(&window555, 320, 240, true, 16));
  ASSERT_EQ(draw555.pixelFormat, Rgb555);
  ASSERT_TRUE(draw555.LoadSheet("WHITE", 16, 16));
  ASSERT_TRUE(draw555.DrawSprite(0, 0, 0, 0, Mix, 255));
  const uint16_t p = draw555.canvas->PixelAt(3, 3);
  // Four successive halvings of 31, each rounded down, add up to 15 + 7 + 3 + 1 = 26.
  EXPECT_EQ((p >> 10) & 31, 26);
  EXPECT_EQ((p >> 5) & 31, 26);
  EXPECT_EQ(p & 31, 26);
  // Level 128 is the exact half mix of white and black.
  draw555.canvas->Fill(0);
  ASSERT_TRUE(draw555.DrawSprite(0, 0, 0, 0, Mix, 128));
  EXPECT_EQ(draw555.canvas->PixelAt(3, 3), 0x3DEF);
}

TEST_F(Sprites, BlendedOddWidthLeavesTheLastColumnUntouched) {
  draw.canvas->Fill(0x0841);
  ASSERT_TRUE(draw.DrawSprite(-9, 0, 2, 0, Mix, 128));  // 7 columns visible
  // Blending works on pairs of pixels, so 7 visible columns give 3 pairs and column 6 is left
  // over. Halving 0x0841 per channel gives (0, 1, 0), or 0x0020, which is added to the 0x7BEF of
  // halved white.
  for (int x = 0; x < 6; ++x)
    EXPECT_EQ(At(x, 0), 0x7BEF + 0x0020) << x;  // halves of white and of (1, 2, 1)
  EXPECT_EQ(At(6, 0), 0x0841);
}

TEST_F(Sprites, NoBlendingWithoutAKernelFormat) {
  for (int32_t format : {int32_t{Rgb24}, int32_t{Rgb32}, int32_t{Indexed8}}) {
    // Only the recorded format changes. The canvas itself stays 16-bit, so At and Fill keep
    // working.
    draw.pixelFormat = format;
    draw.canvas->Fill(0x0841);
    EXPECT_TRUE(draw.DrawSprite(0, 0, 2, 0, Add, 255));
    EXPECT_TRUE(draw.DrawSprite(0, 0, 2, 0, Mix, 77));
    EXPECT_EQ(At(2, 2), 0x0841) << format;
    EXPECT_TRUE(draw.DrawSprite(0, 0, 2, 0, Keyed, 255));
    EXPECT_EQ(At(2, 2), 0xFFFF) << "keyed copies work in every format";
  }
}

TEST_F(Sprites, BlendDispatchLevelZeroAndUnknownKindsChangeNothing) {
  uint16_t dst[4] = {0x1111, 0x2222, 0x3333, 0x4444};
  const uint16_t src[4] = {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
  auto* d = reinterpret_cast<uint8_t*>(dst);
  const auto* s = reinterpret_cast<const uint8_t*>(src);
  const DrawMode two = static_cast<DrawMode>(2);
  // Calls the dispatcher directly on one row of 4 pixels; the pitches of 8 are bytes, two per
  // pixel.
  for (DrawMode kind : {Mix, Add, two, Keyed}) draw.Blend(d, 8, s, 8, 4, 1, kind, 0);
  for (int32_t level : {1, 128, 255}) draw.Blend(d, 8, s, 8, 4, 1, two, level);
  draw.BlendFull(d, 8, s, 8, 4, 1, two);
  EXPECT_EQ(dst[0], 0x1111);
  EXPECT_EQ(dst[3], 0x4444);
}

TEST_F(Sprites, LockFailuresReportFalse) {
  draw.canvas->SetFailLocks(true);
  EXPECT_FALSE(draw.DrawSprite(0, 0, 2, 0, Add, 255));
  draw.canvas->SetFailLocks(false);
  // Now the canvas can be locked but the sheet cannot, so the failure path has to release a canvas
  // lock it may already hold.
  draw.sheets[2].surface->SetFailLocks(true);
  EXPECT_FALSE(draw.DrawSprite(0, 0, 2, 0, Add, 255));
  EXPECT_FALSE(draw.canvas->Locked()) << "the canvas is given back";
  draw.sheets[2].surface->SetFailLocks(false);
  // Keyed drawing goes through a surface copy, so its failure is provoked there and not by a lock.
  draw.canvas->SetFailCopies(true);
  EXPECT_FALSE(draw.DrawSprite(0, 0, 2, 0, Keyed, 255));
}

TEST_F(Sprites, ColumnStripeFillsTheRectangleWithOneSheetColumn) {
  testing_support::RegisterBitmap("BACKDROP", 320, 240, Coordinates);
  ASSERT_TRUE(draw.LoadSheet("BACKDROP", 0, 0));  // slot 4
  // The last argument 0 selects the column stripe and 200 is the sheet column. The expected pixels
  // keep their lowest blue bit, which the saturating add would lose, so this is a plain copy.
  ASSERT_TRUE(draw.DrawStripe(80, 0, 160, 240, 200, 4, 0, 0));
  for (int y : {0, 17, 239}) {
    EXPECT_EQ(At(79, y), 0) << y;
    EXPECT_EQ(At(80, y), CoordinatePixel(200, y)) << y;
    EXPECT_EQ(At(239, y), CoordinatePixel(200, y)) << y;
    EXPECT_EQ(At(240, y), 0) << y;
  }
  draw.canvas->Fill(0);
  ASSERT_TRUE(draw.DrawStripe(10, 5, 7, 3, 0, 4, 0, 0));
  EXPECT_EQ(At(15, 5), CoordinatePixel(0, 0));
  EXPECT_EQ(At(16, 5), 0) << "an odd width leaves the last column";
  EXPECT_EQ(At(10, 8), 0);
  EXPECT_TRUE(draw.DrawStripe(0, 0, 321, 10, 0, 4, 0, 0)) << "wider than the cell";
  EXPECT_TRUE(draw.DrawStripe(0, 0, 10, 241, 0, 4, 0, 3));
  EXPECT_EQ(At(0, 0), 0) << "and draws nothing";
}

TEST_F(Sprites, RowStripeAddsOneSheetRowToEveryRow) {
  // Only row 7 is dark. Adding another row would add white and miss the expected value clearly.
  testing_support::RegisterBitmap("BACKDROP", 320, 240, [](int32_t x, int32_t y) {
    return y == 7 ? Rgb{static_cast<uint8_t>(x % 2 ? 8 : 0), 0, 8} : Rgb{255, 255, 255};
  });
  ASSERT_TRUE(draw.LoadSheet("BACKDROP", 0, 0));  // slot 4
  draw.canvas->Fill(0x0841);
  ASSERT_TRUE(draw.DrawStripe(0, 0, 320, 240, 7, 4, 0, 3));
  // 5-6-5 saturating add of (1,0,1)/(0,0,1) onto (1,2,1), which loses the lowest bits.
  uint32_t expectedWord = 0;
  {
    // Two pixels per word, with the even x in the low half: s holds 0x0001 for x = 0 and 0x0801
    // for x = 1.
    const uint32_t d = 0x08410841u, s = 0x08010001u;
    // The mask drops bits that the shift moves into a neighbouring channel or pixel. Here d gives
    // 0x00200020 and s gives 0, so the final word is 0x00400040.
    const uint32_t S = ((d >> 1) & 0x7BEF7BEFu) + ((s >> 1) & 0x7BEF7BEFu);
    const uint32_t C = S & 0x84108410u;
    // A carry marks a channel that overflowed. C - (C >> 4) turns it into the four bits below it,
    // which saturates that channel; in this example C is 0.
    expectedWord = (S | (C - (C >> 4))) << 1;
  }
  for (int y : {0, 100, 239}) {
    EXPECT_EQ(At(0, y), expectedWord & 0xFFFF) << y;
    EXPECT_EQ(At(1, y), expectedWord >> 16) << y;
  }
}

TEST_F(Sprites, JitterAtAmplitudeZeroEqualsDrawSpriteAndConsumesOneValuePerRow) {
  draw.DrawSprite(20, 30, 1, 0, Keyed, 255);
  std::vector<uint16_t> plain;
  for (int y = 30; y < 62; ++y) {
    for (int x = 20; x < 52; ++x) plain.push_back(At(x, y));
  }
  draw.canvas->Fill(0);
  // Chosen so that 32 rows run past the end of the table: 250 + 32 = 282, which wraps to 26.
  draw.randomIndex = 250;
  // DrawJitter changes the sheet record while it works, so the fields are saved here and compared
  // afterwards.
  const SpriteSheet before{draw.sheets[1].cellWidth, draw.sheets[1].cellHeight,
                           draw.sheets[1].columns, draw.sheets[1].cellCount, nullptr};
  ASSERT_TRUE(draw.DrawJitter(20, 30, 1, 0, Keyed, 255, 0));
  EXPECT_EQ(draw.randomIndex, static_cast<uint8_t>(250 + 32)) << "wraps from 255 to 0";
  std::vector<uint16_t> jittered;
  for (int y = 30; y < 62; ++y) {
    for (int x = 20; x < 52; ++x) jittered.push_back(At(x, y));
  }
  EXPECT_EQ(jittered, plain);
  EXPECT_EQ(draw.sheets[1].cellWidth, before.cellWidth);
  EXPECT_EQ(draw.sheets[1].cellHeight, before.cellHeight);
  EXPECT_EQ(draw.sheets[1].columns, before.columns);
  EXPECT_EQ(draw.sheets[1].cellCount, before.cellCount);
}

TEST_F(Sprites, JitterShiftsEachRowByItsOwnOffset) {
  // 37 is odd, so the 256 entries are all different and neighbouring rows get different shifts.
  for (int32_t i = 0; i < 256; ++i) draw.randomTable[i] = (i * 37) % 256;
  draw.randomIndex = 0;
  ASSERT_TRUE(draw.DrawJitter(100, 50, 0, 4, Keyed, 255, 16));  // cell 4: (16, 16) of GRID
  for (int32_t r = 0; r < 16; ++r) {
    // Scales a table value of 0 to 255 to the range -8 to 7. Row 0 has value 0 and shifts by -8;
    // row 1 has 37, and 592 >> 8 = 2 gives -6.
    const int32_t offset = ((16 * draw.randomTable[r]) >> 8) - 8;
    ASSERT_GE(offset, -8);
    ASSERT_LE(offset, 7);
    EXPECT_EQ(At(100 + offset, 50 + r), CoordinatePixel(16, 16 + r)) << "row " << r;
  }
  EXPECT_EQ(draw.randomIndex, 16);
  EXPECT_EQ(draw.sheets[0].cellHeight, 16) << "the record is put back";
}

TEST_F(Sprites, NegativeAmplitudePushesColumnsAndAlwaysDrawsKeyed) {
  for (int32_t i = 0; i < 256; ++i) draw.randomTable[i] = i;
  draw.randomIndex = 0;
  // A non-black background makes an add distinguishable from a copy.
  draw.canvas->Fill(0x0841);
  // Asked for Add, the columns still come out as opaque copies.
  ASSERT_TRUE(draw.DrawJitter(100, 50, 0, 1, Add, 255, -16));
  for (int32_t c = 0; c < 16; ++c) {
    // The shift rounds towards minus infinity: column 0 gives 0 + 8 = 8, while column 1 gives -16
    // >> 8 = -1 and so 7.
    const int32_t offset = static_cast<int32_t>((-16 * c) >> 8) - (-16 >> 1);
    EXPECT_EQ(At(100 + c, 50 + offset), CoordinatePixel(16 + c, 0)) << "column " << c;
  }
  EXPECT_EQ(draw.sheets[0].cellWidth, 16);
  EXPECT_EQ(draw.sheets[0].columns, 3);
  EXPECT_EQ(draw.sheets[0].cellCount, 6);
}

}  // namespace
