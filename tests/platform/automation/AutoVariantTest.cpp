// Automation variants: kinds, arrays of several dimensions, conversions to
// and from the engine's values and parameter bags.

#include <gtest/gtest.h>

#include "SampleObject.h"
#include "platform/automation/AutoVariant.h"
#include "platform/core/ParamValues.h"

using namespace vt;

namespace {

// A boolean keeps its own type and becomes -1 only when read as an integer, so code that compares
// that number with 1 misses a true value.
TEST(AutoVariantKinds, BooleansAreMinusOneAndZero) {
  EXPECT_EQ(AutoVariant(true).AsInt(), -1);
  EXPECT_EQ(AutoVariant(false).AsInt(), 0);
  EXPECT_EQ(AutoVariant(true).type(), AutoType::Bool);
  EXPECT_TRUE(AutoVariant("True").AsBool());
  EXPECT_EQ(AutoVariant(true).AsString(), "True");
}

TEST(AutoVariantKinds, ConversionsFollowTheEngine) {
  EXPECT_EQ(AutoVariant("42").AsInt(), 42);
  EXPECT_EQ(AutoVariant(std::int16_t(7)).type(), AutoType::I2);
  EXPECT_EQ(AutoVariant(70000).ChangeType(AutoType::R8), AutoVariant(70000.0));
  // 70000 is above the 16-bit maximum of 32767, so narrowing throws instead of wrapping to 4464.
  EXPECT_THROW(AutoVariant(70000).AsI2(), EVariantTypeCast);
  EXPECT_THROW(AutoVariant("abc").AsInt(), EVariantTypeCast);
  // Null has no integer value and throws, yet it reads as an empty text.
  EXPECT_THROW(AutoVariant::Null().AsInt(), EVariantTypeCast);
  EXPECT_EQ(AutoVariant::Null().AsString(), "");
  // Currency units are ten-thousandths: 12.34 * 10000 = 123400.
  EXPECT_EQ(AutoVariant::Currency(12.34).AsCurrencyUnits(), 123400);
  // Wide integers get their type from the value, not from the C++ type: 5000000000 is past
  // 2147483647 and becomes R8, while 5LL still fits I4. The same holds for std::size_t below.
  EXPECT_EQ(AutoVariant(5000000000LL).type(), AutoType::R8);
  EXPECT_EQ(AutoVariant(5LL).type(), AutoType::I4);
  EXPECT_EQ(AutoVariant(std::size_t(7)).type(), AutoType::I4);
  EXPECT_EQ(AutoVariant(std::size_t(1) << 40).type(), AutoType::R8);
  EXPECT_TRUE(AutoVariant::Missing().IsMissing());
  EXPECT_EQ(AutoVariant::Missing().AsError(), kParamNotFound);
}

TEST(AutoVariantKinds, ReferencesAreDispatchWhenTheObjectIs) {
  auto s = Make<sample::TSample>();
  AutoVariant v(s);
  EXPECT_EQ(v.type(), AutoType::Dispatch);
  EXPECT_TRUE(v.AsDispatch());
  auto bag = NewParams();
  // The variant type follows what the object supports: the sample object becomes Dispatch, while a
  // parameter bag becomes Unknown and then refuses AsDispatch.
  AutoVariant u(bag);
  EXPECT_EQ(u.type(), AutoType::Unknown);
  EXPECT_THROW(u.AsDispatch(), EVariantTypeCast);
  EXPECT_EQ(AutoVariant(s), AutoVariant(s));
}

AutoVariant Grid() {
  // [1..2, 1..3]
  AutoVariant a = AutoVariant::Array({{1, 2}, {1, 3}});
  // Each element spells its own indexes, so 23 can only come from {2, 3}; swapped dimensions would
  // show at once.
  for (int i = 1; i <= 2; ++i)
    for (int j = 1; j <= 3; ++j) a.SetAt({i, j}, AutoVariant(i * 10 + j));
  return a;
}

TEST(AutoVariantArrays, TwoDimensionsWithLowBoundOne) {
  AutoVariant a = Grid();
  EXPECT_EQ(a.Dims(), 2);
  // Dimensions are numbered from 0 even when the element indexes start at 1, so HighBound(1) below
  // is the end of the second dimension.
  EXPECT_EQ(a.LowBound(0), 1);
  EXPECT_EQ(a.HighBound(1), 3);
  EXPECT_EQ(a.At({2, 3}), AutoVariant(23));
  EXPECT_THROW(a.At({0, 1}), EIndexOutOfBoundsException);
  // Too few indexes raise the same exception as an index below the low bound.
  EXPECT_THROW(a.At({1}), EIndexOutOfBoundsException);
  EXPECT_EQ(a.DisplayText(), "[[11, 12, 13], [21, 22, 23]]");
  // Copies are independent.
  AutoVariant b = a;
  b.SetAt({1, 1}, 0);
  EXPECT_EQ(a.At({1, 1}), AutoVariant(11));
}

// An array's elements take at most 1 GiB, whatever their number.
TEST(AutoVariantArrays, SizesBeyondWhatAnArrayHoldsAreRefused) {
  // The limit is set in bytes, so the number of elements follows sizeof(AutoVariant); at 16 bytes
  // each it would be 67108864.
  const std::size_t kMaxItems = (std::size_t(1) << 30) / sizeof(AutoVariant);
  struct Case {
    // A bound is a low index and a count, not a high index: {1, 3} runs from 1 to 3, and {0, 0}
    // has no elements.
    std::vector<ArrayBound> bounds;
    bool holds;
  } cases[] = {
      {{{1, 100000}, {1, 100000}}, false},           // 10^10 elements
      {{{0, 0x7FFFFFFF}, {0, 0x7FFFFFFF}, {0, 0x7FFFFFFF}}, false},  // past 64 bits when multiplied
      {{{0, 0x7FFFFFFF / 16 + 1}}, false},
      {{{1, 11585}, {1, 11585}}, false},  // fewer than 2^27 elements, but gigabytes of variants
      {{{0, static_cast<int>(kMaxItems + 1)}}, false},
      {{{0, 0}, {0, 0x7FFFFFFF}}, true},               // no elements at all
      {{{0, 0x7FFFFFFF}, {0, 0}}, true},
      {{{0, 1000}, {1, 1000}}, true},
  };
  for (const auto& c : cases) {
    // A zero count in either position makes the whole array empty, so a huge count beside it must
    // not cause a refusal.
    if (c.holds) {
      EXPECT_NO_THROW(AutoVariant::Array(c.bounds));
      continue;
    }
    try {
      AutoVariant::Array(c.bounds);
      // ADD_FAILURE records the failure and lets the remaining cases run, where FAIL would leave
      // the test.
      ADD_FAILURE() << "an array of " << c.bounds.size() << " dimensions was made";
    } catch (const EIllegalArgumentException& e) {
      EXPECT_NE(std::string(e.what()).find("больше наибольшего (" + std::to_string(kMaxItems) + " элементов, 1024 МБ)"), std::string::npos) << e.what();
    }
  }
}

TEST(AutoVariantArrays, RoundTripThroughInvoke) {
  // The temporary from Make is gone after this statement, so d needs its own reference to keep the
  // object alive for both calls.
  Ptr<IDispatch> d(Make<sample::TSample>().get());
  AutoVariant a = Grid();
  AutoVariant back = DispCall(d.get(), "Echo", {a});
  EXPECT_EQ(back, a);
  EXPECT_EQ(back.LowBound(1), 1);
  // Here an array is itself an element next to a text, a different shape from the two-dimensional
  // grid above.
  AutoVariant nested = AutoVariant::ArrayOf({AutoVariant::ArrayOf({1, 2}, 1), "x"}, 1);
  EXPECT_EQ(DispCall(d.get(), "Echo", {nested}), nested);
}

TEST(AutoVariantArrays, EngineSeesNestedArraysAlongTheFirstDimension) {
  // The grid arrives as two inner arrays of three, each level keeping its low bound of 1, so
  // At(2).At(3) is the grid's {2, 3}.
  Variant v = FromAutoVariant(Grid());
  ASSERT_TRUE(v.IsArray());
  EXPECT_EQ(v.ArrayLow(), 1);
  EXPECT_EQ(v.ArrayCount(), 2);
  EXPECT_EQ(v.At(2).ArrayLow(), 1);
  EXPECT_EQ(v.At(2).At(3).AsInt(), 23);
}

TEST(AutoVariantEngine, ValuesRoundTrip) {
  const Variant values[] = {Variant(),
                            Variant::Null(),
                            Variant(true),
                            Variant(-17),
                            Variant(2.5),
                            Variant::FromCurrencyUnits(123456),
                            Variant::FromDate(45000.5),
                            Variant("Бюджет"),
                            Variant::ArrayOf({Variant(1), Variant("a")}, 1)};
  for (const auto& v : values) {
    AutoVariant a = ToAutoVariant(v);
    EXPECT_EQ(FromAutoVariant(a), v) << VarTypeName(v.type());
    // The type is checked besides the value, so a currency amount that came back as a plain double
    // would fail here.
    EXPECT_EQ(FromAutoVariant(a).type(), v.type()) << VarTypeName(v.type());
  }
  EXPECT_EQ(ToAutoVariant(Variant(true)).AsInt(), -1);
  EXPECT_EQ(ToAutoVariant(Variant(3000000000LL)).type(), AutoType::R8);
  // 2^60 is refused although a double holds this power of two exactly, so the refusal is not a
  // test of exactness.
  EXPECT_THROW(ToAutoVariant(Variant((1LL << 60))), EVariantTypeCast);
  // Missing enters the engine as Empty, so an omitted argument can't be told from an empty one
  // after the conversion.
  EXPECT_TRUE(FromAutoVariant(AutoVariant::Missing()).IsEmpty());
}

TEST(AutoVariantEngine, ParameterBagsRoundTrip) {
  auto bag = NewParams({{"Слой", "Док"}, {"Сумма", 10}, {"Пусто", Variant::Null()}});
  AutoVariant a = ParamsToAutoVariant(bag.get());
  EXPECT_EQ(a.Dims(), 2);
  EXPECT_EQ(a.Count(0), 3);
  // Rows are parameters and column 0 holds the names, both counted from 0, so {1, 0} is the second
  // name.
  EXPECT_EQ(a.At({1, 0}), AutoVariant("Сумма"));
  auto back = AutoVariantToParams(a);
  EXPECT_EQ(back->GetNamesText(), "Слой,Сумма,Пусто");
  // The bag was filled with "Сумма"; the lookup ignores case, for Cyrillic letters too.
  EXPECT_EQ(back->AsInteger("сумма"), 10);
  EXPECT_TRUE(back->Get_Value("Пусто").IsNull());
  // A bag object passes as itself; pairs are read too.
  EXPECT_EQ(AutoVariantToParams(AutoVariant(bag)).get(), bag.get());
  auto pairs = AutoVariantToParams(AutoVariant::ArrayOf({AutoVariant::ArrayOf({"A", 1})}));
  EXPECT_EQ(pairs->AsInteger("A"), 1);
  // An empty variant gives an empty bag, not a null one, while a plain number is refused.
  EXPECT_EQ(AutoVariantToParams(AutoVariant())->GetCount(), 0);
  EXPECT_THROW(AutoVariantToParams(AutoVariant(5)), EVariantTypeCast);
}

}  // namespace
