// The scalar blend kernels: each word is loaded, put through its formula as written, and stored.
#include "support/BlendReference.h"

#include <cstddef>
#include <cstring>

namespace blend_reference {

namespace {

// Computes each blend on 32-bit words that hold two 16-bit pixels, treating all the colour
// channels of both at once. ForEachWord walks the rectangle and hands the destination and source
// words to a formula, whose result replaces the destination word. The masks keep bits of one
// channel from spilling into its neighbour. The saturating kernels share Sat555 and Sat565, while
// the weighted ones build their result from shifted copies chosen by the level's bits.
uint32_t Load(const uint8_t* p) {
  uint32_t w;
  // Copying the bytes allows any address; a pointer cast would need 4-byte alignment.
  std::memcpy(&w, p, 4);
  return w;
}
void Store(uint8_t* p, uint32_t w) {
  std::memcpy(p, &w, 4);
}

template <typename F>
void ForEachWord(uint8_t* d, int32_t dp, const uint8_t* s, int32_t sp, int32_t w, int32_t h, F f) {
  // Width counts pixels, so an odd last one is left untouched: width 5 gives 2 words, 4 pixels.
  if (h <= 0 || w < 2) return;
  const int32_t words = w / 2;
  for (int32_t y = 0; y < h; ++y) {
    uint8_t* dRow = d + static_cast<ptrdiff_t>(dp) * y;
    const uint8_t* sRow = s + static_cast<ptrdiff_t>(sp) * y;
    for (int32_t j = 0; j < words; ++j)
      Store(dRow + 4 * j, f(Load(dRow + 4 * j), Load(sRow + 4 * j)));
  }
}

// Clearing the low red and green bits leaves room for the carry of the channel below. Blue 20 + 15
// = 35 sets bit 5; 0x20 - 1 = 0x1F then fills blue to 31, and the carry stays as the low green
// bit.
uint32_t Sat555(uint32_t d, uint32_t s) {
  const uint32_t S = (d & 0x7BDF7BDFu) + (s & 0x7BDF7BDFu);
  const uint32_t C = S & 0x84208420u;
  return S | (C - (C >> 5));
}

// Halving first makes room for red's carry in bit 15. Blue 24 + 20 is added as 12 + 10 = 22; its
// carry in bit 4 fills the bits below, and the final shift gives blue 30 plus the low green bit.
uint32_t Sat565(uint32_t d, uint32_t s) {
  const uint32_t S = ((d >> 1) & 0x7BEF7BEFu) + ((s >> 1) & 0x7BEF7BEFu);
  const uint32_t C = S & 0x84108410u;
  return (S | (C - (C >> 4))) << 1;
}

// xB of the weighted formulas: the source word when bit B of the level is set.
uint32_t Pick(uint8_t level, uint32_t bit, uint32_t d, uint32_t s) {
  return (level & bit) ? s : d;
}

}  // namespace

void Half555(uint8_t* d, int32_t dp, const uint8_t* s, int32_t sp, int32_t w, int32_t h) {
  ForEachWord(d, dp, s, sp, w, h, [](uint32_t dw, uint32_t sw) {
    // The masks drop the bit each channel shifts into the one below. Halving before adding cannot
    // overflow: 31 and 31 give 15 + 15 = 30.
    return ((sw >> 1) & 0x3DEF3DEFu) + ((dw >> 1) & 0x3DEF3DEFu);
  });
}

void Half565(uint8_t* d, int32_t dp, const uint8_t* s, int32_t sp, int32_t w, int32_t h) {
  ForEachWord(d, dp, s, sp, w, h, [](uint32_t dw, uint32_t sw) {
    return ((sw >> 1) & 0x7BEF7BEFu) + ((dw >> 1) & 0x7BEF7BEFu);
  });
}

void AddSat555(uint8_t* d, int32_t dp, const uint8_t* s, int32_t sp, int32_t w, int32_t h) {
  ForEachWord(d, dp, s, sp, w, h, Sat555);
}

void AddSat565(uint8_t* d, int32_t dp, const uint8_t* s, int32_t sp, int32_t w, int32_t h) {
  ForEachWord(d, dp, s, sp, w, h, Sat565);
}

void AddSatRow555(uint8_t* d, int32_t dp, const uint8_t* s, int32_t w, int32_t h) {
  // A source pitch of 0 blends the same source row onto each destination row.
  ForEachWord(d, dp, s, 0, w, h, Sat555);
}

void AddSatRow565(uint8_t* d, int32_t dp, const uint8_t* s, int32_t w, int32_t h) {
  ForEachWord(d, dp, s, 0, w, h, Sat565);
}

void Mix555(uint8_t* d, int32_t dp, const uint8_t* s, int32_t sp, int32_t w, int32_t h,
            uint8_t level) {
  ForEachWord(d, dp, s, sp, w, h, [level](uint32_t dw, uint32_t sw) {
    // Bits 0x80 to 0x10 assign the shares 1/2, 1/4, 1/8 and 1/16 to source or destination; the low
    // four bits have no effect. Level 0xA0 with source 31 over 0 gives 15 + 3 = 18. The shares
    // total 15/16 and each rounds down, so 31 over 31 gives 26.
    return ((Pick(level, 0x80, dw, sw) >> 1) & 0x3DEF3DEFu) +
           ((Pick(level, 0x40, dw, sw) >> 2) & 0x1CE71CE7u) +
           ((Pick(level, 0x20, dw, sw) >> 3) & 0x0C630C63u) +
           ((Pick(level, 0x10, dw, sw) >> 4) & 0x04210421u);
  });
}

void Mix565(uint8_t* d, int32_t dp, const uint8_t* s, int32_t sp, int32_t w, int32_t h,
            uint8_t level) {
  ForEachWord(d, dp, s, sp, w, h, [level](uint32_t dw, uint32_t sw) {
    // These masks also drop green's lowest bit in each share, so green 63 over 63 gives 30 + 14 +
    // 6 + 2 = 52.
    return ((Pick(level, 0x80, dw, sw) >> 1) & 0x7BCF7BCFu) +
           ((Pick(level, 0x40, dw, sw) >> 2) & 0x39C739C7u) +
           ((Pick(level, 0x20, dw, sw) >> 3) & 0x18C318C3u) +
           ((Pick(level, 0x10, dw, sw) >> 4) & 0x08410841u);
  });
}

void AddScaled555(uint8_t* d, int32_t dp, const uint8_t* s, int32_t sp, int32_t w, int32_t h,
                  uint8_t level) {
  ForEachWord(d, dp, s, sp, w, h, [level](uint32_t dw, uint32_t sw) {
    // W is the dimmed source, at most 26 per channel, and the destination is added at full weight.
    // Below level 0x10 W is 0, yet Sat555 still clears the destination's low red and green bits.
    uint32_t W = 0;
    if (level & 0x80) W += (sw >> 1) & 0x3DEF3DEFu;
    if (level & 0x40) W += (sw >> 2) & 0x1CE71CE7u;
    if (level & 0x20) W += (sw >> 3) & 0x0C630C63u;
    if (level & 0x10) W += (sw >> 4) & 0x04210421u;
    return Sat555(dw, W);
  });
}

void AddScaled565(uint8_t* d, int32_t dp, const uint8_t* s, int32_t sp, int32_t w, int32_t h,
                  uint8_t level) {
  ForEachWord(d, dp, s, sp, w, h, [level](uint32_t dw, uint32_t sw) {
    uint32_t W = 0;
    if (level & 0x80) W += (sw >> 1) & 0x7BCF7BCFu;
    if (level & 0x40) W += (sw >> 2) & 0x39C739C7u;
    if (level & 0x20) W += (sw >> 3) & 0x18C318C3u;
    if (level & 0x10) W += (sw >> 4) & 0x08410841u;
    const uint32_t F = ((dw >> 1) & 0x7BEF7BEFu) + ((W >> 1) & 0x7BEF7BEFu);
    const uint32_t C = F & 0x84108410u;
    return (F | (C - (C >> 4))) << 1;
  });
}

}  // namespace blend_reference
