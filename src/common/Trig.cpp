// Trigonometric tables shared by every moving thing.
#include "common/Trig.h"

namespace {

// A quarter turn in two pieces: the double nearest it, and what that double lacks. Up to four
// times the first piece fits a long double exactly, so taking whole quarters off an angle loses
// nothing even where what is left is tiny (the cosine of a quarter turn is all rest).
constexpr double QuarterHigh = 0x1.921fb54442d18p0;
constexpr long double QuarterLow = 6.123233995736765886130329661375005e-17L;

// Within an eighth of a turn either side of zero, both series have fallen below the last bit of
// a long double (of 80 bits or of 128) by their 16th term.
constexpr long double SineSeries(long double r) {
  long double term = r, sum = r;
  for (int n = 1; n <= 16; ++n) {
    term *= -r * r / ((2 * n) * (2 * n + 1));
    sum += term;
  }
  return sum;
}

constexpr long double CosineSeries(long double r) {
  long double term = 1, sum = 1;
  for (int n = 1; n <= 16; ++n) {
    term *= -r * r / ((2 * n - 1) * (2 * n));
    sum += term;
  }
  return sum;
}

constexpr std::array<float, 360> Table(bool cosine) {
  std::array<float, 360> table{};
  const double twoPi = 6.283185307179586;
  for (int i = 0; i < 360; ++i) {
    // The angle is formed in extended precision and then rounded to double, as the tables were
    // always built; the last bit of a float entry can depend on it.
    const long double wide = static_cast<long double>(i) * (1.0 / 360.0) * twoPi;
    const double x = static_cast<double>(wide);
    const int quarters = static_cast<int>(x / QuarterHigh + 0.5);
    const long double r =
        (x - quarters * static_cast<long double>(QuarterHigh)) - quarters * QuarterLow;
    const long double s = SineSeries(r);
    const long double c = CosineSeries(r);
    // sin and cos of x, from those of the rest, by the quarter turns taken off.
    const long double sines[4] = {s, c, -s, -c};
    const long double cosines[4] = {c, -s, -c, s};
    const long double v = cosine ? cosines[quarters % 4] : sines[quarters % 4];
    // Rounded to double first, as the value of sin or cos always was, then to float.
    table[i] = static_cast<float>(static_cast<double>(v));
  }
  return table;
}

}  // namespace

extern constexpr std::array<float, 360> SinTable = Table(false);
extern constexpr std::array<float, 360> CosTable = Table(true);

// Worked out while compiling, or this does not compile.
static_assert(SinTable[90] == 1.0f && CosTable[0] == 1.0f && CosTable[180] == -1.0f,
              "the tables are constants");
