// The word formulas of the blend kernels and the row loops around them, written once for any lane
// type: a plain 32-bit word or a compiler vector of them, so every SIMD path computes exactly what
// the scalar words do. Included by one unit per instruction set, each defining BLEND_TARGET first
// (empty for the baseline, a target attribute for the wider units) and BLEND_AVX2 where the
// 32-byte helpers may be compiled.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

#include "draw/BlendPaths.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(BLEND_AVX2)
#include <immintrin.h>
#endif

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

// The vector paths lean on 16-bit operations where they give the formulas' words in fewer steps.
// Every formula keeps its pixels apart (the masks that follow a right shift clear the bits that
// slide in from the next pixel, and no sum carries out of a pixel except where 5-6-5's final shift
// moves one on), so working within each 16-bit half changes no bit.

// (x >> 1) + (y >> 1) for x and y whose halves are even: one rounding average per half, which
// adds in 17 bits, so x + y may pass the top of a half.
template <typename T>
BLEND_TARGET inline T HalfSum(T x, T y) {
  return (x >> 1) + (y >> 1);
}
#if defined(__SSE2__)
BLEND_TARGET inline Lanes4 HalfSum(Lanes4 x, Lanes4 y) {
  return reinterpret_cast<Lanes4>(
      _mm_avg_epu16(reinterpret_cast<__m128i>(x), reinterpret_cast<__m128i>(y)));
}
#endif
#if defined(BLEND_AVX2)
BLEND_TARGET inline Lanes8 HalfSum(Lanes8 x, Lanes8 y) {
  return reinterpret_cast<Lanes8>(
      _mm256_avg_epu16(reinterpret_cast<__m256i>(x), reinterpret_cast<__m256i>(y)));
}
#endif

// C - (C >> Shift) for carry bits C that lie at least Shift bits above the bottom of their half:
// C x (2^16 - 2^(16 - Shift)) / 2^16 in each half, one multiply-high.
template <int Shift, typename T>
BLEND_TARGET inline T CarryRuns(T carries) {
  return carries - (carries >> Shift);
}
#if defined(__SSE2__)
template <int Shift>
BLEND_TARGET inline Lanes4 CarryRuns(Lanes4 carries) {
  const __m128i factor = _mm_set1_epi16(static_cast<short>(0x10000 - (0x10000 >> Shift)));
  return reinterpret_cast<Lanes4>(_mm_mulhi_epu16(reinterpret_cast<__m128i>(carries), factor));
}
#endif
#if defined(BLEND_AVX2)
template <int Shift>
BLEND_TARGET inline Lanes8 CarryRuns(Lanes8 carries) {
  const __m256i factor = _mm256_set1_epi16(static_cast<short>(0x10000 - (0x10000 >> Shift)));
  return reinterpret_cast<Lanes8>(_mm256_mulhi_epu16(reinterpret_cast<__m256i>(carries), factor));
}
#endif

// S = (d & 0x7BDF7BDF) + (s & 0x7BDF7BDF); C = S & 0x84208420; S | (C - (C >> 5)).
template <typename T>
BLEND_TARGET inline T Saturate555(T d, T s) {
  const T sum = (d & 0x7BDF7BDFu) + (s & 0x7BDF7BDFu);
  return sum | CarryRuns<5>(sum & 0x84208420u);
}

// S = ((d >> 1) & 0x7BEF7BEF) + ((s >> 1) & 0x7BEF7BEF); C = S & 0x84108410;
// (S | (C - (C >> 4))) << 1. The final shift is a 32-bit one: it carries the left pixel's red top
// bit into the right pixel and drops the right pixel's.
template <typename T>
BLEND_TARGET inline T Saturate565(T d, T s) {
  const T sum = HalfSum(d & 0xF7DEF7DEu, s & 0xF7DEF7DEu);
  return (sum | CarryRuns<4>(sum & 0x84108410u)) << 1;
}

struct Half555Op {
  template <typename T>
  BLEND_TARGET T operator()(T d, T s) const {
    return HalfSum(s & 0x7BDE7BDEu, d & 0x7BDE7BDEu);
  }
};

struct Half565Op {
  template <typename T>
  BLEND_TARGET T operator()(T d, T s) const {
    return HalfSum(s & 0xF7DEF7DEu, d & 0xF7DEF7DEu);
  }
};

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

// The weighted kernels come in one variant per pattern of the level's bits 0x80, 0x40, 0x20 and
// 0x10 (Shares holds them as bits 3..0): the variant is picked once per call, and its loop takes
// each share straight from the source or the destination, with nothing left to branch on or to
// mask out.
template <int Shares, int Bit, typename T>
BLEND_TARGET inline T Pick(T d, T s) {
  if constexpr ((Shares & Bit) != 0) {
    return s;
  } else {
    return d;
  }
}

