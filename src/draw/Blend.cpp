// Blend kernels, word by word.
#include "draw/Blend.h"

#include <cstring>

namespace {

inline uint32_t Load(const uint8_t* p) {
  uint32_t w;
  std::memcpy(&w, p, 4);
  return w;
}
inline void Store(uint8_t* p, uint32_t w) { std::memcpy(p, &w, 4); }

template <typename F>
void ForEachWord(uint8_t* d, int32_t dp, const uint8_t* s, int32_t sp, int32_t w, int32_t h, F f) {
  if (h <= 0 || w < 2) return;
  const int32_t words = w / 2;
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t j = 0; j < words; ++j) Store(d + 4 * j, f(Load(d + 4 * j), Load(s + 4 * j)));
    d += dp;
    s += sp;
  }
}

inline uint32_t Sat555(uint32_t d, uint32_t s) {
  const uint32_t S = (d & 0x7BDF7BDFu) + (s & 0x7BDF7BDFu);
  const uint32_t C = S & 0x84208420u;
  return S | (C - (C >> 5));
}
inline uint32_t Sat565(uint32_t d, uint32_t s) {
  const uint32_t S = ((d >> 1) & 0x7BEF7BEFu) + ((s >> 1) & 0x7BEF7BEFu);
  const uint32_t C = S & 0x84108410u;
  return (S | (C - (C >> 4))) << 1;
}

}  // namespace

void Half555(uint8_t* d, int32_t dp, const uint8_t* s, int32_t sp, int32_t w, int32_t h) {
  ForEachWord(d, dp, s, sp, w, h, [](uint32_t dw, uint32_t sw) {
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
  ForEachWord(d, dp, s, 0, w, h, Sat555);
}
void AddSatRow565(uint8_t* d, int32_t dp, const uint8_t* s, int32_t w, int32_t h) {
  ForEachWord(d, dp, s, 0, w, h, Sat565);
}

void Mix555(uint8_t* d, int32_t dp, const uint8_t* s, int32_t sp, int32_t w, int32_t h,
            uint8_t level) {
  // Each share comes from the source when its bit is set, else from the destination: as masks,
  // so the loop does not branch on the level.
  const uint32_t m8 = (level & 0x80) ? ~0u : 0u, m4 = (level & 0x40) ? ~0u : 0u;
  const uint32_t m2 = (level & 0x20) ? ~0u : 0u, m1 = (level & 0x10) ? ~0u : 0u;
  ForEachWord(d, dp, s, sp, w, h, [=](uint32_t dw, uint32_t sw) {
    const uint32_t x8 = (sw & m8) | (dw & ~m8), x4 = (sw & m4) | (dw & ~m4);
    const uint32_t x2 = (sw & m2) | (dw & ~m2), x1 = (sw & m1) | (dw & ~m1);
    return ((x8 >> 1) & 0x3DEF3DEFu) + ((x4 >> 2) & 0x1CE71CE7u) + ((x2 >> 3) & 0x0C630C63u) +
           ((x1 >> 4) & 0x04210421u);
  });
}
void Mix565(uint8_t* d, int32_t dp, const uint8_t* s, int32_t sp, int32_t w, int32_t h,
            uint8_t level) {
  const uint32_t m8 = (level & 0x80) ? ~0u : 0u, m4 = (level & 0x40) ? ~0u : 0u;
  const uint32_t m2 = (level & 0x20) ? ~0u : 0u, m1 = (level & 0x10) ? ~0u : 0u;
  ForEachWord(d, dp, s, sp, w, h, [=](uint32_t dw, uint32_t sw) {
    const uint32_t x8 = (sw & m8) | (dw & ~m8), x4 = (sw & m4) | (dw & ~m4);
    const uint32_t x2 = (sw & m2) | (dw & ~m2), x1 = (sw & m1) | (dw & ~m1);
    return ((x8 >> 1) & 0x7BCF7BCFu) + ((x4 >> 2) & 0x39C739C7u) + ((x2 >> 3) & 0x18C318C3u) +
           ((x1 >> 4) & 0x08410841u);
  });
}
void AddScaled555(uint8_t* d, int32_t dp, const uint8_t* s, int32_t sp, int32_t w, int32_t h,
                  uint8_t level) {
  const uint32_t m8 = (level & 0x80) ? ~0u : 0u, m4 = (level & 0x40) ? ~0u : 0u;
  const uint32_t m2 = (level & 0x20) ? ~0u : 0u, m1 = (level & 0x10) ? ~0u : 0u;
  ForEachWord(d, dp, s, sp, w, h, [=](uint32_t dw, uint32_t sw) {
    const uint32_t W = (((sw >> 1) & 0x3DEF3DEFu) & m8) + (((sw >> 2) & 0x1CE71CE7u) & m4) +
                       (((sw >> 3) & 0x0C630C63u) & m2) + (((sw >> 4) & 0x04210421u) & m1);
    return Sat555(dw, W);
  });
}
void AddScaled565(uint8_t* d, int32_t dp, const uint8_t* s, int32_t sp, int32_t w, int32_t h,
                  uint8_t level) {
  const uint32_t m8 = (level & 0x80) ? ~0u : 0u, m4 = (level & 0x40) ? ~0u : 0u;
  const uint32_t m2 = (level & 0x20) ? ~0u : 0u, m1 = (level & 0x10) ? ~0u : 0u;
  ForEachWord(d, dp, s, sp, w, h, [=](uint32_t dw, uint32_t sw) {
    const uint32_t W = (((sw >> 1) & 0x7BCF7BCFu) & m8) + (((sw >> 2) & 0x39C739C7u) & m4) +
                       (((sw >> 3) & 0x18C318C3u) & m2) + (((sw >> 4) & 0x08410841u) & m1);
    return Sat565(dw, W);
  });
}
