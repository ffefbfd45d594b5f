// Display set-up, sheets, sprite drawing with clipping, blending dispatch and presentation.
#include "draw/Chdraw.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "draw/Blend.h"
#include "platform/Bitmap.h"
#include "platform/Resources.h"

// Draws sprites, stripes and jittered sprites from cell-cut sheets into a 16-bit canvas, then
// shows that canvas directly or through an effect surface. Create must succeed before sheets can
// be loaded or anything drawn, and it drops the sheets loaded earlier, so they have to be loaded
// again in slot order. DrawJitter works through DrawSprite, and both DrawSprite and PresentEffect
// hand raw pixels to Blend, which picks a kernel by the detected pixel format. A successful
// Present or PresentEffect clears the canvas for the next frame, so a Snapshot has to be taken
// before it. DrawJitter and PresentEffect share one random table and its cursor.
int32_t DetectPixelFormat(int32_t bitCount, uint32_t greenMask, int32_t previous) {
  switch (bitCount) {
    case 8:
      return Indexed8;
    case 16:
      if (greenMask == 0x3E0) return Rgb555;
      if (greenMask == 0x7E0) return Rgb565;
      return previous;
    case 24:
      return Rgb24;
    case 32:
      return Rgb32;
    default:
      return previous;
  }
}

Chdraw::Chdraw(Random& gameRandom) : random(gameRandom) {}

// A cursor hidden for full screen would stay hidden after this object is gone, so it is raised
// until ShowCursor reports a count of at least 0.
Chdraw::~Chdraw() {
  Release();
  if (window) {
    while (window->ShowCursor(true) < 0) {
    }
  }
}

// Window, sizes, pixel format and the saved window rectangle survive, which lets Create run again
// on top of them. Setting sheetCount to 0 makes the next LoadSheet start at slot 0 and makes the
// draw calls refuse the old slots.
void Chdraw::Release() {
  for (SpriteSheet& sheet : sheets) sheet.surface.reset();
  effectSurface.reset();
  canvas.reset();
  display.reset();
  ready = false;
  sheetCount = 0;
}

// Any failure leaves ready false, so the draw and present calls return false until a later Create
// succeeds.
bool Chdraw::Create(platform::Window* newWindow, int32_t newWidth, int32_t newHeight,
                    bool newFullScreen, int32_t bitsPerPixel) {
  // The old snapshot is carried into the new effect surface, so the cross-fade after a display
  // switch starts from the last picture instead of from whatever a new buffer holds.
  std::unique_ptr<platform::Surface> oldEffect = std::move(effectSurface);
  Release();
  // This takes 256 values from the shared generator even when Create fails further down, so each
  // call moves the game's random sequence on. Entries lie in 0..255.
  for (int32_t& entry : randomTable) entry = random.Next() % 256;
  window = newWindow;
  // A size out of range falls back to the full 640x480 instead of being clamped to the nearest
  // limit.
  if (newWidth < 1 || newWidth > 640) newWidth = 640;
  if (newHeight < 1 || newHeight > 480) newHeight = 480;
  width = newWidth;
  height = newHeight;
  // Centres the canvas on a 640x480 screen: 320x240 gives the origin 160, 120.
  originX = (640 - width) >> 1;
  originY = (480 - height) >> 1;
  fullScreen = newFullScreen;

  if (!window) return false;
  display = window->CreateDisplay();
  if (!display) {
    Release();
    return false;
  }
  if (fullScreen) {
    // A right edge of 0 means that no rectangle has been saved yet. Saving only then keeps the
    // windowed position when Create runs again while already in full screen, where the window's
    // current rectangle would be the wrong one to return to.
    if (savedWindowRect.right == 0) window->GetWindowRect(&savedWindowRect);
    if (!display->SetMode(true, bitsPerPixel)) {
      Release();
      return false;
    }
  } else {
    if (!display->SetMode(false, bitsPerPixel)) {
      Release();
      return false;
    }
    if (savedWindowRect.right != 0) window->MoveWindow(savedWindowRect);
  }

  int32_t bitCount = 0;
  uint32_t greenMask = 0;
  if (!display->DescribePrimary(&bitCount, &greenMask)) {
    Release();
    return false;
  }
  canvas = std::make_unique<platform::Surface>(width, height, greenMask);
  effectSurface = std::make_unique<platform::Surface>(width, height, greenMask);
  // The pixels are copied raw, so the old snapshot is only usable when both its size and its green
  // mask match the new surface.
  if (oldEffect && oldEffect->Width() == width && oldEffect->Height() == height &&
      oldEffect->GreenMask() == greenMask) {
    effectSurface->BltFast(0, 0, *oldEffect, platform::Rect{0, 0, width, height}, false);
  }

  // Detection proper: what a lock of the primary reports now.
  if (!display->DescribePrimary(&bitCount, &greenMask)) return false;
  // A 16-bit mask other than 0x3E0 or 0x7E0 leaves the format of the previous Create in force.
  pixelFormat = DetectPixelFormat(bitCount, greenMask, pixelFormat);

  if (fullScreen) {
    while (window->ShowCursor(false) >= 0) {
    }
  } else {
    while (window->ShowCursor(true) < 0) {
    }
  }
  ready = true;
  return true;
}

