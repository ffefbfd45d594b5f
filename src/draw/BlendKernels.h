// The word formulas of the blend kernels and the row loops around them, written once for any lane
// type: a plain 32-bit word or a compiler vector of them, so every SIMD path computes exactly what
// the scalar words do. Included by one unit per instruction set, each defining BLEND_TARGET first
// (empty for the baseline, a target attribute for the wider units).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "draw/BlendPaths.h"

#ifndef BLEND_TARGET
#error "define BLEND_TARGET before including draw/BlendKernels.h"
#endif

// Internal linkage on purpose: each unit compiles these templates for its own instruction set, and
// the linker must never merge an AVX2 copy with the baseline one.
namespace {

typedef uint32_t Lanes4 __attribute__((vector_size(16)));
typedef uint32_t Lanes8 __attribute__((vector_size(32)));

template <typename V>
BLEND_TARGET inline V LoadLanes(const uint8_t* p) {
  V v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
template <typename V>
BLEND_TARGET inline void StoreLanes(uint8_t* p, V v) {
  std::memcpy(p, &v, sizeof v);
}

// A share's mask: all ones when the level's bit is set.
inline uint32_t ShareMask(uint8_t level, uint32_t bit) {
  return (level & bit) ? ~0u : 0u;
}

struct Half555Op {
  template <typename T>
  BLEND_TARGET T operator()(T d, T s) const {
    return ((s >> 1) & 0x3DEF3DEFu) + ((d >> 1) & 0x3DEF3DEFu);
  }
};

struct Half565Op {
  template <typename T>
  BLEND_TARGET T operator()(T d, T s) const {
    return ((s >> 1) & 0x7BEF7BEFu) + ((d >> 1) & 0x7BEF7BEFu);
  }
};

template <typename T>
BLEND_TARGET inline T Saturate555(T d, T s) {
  const T sum = (d & 0x7BDF7BDFu) + (s & 0x7BDF7BDFu);
  const T carries = sum & 0x84208420u;
  return sum | (carries - (carries >> 5));
}

template <typename T>
BLEND_TARGET inline T Saturate565(T d, T s) {
  const T sum = ((d >> 1) & 0x7BEF7BEFu) + ((s >> 1) & 0x7BEF7BEFu);
  const T carries = sum & 0x84108410u;
  return (sum | (carries - (carries >> 4))) << 1;
}

struct AddSat555Op {
  template <typename T>
  BLEND_TARGET T operator()(T d, T s) const {
    return Saturate555(d, s);
  }
};

struct AddSat565Op {
  template <typename T>
  BLEND_TARGET T operator()(T d, T s) const {
    return Saturate565(d, s);
  }
};

// Each share comes from the source where the level's bit is set and from the destination where it
// is clear: d ^ ((d ^ s) & mask) picks one without a branch.
struct MixShares {
  explicit MixShares(uint8_t level)
      : m8(ShareMask(level, 0x80)),
        m4(ShareMask(level, 0x40)),
        m2(ShareMask(level, 0x20)),
        m1(ShareMask(level, 0x10)) {}
  uint32_t m8, m4, m2, m1;
};

struct Mix555Op : MixShares {
  using MixShares::MixShares;
  template <typename T>
  BLEND_TARGET T operator()(T d, T s) const {
    const T t = d ^ s;
    return (((d ^ (t & m8)) >> 1) & 0x3DEF3DEFu) + (((d ^ (t & m4)) >> 2) & 0x1CE71CE7u) +
           (((d ^ (t & m2)) >> 3) & 0x0C630C63u) + (((d ^ (t & m1)) >> 4) & 0x04210421u);
  }
};

struct Mix565Op : MixShares {
  using MixShares::MixShares;
  template <typename T>
  BLEND_TARGET T operator()(T d, T s) const {
    const T t = d ^ s;
    return (((d ^ (t & m8)) >> 1) & 0x7BCF7BCFu) + (((d ^ (t & m4)) >> 2) & 0x39C739C7u) +
           (((d ^ (t & m2)) >> 3) & 0x18C318C3u) + (((d ^ (t & m1)) >> 4) & 0x08410841u);
  }
};

// The scaling masks with the shares of clear bits zeroed, so a clear bit's term adds nothing.
struct ScaledShares {
  ScaledShares(uint8_t level, uint32_t k8, uint32_t k4, uint32_t k2, uint32_t k1)
      : m8(k8 & ShareMask(level, 0x80)),
        m4(k4 & ShareMask(level, 0x40)),
        m2(k2 & ShareMask(level, 0x20)),
        m1(k1 & ShareMask(level, 0x10)) {}
  template <typename T>
  BLEND_TARGET T Scale(T s) const {
    return ((s >> 1) & m8) + ((s >> 2) & m4) + ((s >> 3) & m2) + ((s >> 4) & m1);
  }
  uint32_t m8, m4, m2, m1;
};

struct AddScaled555Op : ScaledShares {
  explicit AddScaled555Op(uint8_t level)
      : ScaledShares(level, 0x3DEF3DEFu, 0x1CE71CE7u, 0x0C630C63u, 0x04210421u) {}
  template <typename T>
  BLEND_TARGET T operator()(T d, T s) const {
    return Saturate555(d, Scale(s));
  }
};

struct AddScaled565Op : ScaledShares {
  explicit AddScaled565Op(uint8_t level)
      : ScaledShares(level, 0x7BCF7BCFu, 0x39C739C7u, 0x18C318C3u, 0x08410841u) {}
  template <typename T>
  BLEND_TARGET T operator()(T d, T s) const {
    return Saturate565(d, Scale(s));
  }
};

template <typename Op>
BLEND_TARGET inline void RowWords(uint8_t* d, const uint8_t* s, int32_t words, const Op& op) {
  for (int32_t j = 0; j < words; ++j) {
    StoreLanes(d + 4 * j, op(LoadLanes<uint32_t>(d + 4 * j), LoadLanes<uint32_t>(s + 4 * j)));
  }
}

// One row of at least one vector's worth of words. The words after the last whole vector are
// done by one more vector that ends on the row's last word; it is worked out from the row as it
// was before the loop, so the words it shares with the loop's last vector get the same values.
template <typename V, typename Op>
BLEND_TARGET inline void RowLanes(uint8_t* d, const uint8_t* s, int32_t words, const Op& op) {
  constexpr int32_t lanes = static_cast<int32_t>(sizeof(V) / 4);
  const int32_t whole = words - words % lanes;
  const int32_t last = words - lanes;
  V tail{};
  if (whole != words) tail = op(LoadLanes<V>(d + 4 * last), LoadLanes<V>(s + 4 * last));
  for (int32_t j = 0; j < whole; j += lanes) {
    StoreLanes(d + 4 * j, op(LoadLanes<V>(d + 4 * j), LoadLanes<V>(s + 4 * j)));
  }
  if (whole != words) StoreLanes(d + 4 * last, tail);
}

// The rectangle loop shared by every kernel; the widest vector that fits a row does it.
template <typename Wide, typename Op>
BLEND_TARGET inline void Rows(uint8_t* d, int32_t dp, const uint8_t* s, int32_t sp, int32_t w,
                              int32_t h, const Op& op) {
  if (h <= 0 || w < 2) return;
  const int32_t words = w / 2;
  constexpr int32_t wideLanes = static_cast<int32_t>(sizeof(Wide) / 4);
  for (int32_t y = 0; y < h; ++y) {
    uint8_t* dRow = d + static_cast<ptrdiff_t>(dp) * y;
    const uint8_t* sRow = s + static_cast<ptrdiff_t>(sp) * y;
    if (words >= wideLanes) {
      RowLanes<Wide>(dRow, sRow, words, op);
    } else if (wideLanes > 4 && words >= 4) {
      RowLanes<Lanes4>(dRow, sRow, words, op);
    } else {
      RowWords(dRow, sRow, words, op);
    }
  }
}

// The ten kernels over the vectors of type Wide.
template <typename Wide>
struct KernelsOver {
  BLEND_TARGET static void Half555(uint8_t* d, int32_t dp, const uint8_t* s, int32_t sp, int32_t w,
                                   int32_t h) {
    Rows<Wide>(d, dp, s, sp, w, h, Half555Op{});
  }
  BLEND_TARGET static void Half565(uint8_t* d, int32_t dp, const uint8_t* s, int32_t sp, int32_t w,
                                   int32_t h) {
    Rows<Wide>(d, dp, s, sp, w, h, Half565Op{});
  }
  BLEND_TARGET static void AddSat555(uint8_t* d, int32_t dp, const uint8_t* s, int32_t sp,
                                     int32_t w, int32_t h) {
    Rows<Wide>(d, dp, s, sp, w, h, AddSat555Op{});
  }
  BLEND_TARGET static void AddSat565(uint8_t* d, int32_t dp, const uint8_t* s, int32_t sp,
                                     int32_t w, int32_t h) {
    Rows<Wide>(d, dp, s, sp, w, h, AddSat565Op{});
  }
  BLEND_TARGET static void AddSatRow555(uint8_t* d, int32_t dp, const uint8_t* s, int32_t w,
                                        int32_t h) {
    Rows<Wide>(d, dp, s, 0, w, h, AddSat555Op{});
  }
  BLEND_TARGET static void AddSatRow565(uint8_t* d, int32_t dp, const uint8_t* s, int32_t w,
                                        int32_t h) {
    Rows<Wide>(d, dp, s, 0, w, h, AddSat565Op{});
  }
  BLEND_TARGET static void Mix555(uint8_t* d, int32_t dp, const uint8_t* s, int32_t sp, int32_t w,
                                  int32_t h, uint8_t level) {
    Rows<Wide>(d, dp, s, sp, w, h, Mix555Op(level));
  }
  BLEND_TARGET static void Mix565(uint8_t* d, int32_t dp, const uint8_t* s, int32_t sp, int32_t w,
                                  int32_t h, uint8_t level) {
    Rows<Wide>(d, dp, s, sp, w, h, Mix565Op(level));
  }
  BLEND_TARGET static void AddScaled555(uint8_t* d, int32_t dp, const uint8_t* s, int32_t sp,
                                        int32_t w, int32_t h, uint8_t level) {
    Rows<Wide>(d, dp, s, sp, w, h, AddScaled555Op(level));
  }
  BLEND_TARGET static void AddScaled565(uint8_t* d, int32_t dp, const uint8_t* s, int32_t sp,
                                        int32_t w, int32_t h, uint8_t level) {
    Rows<Wide>(d, dp, s, sp, w, h, AddScaled565Op(level));
  }

  static constexpr BlendKernelSet Set(const char* name) {
    return BlendKernelSet{name,         Half555, Half565, AddSat555,    AddSat565,   AddSatRow555,
                          AddSatRow565, Mix555,  Mix565,  AddScaled555, AddScaled565};
  }
};

}  // namespace
