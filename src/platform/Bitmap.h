// Windows device-independent bitmaps, uncompressed, at 1, 4, 8 or 24 bits a pixel with rows
// stored either way up, decoded from bytes into 8-bit RGB, and converted to a 16-bit surface
// layout. The decoder checks every offset against the bytes it was given: malformed data is
// refused.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform {

struct Image {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> rgb;  // width * height * 3 bytes, top row first
};

// Accepts a whole .bmp file (starting with "BM") or a bare DIB (starting with its info header).
bool DecodeBitmap(const uint8_t* data, size_t size, Image* out);

// One pixel in the 16-bit layout given by its green mask (0x3E0 or 0x7E0). Channels are cut to
// their top bits, so black stays 0 and a colour darker than one step becomes 0 too.
uint16_t PackPixel(uint8_t r, uint8_t g, uint8_t b, uint32_t greenMask);

struct Rgb8 {
  uint8_t r, g, b;
};
// The other way: each channel widened to 8 bits with its top bits repeated below, so that a
// full channel is 255 and black is 0. The screenshots and the page's canvas both use it, so
// that the two show the very same values. In the header: the canvas widens every pixel.
inline Rgb8 UnpackPixel(uint16_t p, uint32_t greenMask) {
  uint32_t r, g, b;
  if (greenMask == 0x7E0) {
    r = (p >> 11) & 31;
    g = (p >> 5) & 63;
    b = p & 31;
    g = (g << 2) | (g >> 4);
  } else {
    r = (p >> 10) & 31;
    g = (p >> 5) & 31;
    b = p & 31;
    g = (g << 3) | (g >> 2);
  }
  return Rgb8{static_cast<uint8_t>((r << 3) | (r >> 2)), static_cast<uint8_t>(g),
              static_cast<uint8_t>((b << 3) | (b >> 2))};
}

// Writes a 24-bit bottom-up .bmp file of 16-bit pixels (the screenshot format).
bool EncodeBitmap16(const uint8_t* firstPixel, int32_t pitch, int32_t width, int32_t height,
                    uint32_t greenMask, std::vector<uint8_t>* out);

}  // namespace platform
