// The blend kernels: the worked words of every formula (through the scalar reference and through
// every vector variant), the odd width, the width and height guards, and every variant held word
// for word against the reference on random rectangles at odd offsets and pitches.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "support/BlendKernelSets.h"

namespace {

using namespace blend_testing;

// Every vector variant this processor runs, and the dispatched kernels.
std::vector<const BlendKernelSet*> FastSets() {
  std::vector<const BlendKernelSet*> sets{&Dispatched, &BaselineBlendKernels()};
  if (Avx2BlendKernels()) sets.push_back(Avx2BlendKernels());
  return sets;
}

uint32_t WordAt(const std::vector<uint8_t>& bytes, size_t offset) {
  uint32_t w;
  std::memcpy(&w, bytes.data() + offset, 4);
  return w;
}
void PutWord(std::vector<uint8_t>& bytes, size_t offset, uint32_t w) {
  std::memcpy(bytes.data() + offset, &w, 4);
}
uint16_t PixelAt(const std::vector<uint8_t>& bytes, size_t offset) {
  uint16_t p;
  std::memcpy(&p, bytes.data() + offset, 2);
  return p;
}

struct WordCase {
  const char* what;
  Kernel kernel;
  uint8_t level;
  uint32_t d, s, result;
};

// d, s and the result word, left pixel in the low half.
const WordCase WordCases[] = {
    {"white halved with black", Kernel::Half555, 0, 0x7FFF7FFF, 0, 0x3DEF3DEF},
    {"white halved with black", Kernel::Half565, 0, 0xFFFFFFFF, 0, 0x7BEF7BEF},
    {"black + white loses red's and green's low bit", Kernel::AddSat555, 0, 0, 0x7FFF7FFF,
     0x7BDF7BDF},
    {"white + white", Kernel::AddSat555, 0, 0x7FFF7FFF, 0x7FFF7FFF, 0xFFFFFFFF},
    {"blue 16 + 16 saturates and sets green's low bit", Kernel::AddSat555, 0, 0x00100010,
     0x00100010, 0x003F003F},
    {"blue 16 + 16 saturates and sets green's low bit", Kernel::AddSatRow555, 0, 0x00100010,
     0x00100010, 0x003F003F},
    {"black + white", Kernel::AddSat565, 0, 0, 0xFFFFFFFF, 0xF7DEF7DE},
    {"white + white", Kernel::AddSat565, 0, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFBFFFBE},
    {"left red carries into right blue", Kernel::AddSat565, 0, 0x0000F800, 0x0000F800, 0x0001F000},
    {"left red carries into right blue", Kernel::AddSatRow565, 0, 0x0000F800, 0x0000F800,
     0x0001F000},
    {"values of 1 vanish", Kernel::AddSat565, 0, 0x00010001, 0x00010001, 0},
    {"white + white", Kernel::AddSatRow565, 0, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFBFFFBE},
    {"1/16 of white over black", Kernel::Mix555, 0x10, 0, 0x7FFF7FFF, 0x04210421},
    {"1/16 of black over white", Kernel::Mix555, 0x10, 0x7FFF7FFF, 0, 0x67396739},
    {"low level bits do nothing", Kernel::Mix555, 0x1F, 0x7FFF7FFF, 0, 0x67396739},
    {"level 255: white gives 26 of 31", Kernel::Mix555, 0xFF, 0, 0x7FFF7FFF, 0x6B5A6B5A},
    {"15/16 of white over black", Kernel::Mix565, 0xF0, 0, 0xFFFFFFFF, 0xD69AD69A},
    {"1/8 of white over black", Kernel::Mix565, 0x20, 0, 0xFFFFFFFF, 0x18C318C3},
    {"1/8 of black over white", Kernel::Mix565, 0x20, 0xFFFFFFFF, 0, 0xBDD7BDD7},
    {"half of white onto black", Kernel::AddScaled555, 0x80, 0, 0x7FFF7FFF, 0x39CF39CF},
    {"half of white onto black", Kernel::AddScaled565, 0x80, 0, 0xFFFFFFFF, 0x73CE73CE},
    {"quarter of white onto white", Kernel::AddScaled565, 0x40, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFBFFFBE},
};

// Each case fills every word of the destination with d and of the source with s, over widths that
// take the one-word path, an odd width (7: pixels 0..5 change, pixel 6 stays) and one that needs
// whole vectors and a tail. Row pitches are not multiples of 4, so the second row sits at a
// 2-byte offset; the row kernels get a second source row that must not be read.
TEST(BlendWords, WorkedExamplesInEveryVariant) {
  std::vector<const BlendKernelSet*> sets = FastSets();
  sets.push_back(&Reference);
  for (const BlendKernelSet* set : sets) {
    for (const WordCase& c : WordCases) {
      for (int32_t width : {2, 7, 37}) {
        SCOPED_TRACE(std::string(set->name) + " " + KernelName(c.kernel) + ": " + c.what +
                     ", width " + std::to_string(width));
        const int32_t height = 2;
        const int32_t pitch = width * 2 + 2 + (width % 2 == 0 ? 2 : 0);
        const int32_t words = width / 2;
        std::vector<uint8_t> dst(static_cast<size_t>(pitch) * height + 4, 0xA5);
        std::vector<uint8_t> src(dst.size(), 0x5A);
        for (int32_t y = 0; y < height; ++y) {
          for (int32_t j = 0; j <= words; ++j) {
            const size_t at = static_cast<size_t>(y) * pitch + 4 * j;
            PutWord(dst, at, c.d);
            PutWord(src, at, (IsRowKernel(c.kernel) && y > 0) ? ~c.s : c.s);
          }
        }
        const std::vector<uint8_t> before = dst;
        RunKernel(*set, c.kernel, dst.data(), pitch, src.data(), pitch, width, height, c.level);
        for (int32_t y = 0; y < height; ++y) {
          const size_t row = static_cast<size_t>(y) * pitch;
          for (int32_t j = 0; j < words; ++j) {
            EXPECT_EQ(WordAt(dst, row + 4 * j), c.result) << "row " << y << " word " << j;
          }
          if (width % 2) {
            EXPECT_EQ(PixelAt(dst, row + 4 * words), PixelAt(before, row + 4 * words))
                << "last pixel of row " << y;
          }
          EXPECT_TRUE(std::equal(before.begin() + row + 2 * width, before.begin() + row + pitch,
                                 dst.begin() + row + 2 * width))
              << "bytes past row " << y;
        }
      }
    }
  }
}

// Rectangles narrower than two pixels or with no rows (height zero or negative) leave the
// destination untouched.
TEST(BlendWords, EmptyRectanglesChangeNothing) {
  struct Shape {
    int32_t width, height;
  };
  const Shape shapes[] = {{0, 4}, {1, 4}, {-1, 4}, {-40, 4}, {8, 0}, {8, -1}, {1, 0}};
  std::vector<const BlendKernelSet*> sets = FastSets();
  sets.push_back(&Reference);
  std::mt19937 random(7);
  for (const BlendKernelSet* set : sets) {
    for (Kernel k : AllKernels) {
      for (const Shape& shape : shapes) {
        std::vector<uint8_t> dst(256), src(256);
        for (uint8_t& b : dst) b = static_cast<uint8_t>(random());
        for (uint8_t& b : src) b = static_cast<uint8_t>(random());
        const std::vector<uint8_t> dstBefore = dst, srcBefore = src;
        RunKernel(*set, k, dst.data() + 2, 34, src.data() + 2, 34, shape.width, shape.height, 0xF0);
        EXPECT_EQ(dst, dstBefore) << set->name << " " << KernelName(k) << " " << shape.width << "x"
                                  << shape.height;
        EXPECT_EQ(src, srcBefore);
      }
    }
  }
}

// Pixels that reach the channels' corners often: saturation and the carries between channels and
// pixels show up far more than with uniform words alone.
uint16_t RandomPixel(std::mt19937& random) {
  if (random() % 2) return static_cast<uint16_t>(random());
  uint16_t p = 0;
  for (int32_t shift : {0, 5, 10, 11}) {
    const uint32_t pick = random() % 4;
    const uint32_t field = pick == 0 ? 0 : pick == 1 ? 0x3F : pick == 2 ? 1 : random();
    p = static_cast<uint16_t>(p ^ ((field & 0x3F) << shift));
  }
  return static_cast<uint16_t>(p ^ ((random() % 2) << 15));
}

void FillRandom(std::vector<uint8_t>& bytes, std::mt19937& random) {
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    const uint16_t p = RandomPixel(random);
    std::memcpy(bytes.data() + i, &p, 2);
  }
}

