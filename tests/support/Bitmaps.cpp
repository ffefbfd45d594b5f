// Bitmap fixtures.
#include "support/Bitmaps.h"

#include "support/RegisteredResources.h"

namespace testing_support {

// Builds a complete .bmp file in memory, headers first and then the pixels the callback supplies,
// and registers such files as named resources.
std::vector<uint8_t> MakeBitmap(int32_t width, int32_t height,
                                const std::function<Rgb(int32_t x, int32_t y)>& pixel) {
  // Rows are padded to a multiple of 4 bytes: width 5 needs 15 bytes and takes 16. The padding
  // stays zero.
  const uint32_t rowBytes = (static_cast<uint32_t>(width) * 3 + 3) & ~3u;
  std::vector<uint8_t> v(54 + static_cast<size_t>(rowBytes) * height, 0);
  auto put32 = [&](size_t at, uint32_t x) {
    for (int i = 0; i < 4; ++i) v[at + i] = static_cast<uint8_t>(x >> (8 * i));
  };
  v[0] = 'B';
  v[1] = 'M';
  put32(2, static_cast<uint32_t>(v.size()));
  put32(10, 54);
  put32(14, 40);
  put32(18, static_cast<uint32_t>(width));
  // A positive height marks the rows as bottom-up, which is why row y is written at height - 1 - y
  // below.
  put32(22, static_cast<uint32_t>(height));
  v[26] = 1;
  v[28] = 24;
  for (int32_t y = 0; y < height; ++y) {
    uint8_t* row = &v[54 + static_cast<size_t>(height - 1 - y) * rowBytes];
    for (int32_t x = 0; x < width; ++x) {
      const Rgb c = pixel(x, y);
      row[3 * x] = c.b;
      row[3 * x + 1] = c.g;
      row[3 * x + 2] = c.r;
    }
  }
  return v;
}

void RegisterBitmap(const std::string& name, int32_t width, int32_t height,
                    const std::function<Rgb(int32_t x, int32_t y)>& pixel) {
  platform::RegisterResource(name, "BITMAP", MakeBitmap(width, height, pixel));
}

}  // namespace testing_support
