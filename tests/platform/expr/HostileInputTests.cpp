// Texts found by fuzzing: very deep or very long filters and formulas,
// integer overflow and dates out of range. Every one ends in a value or in
// the named error, never in a signal.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/core/Exceptions.h"
#include "platform/core/Nesting.h"
#include "platform/expr/Expression.h"

namespace vt {
namespace {

// Each case pairs a function that builds an expression text with the outcome expected of it. The
// parameterized test HostileTexts builds the text, compiles it as a filter or a formula, evaluates
// it with the case's value for the identifier, and checks the result or the error by Outcome.
// Repeat and OrChain make the long texts. The three suites at the end hold the cases, grouped into
// depth, integer overflow and dates.
std::string Repeat(const std::string& s, int n) {
  std::string out;
  out.reserve(s.size() * static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// "A = 0 or A = 1 or ... or A = n-1"
std::string OrChain(int n, const char* op = " or ") {
  std::string s;
  for (int i = 0; i < n; ++i) {
    // The separator goes before each term but the first, so n = 3 gives "A = 0 or A = 1 or A = 2"
    // and n = 0 gives an empty text.
    if (i) s += op;
    s += "A = " + std::to_string(i);
  }
  return s;
}

// TooDeep stands for an EExpressionError. Overflow and DateRange both stand for an
// EVariantTypeCast and differ in the words looked for in its message.
enum class Outcome { Value, TooDeep, Overflow, DateRange };

struct HostileCase {
  const char* name;
  // A function rather than a string, so a megabyte text is built when its case runs and not when
  // the suites are registered.
  std::function<std::string()> text;
  bool filter;          // compiled as a filter (else as a formula)
  Outcome outcome;
  Variant expected;     // Value: the result (a filter: true or false)
  // The default equals the last number OrChain(20000) writes, so an "or" chain is true by its
  // final term alone and has to be evaluated to the end.
  Variant a = Variant(19999);  // the value of the identifier A
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name. Without it a
// failure would show the raw bytes of the struct.
void PrintTo(const HostileCase& c, std::ostream* os) { *os << c.name; }

class HostileTexts : public ::testing::TestWithParam<HostileCase> {};

TEST_P(HostileTexts, EndInValueOrNamedError) {
  const HostileCase& c = GetParam();
  const std::string text = c.text();
  // Compiling and evaluating share one lambda, so the try blocks below accept the error from
  // either stage.
  auto run = [&]() -> Variant {
    auto e = c.filter ? CompileFilter(text) : CompileExpression(text);
    // The identifier number is ignored: whatever identifier is asked for gets the case's value of
    // A.
    auto valueOf = [&](int) { return c.a; };
    return c.filter ? Variant(e->Test(valueOf)) : e->Evaluate(valueOf);
  };
  switch (c.outcome) {
    case Outcome::Value: {
      Variant v = run();
      EXPECT_EQ(v, c.expected) << v.AsString();
      break;
    }
    case Outcome::TooDeep:
      try {
        run();
        FAIL() << "no error";
      } catch (const EExpressionError& e) {
        EXPECT_NE(std::string(e.what()).find(kTooDeepNestingText), std::string::npos) << e.what();
        // The texts of the TooDeep cases have at least 30000 characters, so a message that quoted
        // its text in full would break this limit.
        EXPECT_LT(std::string(e.what()).size(), 1000u) << "the message quotes the whole text";
      }
      break;
    case Outcome::Overflow:
    case Outcome::DateRange:
      try {
        Variant v = run();
        FAIL() << "no error, got " << v.AsString();
      } catch (const EVariantTypeCast& e) {
        const std::string what = e.what();
        // Both outcomes arrive as the same exception type, so the message decides which one it
        // was.
        EXPECT_NE(what.find(c.outcome == Outcome::Overflow ? "переполнение" : "1-9999"), std::string::npos) << what;
        EXPECT_FALSE(e.MethodName().empty()) << what;
      }
      break;
  }
}

// This becomes the end of the test's name, so the names in a suite must be unique and hold just
// letters, digits and underscores.
std::string Name(const ::testing::TestParamInfo<HostileCase>& i) { return i.param.name; }

// Long chains at one level must give a value, while deep nesting must be refused. MixedChain30000
// is 0 + 15000 * (2 - 1) = 15000. The "and" chain is false because A = 19999 already fails A = 0.
// 200 parentheses still compile and 30000 do not.
INSTANTIATE_TEST_SUITE_P(
    Depth, HostileTexts,
    ::testing::Values(
        HostileCase{"OrChain20000", [] { return OrChain(20000); }, true, Outcome::Value, Variant(true)},
        HostileCase{"AndChain20000", [] { return OrChain(20000, " and "); }, true, Outcome::Value, Variant(false)},
        HostileCase{"OrChainNoMatch", [] { return OrChain(20000); }, true, Outcome::Value, Variant(false),
                    Variant(-1)},
        HostileCase{"PlusChain30000", [] { return "1" + Repeat(" + 1", 29999); }, false, Outcome::Value,
                    Variant(30000)},
        HostileCase{"MixedChain30000", [] { return "0" + Repeat(" + 2 - 1", 15000); }, false, Outcome::Value,
                    Variant(15000)},
        HostileCase{"Parentheses30000", [] { return Repeat("(", 30000) + "1" + Repeat(")", 30000); }, false,
                    Outcome::TooDeep, Variant()},
        HostileCase{"ParenthesesAtLimit", [] { return Repeat("(", 200) + "A" + Repeat(")", 200) + " = 19999"; },
                    true, Outcome::Value, Variant(true)},
        HostileCase{"Unclosed30000", [] { return Repeat("(", 30000); }, true, Outcome::TooDeep, Variant()},
        HostileCase{"Not30000", [] { return Repeat("not ", 30000) + "A = 1"; }, true, Outcome::TooDeep, Variant()},
        HostileCase{"Minus30000", [] { return Repeat("-", 30000) + "A"; }, false, Outcome::TooDeep, Variant()},
        HostileCase{"Calls30000", [] { return Repeat("abs(", 30000) + "1" + Repeat(")", 30000); }, false,
                    Outcome::TooDeep, Variant()},
        HostileCase{"Ternary30000", [] { return Repeat("A ? 1 : ", 30000) + "0"; }, false, Outcome::TooDeep,
                    Variant()},
        HostileCase{"InList30000", [] { return "A in (" + Repeat("1, ", 30000) + "19999)"; }, true, Outcome::Value,
                    Variant(true)},
        HostileCase{"LongText", [] { return "'" + std::string(1 << 20, 'x') + "' = 'x'"; }, true, Outcome::Value,
                    Variant(false)}),
    Name);

// The 64-bit minimum is written as -9223372036854775807 - 1 because its digits without the sign do
// not fit a signed 64-bit integer. abs and div fail on it, while unary minus and sum go over to a
// float, 2 to the power 63. substr('abcdef', -1, 4) covers positions -1 to 2, and since the text
// starts at 1 that leaves "ab".
INSTANTIATE_TEST_SUITE_P(
    Overflow, HostileTexts,
    ::testing::Values(
        HostileCase{"AbsOfMinimum", [] { return "abs(-9223372036854775807 - 1)"; }, false, Outcome::Overflow,
                    Variant()},
        HostileCase{"DivMinimumByMinusOne", [] { return "(-9223372036854775807 - 1) div -1"; }, false,
                    Outcome::Overflow, Variant()},
        HostileCase{"SubstrStartAtMinimum", [] { return "substr('abc', -9223372036854775807 - 1, 5)"; }, false,
                    Outcome::Overflow, Variant()},
        HostileCase{"SubstrHugeStart", [] { return "substr('abc', 1e300, 1)"; }, false, Outcome::Overflow,
                    Variant()},
        HostileCase{"BitAndOfHugeFloat", [] { return "1e30 & 1"; }, false, Outcome::Overflow, Variant()},
        HostileCase{"ModOfHugeFloat", [] { return "1e30 mod 7"; }, false, Outcome::Overflow, Variant()},
        HostileCase{"RoundDigitsHuge", [] { return "round(1.5, 100000)"; }, false, Outcome::Overflow, Variant()},
        HostileCase{"RoundToInfinity", [] { return "round(1e300, 100)"; }, false, Outcome::Overflow, Variant()},
        HostileCase{"RoundKeepsLargeInteger", [] { return "round(9223372036854775807)"; }, false, Outcome::Value,
                    Variant(9223372036854775807LL)},
        HostileCase{"MinusOfMinimumBecomesFloat", [] { return "-(-9223372036854775807 - 1)"; }, false,
                    Outcome::Value, Variant(9223372036854775808.0)},
        HostileCase{"SumGoesToFloat", [] { return "sum(9223372036854775807, 1)"; }, false, Outcome::Value,
                    Variant(9223372036854775808.0)},
        HostileCase{"SubstrStartBeforeText", [] { return "substr('abcdef', -1, 4)"; }, false, Outcome::Value,
                    Variant("ab")}),
    Name);

// A holds a date as a day number. 45000 - 800000 = -755000 lies before year 1, and 45000 + 1e9
// lies far beyond year 9999. 2958464 + 1 is 31 December 9999, the last day accepted, which dateex
// gives as the number 99991231.
INSTANTIATE_TEST_SUITE_P(
    Dates, HostileTexts,
    ::testing::Values(
        HostileCase{"DatePlusHugeDays", [] { return "A + 1e9"; }, false, Outcome::DateRange, Variant(),
                    Variant::FromDate(45000)},
        HostileCase{"DateBeforeYearOne", [] { return "A - 800000"; }, false, Outcome::DateRange, Variant(),
                    Variant::FromDate(45000)},
        HostileCase{"DateexOfHugeNumber", [] { return "dateex(1e300)"; }, false, Outcome::DateRange, Variant()},
        HostileCase{"LastDayStays", [] { return "dateex(A + 1)"; }, false, Outcome::Value, Variant(99991231),
                    Variant::FromDate(2958464)}),
    Name);

}  // namespace
}  // namespace vt
