/*
 * Pins the Variant conversions, text forms, array behaviour and equality, together with the
 * related number and date helpers. The main table runs each value through five conversions, where
 * a missing expectation means that the call must raise EVariantTypeCast. Later tests look at the
 * edges: integer and currency range, days before the zero date, array bounds and independence of
 * copies. One test switches the process-wide numeric locale and puts it back; the others keep
 * their data local.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/core/Collections.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Variant.h"

namespace vt {
namespace {

// One value and what each conversion answers; nullopt: the conversion raises
// EVariantTypeCast.
struct ConversionCase {
  const char* label;
  Variant value;
  // An expected false or 0 is still an expectation; nullopt alone stands for the exception.
  std::optional<bool> asBool;
  std::optional<std::int64_t> asInt;
  std::optional<double> asDouble;
  std::optional<std::string> asString;
  std::optional<double> asDate;
};

// The conversion comes as a callable so that it runs inside the expectation, where an exception
// can be caught. The type of expected is deduced, so one helper serves the different optionals.
template <class Fn>
void ExpectConversion(const char* label, const char* what, const Fn& fn, const auto& expected) {
  SCOPED_TRACE(std::string(label) + " -> " + what);
  // Tests for presence, not for the value: an optional that holds false takes this branch.
  if (expected) {
    EXPECT_EQ(fn(), *expected);
  } else {
    EXPECT_THROW(fn(), EVariantTypeCast);
  }
}

TEST(VariantConversion, Table) {
  auto obj = Make<TStringValue>("x");
  // Day 43832, one after 1 January 2020, which is day 43831.
  const double jan2 = EncodeDate(2020, 1, 2);
  const std::nullopt_t no = std::nullopt;
  // Empty converts to false, 0 and empty text, while null converts to empty text and nothing else.
  // Halves round to the even neighbour: 2.5 gives 2 and -1.5 gives -2. Text becomes an integer
  // only when its number is whole, so "3,0" gives 3 and "1,5" raises. A number reads as a date,
  // but numeric text does not: 42 is day 42, while " 17 " raises.
  const ConversionCase cases[] = {
      {"empty", Variant(), false, 0, 0.0, "", 0.0},
      {"null", Variant::Null(), no, no, no, "", no},
      {"true", Variant(true), true, 1, 1.0, "True", no},
      {"false", Variant(false), false, 0, 0.0, "False", no},
      {"int", Variant(42), true, 42, 42.0, "42", 42.0},
      {"negative int", Variant(-7), true, -7, -7.0, "-7", -7.0},
      {"float", Variant(2.25), true, 2, 2.25, "2.25", 2.25},
      {"float rounds half to even", Variant(2.5), true, 2, 2.5, "2.5", 2.5},
      {"currency", Variant::FromCurrency(12.3456), true, 12, 12.3456, "12.3456", 12.3456},
      {"negative currency", Variant::FromCurrencyUnits(-15000), true, -2, -1.5, "-1.5", -1.5},
      {"date", Variant::FromDate(jan2), true, 43832, 43832.0, "02.01.2020", jan2},
      {"text integer", Variant(" 17 "), true, 17, 17.0, " 17 ", no},
      {"text comma decimal", Variant("1,5"), true, no, 1.5, "1,5", no},
      {"text point decimal", Variant("-0.25"), true, no, -0.25, "-0.25", no},
      {"text whole float", Variant("3,0"), true, 3, 3.0, "3,0", no},
      {"text true", Variant("True"), true, no, no, "True", no},
      {"text garbage", Variant("abc"), no, no, no, "abc", no},
      {"text both separators", Variant("1,234.5"), no, no, no, "1,234.5", no},
      {"text date", Variant("02.01.2020"), no, no, no, "02.01.2020", jan2},
      {"empty text", Variant(""), no, no, no, "", no},
      {"interface", Variant(obj), no, no, no, no, no},
      {"array", Variant::ArrayOf({Variant(1), Variant(2)}), no, no, no, no, no},
  };
  for (const auto& c : cases) {
    ExpectConversion(c.label, "bool", [&] { return c.value.AsBool(); }, c.asBool);
    ExpectConversion(c.label, "int64", [&] { return c.value.AsInt64(); }, c.asInt);
    ExpectConversion(c.label, "double", [&] { return c.value.AsDouble(); }, c.asDouble);
    ExpectConversion(c.label, "string", [&] { return c.value.AsString(); }, c.asString);
    ExpectConversion(c.label, "date", [&] { return c.value.AsDate(); }, c.asDate);
  }
}

TEST(VariantConversion, InterfaceAnswersNilForNoValueAndRaisesForScalars) {
  auto obj = Make<TStringValue>("x");
  EXPECT_EQ(Variant(obj).AsInterface().get(), static_cast<IInterface*>(obj.get()));
  // Empty and null both answer nil here, although null raises in the conversions to numbers,
  // booleans and dates.
  EXPECT_FALSE(Variant().AsInterface());
  EXPECT_FALSE(Variant::Null().AsInterface());
  EXPECT_THROW(Variant(1).AsInterface(), EVariantTypeCast);
  EXPECT_THROW(Variant("x").AsInterface(), EVariantTypeCast);
  EXPECT_EQ(Variant(obj).AsItf<IObject>().get(), static_cast<IObject*>(obj.get()));
}

TEST(VariantConversion, IntRangeIsChecked) {
  // Above 2147483647 but well within 64 bits, so AsInt64 returns it and AsInt must raise instead
  // of cutting it short.
  const std::int64_t big = 5000000000LL;
  EXPECT_EQ(Variant(big).AsInt64(), big);
  EXPECT_THROW(Variant(big).AsInt(), EVariantTypeCast);
  EXPECT_THROW(Variant(-big).AsInt(), EVariantTypeCast);
  EXPECT_THROW(Variant("99999999999").AsInt(), EVariantTypeCast);
  // 1e20 is beyond the 64-bit limit of about 9.22e18.
  EXPECT_THROW(Variant(1e20).AsInt64(), EVariantTypeCast);
  EXPECT_EQ(Variant(2147483647).AsInt(), 2147483647);
  // The lowest int is written as a difference because 2147483648 does not fit an int literal.
  EXPECT_EQ(Variant(-2147483647 - 1).AsInt(), -2147483647 - 1);
}

TEST(VariantConversion, NullToIntRaisesTypeCastNamingTheTypes) {
  // Caught by hand because the message is examined: it must name both the source and the target
  // type.
  try {
    (void)Variant::Null().AsInt();
    FAIL() << "no exception";
  } catch (const EVariantTypeCast& e) {
    EXPECT_NE(std::string(e.what()).find("Null"), std::string::npos);
    EXPECT_NE(std::string(e.what()).find("Integer"), std::string::npos);
  }
}

TEST(VariantConversion, CurrencyUnitsOverflowRaises) {
  // One unit is a ten-thousandth, so 5 is 50000 units and 1,25 is 12500.
  EXPECT_EQ(Variant(5).AsCurrencyUnits(), 50000);
  EXPECT_EQ(Variant("1,25").AsCurrencyUnits(), 12500);
  // 2^62 fits 64 bits, but 10000 times it does not; the scaling has to raise where it would
  // overflow.
  EXPECT_THROW(Variant(std::int64_t(1) << 62).AsCurrencyUnits(), EVariantTypeCast);
  EXPECT_THROW(Variant(1e300).AsCurrencyUnits(), EVariantTypeCast);
}

TEST(VariantText, FloatTextUsesPointWhateverTheLocale) {
  EXPECT_EQ(FloatToText(0.1), "0.1");
  EXPECT_EQ(FloatToText(1234.5), "1234.5");
  EXPECT_EQ(FloatToText(-3), "-3");
  // The text carries as many digits as are needed to read the same double back, here 17, while 0.1
  // stays short.
  EXPECT_EQ(FloatToText(0.1 + 0.2), "0.30000000000000004");
  double back = 0;
  ASSERT_TRUE(TryTextToFloat(FloatToText(1.0 / 3), back));
  // Compared exactly, since the text must restore the very same double.
  EXPECT_EQ(back, 1.0 / 3);

  const char* old = std::setlocale(LC_NUMERIC, nullptr);
  // Copied at once, because a later setlocale call may overwrite the string that the pointer
  // refers to.
  std::string saved = old ? old : "C";
  // A failed setlocale leaves the locale unchanged, so nothing needs restoring before the skip.
  if (!std::setlocale(LC_NUMERIC, "ru_RU.UTF-8")) GTEST_SKIP() << "no Russian locale installed";
  std::string text = FloatToText(1.5);
  // Put back before the check, so that reporting and later tests run under the saved locale.
  std::setlocale(LC_NUMERIC, saved.c_str());
  EXPECT_EQ(text, "1.5");
}

TEST(VariantText, DateTextRoundTrip) {
  const double when = EncodeDateTime(2021, 3, 14, 15, 9, 26);
  const std::string text = DateToText(when);
  EXPECT_EQ(text, "14.03.2021 15:09:26");
  double back = 0;
  ASSERT_TRUE(TryTextToDate(text, back));
  // The tolerance is in days: 1e-9 of a day is under a tenth of a millisecond.
  EXPECT_NEAR(back, when, 1e-9);
  EXPECT_EQ(DateToText(back), text);
  EXPECT_EQ(Variant(text).AsDate(), back);
  EXPECT_EQ(Variant::FromDate(when).AsString(), text);
}

TEST(VariantText, DateTexts) {
  // Two-digit years fall in either century: 20 is 2020 and 99 is 1999. Missing seconds are shown
  // as 00, and a date at midnight is shown without a time. Mixed separators, impossible days and
  // hour 24 are refused.
  struct {
    const char* text;
    bool ok;
    const char* shown;  // DateToText of the result
  } cases[] = {
      {"01.02.2020", true, "01.02.2020"},
      {"1.2.2020", true, "01.02.2020"},
      {"01.02.20", true, "01.02.2020"},
      {"01.02.99", true, "01.02.1999"},
      {"2020-02-01", true, "01.02.2020"},
      {"2020-02-01 10:20", true, "01.02.2020 10:20:00"},
      {" 29.02.2024 23:59:59 ", true, "29.02.2024 23:59:59"},
      {"30.12.1899", true, "30.12.1899"},
      {"31.02.2020", false, ""},
      {"29.02.2023", false, ""},
      {"01.13.2020", false, ""},
      {"01.02.2020 24:00", false, ""},
      {"01.02.2020 -1:30", false, ""},
      {"01.02.2020 10:-5", false, ""},
      {"01.02.2020 abc", false, ""},
      {"01-02.2020", false, ""},
      {"", false, ""},
      {"завтра", false, ""},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.text);
    double d = 0;
    ASSERT_EQ(TryTextToDate(c.text, d), c.ok);
    if (c.ok) {
      EXPECT_EQ(DateToText(d), c.shown);
    }
  }
  // Day 0 is 30 December 1899.
  EXPECT_EQ(EncodeDate(1899, 12, 30), 0.0);
  EXPECT_EQ(EncodeDate(2020, 1, 1), 43831.0);
  EXPECT_THROW(EncodeDate(2020, 2, 30), EIllegalArgumentException);
}

TEST(VariantText, NegativeDayNumbersKeepTheTimeOfDay) {
  const double d = EncodeDateTime(1899, 12, 29, 6, 0, 0);  // day -1, a quarter day
  // The whole part counts days and the size of the fraction is the time, even below zero. Adding a
  // quarter to -1 would give -0.75, which is day 0 at 18:00.
  EXPECT_DOUBLE_EQ(d, -1.25);
  EXPECT_EQ(DateToText(d), "29.12.1899 06:00:00");
}

TEST(VariantArray, LowBoundAndBounds) {
  // Both bounds are inclusive, and new elements start empty.
  Variant a = Variant::Array(1, 3);
  EXPECT_TRUE(a.IsArray());
  EXPECT_EQ(a.ArrayLow(), 1);
  EXPECT_EQ(a.ArrayHigh(), 3);
  EXPECT_EQ(a.ArrayCount(), 3);
  EXPECT_TRUE(a.At(1).IsEmpty());
  EXPECT_THROW(a.At(0), EIndexOutOfBoundsException);
  EXPECT_THROW(a.At(4), EIndexOutOfBoundsException);
  EXPECT_THROW(a.SetAt(0, 1), EIndexOutOfBoundsException);
  a.SetAt(3, "c");
  EXPECT_EQ(a.At(3).AsString(), "c");
  a.Append(4);
  EXPECT_EQ(a.ArrayHigh(), 4);
  EXPECT_EQ(a.At(4).AsInt(), 4);

  Variant empty = Variant::Array(-2, 0);
  // With no elements the high bound is the low bound plus 0 minus 1, so -2 gives -3.
  EXPECT_EQ(empty.ArrayHigh(), -3);
  EXPECT_THROW(Variant::Array(0, -1), EIllegalArgumentException);
  EXPECT_THROW(Variant(1).ArrayLow(), EVariantTypeCast);
}

TEST(VariantArray, CopyOnWrite) {
  // The second argument is the low bound: the elements sit at 5 and 6.
  Variant a = Variant::ArrayOf({Variant(1), Variant("x")}, 5);
  Variant b = a;
  EXPECT_EQ(a, b);
  b.SetAt(5, 100);
  EXPECT_EQ(a.At(5).AsInt(), 1);
  EXPECT_EQ(b.At(5).AsInt(), 100);
  EXPECT_NE(a, b);

  Variant c = a;
  c.Append(3);
  EXPECT_EQ(a.ArrayCount(), 2);
  EXPECT_EQ(c.ArrayCount(), 3);

  // Nested arrays are values too.
  Variant outer = Variant::ArrayOf({a});
  Variant copy = outer;
  // inner is a copy, so its change has to be written back into copy; outer must keep "x" through
  // both steps.
  Variant inner = copy.At(0);
  inner.SetAt(6, "y");
  copy.SetAt(0, inner);
  EXPECT_EQ(outer.At(0).At(6).AsString(), "x");
  EXPECT_EQ(copy.At(0).At(6).AsString(), "y");
}

TEST(VariantEquality, NumbersByValueOthersByType) {
  // Integer, float, currency and boolean compare by number, but a date never equals a plain number
  // here, nor text a number. Arrays with equal elements differ when their low bounds differ.
  struct {
    Variant a, b;
    bool equal;
  } cases[] = {
      {Variant(1), Variant(1.0), true},
      {Variant(1), Variant::FromCurrency(1), true},
      {Variant(true), Variant(1), true},
      {Variant(1), Variant("1"), false},
      {Variant(), Variant::Null(), false},
      {Variant(), Variant(), true},
      {Variant::Null(), Variant::Null(), true},
      {Variant(""), Variant(), false},
      {Variant("a"), Variant("A"), false},
      {Variant::FromDate(1), Variant(1.0), false},
      {Variant::ArrayOf({Variant(1)}, 0), Variant::ArrayOf({Variant(1)}, 1), false},
  };
  int row = 0;
  for (auto& c : cases) {
    SCOPED_TRACE("row " + std::to_string(row++));
    EXPECT_EQ(c.a == c.b, c.equal);
    if (c.equal) {
      // Equal values must hash alike even across types. Unequal pairs are not tested, since their
      // hashes may coincide.
      EXPECT_EQ(c.a.Hash(), c.b.Hash());
    }
  }
}

}  // namespace
}  // namespace vt

namespace vt {
namespace {

// Numbers typed as they are shown, and numbers that are none.
TEST(ShownNumbers, BlanksBetweenDigitGroupsAndOnlyFiniteValues) {
  // A single space or UTF-8 no-break space may stand between digits. A double blank, or one before
  // the comma or after the sign, is refused. The literal with the no-break space is split because
  // the hex escape would otherwise swallow the digits after it.
  struct Case {
    const char* text;
    bool ok;
    double value;
  };
  const Case cases[] = {
      {"1 234,50", true, 1234.5},         {"1\xC2\xA0" "234 567.25", true, 1234567.25},
      {"-12 345", true, -12345},           {" 7 ", true, 7},
      {"1  234", false, 0},                {"12 ,5", false, 0},
      {"- 5", false, 0},                   {"nan", false, 0},
      {"inf", false, 0},                   {"-INF", false, 0},
      {"1e999", false, 0},                 {"1 2a", false, 0},
  };
  for (const Case& c : cases) {
    double d = -1;
    EXPECT_EQ(TryShownTextToFloat(c.text, d), c.ok) << c.text;
    if (c.ok) EXPECT_DOUBLE_EQ(d, c.value) << c.text;
  }
  std::int64_t i = 0;
  // The largest 64-bit value and the one above it round to the same double, so the parser has to
  // work in integers to tell them apart.
  EXPECT_TRUE(TryShownTextToInt64("9 223 372 036 854 775 807", i));
  EXPECT_EQ(i, 9223372036854775807LL);
  EXPECT_FALSE(TryShownTextToInt64("9 223 372 036 854 775 808", i));
}

TEST(CheckedConversions, NameTheOperation) {
  try {
    DoubleToInt64(1e300, "Probe");
    FAIL();
  } catch (const EVariantTypeCast& e) {
    EXPECT_EQ(e.MethodName(), "Probe");
  }
  EXPECT_THROW(DoubleToInt64(std::nan(""), "x"), EVariantTypeCast);
  // -2^63 is exactly representable as a double and is the lowest 64-bit integer, so the bound
  // itself is accepted.
  EXPECT_EQ(DoubleToInt64(-9223372036854775808.0, "x"), INT64_MIN);
  EXPECT_THROW(CheckedAdd(INT64_MAX, 1, "Sum"), EVariantTypeCast);
  EXPECT_THROW(Variant::FromCurrency(1e300), EVariantTypeCast);
  int y, m, d;
  EXPECT_THROW(DecodeDate(1e12, y, m, d), EVariantTypeCast);
  EXPECT_THROW(DecodeDate(std::nan(""), y, m, d), EVariantTypeCast);
  EXPECT_THROW(Variant::FromDate(-1e9).AsString(), EVariantTypeCast);
  // The upper limit is exclusive: the day before it is 31.12.9999. The lower limit is itself a
  // valid day, 01.01.0001.
  DecodeDate(kMaxDayNumber - 1, y, m, d);
  // Packs the date into one yyyymmdd number, so one comparison covers year, month and day.
  EXPECT_EQ(y * 10000 + m * 100 + d, 99991231);
  DecodeDate(kMinDayNumber, y, m, d);
  EXPECT_EQ(y * 10000 + m * 100 + d, 10101);
}

}  // namespace
}  // namespace vt