// One random rectangle: offsets and pitches in bytes, mostly at odd 2-byte positions, now and then
// at odd byte positions.
struct Layout {
  int32_t width, height;
  int32_t dstOffset, dstPitch, srcOffset, srcPitch;
};

Layout RandomLayout(int32_t width, std::mt19937& random) {
  static const int32_t offsets[] = {0, 2, 6, 10, 1};
  static const int32_t pads[] = {0, 2, 4, 6, 10, 3};
  Layout l;
  l.width = width;
  l.height = 1 + static_cast<int32_t>(random() % 4);
  l.dstOffset = offsets[random() % 5];
  l.srcOffset = offsets[random() % 5];
  l.dstPitch = width * 2 + pads[random() % 6];
  l.srcPitch = width * 2 + pads[random() % 6];
  return l;
}

// Runs one kernel of `set` and of the reference on copies of the same random buffers; reports the
// first difference.
bool SameAsReference(const BlendKernelSet& set, Kernel k, const Layout& l, uint8_t level,
                     std::mt19937& random) {
  const int32_t srcRows = IsRowKernel(k) ? 1 : l.height;
  std::vector<uint8_t> dst(static_cast<size_t>(l.dstOffset + l.dstPitch * l.height + 8));
  std::vector<uint8_t> src(static_cast<size_t>(l.srcOffset + l.srcPitch * srcRows + 8));
  FillRandom(dst, random);
  FillRandom(src, random);
  std::vector<uint8_t> expected = dst;
  const std::vector<uint8_t> srcBefore = src;
  RunKernel(Reference, k, expected.data() + l.dstOffset, l.dstPitch, src.data() + l.srcOffset,
            l.srcPitch, l.width, l.height, level);
  RunKernel(set, k, dst.data() + l.dstOffset, l.dstPitch, src.data() + l.srcOffset, l.srcPitch,
            l.width, l.height, level);
  if (dst == expected && src == srcBefore) return true;
  size_t at = 0;
  while (at < dst.size() && dst[at] == expected[at]) ++at;
  ADD_FAILURE() << set.name << " " << KernelName(k) << " level " << int{level} << ": width "
                << l.width << " height " << l.height << ", destination offset " << l.dstOffset
                << " pitch " << l.dstPitch << ", source offset " << l.srcOffset << " pitch "
                << l.srcPitch << (src == srcBefore ? "" : ": the source was written")
                << ": first differing byte " << at;
  return false;
}