// The slot number is simply the order of successful loads. A failed load does not advance
// sheetCount, so the next sheet would take the slot meant for this one.
bool Chdraw::LoadSheet(const char* name, int32_t cellWidth, int32_t cellHeight) {
  if (!ready || sheetCount >= MaxSheets) return false;
  std::vector<uint8_t> bytes;
  if (!platform::LoadNamed(name, "BITMAP", &bytes)) return false;
  platform::Image image;
  if (!platform::DecodeBitmap(bytes.data(), bytes.size(), &image)) return false;

  // A cell size of 0 stands for the whole image in that direction.
  if (cellWidth == 0) cellWidth = image.width;
  if (cellHeight == 0) cellHeight = image.height;
  if (cellWidth <= 0 || cellHeight <= 0) return false;  // a negative cell has no pixels at all
  SpriteSheet& sheet = sheets[sheetCount];
  sheet.cellWidth = cellWidth;
  sheet.cellHeight = cellHeight;
  // Partial cells at the right and bottom edges are dropped: an image 100 wide with cells of 32
  // has 3 columns. A cell larger than the image gives a cellCount of 0, so the draw calls reject
  // every cell before they divide by columns.
  sheet.columns = image.width / cellWidth;
  sheet.cellCount = sheet.columns * (image.height / cellHeight);

  const uint32_t greenMask = canvas->GreenMask();
  auto surface = std::make_unique<platform::Surface>(image.width, image.height, greenMask);
  for (int32_t y = 0; y < image.height; ++y) {
    const uint8_t* rgb = image.rgb.data() + static_cast<size_t>(y) * image.width * 3;
    for (int32_t x = 0; x < image.width; ++x) {
      surface->SetPixel(x, y,
                        platform::PackPixel(rgb[3 * x], rgb[3 * x + 1], rgb[3 * x + 2], greenMask));
    }
  }
  // Pixel value 0 becomes the transparent one for keyed draws.
  surface->SetColorKey(0);
  sheet.surface = std::move(surface);
  ++sheetCount;
  return true;
}