// (x8 >> 1) & M8 + (x4 >> 2) & M4 + (x2 >> 3) & M2 + (x1 >> 4) & M1 without the terms whose bits
// are clear in Present. Two neighbouring terms are one HalfSum of both taken one shift short (the
// last two three shifts short, and the sum brought down after), so all four need only x >> 1.
template <int Present, uint32_t M8, uint32_t M4, uint32_t M2, uint32_t M1, typename T>
BLEND_TARGET inline T Terms(T x8, T x4, T x2, T x1) {
  T w{};
  if constexpr ((Present & 12) == 12) {
    w += HalfSum(x8 & (M8 << 1), (x4 >> 1) & (M4 << 1));
  } else if constexpr ((Present & 8) != 0) {
    w += (x8 >> 1) & M8;
  } else if constexpr ((Present & 4) != 0) {
    w += (x4 >> 2) & M4;
  }
  if constexpr ((Present & 3) == 3) {
    w += HalfSum(x2 & (M2 << 3), (x1 >> 1) & (M1 << 3)) >> 2;
  } else if constexpr ((Present & 2) != 0) {
    w += (x2 >> 3) & M2;
  } else if constexpr ((Present & 1) != 0) {
    w += (x1 >> 4) & M1;
  }
  return w;
}

template <int Shares>
struct Mix555Op {
  template <typename T>
  BLEND_TARGET T operator()(T d, T s) const {
    return Terms<15, 0x3DEF3DEFu, 0x1CE71CE7u, 0x0C630C63u, 0x04210421u>(
        Pick<Shares, 8>(d, s), Pick<Shares, 4>(d, s), Pick<Shares, 2>(d, s), Pick<Shares, 1>(d, s));
  }
};

template <int Shares>
struct Mix565Op {
  template <typename T>
  BLEND_TARGET T operator()(T d, T s) const {
    return Terms<15, 0x7BCF7BCFu, 0x39C739C7u, 0x18C318C3u, 0x08410841u>(
        Pick<Shares, 8>(d, s), Pick<Shares, 4>(d, s), Pick<Shares, 2>(d, s), Pick<Shares, 1>(d, s));
  }
};

template <int Shares>
struct AddScaled555Op {
  template <typename T>
  BLEND_TARGET T operator()(T d, T s) const {
    return Saturate555(
        d, Terms<Shares, 0x3DEF3DEFu, 0x1CE71CE7u, 0x0C630C63u, 0x04210421u>(s, s, s, s));
  }
};

// Green counts as five bits, 6..10, in the scaling masks.
template <int Shares>
struct AddScaled565Op {
  template <typename T>
  BLEND_TARGET T operator()(T d, T s) const {
    return Saturate565(
        d, Terms<Shares, 0x7BCF7BCFu, 0x39C739C7u, 0x18C318C3u, 0x08410841u>(s, s, s, s));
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

// The rectangle loop shared by every kernel; the widest vector that fits a row does it. Rows that
// follow one another without a gap in both surfaces (a whole canvas) are one long row.
template <typename Wide, typename Op>
BLEND_TARGET inline void Rows(uint8_t* d, int32_t dp, const uint8_t* s, int32_t sp, int32_t w,
                              int32_t h, const Op& op) {
  if (h <= 0 || w < 2) return;
  int32_t words = w / 2;
  if (w % 2 == 0 && dp == 2 * w && sp == 2 * w && h <= INT32_MAX / words) {
    words *= h;
    h = 1;
  }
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

template <typename Wide, template <int> class Op, int Shares>
BLEND_TARGET void RowsWithShares(uint8_t* d, int32_t dp, const uint8_t* s, int32_t sp, int32_t w,
                                 int32_t h) {
  Rows<Wide>(d, dp, s, sp, w, h, Op<Shares>{});
}

using SharesKernel = void (*)(uint8_t*, int32_t, const uint8_t*, int32_t, int32_t, int32_t);

// The sixteen variants of a weighted kernel, indexed by level >> 4.
template <typename Wide, template <int> class Op, typename Patterns>
struct SharesTable;
template <typename Wide, template <int> class Op, int... Shares>
struct SharesTable<Wide, Op, std::integer_sequence<int, Shares...>> {
  static constexpr SharesKernel variants[] = {&RowsWithShares<Wide, Op, Shares>...};
};

template <typename Wide, template <int> class Op>
inline void RunWithShares(uint8_t* d, int32_t dp, const uint8_t* s, int32_t sp, int32_t w,
                          int32_t h, uint8_t level) {
  using Table = SharesTable<Wide, Op, std::make_integer_sequence<int, 16>>;
  Table::variants[level >> 4](d, dp, s, sp, w, h);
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
  static void Mix555(uint8_t* d, int32_t dp, const uint8_t* s, int32_t sp, int32_t w, int32_t h,
                     uint8_t level) {
    RunWithShares<Wide, Mix555Op>(d, dp, s, sp, w, h, level);
  }
  static void Mix565(uint8_t* d, int32_t dp, const uint8_t* s, int32_t sp, int32_t w, int32_t h,
                     uint8_t level) {
    RunWithShares<Wide, Mix565Op>(d, dp, s, sp, w, h, level);
  }
  static void AddScaled555(uint8_t* d, int32_t dp, const uint8_t* s, int32_t sp, int32_t w,
                           int32_t h, uint8_t level) {
    RunWithShares<Wide, AddScaled555Op>(d, dp, s, sp, w, h, level);
  }
  static void AddScaled565(uint8_t* d, int32_t dp, const uint8_t* s, int32_t sp, int32_t w,
                           int32_t h, uint8_t level) {
    RunWithShares<Wide, AddScaled565Op>(d, dp, s, sp, w, h, level);
  }

  static constexpr BlendKernelSet Set(const char* name) {
    return BlendKernelSet{name,         Half555, Half565, AddSat555,    AddSat565,   AddSatRow555,
                          AddSatRow565, Mix555,  Mix565,  AddScaled555, AddScaled565};
  }
};

}  // namespace