TEST(BlendWords, EveryVariantMatchesTheReference) {
  std::mt19937 random(20240611);
  for (const BlendKernelSet* set : FastSets()) {
    for (Kernel k : AllKernels) {
      bool ok = true;
      for (int32_t width = 0; width <= 37 && ok; ++width) {
        if (IsWeighted(k)) {
          for (int32_t level = 0; level < 256 && ok; ++level) {
            ok = SameAsReference(*set, k, RandomLayout(width, random), static_cast<uint8_t>(level),
                                 random);
          }
        } else {
          for (int32_t trial = 0; trial < 64 && ok; ++trial) {
            ok = SameAsReference(*set, k, RandomLayout(width, random), 0, random);
          }
        }
      }
    }
  }
}

// Full canvas rows and more, at every share pattern: whole vectors, several of them per row, rows
// that touch in both surfaces (which run as one), and a source that is the destination itself (a
// picture blended with itself).
TEST(BlendWords, WideRectanglesMatchTheReference) {
  std::mt19937 random(99);
  for (const BlendKernelSet* set : FastSets()) {
    for (Kernel k : AllKernels) {
      for (int32_t pattern = 0; pattern < (IsWeighted(k) ? 16 : 1); ++pattern) {
        const uint8_t level = static_cast<uint8_t>(pattern * 16 + random() % 16);
        for (int32_t width : {64, 319, 320, 333}) {
          EXPECT_TRUE(SameAsReference(*set, k, Layout{width, 3, 2, width * 2 + 2, 0, width * 2},
                                      level, random));
        }
        for (int32_t width : {16, 320}) {
          EXPECT_TRUE(SameAsReference(*set, k, Layout{width, 5, 0, width * 2, 0, width * 2}, level,
                                      random));
        }
        const int32_t width = 320, pitch = 640, height = 2;
        std::vector<uint8_t> dst(pitch * height);
        FillRandom(dst, random);
        std::vector<uint8_t> expected = dst;
        RunKernel(Reference, k, expected.data(), pitch, expected.data(), pitch, width, height,
                  level);
        RunKernel(*set, k, dst.data(), pitch, dst.data(), pitch, width, height, level);
        EXPECT_EQ(dst, expected) << set->name << " " << KernelName(k) << " level " << int{level}
                                 << " onto itself";
      }
    }
  }
}

}  // namespace
