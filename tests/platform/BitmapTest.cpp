// Bitmap decoding: the depths the game's sheets use, both row orders, and malformed bytes.
#include <gtest/gtest.h>

#include <vector>

#include "platform/Bitmap.h"

namespace {

// Stores x low byte first, as the BMP header fields are laid out: 62 at offset 10 becomes 3E 00 00
// 00. It overwrites bytes already in the vector and never grows it, so at + 4 must not exceed its
// size.
void Put32(std::vector<uint8_t>* v, size_t at, uint32_t x) {
  for (int i = 0; i < 4; ++i) (*v)[at + i] = static_cast<uint8_t>(x >> (8 * i));
}

// A .bmp file: 14-byte file header, 40-byte info header, palette, rows padded to 4 bytes.
std::vector<uint8_t> MakeBmp(int32_t width, int32_t height, uint16_t bits,
                             const std::vector<uint32_t>& palette,
                             const std::vector<uint8_t>& rows) {
  // The pixels start right after the palette: four colours give 54 + 16 = 70, no palette gives 54.
  const size_t offset = 54 + palette.size() * 4;
  std::vector<uint8_t> v(offset, 0);
  v[0] = 'B';
  v[1] = 'M';
  Put32(&v, 10, static_cast<uint32_t>(offset));
  Put32(&v, 14, 40);
  Put32(&v, 18, static_cast<uint32_t>(width));
  Put32(&v, 22, static_cast<uint32_t>(height));
  // Planes and depth are 16-bit fields, but only their low bytes are written; the high bytes, like
  // the compression field at 30, stay zero from the fill above.
  v[26] = 1;
  v[28] = static_cast<uint8_t>(bits);
  Put32(&v, 46, static_cast<uint32_t>(palette.size()));
  // An entry written as 0xRRGGBB lands in the file as B, G, R, 0 because Put32 stores the low byte
  // first.
  for (size_t i = 0; i < palette.size(); ++i) Put32(&v, 54 + 4 * i, palette[i]);
  v.insert(v.end(), rows.begin(), rows.end());
  // The file size can only be filled in once the rows have been appended.
  Put32(&v, 2, static_cast<uint32_t>(v.size()));
  return v;
}

TEST(Bitmap, Decodes24BitBottomUpRows) {
  // 2x2: file rows are bottom first; each row is 6 bytes + 2 padding, pixels stored B G R.
  const std::vector<uint8_t> rows = {1,  2,  3,  4,  5,  6,  0, 0,   // bottom row: (3,2,1) (6,5,4)
                                     10, 20, 30, 40, 50, 60, 0, 0};  // top row
  const auto bmp = MakeBmp(2, 2, 24, {}, rows);
  platform::Image im;
  ASSERT_TRUE(platform::DecodeBitmap(bmp.data(), bmp.size(), &im));
  ASSERT_EQ(im.width, 2);
  ASSERT_EQ(im.height, 2);
  // The decoded image is top row first and R G B, so the file's second row leads and its first
  // pixel 10 20 30 comes out as 30 20 10.
  const std::vector<uint8_t> expected = {30, 20, 10, 60, 50, 40, 3, 2, 1, 6, 5, 4};
  EXPECT_EQ(im.rgb, expected);
}

TEST(Bitmap, DecodesIndexedDepths) {
  const std::vector<uint32_t> palette = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF};
  {
    // Three one-byte indices need one byte of padding, so the final 0 is not a pixel.
    const auto bmp = MakeBmp(3, 1, 8, palette, {1, 2, 3, 0});
    platform::Image im;
    ASSERT_TRUE(platform::DecodeBitmap(bmp.data(), bmp.size(), &im));
    const std::vector<uint8_t> expected = {255, 0, 0, 0, 255, 0, 0, 0, 255};
    EXPECT_EQ(im.rgb, expected);
  }
  {
    // 4 bits: high nibble first.
    const auto bmp = MakeBmp(3, 1, 4, palette, {0x21, 0x30, 0, 0});
    platform::Image im;
    ASSERT_TRUE(platform::DecodeBitmap(bmp.data(), bmp.size(), &im));
    // 0x21 gives index 2 (green), then 1 (red); 0x30 gives 3 (blue), and its low nibble lies
    // beyond the width of 3.
    const std::vector<uint8_t> expected = {0, 255, 0, 255, 0, 0, 0, 0, 255};
    EXPECT_EQ(im.rgb, expected);
  }
}

