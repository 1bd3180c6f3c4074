#include "lib/layer/MoneyRounding.h"

#include <cmath>

namespace vt {

namespace {
// A cent fraction this close to one half rounds as a half.
constexpr long double kHalfTolerance = 1e-8L;
}  // namespace

double RoundSumma(double amount) noexcept {
  const long double cents = 100.0L * static_cast<long double>(amount);
  const long double whole = std::trunc(cents);
  const long double frac = std::fabs(cents) - std::trunc(std::fabs(cents));
  long double rounded = whole;
  if (frac > 0.5L || std::fabs(frac - 0.5L) < kHalfTolerance) rounded = cents > 0 ? whole + 1 : whole - 1;
  // Adding +0.0 turns a negative zero (from amounts like -0.001) into zero.
  return static_cast<double>(rounded / 100.0L) + 0.0;
}

bool SummaIsZero(double amount) noexcept { return std::fabs(amount) < 0.005; }

}  // namespace vt
