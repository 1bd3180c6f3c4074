/*
 * Runs RoundSumma and SummaIsZero over tables of amounts. Each row pairs an amount with its
 * expected result, and a failing row reports its amount. RoundSumma must round to two decimals
 * with halves away from zero, and must also lift amounts that lie a hair under a half. SummaIsZero
 * must treat both signs alike.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "lib/layer/MoneyRounding.h"

namespace vt {
namespace {

struct RoundCase {
  double amount;
  double expected;
};

// googletest finds PrintTo by argument-dependent lookup, so it has to stay in the namespace of
// RoundCase; without it a failure shows the raw bytes of the row.
void PrintTo(const RoundCase& c, std::ostream* os) { *os << c.amount; }
class RoundSummaTest : public ::testing::TestWithParam<RoundCase> {};

TEST_P(RoundSummaTest, RoundsToKopecksHalfAwayFromZero) {
  const auto& c = GetParam();
  EXPECT_DOUBLE_EQ(RoundSumma(c.amount), c.expected) << "amount " << c.amount;
}

// Two rows bracket the tolerance: 1.00499999 is 1e-8 under the half and drops to 1.0, while
// 1.00499999999 is 1e-11 under it and rises to 1.01.
INSTANTIATE_TEST_SUITE_P(
    Table, RoundSummaTest,
    ::testing::Values(
        // halves, exact and stored just below the half
        RoundCase{0.125, 0.13}, RoundCase{-0.125, -0.13}, RoundCase{2.675, 2.68}, RoundCase{-2.675, -2.68},
        RoundCase{-1.005, -1.01}, RoundCase{1.005, 1.01}, RoundCase{2.345, 2.35}, RoundCase{0.005, 0.01},
        RoundCase{-0.005, -0.01}, RoundCase{1234567.885, 1234567.89},
        // just below the half: beyond the tolerance stays down, within it goes up
        RoundCase{0.12499, 0.12}, RoundCase{1.0049999, 1.0}, RoundCase{-1.0049999, -1.0},
        RoundCase{1.00499999, 1.0}, RoundCase{1.00499999999, 1.01}, RoundCase{0.0049999, 0.0},
        // above the half and below it
        RoundCase{1.0051, 1.01}, RoundCase{-1.0051, -1.01}, RoundCase{1.0041, 1.0}, RoundCase{-1.0041, -1.0},
        // whole and already rounded amounts
        RoundCase{0.0, 0.0}, RoundCase{10.0, 10.0}, RoundCase{-10.0, -10.0}, RoundCase{0.01, 0.01},
        RoundCase{99.99, 99.99}, RoundCase{0.1 + 0.2, 0.3}));

TEST(RoundSummaTest, SmallNegativeAmountGivesPositiveZero) {
  double r = RoundSumma(-0.001);
  EXPECT_EQ(r, 0.0);
  // Negative zero compares equal to 0.0, so the check above would let it pass; only the sign bit
  // tells them apart.
  EXPECT_FALSE(std::signbit(r));
}

struct ZeroCase {
  double amount;
  bool zero;
};

void PrintTo(const ZeroCase& c, std::ostream* os) { *os << c.amount; }
class SummaIsZeroTest : public ::testing::TestWithParam<ZeroCase> {};

TEST_P(SummaIsZeroTest, BelowHalfKopeck) {
  const auto& c = GetParam();
  EXPECT_EQ(SummaIsZero(c.amount), c.zero) << "amount " << c.amount;
}

// The limit itself is outside: 0.0049999999 is still zero, 0.005 is not.
INSTANTIATE_TEST_SUITE_P(Table, SummaIsZeroTest,
                         ::testing::Values(ZeroCase{0.0, true}, ZeroCase{0.0049, true}, ZeroCase{-0.0049, true},
                                           ZeroCase{0.0049999999, true}, ZeroCase{0.005, false},
                                           ZeroCase{-0.005, false}, ZeroCase{0.01, false},
                                           ZeroCase{-1000.0, false}));

}  // namespace
}  // namespace vt