// False means a bad slot or cell, a layer that is not ready, or a failed lock or blit. A sprite
// completely off the canvas counts as drawn and returns true.
bool Chdraw::DrawSprite(int32_t x, int32_t y, int32_t slot, int32_t cell, DrawMode mode,
                        int32_t level) {
  // Called ahead of the checks, so the observer also sees rejected and off-screen draws, and the
  // single strips DrawJitter draws.
  if (observer) observer->OnDrawSprite(x, y, slot, cell, mode, level);
  if (!ready || slot < 0 || slot >= sheetCount) return false;
  SpriteSheet& sheet = sheets[slot];
  if (cell < 0 || cell >= sheet.cellCount) return false;
  const int32_t cw = sheet.cellWidth;
  const int32_t ch = sheet.cellHeight;
  if (x + cw <= 0 || x >= width || y + ch <= 0 || y >= height) return true;
  const int32_t sx = (cell % sheet.columns) * cw;
  const int32_t sy = (cell / sheet.columns) * ch;
  // Clips the cell against the canvas. With a 32-wide cell on a 320-wide canvas, x = -10 reads
  // cell columns 10..31 and draws them at 0, while x = 300 reads columns 0..19.
  const platform::Rect source{sx + std::max(0, -x), sy + std::max(0, -y),
                              sx + std::min(cw, width - x), sy + std::min(ch, height - y)};
  const int32_t dx = std::max(0, x);
  const int32_t dy = std::max(0, y);

  // Keyed draws ignore level.
  if (mode == Keyed) return canvas->BltFast(dx, dy, *sheet.surface, source, true);

  const platform::SurfaceLock canvasLock(*canvas);
  if (!canvasLock) return false;
  // Locking just the source rectangle makes Pixels() point at its first pixel, so only the canvas
  // address has to be worked out by hand, at two bytes per pixel.
  const platform::SurfaceLock sheetLock(*sheet.surface, &source);
  if (!sheetLock) return false;
  uint8_t* destination =
      canvasLock.Pixels() + static_cast<ptrdiff_t>(canvasLock.Pitch()) * dy + 2 * dx;
  Blend(destination, canvasLock.Pitch(), sheetLock.Pixels(), sheetLock.Pitch(), source.Width(),
        source.Height(), mode, level);
  return true;
}

// Stretches one line of the sheet over a rectangle. Direction 0 repeats a sheet column sideways
// and overwrites the canvas; any other direction repeats a sheet row downwards and adds it with
// saturation.
bool Chdraw::DrawStripe(int32_t x, int32_t y, int32_t stripeWidth, int32_t stripeHeight,
                        int32_t line, int32_t slot, int32_t cell, int32_t direction) {
  if (!ready || slot < 0 || slot >= sheetCount) return false;
  SpriteSheet& sheet = sheets[slot];
  if (cell < 0 || cell >= sheet.cellCount) return false;
  // A stripe larger than its cell draws nothing, yet reports success.
  if (sheet.cellWidth < stripeWidth || sheet.cellHeight < stripeHeight) return true;
  if (x + stripeWidth <= 0 || x >= width || y + stripeHeight <= 0 || y >= height) return true;
  const int32_t sx = (cell % sheet.columns) * sheet.cellWidth;
  const int32_t sy = (cell / sheet.columns) * sheet.cellHeight;
  const int32_t left = sx + std::max(0, -x);
  const int32_t right = sx + std::min(stripeWidth, width - x);
  const int32_t top = sy + std::max(0, -y);
  const int32_t bottom = sy + std::min(stripeHeight, height - y);
  const int32_t dx = std::max(0, x);
  const int32_t dy = std::max(0, y);

  const platform::SurfaceLock canvasLock(*canvas);
  if (!canvasLock) return false;
  // line counts from the edge of the whole sheet, not of the cell. The cell decides only the range
  // along the line: top to bottom for a column, left to right for a row.
  const platform::Rect source = direction == 0 ? platform::Rect{line, top, line + 1, bottom}
                                               : platform::Rect{left, line, right, line + 1};
  const platform::SurfaceLock sheetLock(*sheet.surface, &source);
  if (!sheetLock) return false;
  const int32_t canvasPitch = canvasLock.Pitch();
  const uint8_t* sheetPixels = sheetLock.Pixels();
  const int32_t sheetPitch = sheetLock.Pitch();
  uint8_t* destination = canvasLock.Pixels() + static_cast<ptrdiff_t>(canvasPitch) * dy + 2 * dx;
  const int32_t rows = bottom - top;
  if (direction == 0) {
    // One sheet pixel per row, written as pixel pairs across the rectangle.
    const int32_t pairs = (right - left) / 2;
    for (int32_t r = 0; r < rows; ++r) {
      uint16_t p;
      std::memcpy(&p, sheetPixels + static_cast<ptrdiff_t>(sheetPitch) * r, 2);
      const uint32_t word = static_cast<uint32_t>(p) | static_cast<uint32_t>(p) << 16;
      uint8_t* row = destination + static_cast<ptrdiff_t>(canvasPitch) * r;
      for (int32_t i = 0; i < pairs; ++i) std::memcpy(row + 4 * i, &word, 4);
    }
  } else if (pixelFormat == Rgb555) {
    AddSatRow555(destination, canvasPitch, sheetPixels, right - left, rows);
  } else if (pixelFormat == Rgb565) {
    AddSatRow565(destination, canvasPitch, sheetPixels, right - left, rows);
  }
  return true;
}

