// Memory surfaces: locks, keyed and plain copies, fills.
#include "platform/Surface.h"

#include <cstring>

namespace platform {

namespace {

typedef uint16_t Pixels8 __attribute__((vector_size(16)));
typedef uint16_t Pixels4 __attribute__((vector_size(8)));

// A keyed copy of a few pixels at once: where the source pixel is the key, the destination's own
// pixel is written back.
template <typename V>
inline void KeyedPixels(uint8_t* to, const uint8_t* from, uint16_t key) {
  V s, d;
  std::memcpy(&s, from, sizeof s);
  std::memcpy(&d, to, sizeof d);
  const V keep = (V)(s == key);
  d = (d & keep) | (s & ~keep);
  std::memcpy(to, &d, sizeof d);
}

// One keyed row between two different surfaces. A keyed copy done twice over the same pixels
// gives what it gave once, so a row's last pixels are done by one more step ending on its last
// pixel, overlapping the one before.
void KeyedRow(uint8_t* to, const uint8_t* from, int32_t w, uint16_t key) {
  if (w >= 8) {
    int32_t i = 0;
    for (; i + 8 <= w; i += 8) KeyedPixels<Pixels8>(to + 2 * i, from + 2 * i, key);
    if (i != w) KeyedPixels<Pixels8>(to + 2 * (w - 8), from + 2 * (w - 8), key);
  } else if (w >= 4) {
    KeyedPixels<Pixels4>(to, from, key);
    KeyedPixels<Pixels4>(to + 2 * (w - 4), from + 2 * (w - 4), key);
  } else {
    for (int32_t i = 0; i < w; ++i) {
      uint16_t p;
      std::memcpy(&p, from + 2 * i, 2);
      if (p != key) std::memcpy(to + 2 * i, &p, 2);
    }
  }
}

}  // namespace

Surface::Surface(int32_t width, int32_t height, uint32_t greenMask)
    : width_(width > 0 ? width : 0),
      height_(height > 0 ? height : 0),
      // Rows start on 4-byte boundaries, as display drivers lay them out; a sprite at an odd x
      // still gives 2-byte aligned pixel pointers.
      pitch_(((width_ * 2) + 3) & ~3),
      greenMask_(greenMask),
      bytes_(static_cast<size_t>(pitch_) * static_cast<size_t>(height_), 0) {}

bool Surface::BltFast(int32_t x, int32_t y, const Surface& source, const Rect& sourceRect,
                      bool useSourceKey) {
  if (failCopies_ || locked_ || source.locked_) return false;
  if (!source.Contains(sourceRect)) return false;
  const int32_t w = sourceRect.Width();
  const int32_t h = sourceRect.Height();
  if (!Contains(Rect{x, y, x + w, y + h})) return false;
  if (w == 0 || h == 0) return true;
  const bool same = &source == this;
  for (int32_t row = 0; row < h; ++row) {
    // A copy within one surface may overlap: walk the rows in the safe direction.
    const int32_t r = (same && y > sourceRect.top) ? h - 1 - row : row;
    const uint8_t* from = source.Row(sourceRect.top + r) + static_cast<size_t>(sourceRect.left) * 2;
    uint8_t* to = Row(y + r) + static_cast<size_t>(x) * 2;
    if (!useSourceKey) {
      std::memmove(to, from, static_cast<size_t>(w) * 2);
      continue;
    }
    const uint16_t key = source.colorKey_;
    if (!same) {
      KeyedRow(to, from, w, key);
      continue;
    }
    // Within one surface a row may overlap itself: one pixel at a time, left to right.
    for (int32_t i = 0; i < w; ++i) {
      uint16_t p;
      std::memcpy(&p, from + 2 * i, 2);
      if (p != key) std::memcpy(to + 2 * i, &p, 2);
    }
  }
  return true;
}

bool Surface::Fill(uint32_t value) {
  if (failCopies_ || locked_) return false;
  const uint16_t p = static_cast<uint16_t>(value & 0xFFFF);
  if ((p & 0xFF) == (p >> 8)) {  // black and white, the fills the game uses
    std::memset(bytes_.data(), p & 0xFF, bytes_.size());
    return true;
  }
  for (int32_t y = 0; y < height_; ++y) {
    uint8_t* row = Row(y);
    for (int32_t x = 0; x < width_; ++x) std::memcpy(row + 2 * x, &p, 2);
  }
  return true;
}

uint16_t Surface::PixelAt(int32_t x, int32_t y) const {
  uint16_t p;
  std::memcpy(&p, Row(y) + static_cast<size_t>(x) * 2, 2);
  return p;
}

void Surface::SetPixel(int32_t x, int32_t y, uint16_t value) {
  std::memcpy(Row(y) + static_cast<size_t>(x) * 2, &value, 2);
}

}  // namespace platform
