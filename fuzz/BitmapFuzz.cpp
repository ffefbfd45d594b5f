// Fuzzes the bitmap decoder, then the sheet loader and the sprite, stripe and jitter drawing over
// what it decoded, on a memory display. The cell size comes from the input's last two bytes,
// which a .bmp file with its own pixel offset never reads; the screen layout from its length.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "draw/Chdraw.h"
#include "platform/Bitmap.h"
#include "support/FakeWindow.h"
#include "support/RegisteredResources.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

// Draws every way the game can, at the corners and edges where clipping matters.
void DrawAround(Chdraw& draw, int32_t cell) {
  const SpriteSheet& sheet = draw.sheets[0];
  const int32_t w = sheet.cellWidth;
  const int32_t h = sheet.cellHeight;
  const int32_t xs[] = {0, -w + 1, -w / 2, 160 - w / 2, 320 - w / 2, 319, -w, 320};
  const int32_t ys[] = {0, -h + 1, -h / 2, 120 - h / 2, 240 - h / 2, 239, -h, 240};
  for (int32_t i = 0; i < 8; ++i) {
    draw.DrawSprite(xs[i], ys[i], 0, cell, Keyed, 255);
    draw.DrawSprite(xs[i], ys[(i + 3) % 8], 0, cell, Mix, 128);
    draw.DrawSprite(xs[(i + 5) % 8], ys[i], 0, cell, Add, 200);
  }
  draw.DrawJitter(xs[1], ys[1], 0, cell, Add, 255, 16);
  draw.DrawJitter(xs[4], ys[4], 0, cell, Keyed, 255, -16);
  const int32_t lines[] = {0, w - 1, w, sheet.surface->Width() - 1, sheet.surface->Width(), -1};
  for (int32_t line : lines) {
    draw.DrawStripe(80, 0, 160, 240, line, 0, cell, 0);
    draw.DrawStripe(-7, 5, 320, 240, line, 0, cell, 3);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  platform::Image image;
  if (!platform::DecodeBitmap(data, size, &image)) return 0;
  Check(image.width > 0 && image.height > 0);
  Check(image.rgb.size() == static_cast<size_t>(image.width) * image.height * 3);

  static testing_support::FakeWindow* window = new testing_support::FakeWindow();
  window->screen->greenMask = size % 2 ? platform::GreenMask555 : platform::GreenMask565;
  Random random;
  Chdraw draw(random);
  Check(draw.Create(window, 320, 240, false, 16));

  platform::RegisterResource("FUZZ", "BITMAP", std::vector<uint8_t>(data, data + size));
  const int32_t cellWidth = size >= 2 ? static_cast<int8_t>(data[size - 2]) : 0;
  const int32_t cellHeight = size >= 1 ? static_cast<int8_t>(data[size - 1]) : 0;
  if (draw.LoadSheet("FUZZ", cellWidth, cellHeight)) {
    const SpriteSheet& sheet = draw.sheets[0];
    Check(draw.sheetCount == 1);
    Check(sheet.surface->Width() == image.width && sheet.surface->Height() == image.height);
    Check(sheet.cellWidth > 0 && sheet.cellHeight > 0);
    Check(sheet.columns * sheet.cellWidth <= image.width);
    Check(sheet.cellCount <= sheet.columns * (image.height / sheet.cellHeight));
    // A cell that exists is drawn, however much of it is clipped away.
    if (sheet.cellCount > 0) {
      Check(draw.DrawSprite(0, 0, 0, 0, Keyed, 255));
      Check(draw.DrawSprite(1 - sheet.cellWidth, 1 - sheet.cellHeight, 0, 0, Add, 255));
    }
    // Every cell, up to a bound that keeps one run short, then the last and the first past it.
    for (int32_t cell = 0; cell < sheet.cellCount && cell < 16; ++cell) DrawAround(draw, cell);
    if (sheet.cellCount > 16) DrawAround(draw, sheet.cellCount - 1);
    Check(!draw.DrawSprite(0, 0, 0, sheet.cellCount, Keyed, 255));
    Check(!draw.DrawSprite(0, 0, 0, -1, Add, 255));
    Check(!draw.canvas->Locked() && !sheet.surface->Locked());
  }
  platform::ClearRegisteredResources();
  return 0;
}
