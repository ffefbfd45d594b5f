// Bounds-checked DIB decoding and encoding.
#include "platform/Bitmap.h"

#include <cstring>

namespace platform {

namespace {

// Turns the bytes of an uncompressed bitmap into rows of RGB, and rows of 16-bit pixels into the
// bytes of a 24-bit .bmp. Decoding settles the header, the size, the palette and the extent of the
// pixel rows before it touches the output, which leaves the palette index as the one check inside
// the pixel loop. Encoding appends the header fields one by one, low byte first, and then the
// padded rows. The functions share no state and work on their arguments alone.
uint32_t U32(const uint8_t* p) {
  // Each byte is widened before its shift: a plain uint8_t promotes to int, where a top byte of
  // 0x80 or more would run into the sign bit.
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}
uint16_t U16(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] | p[1] << 8);
}

void Put32(std::vector<uint8_t>* v, uint32_t x) {
  for (int i = 0; i < 4; ++i) v->push_back(static_cast<uint8_t>(x >> (8 * i)));
}
void Put16(std::vector<uint8_t>* v, uint16_t x) {
  v->push_back(static_cast<uint8_t>(x));
  v->push_back(static_cast<uint8_t>(x >> 8));
}

// Far beyond any sheet of the game; keeps a forged header from asking for gigabytes.
constexpr int64_t MaxPixels = 16 * 1024 * 1024;

}  // namespace

bool DecodeBitmap(const uint8_t* data, size_t size, Image* out) {
  if (!data) return false;
  size_t dibStart = 0;
  size_t pixelOffset = 0;
  bool hasFileHeader = false;
  if (size >= 14 && data[0] == 'B' && data[1] == 'M') {
    hasFileHeader = true;
    dibStart = 14;
    pixelOffset = U32(data + 10);
  }
  // This guarantees the 40 header bytes read below, and keeps size - dibStart from wrapping.
  if (size < dibStart + 40) return false;
  const uint8_t* info = data + dibStart;
  const uint32_t headerSize = U32(info);
  if (headerSize < 40 || headerSize > size - dibStart) return false;
  const int32_t width = static_cast<int32_t>(U32(info + 4));
  const int32_t rawHeight = static_cast<int32_t>(U32(info + 8));
  const uint16_t planes = U16(info + 12);
  const uint16_t bits = U16(info + 14);
  const uint32_t compression = U32(info + 16);
  uint32_t colorsUsed = U32(info + 32);
  if (planes != 1 || compression != 0) return false;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 24) return false;
  // INT32_MIN has no positive counterpart, so negating it below would overflow.
  if (width <= 0 || rawHeight == 0 || rawHeight == INT32_MIN) return false;
  const bool topDown = rawHeight < 0;
  const int32_t height = topDown ? -rawHeight : rawHeight;
  if (static_cast<int64_t>(width) * height > MaxPixels) return false;

  // Palette, for the indexed depths.
  const size_t paletteStart = dibStart + headerSize;
  uint32_t paletteEntries = 0;
  if (bits <= 8) {
    const uint32_t maxEntries = 1u << bits;
    paletteEntries = colorsUsed == 0 ? maxEntries : colorsUsed;
    if (paletteEntries > maxEntries) return false;
    // Dividing the bytes left, rather than multiplying the entry count, leaves nothing to
    // overflow.
    if (paletteStart > size || (size - paletteStart) / 4 < paletteEntries) return false;
  }
  // Rows are padded to whole 32-bit units: 5 pixels at 24 bits are 120 bits, (120 + 31) / 32 = 4
  // units, so 16 bytes.
  const size_t rowBytes = ((static_cast<size_t>(width) * bits + 31) / 32) * 4;
  // A bare DIB carries no pixel offset; its rows follow the palette directly.
  if (!hasFileHeader) pixelOffset = paletteStart + static_cast<size_t>(paletteEntries) * 4;
  // rowBytes is at least 4 because width is positive, so the division is always defined.
  if (pixelOffset > size || (size - pixelOffset) / rowBytes < static_cast<size_t>(height)) {
    return false;
  }

  out->width = width;
  out->height = height;
  out->rgb.assign(static_cast<size_t>(width) * height * 3, 0);
  const uint8_t* palette = data + paletteStart;
  for (int32_t y = 0; y < height; ++y) {
    // Output rows run from the top. In a bottom-up file of height 4, output row 0 comes from file
    // row 3.
    const int32_t fileRow = topDown ? y : height - 1 - y;
    const uint8_t* row = data + pixelOffset + static_cast<size_t>(fileRow) * rowBytes;
    uint8_t* dst = out->rgb.data() + static_cast<size_t>(y) * width * 3;
    for (int32_t x = 0; x < width; ++x) {
      uint8_t r, g, b;
      if (bits == 24) {
        b = row[3 * x];
        g = row[3 * x + 1];
        r = row[3 * x + 2];
      } else {
        uint32_t index;
        if (bits == 8) {
          index = row[x];
        } else if (bits == 4) {
          index = (x & 1) ? (row[x / 2] & 15) : (row[x / 2] >> 4);
        } else {
          // The leftmost pixel is the highest bit: x = 10 reads byte 1, shifted right by 5.
          index = (row[x / 8] >> (7 - (x & 7))) & 1;
        }
        // A palette may be shorter than the depth allows: with 10 entries, index 10 is refused. By
        // now the output is sized and partly filled, so only the return value tells whether it is
        // usable.
        if (index >= paletteEntries) return false;
        b = palette[4 * index];
        g = palette[4 * index + 1];
        r = palette[4 * index + 2];
      }
      dst[3 * x] = r;
      dst[3 * x + 1] = g;
      dst[3 * x + 2] = b;
    }
  }
  return true;
}