// Shifts each pixel row sideways when amplitude is zero or more, or each pixel column up and down
// when it is negative. The sheet is recut into one-pixel strips for the duration of the call,
// because DrawSprite reads the cell layout from the sheet itself.
bool Chdraw::DrawJitter(int32_t x, int32_t y, int32_t slot, int32_t cell, DrawMode mode,
                        int32_t level, int32_t amplitude) {
  if (!ready || slot < 0 || slot >= sheetCount) return false;
  SpriteSheet& sheet = sheets[slot];
  if (cell < 0 || cell >= sheet.cellCount) return false;
  const int32_t w0 = sheet.cellWidth;
  const int32_t h0 = sheet.cellHeight;
  const int32_t count0 = sheet.cellCount;
  const int32_t columns0 = sheet.columns;
  // Offsets centre on zero: amplitude 16 gives -8..7. The 8-bit cursor wraps from 255 to 0, which
  // keeps it inside the 256 entries. An offset is taken for every strip, even one that is clipped
  // away, so the cursor moves equally far wherever the sprite stands.
  auto nextOffset = [&]() {
    const int32_t t = randomTable[randomIndex];
    ++randomIndex;
    const int64_t spread = (static_cast<int64_t>(amplitude) * t) >> 8;
    return static_cast<int32_t>(spread - (amplitude >> 1));
  };
  if (amplitude >= 0) {
    // Every pixel row of the sheet becomes a cell of its own.
    sheet.cellHeight = 1;
    sheet.cellCount = count0 * h0;
    // Index of the cell's top pixel row in the recut sheet. With 4 columns and a height of 16,
    // cell 5 is in row 1, column 1, so base is 1 * 16 * 4 + 1 = 65, and each further pixel row is
    // 4 cells on.
    const int32_t base = (cell / columns0) * h0 * columns0 + (cell % columns0);
    for (int32_t r = 0; r < h0; ++r) {
      const int32_t offset = nextOffset();
      DrawSprite(x + offset, y + r, slot, base + r * columns0, mode, level);
    }
  } else {
    // Every pixel column becomes a cell; this direction always draws keyed.
    sheet.cellWidth = 1;
    sheet.cellCount = count0 * w0;
    // Unlike the row case, columns must grow as well, since each old column now holds w0 cells.
    // With 4 columns of width 32, cell 5 starts at 160, and 160 % 128 = 32 is its old left edge.
    sheet.columns = columns0 * w0;
    for (int32_t c = 0; c < w0; ++c) {
      const int32_t offset = nextOffset();
      DrawSprite(x + c, y + offset, slot, w0 * cell + c, Keyed, 255);
    }
  }
  // The layout has to be put back before returning, or later draws from this slot would cut it
  // into strips. Results of the single DrawSprite calls are not passed on.
  sheet.cellWidth = w0;
  sheet.cellHeight = h0;
  sheet.cellCount = count0;
  sheet.columns = columns0;
  return true;
}

