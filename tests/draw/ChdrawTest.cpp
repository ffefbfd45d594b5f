// The drawing layer's set-up: Create in its three ways, pixel-format detection, the cursor, the
// saved window rectangle, and sheets cut into cells.
#include <gtest/gtest.h>

#include <memory>
#include <utility>

#include "common/Random.h"
#include "draw/Chdraw.h"
#include "support/Bitmaps.h"
#include "support/FakeWindow.h"
#include "support/RegisteredResources.h"

namespace {

using testing_support::FakeWindow;
using testing_support::Rgb;

// Fixture for the drawing-layer tests: each one starts with a fresh fake window, random source and
// layer, and calls Create itself. Tests steer Create by changing the fake screen's fields
// beforehand, then read the result from the layer's public fields and from what the screen
// recorded.
class ChdrawSetUp : public ::testing::Test {
 protected:
  // Registered resources live outside the fixture, so without this a bitmap registered by one test
  // would still be found by the next.
  void TearDown() override { platform::ClearRegisteredResources(); }
  FakeWindow window;
  Random random;
  // Must stay declared after random: the layer is built on that same object and goes on drawing
  // from it, so reseeding random in a test changes what the next Create sees.
  Chdraw draw{random};
};

// Each axis is settled separately: a side of zero or less, or beyond the 640x480 screen, becomes
// the full screen side, and the origin is half of what remains, rounded down. A width of 1 gives
// (640 - 1) / 2 = 319; a width of 0 becomes 640 with origin 0.
TEST_F(ChdrawSetUp, CreateClampsTheCanvasAndCentresItsOrigin) {
  struct Case {
    int32_t w, h, width, height, originX, originY;
  } cases[] = {{320, 240, 320, 240, 160, 120},
               {0, 240, 640, 240, 0, 120},
               {700, 481, 640, 480, 0, 0},
               {1, 1, 1, 1, 319, 239},
               {-5, 0, 640, 480, 0, 0}};
  for (const Case& c : cases) {
    ASSERT_TRUE(draw.Create(&window, c.w, c.h, true, 16));
    EXPECT_EQ(draw.width, c.width) << c.w;
    EXPECT_EQ(draw.height, c.height) << c.h;
    EXPECT_EQ(draw.originX, c.originX) << c.w;
    EXPECT_EQ(draw.originY, c.originY) << c.h;
    EXPECT_EQ(draw.canvas->Width(), c.width);
    EXPECT_EQ(draw.effectSurface->Height(), c.height);
  }
}

// Depths 8, 24 and 32 decide the format alone; only 16 bits consults the green mask. An unknown
// mask, or a depth of 15 even with mask 0x3E0, hands back the previous format. Trying both 1 and 4
// as previous shows that it is passed through and is not a fixed default.
TEST(PixelFormat, DetectedFromDepthAndGreenMask) {
  struct Case {
    int32_t bits;
    uint32_t mask;
    int32_t previous, expected;
  } cases[] = {{16, 0x7E0, 0, Rgb565}, {16, 0x3E0, 2, Rgb555}, {16, 0x3F0, 1, 1},
               {16, 0x3F0, 4, 4},      {8, 0, 2, Indexed8},    {24, 0, 2, Rgb24},
               {32, 0, 2, Rgb32},      {15, 0x3E0, 2, 2}};
  for (const Case& c : cases) {
    EXPECT_EQ(DetectPixelFormat(c.bits, c.mask, c.previous), c.expected)
        << c.bits << " bits, mask " << std::hex << c.mask;
  }
}

TEST_F(ChdrawSetUp, CreateTakesTheFormatOfThePrimary) {
  window.screen->greenMask = 0x3E0;
  ASSERT_TRUE(draw.Create(&window, 320, 240, true, 16));
  EXPECT_EQ(draw.pixelFormat, Rgb555);
  EXPECT_EQ(draw.canvas->GreenMask(), 0x3E0u);
  // The same layer is created again on a changed screen, so a format remembered from the first
  // Create would show here.
  window.screen->greenMask = 0x7E0;
  ASSERT_TRUE(draw.Create(&window, 320, 240, true, 16));
  EXPECT_EQ(draw.pixelFormat, Rgb565);
}

TEST_F(ChdrawSetUp, FailedStepsLeaveTheLayerNotReadyAndRefusing) {
  window.screen->failCreate = true;
  EXPECT_FALSE(draw.Create(&window, 320, 240, true, 16));
  EXPECT_FALSE(draw.ready);
  EXPECT_FALSE(draw.Present());
  EXPECT_FALSE(draw.LoadSheet("TITLE", 320, 240));
  EXPECT_FALSE(draw.DrawSprite(0, 0, 0, 0, Keyed, 255));
  window.screen->failCreate = false;
  // The earlier failure has to be switched off first, or Create would stop before it reached the
  // mode change.
  window.screen->failSetMode = true;
  EXPECT_FALSE(draw.Create(&window, 320, 240, true, 16));
  EXPECT_EQ(window.screen->displaysAlive, 0) << "whatever was made is released";
  window.screen->failSetMode = false;
  EXPECT_FALSE(draw.Create(nullptr, 320, 240, true, 16));
}

// The cursor shows while its count is zero or more, so one step is not enough: from 4, a single
// hide leaves 3 and the cursor still visible. Create has to keep stepping until the sign is right.
TEST_F(ChdrawSetUp, CursorHiddenInFullScreenShownInAWindowWhateverItsCountWas) {
  for (int32_t start : {-3, 0, 4}) {
    window.screen->cursorCount = start;
    ASSERT_TRUE(draw.Create(&window, 320, 240, true, 16));
    EXPECT_LT(window.screen->cursorCount, 0) << start;
    // The full-screen Create left the count negative, so the starting value is put back before the
    // windowed case.
    window.screen->cursorCount = start;
    ASSERT_TRUE(draw.Create(&window, 320, 240, false, 16));
    EXPECT_GE(window.screen->cursorCount, 0) << start;
  }
}

TEST_F(ChdrawSetUp, WindowRectangleIsSavedOnceAndRestoredWhenWindowed) {
  const platform::Rect initial = window.screen->windowRect;
  ASSERT_TRUE(draw.Create(&window, 320, 240, false, 16));
  EXPECT_TRUE(window.screen->moves.empty()) << "never full screen yet: the window stays put";
  ASSERT_TRUE(draw.Create(&window, 320, 240, true, 16));
  EXPECT_EQ(draw.savedWindowRect, initial);
  window.screen->windowRect = platform::Rect{0, 0, 1920, 1080};  // as full screen leaves it
  ASSERT_TRUE(draw.Create(&window, 320, 240, true, 16));
  EXPECT_EQ(draw.savedWindowRect, initial) << "captured the first time only";
  ASSERT_TRUE(draw.Create(&window, 320, 240, false, 16));
  // Exactly one move over the four calls: neither full-screen Create moves the window.
  ASSERT_EQ(window.screen->moves.size(), 1u);
  EXPECT_EQ(window.screen->moves[0], initial);
}

TEST_F(ChdrawSetUp, RandomTableIsRedrawnAtEveryCreateButItsIndexKept) {
  random.Seed(7);
  ASSERT_TRUE(draw.Create(&window, 320, 240, true, 16));
  int32_t first[256];
  // Copied out because the next Create overwrites the table in place.
  std::copy(std::begin(draw.randomTable), std::end(draw.randomTable), first);
  for (int32_t v : first) {
    EXPECT_GE(v, 0);
    EXPECT_LE(v, 255);
  }
  // A value other than zero, so that a reset of the index would be noticed.
  draw.randomIndex = 77;
  ASSERT_TRUE(draw.Create(&window, 320, 240, true, 16));
  EXPECT_EQ(draw.randomIndex, 77);
  EXPECT_FALSE(std::equal(std::begin(first), std::end(first), std::begin(draw.randomTable)));
}

// A cell side of 0 means the whole bitmap side, for each axis on its own. Columns are width / cell
// width rounded down, and cells are columns times whole rows: 576x96 by 48x48 gives 12 columns and
// 2 rows, so 24. At 100 wide by 16, the last 4 pixels belong to no cell.
TEST_F(ChdrawSetUp, SheetGeometry) {
  ASSERT_TRUE(draw.Create(&window, 320, 240, true, 16));
  struct Case {
    const char* what;
    int32_t width, height, cellWidth, cellHeight;
    int32_t expectCellWidth, expectCellHeight, columns, cells;
  } cases[] = {
      {"whole 320x240", 320, 240, 0, 0, 320, 240, 1, 1},
      {"320x720 by 320x240", 320, 720, 320, 240, 320, 240, 1, 3},
      {"141x224 by (0, 28)", 141, 224, 0, 28, 141, 28, 1, 8},
      {"576x96 by 48x48", 576, 96, 48, 48, 48, 48, 12, 24},
      {"192x60 by 6x12", 192, 60, 6, 12, 6, 12, 32, 160},
      {"100 wide by 16", 100, 16, 16, 16, 16, 16, 6, 6},
      {"cells larger than the bitmap", 48, 48, 64, 64, 64, 64, 0, 0},
  };
  int32_t slot = 0;
  for (const Case& c : cases) {
    // Sheets pile up in one layer, so slot serves both as a unique resource name and as the index
    // where the load must land.
    const std::string name = std::string("GEOMETRY") + std::to_string(slot);
    testing_support::RegisterBitmap(name, c.width, c.height, [](int32_t, int32_t) {
      return Rgb{255, 255, 255};
    });
    ASSERT_TRUE(draw.LoadSheet(name.c_str(), c.cellWidth, c.cellHeight)) << c.what;
    const SpriteSheet& s = draw.sheets[slot];
    EXPECT_EQ(s.cellWidth, c.expectCellWidth) << c.what;
    EXPECT_EQ(s.cellHeight, c.expectCellHeight) << c.what;
    EXPECT_EQ(s.columns, c.columns) << c.what;
    EXPECT_EQ(s.cellCount, c.cells) << c.what;
    EXPECT_EQ(s.surface->Width(), c.width) << c.what;
    ++slot;
    EXPECT_EQ(draw.sheetCount, slot);
  }
  // The last case loaded and took a slot although no cell fits in it, so even cell 0 has to be
  // refused when drawing.
  EXPECT_FALSE(draw.DrawSprite(0, 0, slot - 1, 0, Keyed, 255)) << "no cell to draw";
}

TEST_F(ChdrawSetUp, LoadingStopsAt64SheetsAndAFailedLoadTakesNoSlot) {
  ASSERT_TRUE(draw.Create(&window, 320, 240, true, 16));
  testing_support::RegisterBitmap("TINY", 2, 2, [](int32_t, int32_t) { return Rgb{1, 2, 3}; });
  EXPECT_FALSE(draw.LoadSheet("NOT THERE AT ALL", 0, 0));
  EXPECT_EQ(draw.sheetCount, 0);
  // The signature is right but the data ends after four bytes, so the resource is found and the
  // failure comes from reading it.
  platform::RegisterResource("BROKEN", "BITMAP", {'B', 'M', 0, 0});
  EXPECT_FALSE(draw.LoadSheet("BROKEN", 0, 0));
  EXPECT_EQ(draw.sheetCount, 0);
  for (const auto& cell : {std::pair<int, int>{-2, 2}, {2, -2}}) {
    EXPECT_FALSE(draw.LoadSheet("TINY", cell.first, cell.second)) << "a negative cell side";
    EXPECT_EQ(draw.sheetCount, 0);
  }
  // Loading one name repeatedly takes a new slot each time; sheets are not shared by name.
  for (int i = 0; i < 64; ++i) ASSERT_TRUE(draw.LoadSheet("TINY", 0, 0)) << i;
  EXPECT_FALSE(draw.LoadSheet("TINY", 0, 0)) << "the 65th load";
  EXPECT_EQ(draw.sheetCount, 64);

  ASSERT_TRUE(draw.Create(&window, 320, 240, true, 16));
  EXPECT_EQ(draw.sheetCount, 0) << "a new Create discards every sheet";
  for (const SpriteSheet& s : draw.sheets) EXPECT_EQ(s.surface, nullptr);
  EXPECT_FALSE(draw.DrawSprite(0, 0, 0, 0, Keyed, 255));
}

// Conversion to 5-6-5 drops the low 3, 2 and 3 bits of red, green and blue. So (7, 3, 7) is the
// brightest colour that still becomes 0, while (8, 4, 8) sets the lowest bit of each channel:
// 0x0800 + 0x0020 + 0x0001 = 0x0821.
TEST_F(ChdrawSetUp, SheetPixelsAreInTheDisplayFormatAndBlackStaysZero) {
  ASSERT_TRUE(draw.Create(&window, 320, 240, true, 16));
  testing_support::RegisterBitmap("PIXELS", 4, 1, [](int32_t x, int32_t) {
    const Rgb colours[4] = {{0, 0, 0}, {7, 3, 7}, {255, 0, 0}, {8, 4, 8}};
    return colours[x];
  });
  ASSERT_TRUE(draw.LoadSheet("PIXELS", 0, 0));
  const platform::Surface& s = *draw.sheets[0].surface;
  EXPECT_EQ(s.PixelAt(0, 0), 0);
  EXPECT_EQ(s.PixelAt(1, 0), 0) << "a very dark colour becomes 0, transparent when keyed";
  EXPECT_EQ(s.PixelAt(2, 0), 0xF800);
  EXPECT_EQ(s.PixelAt(3, 0), 0x0821);
  EXPECT_EQ(s.ColorKey(), 0);
}

// A saved picture is the game's 320x240 pair of surfaces; a layer without them saves nothing
// and says so, even into a picture that held one before.
TEST_F(ChdrawSetUp, OnlyACanvasOfThePicturesSizeIsSaved) {
  auto picture = std::make_unique<DrawPicture>();
  picture->held = 1;
  EXPECT_FALSE(draw.SavePicture(picture.get())) << "before Create";
  EXPECT_EQ(picture->held, 0);
  ASSERT_TRUE(draw.Create(&window, 160, 120, true, 16));
  // Set again by hand, since the refusal above cleared it and a second clearing could not be seen
  // otherwise.
  picture->held = 1;
  EXPECT_FALSE(draw.SavePicture(picture.get())) << "a smaller canvas";
  EXPECT_EQ(picture->held, 0);
  ASSERT_TRUE(draw.Create(&window, 320, 240, true, 16));
  EXPECT_TRUE(draw.SavePicture(picture.get()));
  EXPECT_EQ(picture->held, 1);
}

// The table takes exactly its 256 entries from the game's random source, in order: the game's
// later draws are the ones it would make without a display.
TEST_F(ChdrawSetUp, CreateDrawsTheTableAndNothingMoreFromTheGamesRandomSource) {
  random.Seed(7);
  // A twin with the same seed predicts each entry as its next value modulo 256. Comparing the two
  // generators afterwards also catches an extra draw that left the table itself correct.
  Random expected;
  expected.Seed(7);
  ASSERT_TRUE(draw.Create(&window, 320, 240, true, 16));
  for (int32_t i = 0; i < 256; ++i) EXPECT_EQ(draw.randomTable[i], expected.Next() % 256) << i;
  EXPECT_TRUE(random == expected) << "the draw after the table's is the game's next";
}

// A picture that was never saved, or a layer whose display set-up stopped half-way, restores
// nothing and says so.
TEST_F(ChdrawSetUp, RestoreRefusesAnUnsavedPictureAndALayerNotReady) {
  // A palette display: its green mask is 0, as in a picture never saved.
  window.screen->bitCount = 8;
  window.screen->greenMask = 0;
  ASSERT_TRUE(draw.Create(&window, 320, 240, true, 8));
  draw.canvas->Fill(0x1234);
  auto unsaved = std::make_unique<DrawPicture>();
  // The masks of picture and display agree at 0, so comparing formats could not reject this
  // picture; the refusal has to come from its never having been saved.
  EXPECT_FALSE(draw.RestorePicture(*unsaved));
  EXPECT_EQ(draw.canvas->PixelAt(0, 0), 0x1234);

  window.screen->bitCount = 16;
  window.screen->greenMask = 0x7E0;
  ASSERT_TRUE(draw.Create(&window, 320, 240, true, 16));
  draw.canvas->Fill(0x0841);
  auto picture = std::make_unique<DrawPicture>();
  // A valid picture of the right size and format, so that the later refusal can only come from the
  // state of the layer.
  ASSERT_TRUE(draw.SavePicture(picture.get()));
  // The surfaces are made, then the second look at the primary fails.
  window.screen->describesBeforeFailing = 1;
  EXPECT_FALSE(draw.Create(&window, 320, 240, true, 16));
  // The canvas exists although Create failed, so a null check on it would not be enough to refuse
  // the restore; readiness has to be checked.
  ASSERT_NE(draw.canvas, nullptr);
  EXPECT_FALSE(draw.ready);
  // Differs from the saved 0x0841, so a restore that went ahead would change the pixel checked
  // below.
  draw.canvas->Fill(0x1234);
  EXPECT_FALSE(draw.RestorePicture(*picture));
  EXPECT_EQ(draw.canvas->PixelAt(0, 0), 0x1234);
}

}  // namespace
