// The sine and cosine of every whole degree, so that nothing in a frame calls sin or cos.
// Callers reduce their angle into 0..359 before indexing. The compiler works the tables out:
// they hold their values before any code runs, whoever reads them first.
#pragma once

#include <array>

extern const std::array<float, 360> SinTable;
extern const std::array<float, 360> CosTable;

// Reduces any whole-degree angle into 0..359 (a non-negative remainder).
inline int ReduceDegrees(int angle) {
  int a = angle % 360;
  return a < 0 ? a + 360 : a;
}
