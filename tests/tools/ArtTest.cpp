// The painted sheets as the game receives them: embedded under their names, at the sizes and
// cell counts of the asset table, surviving 16-bit packing, and laid out where the scenes
// draw their cursors.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "platform/Bitmap.h"
#include "platform/Resources.h"
#include "platform/Surface.h"

namespace {

struct Row {
  const char* name;
  int width, height, cellWidth, cellHeight, cells;
  bool keyed;  // drawn with black as the transparent colour (else added)
};

// Slot order; a cell size of 0 means the whole bitmap in that direction.
const Row Table[28] = {
    {"TITLE", 320, 720, 320, 240, 3, false}, {"SELECT", 96, 16, 16, 16, 6, false},
    {"SFONT", 160, 50, 5, 10, 160, true},    {"LFONT", 192, 60, 6, 12, 160, true},
    {"SSHOT", 96, 8, 8, 8, 12, true},        {"LSHOT", 192, 32, 16, 16, 24, true},
    {"HSHOT", 96, 16, 16, 16, 6, true},      {"POWER", 96, 16, 16, 16, 6, true},
    {"ENEMY1", 96, 16, 16, 16, 6, true},     {"MYSHOTL1", 320, 64, 0, 16, 4, false},
    {"MYSHOTL2", 320, 128, 0, 32, 4, false}, {"MYSHOTH", 112, 16, 16, 16, 7, false},
    {"MYSHOTS", 48, 16, 16, 16, 3, false},   {"MYSHOTW1", 48, 64, 16, 64, 3, false},
    {"MYSHOTW2", 48, 48, 16, 48, 3, false},  {"MYSHOTW3", 16, 32, 8, 32, 2, false},
    {"POWERUP", 48, 160, 48, 16, 10, false}, {"BOMB", 576, 96, 48, 48, 24, false},
    {"SUN", 192, 128, 64, 64, 6, false},     {"MYCHAR", 32, 32, 32, 32, 1, true},
    {"MYOPTION", 96, 32, 32, 32, 3, false},  {"BACK1", 320, 240, 0, 0, 1, false},
    {"BACK2", 320, 240, 0, 0, 1, false},     {"BACK3", 320, 240, 0, 0, 1, false},
    {"OPTION", 320, 240, 0, 0, 1, false},    {"OPTIONTEXT", 141, 224, 0, 28, 8, false},
    {"HSTRIPE", 320, 16, 0, 4, 4, false},    {"VSTRIPE", 16, 240, 4, 0, 4, false},
};

struct Sheet {
  platform::Image image;
  int cellWidth = 0, cellHeight = 0, columns = 0;

