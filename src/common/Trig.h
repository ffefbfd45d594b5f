// The sine and cosine of every whole degree, filled once at start-up so that nothing in a frame
// calls sin or cos. Callers reduce their angle into 0..359 before indexing.
#pragma once

extern float SinTable[360];
extern float CosTable[360];

void FillTrigTables();

// Reduces any whole-degree angle into 0..359 (a non-negative remainder).
inline int ReduceDegrees(int angle) {
  int a = angle % 360;
  return a < 0 ? a + 360 : a;
}