uint16_t PackPixel(uint8_t r, uint8_t g, uint8_t b, uint32_t greenMask) {
  if (greenMask == 0x7E0) {
    // For example (255, 128, 8) gives 31, 32 and 1, packed as 0xFC01; the 5-5-5 branch below gives
    // 31, 16 and 1, packed as 0x7E01.
    return static_cast<uint16_t>((r >> 3) << 11 | (g >> 2) << 5 | (b >> 3));
  }
  return static_cast<uint16_t>((r >> 3) << 10 | (g >> 3) << 5 | (b >> 3));
}

bool EncodeBitmap16(const uint8_t* firstPixel, int32_t pitch, int32_t width, int32_t height,
                    uint32_t greenMask, std::vector<uint8_t>* out) {
  if (!firstPixel || width <= 0 || height <= 0) return false;
  const uint32_t rowBytes = ((static_cast<uint32_t>(width) * 3 + 3) / 4) * 4;
  const uint32_t imageBytes = rowBytes * static_cast<uint32_t>(height);
  out->clear();
  out->reserve(54 + imageBytes);
  out->push_back('B');
  out->push_back('M');
  // 54 is the 14-byte file header plus the 40-byte info header; with no palette, the pixels start
  // right there.
  Put32(out, 54 + imageBytes);
  Put32(out, 0);
  Put32(out, 54);
  Put32(out, 40);
  Put32(out, static_cast<uint32_t>(width));
  // A positive height declares the rows bottom-up, which is why the loop below starts at the last
  // row.
  Put32(out, static_cast<uint32_t>(height));
  Put16(out, 1);
  Put16(out, 24);
  Put32(out, 0);
  Put32(out, imageBytes);
  Put32(out, 2835);
  Put32(out, 2835);
  Put32(out, 0);
  Put32(out, 0);
  for (int32_t y = height - 1; y >= 0; --y) {
    const uint8_t* row = firstPixel + static_cast<ptrdiff_t>(y) * pitch;
    uint32_t written = 0;
    for (int32_t x = 0; x < width; ++x) {
      uint16_t p;
      // Copied bytewise, since nothing here requires the row address to be aligned for a uint16_t.
      std::memcpy(&p, row + 2 * x, 2);
      const Rgb8 c = UnpackPixel(p, greenMask);
      out->push_back(c.b);
      out->push_back(c.g);
      out->push_back(c.r);
      written += 3;
    }
    // Pads the row to a multiple of 4: a width of 5 writes 15 bytes and one zero.
    for (; written < rowBytes; ++written) out->push_back(0);
  }
  return true;
}

}  // namespace platform
