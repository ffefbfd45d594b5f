// Trigonometric tables shared by every moving thing.
#include "common/Trig.h"

#include <cmath>

float SinTable[360];
float CosTable[360];

void FillTrigTables() {
  const double twoPi = 6.283185307179586;
  for (int i = 0; i < 360; ++i) {
    // The angle is formed in extended precision and then rounded to double, as the tables
    // were always built; the last bit of a float entry can depend on it.
    const long double wide = static_cast<long double>(i) * (1.0 / 360.0) * twoPi;
    const double x = static_cast<double>(wide);
    SinTable[i] = static_cast<float>(std::sin(x));
    CosTable[i] = static_cast<float>(std::cos(x));
  }
}