// Only the low byte of level counts, so 256 acts as 0 and leaves the destination as it is. Mix at
// 128 and the other kinds at 255 take the unscaled kernels in BlendFull. With a pixel format other
// than 555 or 565 nothing is drawn.
void Chdraw::Blend(uint8_t* destination, int32_t destinationPitch, const uint8_t* source,
                   int32_t sourcePitch, int32_t blendWidth, int32_t blendHeight, DrawMode kind,
                   int32_t level) {
  const uint8_t l = static_cast<uint8_t>(level & 255);
  if (l == 0) return;
  if (kind == Mix && l == 128) {
    BlendFull(destination, destinationPitch, source, sourcePitch, blendWidth, blendHeight, kind);
    return;
  }
  if (kind != Mix && l == 255) {
    BlendFull(destination, destinationPitch, source, sourcePitch, blendWidth, blendHeight, kind);
    return;
  }
  if (pixelFormat == Rgb555) {
    if (kind == Mix)
      Mix555(destination, destinationPitch, source, sourcePitch, blendWidth, blendHeight, l);
    if (kind == Add)
      AddScaled555(destination, destinationPitch, source, sourcePitch, blendWidth, blendHeight, l);
  } else if (pixelFormat == Rgb565) {
    if (kind == Mix)
      Mix565(destination, destinationPitch, source, sourcePitch, blendWidth, blendHeight, l);
    if (kind == Add)
      AddScaled565(destination, destinationPitch, source, sourcePitch, blendWidth, blendHeight, l);
  }
}

void Chdraw::BlendFull(uint8_t* destination, int32_t destinationPitch, const uint8_t* source,
                       int32_t sourcePitch, int32_t blendWidth, int32_t blendHeight,
                       DrawMode kind) {
  if (pixelFormat == Rgb555) {
    if (kind == Mix)
      Half555(destination, destinationPitch, source, sourcePitch, blendWidth, blendHeight);
    if (kind == Add)
      AddSat555(destination, destinationPitch, source, sourcePitch, blendWidth, blendHeight);
  } else if (pixelFormat == Rgb565) {
    if (kind == Mix)
      Half565(destination, destinationPitch, source, sourcePitch, blendWidth, blendHeight);
    if (kind == Add)
      AddSat565(destination, destinationPitch, source, sourcePitch, blendWidth, blendHeight);
  }
}

// In a window the picture is stretched to the client area, whose corners are moved to screen
// coordinates because the primary surface covers the screen.
bool Chdraw::Show(const platform::Surface& surface) {
  const platform::Rect source{0, 0, width, height};
  if (!fullScreen) {
    platform::Rect client;
    int32_t left = 0, top = 0;
    if (!window->GetClientRect(&client) || !window->ClientToScreen(&left, &top)) return false;
    const platform::Rect destination{client.left + left, client.top + top, client.right + left,
                                     client.bottom + top};
    return display->Blit(surface, source, destination);
  }
  if (doubled) {
    // Doubling keeps the same centre: a 320x240 canvas with origin 160, 120 moves to 0, 0 and
    // fills 640x480.
    const int32_t left = originX - (width >> 1);
    const int32_t top = originY - (height >> 1);
    return display->Blit(surface, source,
                         platform::Rect{left, top, left + 2 * width, top + 2 * height});
  }
  return display->BlitFast(originX, originY, surface, source);
}

// If showing fails, the canvas is not cleared and its picture is still there for another try.
bool Chdraw::Present() {
  if (!ready) return false;
  if (!Show(*canvas)) return false;
  return canvas->Fill(0);
}

bool Chdraw::Snapshot() {
  if (!ready) return false;
  return effectSurface->BltFast(0, 0, *canvas, platform::Rect{0, 0, width, height}, false);
}

