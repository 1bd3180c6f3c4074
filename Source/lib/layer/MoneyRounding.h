#pragma once
// Money amounts: doubles rounded to kopecks (two decimals). Intermediate
// products are computed in extended precision (long double) and narrowed to
// double only for the result.

namespace vt {

// The amount rounded to two decimals, halves away from zero. A cent fraction
// within 1e-8 below one half counts as a half, so that 2.675 (stored just
// below 2.675) gives 2.68 and -1.005 gives -1.01. Zero results are +0.0.
double RoundSumma(double amount) noexcept;

// True when |amount| < 0.005 (0.005 itself is not zero); nothing is rounded
// first.
bool SummaIsZero(double amount) noexcept;

}  // namespace vt