  const uint8_t* Pixel(int x, int y) const {
    return &image.rgb[(static_cast<size_t>(y) * image.width + x) * 3];
  }
  int Brightness(int x, int y) const {
    const uint8_t* p = Pixel(x, y);
    return std::max({p[0], p[1], p[2]});
  }
  int CellX(int cell) const { return (cell % columns) * cellWidth; }
  int CellY(int cell) const { return (cell / columns) * cellHeight; }
  // The cell's pixels, as a string, to compare cells.
  std::string CellBytes(int cell) const {
    std::string s;
    for (int y = 0; y < cellHeight; ++y)
      for (int x = 0; x < cellWidth; ++x) {
        const uint8_t* p = Pixel(CellX(cell) + x, CellY(cell) + y);
        s.append(reinterpret_cast<const char*>(p), 3);
      }
    return s;
  }
  int LitPixels(int cell) const {
    int n = 0;
    for (int y = 0; y < cellHeight; ++y)
      for (int x = 0; x < cellWidth; ++x) n += Brightness(CellX(cell) + x, CellY(cell) + y) > 0;
    return n;
  }
  // Sum of each channel over the cell.
  std::vector<long> CellSum(int cell) const {
    std::vector<long> sum(3, 0);
    for (int y = 0; y < cellHeight; ++y)
      for (int x = 0; x < cellWidth; ++x)
        for (int c = 0; c < 3; ++c) sum[c] += Pixel(CellX(cell) + x, CellY(cell) + y)[c];
    return sum;
  }
};

const Row& RowOf(const std::string& name) {
  for (const Row& r : Table)
    if (name == r.name) return r;
  ADD_FAILURE() << "no row " << name;
  return Table[0];
}

Sheet Load(const std::string& name) {
  Sheet s;
  const uint8_t* data = nullptr;
  size_t size = 0;
  EXPECT_TRUE(platform::FindResource(name.c_str(), "BITMAP", &data, &size)) << name;
  if (data) {
    EXPECT_TRUE(platform::DecodeBitmap(data, size, &s.image)) << name;
  }
  const Row& r = RowOf(name);
  s.cellWidth = r.cellWidth ? r.cellWidth : r.width;
  s.cellHeight = r.cellHeight ? r.cellHeight : r.height;
  s.columns = s.image.width / s.cellWidth;
  return s;
}

// The box round the bright ink (brightest channel at least `threshold`) inside a rectangle.
struct Box {
  int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
  bool Empty() const { return right < 0; }
};
Box InkBox(const Sheet& s, int x0, int y0, int x1, int y1, int threshold) {
  Box b;
  for (int y = std::max(0, y0); y < std::min(y1, s.image.height); ++y)
    for (int x = std::max(0, x0); x < std::min(x1, s.image.width); ++x)
      if (s.Brightness(x, y) >= threshold) {
        b.left = std::min(b.left, x);
        b.right = std::max(b.right, x);
        b.top = std::min(b.top, y);
        b.bottom = std::max(b.bottom, y);
      }
  return b;
}

TEST(ArtTest, EverySheetIsEmbeddedAtItsTableSize) {
  // Exactly the 28 bitmaps of the table, nothing more.
  size_t count = 0;
  const platform::EmbeddedResource* all = platform::EmbeddedResources(&count);
  std::set<std::string> bitmaps;
  for (size_t i = 0; i < count; ++i)
    if (std::string(all[i].type) == "BITMAP") bitmaps.insert(all[i].name);
  std::set<std::string> names;
  for (const Row& r : Table) names.insert(r.name);
  EXPECT_EQ(bitmaps, names);

  for (const Row& r : Table) {
    SCOPED_TRACE(r.name);
    const Sheet s = Load(r.name);
    EXPECT_EQ(s.image.width, r.width);
    EXPECT_EQ(s.image.height, r.height);
    ASSERT_GT(s.image.width, 0);
    // Whole cells only, and as many as the table says.
    EXPECT_EQ(r.width % s.cellWidth, 0);
    EXPECT_EQ(r.height % s.cellHeight, 0);
    EXPECT_EQ((s.image.width / s.cellWidth) * (s.image.height / s.cellHeight), r.cells);
    for (int c = 0; c < r.cells; ++c) {
      const bool blankByDesign =
          (std::string(r.name).find("FONT") != std::string::npos) && (c == 0 || c == 96);
      if (!blankByDesign) {
        EXPECT_GT(s.LitPixels(c), 0) << "cell " << c << " is empty";
      }
    }
  }
}

TEST(ArtTest, NoColourIsLostInSixteenBitPixels) {
  for (const Row& r : Table) {
    SCOPED_TRACE(r.name);
    const Sheet s = Load(r.name);
    int cut = 0, vanished = 0;
    for (int y = 0; y < s.image.height; ++y)
      for (int x = 0; x < s.image.width; ++x) {
        const uint8_t* p = s.Pixel(x, y);
        // A channel of 1..7 is dropped by both 16-bit layouts.
        for (int c = 0; c < 3; ++c) cut += p[c] > 0 && p[c] < 8;
        const bool black = p[0] == 0 && p[1] == 0 && p[2] == 0;
        if (r.keyed && !black &&
            (platform::PackPixel(p[0], p[1], p[2], platform::GreenMask565) == 0 ||
             platform::PackPixel(p[0], p[1], p[2], platform::GreenMask555) == 0))
          ++vanished;
      }
    EXPECT_EQ(cut, 0) << "channels that 16-bit pixels cut to 0";
    EXPECT_EQ(vanished, 0) << "keyed pixels that would turn transparent";
  }
}

TEST(ArtTest, SpritesStandOnBlack) {
  // Every corner of every cell is black: nothing is cut off at a cell's edge.
  for (const char* name :
       {"SELECT", "SSHOT", "LSHOT", "HSHOT", "POWER", "ENEMY1", "MYSHOTH", "MYSHOTS", "BOMB", "SUN",
        "MYCHAR", "MYOPTION", "MYSHOTW1", "MYSHOTW2", "MYSHOTW3"}) {
    SCOPED_TRACE(name);
    const Sheet s = Load(name);
    for (int c = 0; c < RowOf(name).cells; ++c)
      for (int corner = 0; corner < 4; ++corner) {
        const int x = s.CellX(c) + (corner & 1) * (s.cellWidth - 1);
        const int y = s.CellY(c) + (corner >> 1) * (s.cellHeight - 1);
        EXPECT_EQ(s.Brightness(x, y), 0) << "cell " << c << " corner " << corner;
      }
  }
}

TEST(ArtTest, BeamsRunFromTheNoseToTheRightEdge) {
  for (const char* name : {"MYSHOTL1", "MYSHOTL2"}) {
    SCOPED_TRACE(name);
    const Sheet s = Load(name);
    for (int c = 0; c < 4; ++c) {
      const int mid = s.CellY(c) + s.cellHeight / 2;
      for (int x = 0; x < 320; ++x)
        ASSERT_GT(s.Brightness(x, mid), 64) << "cell " << c << " x " << x;
      for (int x = 0; x < 320; ++x) {
        EXPECT_EQ(s.Brightness(x, s.CellY(c)), 0) << "top edge, cell " << c;
        EXPECT_EQ(s.Brightness(x, s.CellY(c) + s.cellHeight - 1), 0) << "bottom edge, cell " << c;
      }
      // Red: the red channel leads.
      const std::vector<long> sum = s.CellSum(c);
      EXPECT_GT(sum[0], 2 * sum[1]);
      EXPECT_GT(sum[0], 2 * sum[2]);
    }
  }
}

TEST(ArtTest, SheetsHaveTheirColours) {
  // {sheet, cell, the channel that leads (0 red, 1 green, 2 blue)}
  struct Case {
    const char* name;
    int cell, channel;
  };
  const Case cases[] = {
      {"SSHOT", 0, 0},    {"SSHOT", 5, 0},   {"SSHOT", 6, 2},    {"SSHOT", 11, 2},
      {"SUN", 0, 0},      {"SUN", 1, 1},     {"SUN", 2, 2},      {"SUN", 3, 0},
      {"SUN", 4, 1},      {"SUN", 5, 2},     {"MYOPTION", 0, 0}, {"MYOPTION", 1, 1},
      {"MYOPTION", 2, 2}, {"POWERUP", 0, 0}, {"HSHOT", 0, 0},    {"HSHOT", 3, 1},
      {"HSHOT", 4, 2},
  };
  for (const Case& k : cases) {
    const Sheet s = Load(k.name);
    const std::vector<long> sum = s.CellSum(k.cell);
    for (int c = 0; c < 3; ++c) {
      if (c != k.channel) {
        EXPECT_GT(sum[k.channel], sum[c]) << k.name << " cell " << k.cell;
      }
    }
  }
  // The six large bullets are six different colours.
  const Sheet h = Load("HSHOT");
  std::set<std::string> cells;
  for (int c = 0; c < 6; ++c) cells.insert(h.CellBytes(c));
  EXPECT_EQ(cells.size(), 6u);
}

TEST(ArtTest, FontsFollowTheCharacterMap) {
  for (const char* name : {"LFONT", "SFONT"}) {
    SCOPED_TRACE(name);
    const Sheet s = Load(name);
    ASSERT_EQ(s.columns, 32);
    EXPECT_EQ(s.LitPixels(0), 0) << "the space";
    EXPECT_EQ(s.LitPixels(96), 0) << "0xA0 has no glyph";
    // Cell 95, the cursor, is a solid block: its ink box has no holes.
    const Box b = InkBox(s, s.CellX(95), s.CellY(95), s.CellX(95) + s.cellWidth,
                         s.CellY(95) + s.cellHeight, 1);
    ASSERT_FALSE(b.Empty());
    EXPECT_GE((b.right - b.left + 1) * (b.bottom - b.top + 1), 40);
    for (int y = b.top; y <= b.bottom; ++y)
      for (int x = b.left; x <= b.right; ++x) EXPECT_GT(s.Brightness(x, y), 0);
    // Every glyph differs from every other (0x5C is a yen sign, not a backslash, but a glyph).
    std::set<std::string> seen;
    for (int c = 0; c < 160; ++c) {
      if (c != 0 && c != 96) {
        EXPECT_TRUE(seen.insert(s.CellBytes(c)).second) << "cell " << c;
      }
    }
  }
}

TEST(ArtTest, BackgroundsVaryInEveryLineAndStayDim) {
  for (const char* name : {"BACK1", "BACK2", "BACK3"}) {
    SCOPED_TRACE(name);
    const Sheet s = Load(name);
    const int w = s.image.width, h = s.image.height;
    // The band stretches one column and the overlay adds one row: a flat one shows nothing.
    for (int x = 0; x < w; ++x) {
      std::set<std::string> colours;
      for (int y = 0; y < h; ++y)
        colours.insert(std::string(reinterpret_cast<const char*>(s.Pixel(x, y)), 3));
      EXPECT_GE(colours.size(), 8u) << "column " << x;
    }
    for (int y = 0; y < h; ++y) {
      std::set<std::string> colours;
      for (int x = 0; x < w; ++x)
        colours.insert(std::string(reinterpret_cast<const char*>(s.Pixel(x, y)), 3));
      EXPECT_GE(colours.size(), 8u) << "row " << y;
    }
    long bright = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        for (int c = 0; c < 3; ++c) bright += s.Pixel(x, y)[c] >= 64;
    EXPECT_LT(bright, static_cast<long>(w) * h * 3 / 10) << "too bright to add over the action";
  }
}

// The ink of a word that a cursor of 16x16 at (ax, ay) points at: just right of the cursor and
// vertically centred on it (a descender may reach a little lower).
void ExpectWordBesideCursor(const Box& b, int ax, int ay, const std::string& what) {
  SCOPED_TRACE(what);
  ASSERT_FALSE(b.Empty());
  EXPECT_GE(b.left, ax + 16);
  EXPECT_LE(b.left, ax + 16 + 12);
  EXPECT_GE(b.top, ay);
  EXPECT_LE(b.top, ay + 8 - 3);
  EXPECT_GE(b.bottom, ay + 8 + 3);
  EXPECT_LE(b.bottom, ay + 16 + 3);
}

TEST(ArtTest, MenuWordsSitBesideTheirCursors) {
  const Sheet title = Load("TITLE");
  for (int r = 0; r < 4; ++r) {
    const int ax = 196 + 8 * r, ay = 98 + 38 * r;
    const Box b = InkBox(title, ax + 12, 480 + ay - 8, 320, 480 + ay + 24, 200);
    Box local = b;
    local.top -= 480;
    local.bottom -= 480;
    ExpectWordBesideCursor(local, ax, ay, "title row " + std::to_string(r));
  }
  // Nothing but the logo above the first row.
  EXPECT_FALSE(InkBox(title, 0, 480, 320, 480 + 90, 200).Empty());

  const Sheet option = Load("OPTION");
  for (int r = 0; r < 6; ++r) {
    const int ax = r < 5 ? 10 : 104, ay = r < 5 ? 63 + 28 * r : 203;
    ExpectWordBesideCursor(InkBox(option, ax + 12, ay - 6, ax + 150, ay + 22, 200), ax, ay,
                           "option row " + std::to_string(r));
  }
  // The values are drawn at (160, 64 + 28r): in their cells they must line up with the labels.
  const Sheet values = Load("OPTIONTEXT");
  for (int c = 0; c < 8; ++c) {
    Box b = InkBox(values, 0, 28 * c, 141, 28 * c + 28, 200);
    ASSERT_FALSE(b.Empty()) << "value " << c;
    b.top -= 28 * c;
    b.bottom -= 28 * c;
    // Row r's cursor spans y = 63 + 28r .. 78 + 28r, that is -1 .. 14 in the value's cell.
    EXPECT_GE(b.top, -1) << "value " << c;
    EXPECT_LE(b.top, 4) << "value " << c;
    EXPECT_GE(b.bottom, 10) << "value " << c;
    EXPECT_LE(b.bottom, 18) << "value " << c;
    EXPECT_LE(b.right, 140) << "value " << c;
  }
}

TEST(ArtTest, ShipIsCentredInItsCell) {
  const Sheet s = Load("MYCHAR");
  const Box b = InkBox(s, 0, 0, 32, 32, 1);
  ASSERT_FALSE(b.Empty());
  EXPECT_NEAR((b.left + b.right) / 2.0, 15.5, 2.0);
  EXPECT_NEAR((b.top + b.bottom) / 2.0, 15.5, 2.0);
  EXPECT_GE(b.right - b.left, 24) << "a ship, not a speck";
}

TEST(ArtTest, PowerUpLabelsAreDistinct) {
  const Sheet s = Load("POWERUP");
  std::set<std::string> cells;
  for (int c = 0; c < 10; ++c) cells.insert(s.CellBytes(c));
  EXPECT_EQ(cells.size(), 10u);
}

}  // namespace
