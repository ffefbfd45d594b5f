// veldrane_paint: paints the 28 bitmaps of the game's asset table from the sources in the art
// folder, deterministically, as 24-bit bottom-up DIB files; or one contact sheet of them all,
// with names and cell grids, for review.
//   veldrane_paint ART_DIR OUTPUT_DIR
//   veldrane_paint --contact-sheet OUT.bmp ART_DIR
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "Draw.h"
#include "Sheets.h"
#include "core/AssetTable.h"

namespace {

using namespace paint;

// One output bitmap. PaintSheet checks what `paint` returns against width and height and hands
// `dither` to Quantize; the cell size matters only to the grid of the contact sheet, and the name
// gives both the file name and the label.
struct Sheet {
  SheetSlot slot;
  const char* name;
  int width, height, cellWidth, cellHeight;
  bool dither;  // large slow gradients
  std::function<Image(const Sources&)> paint;
};

// A sheet of the game's asset table, which gives its name and cell size, at this image size.
Sheet Row(SheetSlot slot, int width, int height, bool dither,
          std::function<Image(const Sources&)> paint) {
  const SheetRow& row = SheetTable[slot];
  // A zero cell size in the asset table means that the whole image is one cell, so ContactSheet
  // can divide by the cell size without meeting that zero.
  return Sheet{slot,
               row.name,
               width,
               height,
               row.cellWidth != 0 ? row.cellWidth : width,
               row.cellHeight != 0 ? row.cellHeight : height,
               dither,
               std::move(paint)};
}

const std::vector<Sheet>& Table() {
  // Built on the first call and kept for the whole run, so ContactSheet may hold pointers to its
  // elements. Rows must stand in slot order, which CheckTable enforces.
  static const std::vector<Sheet> sheets = {
      Row(SheetTitle, 320, 720, true, PaintTitle),
      Row(SheetSelect, 96, 16, false, PaintSelect),
      Row(SheetSFont, 160, 50, false, [](const Sources& s) { return PaintFont(s, 5, 10, false); }),
      Row(SheetLFont, 192, 60, false, [](const Sources& s) { return PaintFont(s, 6, 12, true); }),
      Row(SheetSShot, 96, 8, false, PaintSmallShots),
      Row(SheetLShot, 192, 32, false, PaintLargeShots),
      Row(SheetHShot, 96, 16, false, PaintHugeShots),
      Row(SheetPower, 96, 16, false, PaintCapsule),
      Row(SheetEnemy1, 96, 16, false, PaintEnemy),
      Row(SheetMyShotL1, 320, 64, false, [](const Sources& s) { return PaintBeam(s, 16); }),
      Row(SheetMyShotL2, 320, 128, false, [](const Sources& s) { return PaintBeam(s, 32); }),
      Row(SheetMyShotH, 112, 16, false, PaintHomingDots),
      Row(SheetMyShotS, 48, 16, false, PaintPlainShots),
      Row(SheetMyShotW1, 48, 64, false, [](const Sources& s) { return PaintWave(s, 16, 64, 3); }),
      Row(SheetMyShotW2, 48, 48, false, [](const Sources& s) { return PaintWave(s, 16, 48, 3); }),
      Row(SheetMyShotW3, 16, 32, false, [](const Sources& s) { return PaintWave(s, 8, 32, 2); }),
      Row(SheetPowerUp, 48, 160, false, PaintPowerUp),
      Row(SheetBomb, 576, 96, false, PaintBomb),
      Row(SheetSun, 192, 128, false, PaintSun),
      Row(SheetMyChar, 32, 32, false, PaintShip),
      Row(SheetMyOption, 96, 32, false, PaintOrbs),
      Row(SheetBack1, 320, 240, true, [](const Sources& s) { return PaintBack(s, 0); }),
      Row(SheetBack2, 320, 240, true, [](const Sources& s) { return PaintBack(s, 1); }),
      Row(SheetBack3, 320, 240, true, [](const Sources& s) { return PaintBack(s, 2); }),
      Row(SheetOption, 320, 240, false, PaintOption),
      Row(SheetOptionText, 141, 224, false, PaintOptionText),
      Row(SheetHStripe, 320, 16, false, [](const Sources& s) { return PaintStripes(s, false); }),
      Row(SheetVStripe, 16, 240, false, [](const Sources& s) { return PaintStripes(s, true); }),
  };
  return sheets;
}

// Every slot once, in slot order: the painter makes exactly the sheets the game loads.
void CheckTable() {
  const std::vector<Sheet>& sheets = Table();
  // With the count right and slot i at index i, no slot can be missing or appear twice.
  if (sheets.size() != static_cast<size_t>(SheetCount)) Fail("the painter misses a sheet");
  for (size_t i = 0; i < sheets.size(); ++i) {
    if (sheets[i].slot != static_cast<int32_t>(i))
      Fail(std::string(sheets[i].name) + " is out of slot order");
  }
}

Quantized PaintSheet(const Sheet& sh, const Sources& src) {
  // Both output modes go through here, so the contact sheet shows the same quantized pixels that
  // the separate files get.
  const Image im = sh.paint(src);
  // The contact sheet indexes the pixels by the table's width, so a picture of another size would
  // be read askew or past its end.
  if (im.Width() != sh.width || im.Height() != sh.height)
    Fail(std::string(sh.name) + " came out at the wrong size");
  return Quantize(im, sh.dither);
}

// Fixed pitch: character i starts at x + 6 * i, so a character without a glyph leaves a gap and
// the rest keep their places.
void Label(Image* im, const Font& f, const std::string& text, int x, int y, Rgb colour) {
  for (size_t i = 0; i < text.size(); ++i) {
    // Without the cast, a character above 127 could turn into a negative code and miss its glyph.
    const Glyph* g = f.Find(static_cast<unsigned char>(text[i]));
    if (!g) continue;
    for (int r = 0; r < f.height; ++r)
      for (int c = 0; c < g->w; ++c)
        if (g->On(c, r)) im->Set(x + 6 * static_cast<int>(i) + c, y + r, colour);
  }
}

// Works in two passes, because the height of the picture is known only once every sheet has its
// place: first paint and place each sheet, then draw labels, grids and pixels.
int ContactSheet(const char* out, const Sources& src) {
  // Small sheets are shown enlarged; cells sit one grid line apart, so no pixel is covered.
  struct Placed {
    const Sheet* sheet;
    Quantized q;
    int scale, x, y, w, h;
  };
  std::vector<Placed> placed;
  const int maxWidth = 1400, margin = 8, labelHeight = 14;
  // Sheets are laid out left to right in rows; `shelf` is the height of the tallest box in the
  // current row.
  int penX = margin, penY = margin, shelf = 0;
  for (const Sheet& sh : Table()) {
    Placed p{&sh, PaintSheet(sh, src), 1, 0, 0, 0, 0};
    // Whole-number scale from 1 to 4 by the longer side: 96x16 gives 240 / 96 = 2, 48x48 gives 5
    // and is cut to 4, 320x240 gives 0 and is raised to 1.
    p.scale = std::min(4, std::max(1, 240 / std::max(sh.width, sh.height)));
    // Low, wide sheets are at least doubled if they still fit: 320x64 becomes 640 wide, while
    // 320x128 is too tall for this rule and stays at 1.
    if (sh.height <= 96 && sh.width * 2 <= maxWidth - 2 * margin) p.scale = std::max(p.scale, 2);
    const int cols = sh.width / sh.cellWidth, rows = sh.height / sh.cellHeight;
    // One grid line before each cell and one after the last: six 16-pixel cells at scale 2 need
    // 192 + 7 = 199 pixels.
    p.w = sh.width * p.scale + cols + 1;
    p.h = sh.height * p.scale + rows + 1 + labelHeight;
    // The box would cross the right margin, so start a new row below the tallest box of this one.
    if (penX + p.w + margin > maxWidth) {
      penX = margin;
      penY += shelf + margin;
      shelf = 0;
    }
    p.x = penX;
    p.y = penY;
    // Room for the label "NAME WxH / CWxCH" as well.
    const int labelWidth = 6 * (static_cast<int>(std::strlen(sh.name)) + 20);
    // Advance by the wider of box and label, or a small sheet's label would run into its
    // neighbour. The 20 spare characters cover the size text, which takes 18 when all four numbers
    // have three digits.
    penX += std::max(p.w, labelWidth) + margin;
    shelf = std::max(shelf, p.h);
    placed.push_back(std::move(p));
  }
  // The last row never went through the wrap above, so its height is added here.
  Image im(maxWidth, penY + shelf + margin);
  for (int y = 0; y < im.Height(); ++y)
    for (int x = 0; x < im.Width(); ++x) im.Set(x, y, C(44, 44, 52));
  const Font& font = src.GetFont("small");
  for (const Placed& p : placed) {
    const Sheet& sh = *p.sheet;
    const std::string label = std::string(sh.name) + " " + std::to_string(sh.width) + "x" +
                              std::to_string(sh.height) + " / " + std::to_string(sh.cellWidth) +
                              "x" + std::to_string(sh.cellHeight);
    Label(&im, font, label, p.x, p.y + 2, C(255, 255, 255));
    const int cols = sh.width / sh.cellWidth, rows = sh.height / sh.cellHeight;
    const int top = p.y + labelHeight;
    // Fill the whole box with the line colour; the cells painted over it leave one-pixel gaps, and
    // those are the grid.
    for (int y = 0; y < p.h - labelHeight; ++y)
      for (int x = 0; x < p.w; ++x) im.Set(p.x + x, top + y, C(110, 110, 140));
    for (int cy = 0; cy < rows; ++cy)
      for (int cx = 0; cx < cols; ++cx)
        for (int y = 0; y < sh.cellHeight * p.scale; ++y)
          for (int x = 0; x < sh.cellWidth * p.scale; ++x) {
            // Dividing by the scale repeats each source pixel: at scale 2 with 16-pixel cells, x =
            // 5 in column 1 reads source column 16 + 2 = 18.
            const int sx = cx * sh.cellWidth + x / p.scale, sy = cy * sh.cellHeight + y / p.scale;
            const uint8_t* px = &p.q.rgb[(static_cast<size_t>(sy) * sh.width + sx) * 3];
            // Each cell is shifted by the lines before it: with 16-pixel cells at scale 2, column
            // 1 starts 1 + 33 = 34 pixels into the box.
            im.Set(p.x + 1 + cx * (sh.cellWidth * p.scale + 1) + x,
                   top + 1 + cy * (sh.cellHeight * p.scale + 1) + y, C(px[0], px[1], px[2]));
          }
  }
  if (!WriteBmp(out, Quantize(im, false))) Fail(std::string("cannot write ") + out);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Runs before the arguments are looked at, so a table out of step with the game stops every
  // mode.
  CheckTable();
  std::string error;
  Sources src;
  if (argc == 4 && std::strcmp(argv[1], "--contact-sheet") == 0) {
    if (!src.Load(argv[3], &error)) Fail(error);
    return ContactSheet(argv[2], src);
  }
  if (argc != 3) {
    std::fprintf(stderr,
                 "usage: %s ART_DIR OUTPUT_DIR\n"
                 "       %s --contact-sheet OUT.bmp ART_DIR\n",
                 argv[0], argv[0]);
    // Wrong usage exits with 2, while everything reported through Fail exits with 1.
    return 2;
  }
  if (!src.Load(argv[1], &error)) Fail(error);
  // Each file is written as soon as it is painted, so a failure part-way leaves the earlier files
  // in place.
  for (const Sheet& sh : Table()) {
    const std::string path = std::string(argv[2]) + "/" + sh.name + ".bmp";
    if (!WriteBmp(path.c_str(), PaintSheet(sh, src))) Fail("cannot write " + path);
  }
  return 0;
}
