// The copy loops of memory surfaces, held against a plain pixel-by-pixel copy on random surfaces,
// rectangles, positions and colour keys.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "platform/Surface.h"

namespace {

using platform::Rect;
using platform::Surface;

// Pixels from a small palette that holds the key, so key runs of every length occur.
void Paint(Surface& s, uint16_t key, std::mt19937& random) {
  // The key takes two of the six places, so about two pixels in nine are key from the palette
  // alone. Its neighbours differ from it in only the lowest or the highest bit, so a comparison
  // that drops either bit shows up as a wrong copy.
  const uint16_t palette[] = {
      key, key, static_cast<uint16_t>(key ^ 1), static_cast<uint16_t>(key ^ 0x8000), 0, 0xFFFF};
  for (int32_t y = 0; y < s.Height(); ++y) {
    for (int32_t x = 0; x < s.Width(); ++x) {
      s.SetPixel(x, y, random() % 3 ? palette[random() % 6] : static_cast<uint16_t>(random()));
    }
  }
}

// Takes the full pitch of each row, not just its width, so a write into padding after the last
// pixel is noticed too.
std::vector<uint8_t> Bytes(const Surface& s) {
  const uint8_t* first = s.Row(0);
  return std::vector<uint8_t>(first, first + static_cast<size_t>(s.Pitch()) * s.Height());
}

TEST(SurfaceCopy, KeyedAndPlainCopiesMatchAPixelByPixelCopy) {
  // The fixed seed repeats the same cases on every run. Width 0 is among them: an empty rectangle
  // must succeed and change nothing.
  std::mt19937 random(5);
  for (int32_t width = 0; width <= 37; ++width) {
    for (int32_t trial = 0; trial < 40; ++trial) {
      const bool keyed = trial % 4 != 0;
      const uint16_t key = trial % 8 == 1 ? 0 : static_cast<uint16_t>(random());
      const int32_t height = 1 + static_cast<int32_t>(random() % 3);
      // The spare columns and rows leave room for the offsets drawn below, so every rectangle
      // fits. With width 5 in a source 8 wide, left is 0 to 3, and 3 + 5 just reaches the edge.
      Surface source(width + static_cast<int32_t>(random() % 5), height + 2, 0x7E0);
      Surface destination(width + static_cast<int32_t>(random() % 7), height + 1, 0x7E0);
      Paint(source, key, random);
      Paint(destination, key, random);
      // Set for plain copies as well, which must ignore it.
      source.SetColorKey(key);
      const int32_t left = static_cast<int32_t>(random() % (source.Width() - width + 1));
      const int32_t top = static_cast<int32_t>(random() % 3);
      const int32_t x = static_cast<int32_t>(random() % (destination.Width() - width + 1));
      const int32_t y = static_cast<int32_t>(random() % 2);

      // Starts from the painted destination, so skipped key pixels and everything outside the
      // rectangle must keep their old values.
      Surface expected = destination;
      for (int32_t r = 0; r < height; ++r) {
        for (int32_t c = 0; c < width; ++c) {
          const uint16_t p = source.PixelAt(left + c, top + r);
          if (!keyed || p != key) expected.SetPixel(x + c, y + r, p);
        }
      }
      const std::vector<uint8_t> sourceBefore = Bytes(source);
      ASSERT_TRUE(
          destination.BltFast(x, y, source, Rect{left, top, left + width, top + height}, keyed));
      ASSERT_EQ(Bytes(destination), Bytes(expected))
          << (keyed ? "keyed" : "plain") << " copy of " << width << "x" << height << " from ("
          << left << ", " << top << ") to (" << x << ", " << y << "), key " << key;
      ASSERT_EQ(Bytes(source), sourceBefore);
    }
  }
}

}  // namespace