TEST(Bitmap, RefusesMalformedBytesWithoutReadingPastThem) {
  const std::vector<uint32_t> palette = {0x000000, 0xFFFFFF};
  // The smallest sound base for the cases below: 54 + 8 palette bytes + 8 index bytes = 70, with
  // rows of 4 that need no padding.
  const auto good = MakeBmp(4, 2, 8, palette, std::vector<uint8_t>(8, 1));
  platform::Image im;
  // The unchanged file has to decode first; otherwise the refusals below could come from something
  // other than the one change each case makes.
  ASSERT_TRUE(platform::DecodeBitmap(good.data(), good.size(), &im));

  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  std::vector<Case> cases;
  cases.push_back({"empty", {}});
  cases.push_back({"file header only", std::vector<uint8_t>(good.begin(), good.begin() + 14)});
  cases.push_back({"rows cut short", std::vector<uint8_t>(good.begin(), good.end() - 1)});
  // Each case patches its own copy of the good file, so the changes don't add up.
  auto withByte = [&](const char* what, size_t at, uint8_t value) {
    auto b = good;
    b[at] = value;
    cases.push_back({what, b});
  };
  withByte("compressed", 30, 1);
  withByte("16 bits per pixel", 28, 16);
  withByte("two planes", 26, 2);
  withByte("palette index beyond the palette", good.size() - 1, 7);
  // The colour count becomes 255, which would need 54 + 1020 bytes in a file of 70.
  withByte("palette running past the end", 46, 0xFF);
  // Byte 12 is the third byte of the pixel offset, so 62 (0x3E) turns into 0x10003E.
  withByte("pixel offset past the end", 12, 0x10);
  {
    auto b = good;
    // The largest signed 32-bit value: adding the 14 bytes of the file header to it in 32 signed
    // bits would overflow.
    Put32(&b, 14, 0x7FFFFFFF);
    cases.push_back({"header size past the end", b});
  }
  {
    auto b = good;
    Put32(&b, 18, 0);
    cases.push_back({"zero width", b});
  }
  {
    auto b = good;
    // 100000 * 100000 does not fit in 32 bits, so a size check done in 32 bits would see a much
    // smaller product.
    Put32(&b, 18, 100000);
    Put32(&b, 22, 100000);
    cases.push_back({"ten billion pixels", b});
  }
  for (const Case& c : cases) {
    // An exactly sized heap copy lets the sanitizer build catch any read past the bytes.
    std::vector<uint8_t> exact(c.bytes);
    EXPECT_FALSE(platform::DecodeBitmap(exact.data(), exact.size(), &im)) << c.what;
  }
}

TEST(Bitmap, AcceptsTopDownRows) {
  auto bmp = MakeBmp(1, 2, 24, {}, {1, 2, 3, 0, 4, 5, 6, 0});
  // A negative height marks rows stored top first, so the expected pixels keep the file's order.
  Put32(&bmp, 22, static_cast<uint32_t>(-2));
  platform::Image im;
  ASSERT_TRUE(platform::DecodeBitmap(bmp.data(), bmp.size(), &im));
  const std::vector<uint8_t> expected = {3, 2, 1, 6, 5, 4};
  EXPECT_EQ(im.rgb, expected);
}