namespace {

bool SameSize(const platform::Surface* surface) {
  return surface && surface->Width() == DrawPicture::Width &&
         surface->Height() == DrawPicture::Height;
}

// Goes row by row because a surface row may be longer in memory than its visible pixels, while the
// picture's rows are packed without gaps.
void CopyOut(const platform::Surface& surface, uint16_t* pixels) {
  for (int32_t y = 0; y < DrawPicture::Height; ++y) {
    std::memcpy(pixels + static_cast<size_t>(y) * DrawPicture::Width, surface.Row(y),
                2 * DrawPicture::Width);
  }
}

void CopyIn(const uint16_t* pixels, platform::Surface& surface) {
  for (int32_t y = 0; y < DrawPicture::Height; ++y) {
    std::memcpy(surface.Row(y), pixels + static_cast<size_t>(y) * DrawPicture::Width,
                2 * DrawPicture::Width);
  }
}

}  // namespace

bool Chdraw::SavePicture(DrawPicture* picture) const {
  // Cleared first and set only after both copies, so a picture that could not be saved is never
  // taken for a valid one by RestorePicture.
  picture->held = 0;
  if (!ready || !SameSize(canvas.get()) || !SameSize(effectSurface.get())) return false;
  CopyOut(*canvas, picture->canvas);
  CopyOut(*effectSurface, picture->effect);
  picture->greenMask = canvas->GreenMask();
  picture->held = 1;
  return true;
}

// All checks come before the first copy, so a refusal leaves both surfaces untouched. The mask
// must match because the same 16 bits mean different colours in 555 and 565.
bool Chdraw::RestorePicture(const DrawPicture& picture) {
  if (!picture.held || !ready || !SameSize(canvas.get()) || !SameSize(effectSurface.get()) ||
      picture.greenMask != canvas->GreenMask())
    return false;
  CopyIn(picture.canvas, *canvas);
  CopyIn(picture.effect, *effectSurface);
  return true;
}

bool Chdraw::PresentEffect(int32_t level, EffectFlags effect) {
  if (!ready) return false;
  // The byte is compared as a whole, so two start flags combined match neither clear and the
  // surface keeps its content.
  const int32_t start = effect & 0xFF;
  if (start == EffectClearBlack && !effectSurface->Fill(0)) return false;
  if (start == EffectClearWhite && !effectSurface->Fill(0xFFFFFFFFu)) return false;

  // With no compose flag set, the effect surface is shown as it stands and the canvas is cleared
  // without having been shown.
  const int32_t compose = effect & 0xFF00;
  if (compose == EffectPlain) return Present();
  if (compose == EffectJitter) {
    // Each canvas row is copied with its own shift. The pixels it leaves uncovered at one side
    // keep what the effect surface held before.
    for (int32_t row = 0; row < height; ++row) {
      const int32_t t = randomTable[randomIndex];
      ++randomIndex;
      const int32_t offset =
          static_cast<int32_t>((static_cast<int64_t>(level) * t) >> 8) - (level >> 1);
      // A row pushed a whole width or more has nothing left to copy.
      if (offset <= -width || offset >= width) continue;
      // A shift of -5 copies from canvas column 5 to the left edge; a shift of 5 copies all but
      // the last 5 columns to column 5.
      const bool copied =
          offset < 0
              ? effectSurface->BltFast(0, row, *canvas,
                                       platform::Rect{-offset, row, width, row + 1}, false)
              : effectSurface->BltFast(offset, row, *canvas,
                                       platform::Rect{0, row, width - offset, row + 1}, false);
      if (!copied) return false;
    }
  } else if (compose == EffectMix || compose == EffectAdd) {
    // The canvas is blended onto the effect surface, so with EffectKeep the result builds up from
    // frame to frame. Both locks end with this block, before Show blits the surface.
    const platform::SurfaceLock effectLock(*effectSurface);
    if (!effectLock) return false;
    const platform::SurfaceLock canvasLock(*canvas);
    if (!canvasLock) return false;
    Blend(effectLock.Pixels(), effectLock.Pitch(), canvasLock.Pixels(), canvasLock.Pitch(), width,
          height, compose == EffectMix ? Mix : Add, level);
  }
  if (!Show(*effectSurface)) return false;
  return canvas->Fill(0);
}