TEST(Bitmap, PackingKeepsBlackZeroAndCutsToTheTopBits) {
  struct Case {
    uint8_t r, g, b;
    uint16_t p565, p555;
  } cases[] = {
      {0, 0, 0, 0, 0},
      {7, 3, 7, 0, 0},  // darker than one step vanishes: transparent when keyed
      {255, 255, 255, 0xFFFF, 0x7FFF},
      {8, 4, 8, 0x0821, 0x0401},
      {255, 0, 0, 0xF800, 0x7C00},
      {0, 255, 0, 0x07E0, 0x03E0},
  };
  // The green mask picks the layout: 0x7E0 is 5-6-5, 0x3E0 is 5-5-5. For 8, 4, 8 the first gives
  // 0x800 + 0x20 + 1 = 0x821; in the second, green 4 is below one step of 8 and drops out, leaving
  // 0x401.
  for (const Case& c : cases) {
    EXPECT_EQ(platform::PackPixel(c.r, c.g, c.b, 0x7E0), c.p565) << int(c.r) << "," << int(c.g);
    EXPECT_EQ(platform::PackPixel(c.r, c.g, c.b, 0x3E0), c.p555) << int(c.r) << "," << int(c.g);
  }
}

// Widening repeats each channel's top bits below it, and packing what it gives brings back
// every pixel of either layout.
TEST(Bitmap, UnpackingWidensToFullScaleAndPacksBack) {
  struct Case {
    uint16_t p;
    uint32_t greenMask;
    uint8_t r, g, b;
  } cases[] = {
      {0x0000, 0x7E0, 0, 0, 0},       {0xFFFF, 0x7E0, 255, 255, 255},
      {0x7FFF, 0x3E0, 255, 255, 255}, {0x0821, 0x7E0, 8, 4, 8},
      {0x0421, 0x3E0, 8, 8, 8},       {0x8410, 0x7E0, 132, 130, 132},
      {0x4210, 0x3E0, 132, 132, 132}, {0xF800, 0x7E0, 255, 0, 0},
      {0x03E0, 0x3E0, 0, 255, 0},
  };
  // In 0x8410 red is 16 of 31 and widens to 16 << 3 | 16 >> 2 = 132, while green is 32 of 63 and
  // widens to 32 << 2 | 32 >> 4 = 130.
  for (const Case& c : cases) {
    const platform::Rgb8 rgb = platform::UnpackPixel(c.p, c.greenMask);
    EXPECT_EQ(rgb.r, c.r) << std::hex << c.p;
    EXPECT_EQ(rgb.g, c.g) << std::hex << c.p;
    EXPECT_EQ(rgb.b, c.b) << std::hex << c.p;
  }
  // The counter is wider than a pixel because a 16-bit one would wrap to 0 and never end the loop.
  for (uint32_t p = 0; p < 0x10000; ++p) {
    for (uint32_t mask : {0x7E0u, 0x3E0u}) {
      // 5-5-5 has no use for the top bit, so packing could not bring it back.
      if (mask == 0x3E0 && p > 0x7FFF) continue;
      const platform::Rgb8 rgb = platform::UnpackPixel(static_cast<uint16_t>(p), mask);
      ASSERT_EQ(platform::PackPixel(rgb.r, rgb.g, rgb.b, mask), p) << std::hex << p;
    }
  }
}

TEST(Bitmap, EncodedScreenshotDecodesBack) {
  const uint16_t pixels[2 * 3] = {0xF800, 0x07E0, 0x001F, 0xFFFF, 0x0000, 0x8410};
  std::vector<uint8_t> bmp;
  // The rows passed in are 6 bytes apart, 3 pixels of 2 bytes with no padding.
  ASSERT_TRUE(
      platform::EncodeBitmap16(reinterpret_cast<const uint8_t*>(pixels), 6, 3, 2, 0x7E0, &bmp));
  platform::Image im;
  ASSERT_TRUE(platform::DecodeBitmap(bmp.data(), bmp.size(), &im));
  ASSERT_EQ(im.width, 3);
  ASSERT_EQ(im.height, 2);
  // The decoder returns 8 bits per channel, so the pixels are packed again before comparing. Both
  // sides run top row first, which also checks that encoding and decoding agree on the row order.
  for (int i = 0; i < 6; ++i) {
    const uint8_t* p = &im.rgb[3 * i];
    EXPECT_EQ(platform::PackPixel(p[0], p[1], p[2], 0x7E0), pixels[i]) << "pixel " << i;
  }
}

}  // namespace
