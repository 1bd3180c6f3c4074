/*
 * Pins down helpers for rounding, number parsing, bit flags, backslash escapes, text comparison
 * and search, variants, interface queries, database names and identifiers. Most tests run a table
 * of inputs through one function and compare the results, and inverse pairs such as StrToSlash and
 * SlashToStr are checked in both directions. The fast double rounding is compared with the slower
 * RoundToA over generated values. Where a function writes through a reference, a marker value is
 * often put there first to show whether it was overwritten. The tests share no state and can run
 * in any order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <set>
#include <vector>

#include "lib/foundation/GeneralUtils.h"
#include "platform/core/Collections.h"
#include "platform/core/ParamValues.h"

namespace vt {
namespace {

// ---- Rounding --------------------------------------------------------------

struct RoundToACase {
  // Decimal places to keep. Negative counts round to the left of the point: -2 turns 1250 into
  // 1300.
  int digits;
  double value;
  // Zero gives no slack. A positive value lets a number just short of a half round up, and a
  // negative one is a power of ten relative to the value.
  double tolerance;
  double expected;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the same namespace as the
// struct. Without it a failing case would be printed as raw bytes.
void PrintTo(const RoundToACase& c, std::ostream* os) { *os << c.value << " to " << c.digits << " digits"; }
class RoundToATest : public ::testing::TestWithParam<RoundToACase> {};

TEST_P(RoundToATest, Table) {
  const auto& c = GetParam();
  double r = static_cast<double>(RoundToA(static_cast<std::int8_t>(c.digits), c.value, c.tolerance));
  EXPECT_DOUBLE_EQ(r, c.expected) << "digits " << c.digits << " value " << c.value << " tolerance " << c.tolerance;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RoundToATest,
    ::testing::Values(
        // without tolerance the double below 2.675 stays below the half
        RoundToACase{2, 2.675, 0, 2.67}, RoundToACase{2, 2.675, 1e-6, 2.68}, RoundToACase{2, -2.675, 1e-6, -2.68},
        RoundToACase{0, 2.5, 0, 3}, RoundToACase{0, -2.5, 0, -3}, RoundToACase{0, 2.4, 0, 2},
        RoundToACase{1, 0.25, 0, 0.3}, RoundToACase{-2, 1250, 0, 1300}, RoundToACase{-2, -1249, 0, -1200},
        RoundToACase{2, 1.2349999999, 1e-6, 1.24}, RoundToACase{2, 1.2349, 1e-6, 1.23}, RoundToACase{2, 0, 0, 0},
        // relative tolerance: 10^-15 of the value is kept, 10^-1 is dropped
        RoundToACase{2, 1000.005, -15, 1000.01}, RoundToACase{2, 1000.005, -1, 1000.0}));

// The shortcut for doubles gives RoundToA's double bit for bit: halves and
// their neighbours, both signs, tiny and huge values, every digit count.
TEST(RoundDoubleToATest, GivesRoundToAsDoubleBitForBit) {
  // Starts with the special values: both zeros, subnormals such as 5e-324, huge numbers, infinity
  // and NaN. The loops below add numbers near rounding boundaries.
  std::vector<double> values = {0.0, -0.0, 2.675, -2.675, 1.005, 0.125, -0.0001, 1e-320, 5e-324, 1e300, -1e300,
                                std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()};
  // A fixed seed gives the same values on each run, so a failure can be repeated. It must not be
  // zero, because the shift and xor steps would then return zero for ever.
  std::uint64_t seed = 88172645463325252ull;
  auto next = [&seed] {
    seed ^= seed << 13;
    seed ^= seed >> 7;
    seed ^= seed << 17;
    return seed;
  };
  for (int d = 1; d <= 3; ++d) {
    const double p = std::pow(10.0, d);
    for (int i = 0; i < 3000; ++i) {
      // The random shift spreads the integers over many magnitudes. Adding 0.5 and dividing by p
      // lands on a half at d digits: 267 with d = 2 gives 267.5 / 100 = 2.675.
      const double half = (static_cast<double>(static_cast<std::int64_t>(next() >> (next() % 64))) + 0.5) / p;
      // Takes the half and the nearest double on either side, where a one-bit error changes the
      // result.
      for (double x : {half, std::nextafter(half, 0.0), std::nextafter(half, 1e308)}) {
        values.push_back(x);
        values.push_back(-x);
      }
      // Shifting by 11 leaves 53 bits, which a double holds exactly; ldexp then scales them down
      // by up to 2^79.
      values.push_back(std::ldexp(static_cast<double>(next() >> 11), -static_cast<int>(next() % 80)));
      // Stays within 0.05% of 2^53 / p. Scaled by p, such values fall around 2^53, from where
      // doubles have no fraction left to round.
      values.push_back(std::ldexp(1.0, 53) / p * (1 + static_cast<double>(static_cast<int>(next() % 1000) - 500) * 1e-6));
    }
  }
  for (int d = -2; d <= 5; ++d)
    for (long double tolerance : {0.000001L, 0.0L, 0.4999L, -15.0L})
      for (double x : values) {
        const double expected = static_cast<double>(RoundToA(static_cast<std::int8_t>(d), x, tolerance));
        const double got = RoundDoubleToA(static_cast<std::int8_t>(d), x, tolerance);
        // NaN is not equal to itself, so it needs its own check before the comparisons below.
        if (std::isnan(expected)) {
          EXPECT_TRUE(std::isnan(got));
          continue;
        }
        // Compared apart from the value because 0.0 == -0.0 would hide a lost sign. ASSERT stops
        // at the first mismatch, which keeps the output short with some 72,000 values per pass.
        ASSERT_EQ(std::signbit(expected), std::signbit(got)) << x << " to " << d;
        ASSERT_EQ(expected, got) << x << " to " << d;
      }
}

TEST(FMul10Test, StepsByTen) {
  EXPECT_EQ(FMul10(0, 1.25L), 1.25L);
  EXPECT_EQ(FMul10(3, 1.5L), 1500.0L);
  // The expected value repeats the divisions step by step, since in long double the result may
  // differ from 0.001L in its last bits. The next check therefore compares as double.
  EXPECT_EQ(FMul10(-3, 1.0L), 1.0L / 10 / 10 / 10);
  EXPECT_DOUBLE_EQ(static_cast<double>(FMul10(-3, 1.0L)), 0.001);
}

TEST(SgnTest, Signs) {
  EXPECT_EQ(Sgn(2.5L), 1);
  EXPECT_EQ(Sgn(-0.1L), -1);
  EXPECT_EQ(Sgn(0.0L), 0);
  EXPECT_EQ(Sgn(-0.0L), 0);
}

// ---- Numbers ---------------------------------------------------------------

TEST(TryStrToFloatTest, Table) {
  // Point and comma both work as the decimal separator, and surrounding blanks are ignored.
  // Overflow, trailing text and the words inf and nan all count as failures.
  struct Case {
    const char* text;
    bool ok;
    double value;
  };
  const Case cases[] = {
      {"1.5", true, 1.5},   {"1,5", true, 1.5},   {" -2 ", true, -2},  {"1e3", true, 1000},
      {"1e400", false, 0},  {"-1e400", false, 0}, {"", false, 0},      {"abc", false, 0},
      {"1.5x", false, 0},   {"inf", false, 0},    {"nan", false, 0},
  };
  for (const auto& c : cases) {
    // A marker no case produces, so that a failed parse can be seen to leave the variable alone.
    double v = -777;
    EXPECT_EQ(TryStrToFloat(c.text, v), c.ok) << c.text;
    if (c.ok)
      EXPECT_DOUBLE_EQ(v, c.value) << c.text;
    else
      EXPECT_EQ(v, -777) << "untouched on failure: " << c.text;
  }
  EXPECT_DOUBLE_EQ(StrToFloatDef("2.25", 9), 2.25);
  // Overflow falls back to the default just as unreadable text does.
  EXPECT_DOUBLE_EQ(StrToFloatDef("1e400", 9), 9);
  EXPECT_DOUBLE_EQ(StrToFloatDef("x", -1), -1);
}

TEST(IsNumberTest, FiniteOnly) {
  EXPECT_TRUE(IsNumber(0.0));
  EXPECT_TRUE(IsNumber(-1e308));
  EXPECT_TRUE(IsNumber(std::numeric_limits<double>::denorm_min()));
  EXPECT_FALSE(IsNumber(std::numeric_limits<double>::infinity()));
  EXPECT_FALSE(IsNumber(-std::numeric_limits<double>::infinity()));
  EXPECT_FALSE(IsNumber(std::numeric_limits<double>::quiet_NaN()));
}

TEST(BitFlagTest, GetAndSet) {
  std::uint32_t v = 0;
  SetBitFlag(v, 0, true);
  SetBitFlag(v, 31, true);
  // Bit 0 is the lowest: 1 plus 0x80000000 for bit 31.
  EXPECT_EQ(v, 0x80000001u);
  EXPECT_TRUE(GetBitFlag(v, 0));
  EXPECT_TRUE(GetBitFlag(v, 31));
  EXPECT_FALSE(GetBitFlag(v, 1));
  SetBitFlag(v, 0, false);
  EXPECT_EQ(v, 0x80000000u);
  // bits outside 0..31 are never set and never read
  SetBitFlag(v, 32, true);
  SetBitFlag(v, -1, true);
  EXPECT_EQ(v, 0x80000000u);
  EXPECT_FALSE(GetBitFlag(0xFFFFFFFFu, 32));
}

// ---- Escapes ---------------------------------------------------------------

TEST(SlashEscapesTest, Table) {
  struct Case {
    std::string plain, escaped;
  };
  const Case cases[] = {
      {"a\r\nb\\c", "a\\nb\\\\c"},
      {"", ""},
      {"plain text", "plain text"},
      {"•item © 2024 ®", "\\iitem \\c 2024 \\r"},
      {"Строка 1\r\nСтрока 2", "Строка 1\\nСтрока 2"},
      {"\\\\", "\\\\\\\\"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(StrToSlash(c.plain), c.escaped) << c.plain;
    EXPECT_EQ(SlashToStr(c.escaped), c.plain) << c.escaped;
  }
}

TEST(SlashEscapesTest, LoneLineFeedIsDroppedAndCarriageReturnComesBackWithLineFeed) {
  // The carriage return alone produces \n and the line feed is skipped, so only text with paired
  // line ends survives a round trip.
  EXPECT_EQ(StrToSlash("a\nb"), "ab");
  EXPECT_EQ(StrToSlash("a\rb"), "a\\nb");
  EXPECT_EQ(SlashToStr("a\\nb"), "a\r\nb");
}

TEST(SlashEscapesTest, UnknownEscapesAndTrailingBackslashAreKept) {
  EXPECT_EQ(SlashToStr("a\\qb"), "a\\qb");
  EXPECT_EQ(SlashToStr("end\\"), "end\\");
  EXPECT_EQ(SlashToStr("\\"), "\\");
  // The letter after the backslash takes two bytes in UTF-8, and both must be kept.
  EXPECT_EQ(SlashToStr("\\Жx"), "\\Жx");
}

TEST(SlashEscapesTest, LongTextGrowsTheBuffer) {
  std::string plain;
  // Every line holds a backslash and a line end, so the escaped text needs more room than the
  // plain one and must still convert back exactly.
  for (int i = 0; i < 1000; ++i) plain += "строка\\" + std::to_string(i) + "\r\n";
  std::string escaped = StrToSlash(plain);
  EXPECT_EQ(escaped.find('\r'), std::string::npos);
  EXPECT_EQ(SlashToStr(escaped), plain);
}

TEST(SBCharTest, GrowsInStepsOf256) {
  std::string buf;
  int used = 0;
  SBChar(buf, 'a', used);
  EXPECT_EQ(used, 1);
  EXPECT_EQ(buf.size(), 256u);
  // Brings the used count to exactly 256, which still fits without growing. The string's size is
  // its capacity; only the counter tells how much is text.
  for (int i = 1; i < 256; ++i) SBChar(buf, 'b', used);
  EXPECT_EQ(buf.size(), 256u);
  SBChar(buf, 'c', 'd', used);  // full: 256 + 4 + 257 rounded down
  EXPECT_EQ(used, 258);
  EXPECT_EQ(buf.size(), 512u);
  // Byte 255 is the last 'b' from before the growth, so this also shows that old content is kept.
  EXPECT_EQ(buf.substr(255, 3), "bcd");
  std::string two;
  int u2 = 255;
  two.resize(256);
  SBChar(two, 'x', 'y', u2);  // one byte free is not enough for two
  EXPECT_EQ(u2, 257);
  EXPECT_EQ(two.size(), 512u);
}

// ---- Comparisons and searches ----------------------------------------------

TEST(CmpStringTest, OrdinalAndLocale) {
  // The last argument picks the mode: -2 ordinal, -1 ordinal ignoring ASCII case, 0 by locale, 1
  // by locale ignoring case. Results are reduced to -1, 0 or 1.
  EXPECT_EQ(CmpString("abc", "abc", -2), 0);
  EXPECT_EQ(CmpString("abc", "ABC", -2), 1);  // ordinal: 'a' > 'A'
  EXPECT_EQ(CmpString("abc", "ABC", -1), 0);  // ordinal ignoring ASCII case
  EXPECT_EQ(CmpString("ab", "abc", -1), -1);
  EXPECT_EQ(CmpString("b", "a", -1), 1);
  EXPECT_EQ(CmpString("абв", "АБВ", 1), 0);  // locale, ignoring case
  EXPECT_NE(CmpString("абв", "АБВ", 0), 0);
  // By code point ё comes after ж, so an ordinal comparison would give the opposite sign.
  EXPECT_EQ(CmpString("ёж", "жук", 0), -1);  // Russian order: ё before ж
  EXPECT_EQ(CmpString("жук", "ёж", 1), 1);
}

TEST(StrNameValueTest, SplitsAtFirstEquals) {
  EXPECT_EQ(GetStrName("a=b=c"), "a");
  EXPECT_EQ(GetStrValue("a=b=c", false), "b=c");
  EXPECT_EQ(GetStrName("abc"), "abc");
  // The flag matters only when there is no equals sign: true returns the whole text, false an
  // empty string. "x=" has one, so its value is empty even with true.
  EXPECT_EQ(GetStrValue("abc", true), "abc");
  EXPECT_EQ(GetStrValue("abc", false), "");
  EXPECT_EQ(GetStrName("=x"), "");
  EXPECT_EQ(GetStrValue("x=", true), "");
}

TEST(LastPosTest, Table) {
  // Positions start at 1 and 0 means not found. A match may begin no later than start, and -1
  // searches from the end: in "abcab", start 3 finds "ab" at 1, while start 4 finds it at 4.
  struct Case {
    const char* sub;
    const char* text;
    int start;
    int expected;
  };
  const Case cases[] = {
      {"ab", "abcab", -1, 4}, {"ab", "abcab", 3, 1}, {"ab", "abcab", 4, 4}, {"ab", "abcab", 5, 4},
      {"ab", "abcab", 6, 0},  // text shorter than start
      {"ab", "abcab", 0, 0},  {"", "abcab", -1, 0},  {"x", "abcab", -1, 0}, {"AB", "abcab", -1, 0},
      {"б", "абвб", -1, 4},   {"б", "абвб", 3, 2},   // positions count characters
  };
  for (const auto& c : cases)
    EXPECT_EQ(LastPos(c.sub, c.text, c.start), c.expected) << c.sub << " in " << c.text << " from " << c.start;
}

TEST(TextEqualTest, IgnoresCaseInCyrillic) {
  EXPECT_TRUE(TextEqual("Привет", "пРИВЕТ"));
  EXPECT_TRUE(TextEqual("", ""));
  EXPECT_FALSE(TextEqual("Привет", "Приве"));
  EXPECT_FALSE(TextEqual("abc", "abd"));
}

TEST(ReplaceTextTest, IgnoresCase) {
  struct Case {
    std::string text, from, to, expected;
  };
  // Matches are taken from the left without overlap, so "aaa" gives "ba", not "ab". Inserted text
  // is not searched again, or "%" to "%%" would never end. An empty search text changes nothing.
  const Case cases[] = {
      {"Abc aBc ABC", "abc", "x", "x x x"},
      {"Слой.СЛОЙ.слой", "слой", "Layer", "Layer.Layer.Layer"},
      {"aaa", "aa", "b", "ba"},
      {"abc", "", "x", "abc"},
      {"abc", "abcd", "x", "abc"},
      {"a%b", "%", "%%", "a%%b"},
  };
  for (const auto& c : cases) {
    std::string t = c.text;
    ReplaceText(t, c.from, c.to);
    EXPECT_EQ(t, c.expected) << c.text;
  }
}

TEST(ReplaceCharsTest, ReplacesOrDeletes) {
  // Characters are paired by position: '-' becomes '.', while '_' has no partner and is deleted.
  EXPECT_EQ(ReplaceChars("a-b_c", "-_", "."), "a.bc");
  EXPECT_EQ(ReplaceChars("abc", "", "xyz"), "abc");
  EXPECT_EQ(ReplaceChars("абв", "б", "Б"), "аБв");
  EXPECT_EQ(ReplaceChars("a b\tc", " \t", ""), "abc");
}

TEST(StringIndexTest, FindsIgnoringCaseUpToHigh) {
  std::vector<std::string> table{"Один", "Два", "Три"};
  EXPECT_EQ(StringIndex("два", table), 1);
  // The last argument is the highest index to look at, so "Три" at index 2 is out of reach. One
  // past the end of the table does no harm, and -1 leaves nothing to search.
  EXPECT_EQ(StringIndex("ТРИ", table, 1), -1);
  EXPECT_EQ(StringIndex("три", table, 10), 2);
  EXPECT_EQ(StringIndex("четыре", table), -1);
  EXPECT_EQ(TextIndex("ОДИН", table), 0);
  EXPECT_EQ(TextIndex("один", table, -1), -1);
  EXPECT_EQ(TextIndex("x", {}), -1);
}

TEST(AddFilterTest, JoinsNonEmptyParts) {
  EXPECT_EQ(AddFilter("A=1", "", "and"), "A=1");
  EXPECT_EQ(AddFilter("", "B=2", "and"), "B=2");
  EXPECT_EQ(AddFilter("", "", "and"), "");
  // Brackets appear only when both parts are present. They keep an "or" inside one part from
  // regrouping with the joining operator.
  EXPECT_EQ(AddFilter("A=1", "B=2", "and"), "(A=1) and (B=2)");
  EXPECT_EQ(AddFilter("A=1 or C=3", "B=2", "or"), "(A=1 or C=3) or (B=2)");
}

// ---- Variants --------------------------------------------------------------

TEST(VarLengthTest, CountsElements) {
  EXPECT_EQ(VarLength(Variant::Array(1, 3)), 3);
  EXPECT_EQ(VarLength(Variant::ArrayOf({})), 0);
  EXPECT_THROW(VarLength(Variant(5)), EIllegalArgumentException);
  EXPECT_THROW(VarLength(Variant::Array(0, 2), 2), EIllegalArgumentException);
}

TEST(VarToIntTest, DefaultForEmptyAndNull) {
  EXPECT_EQ(VarToInt(Variant(), 7), 7);
  EXPECT_EQ(VarToInt(Variant::Null(), 7), 7);
  EXPECT_EQ(VarToInt(Variant(3), 7), 3);
  EXPECT_EQ(VarToInt(Variant("42"), 7), 42);
  // Only empty and null take the default. Zero is a real value, and text that is no number throws.
  EXPECT_EQ(VarToInt(Variant(0), 7), 0);
  EXPECT_THROW(VarToInt(Variant("x"), 7), EVariantTypeCast);
}

TEST(Var2RecTest, UnpacksSimpleTypes) {
  // Nothing is unpacked without v2rUnpack. A fractional number also needs v2rCopy, and nulls and
  // dates stay variants even with both flags.
  struct Case {
    Variant value;
    int flags;
    TVarRec::Kind kind;
  };
  const Case cases[] = {
      {Variant(5), v2rUnpack, TVarRec::vtInteger},
      {Variant(5), 0, TVarRec::vtVariant},
      {Variant(static_cast<long long>(1) << 40), v2rUnpack, TVarRec::vtVariant},  // does not fit 32 bits
      {Variant(true), v2rUnpack, TVarRec::vtBoolean},
      {Variant("текст"), v2rUnpack, TVarRec::vtString},
      {Variant(1.5), v2rUnpack, TVarRec::vtVariant},
      {Variant(1.5), v2rUnpack | v2rCopy, TVarRec::vtExtended},
      {Variant::Null(), v2rUnpack | v2rCopy, TVarRec::vtVariant},
      {Variant::FromDate(45000), v2rUnpack | v2rCopy, TVarRec::vtVariant},
  };
  for (const auto& c : cases) {
    TVarRec r = Var2Rec(c.value, c.flags);
    EXPECT_EQ(r.kind, c.kind) << VarTypeName(c.value.type()) << " flags " << c.flags;
    // Two nulls are accepted as the same whatever == says about them.
    EXPECT_TRUE(r.value == c.value || (r.value.IsNull() && c.value.IsNull()));
  }
  EXPECT_EQ(Var2Rec(Variant(1.5), v2rUnpack | v2rCopy).extended, 1.5L);
}

TEST(VarArray2VarRecsTest, OneElementPerArrayElement) {
  std::vector<TVarRec> args;
  EXPECT_EQ(VarArray2VarRecs(Variant(1), v2rUnpack, args), -1);
  // The array's lower bound is 1, yet the records are still filled from index 0.
  Variant arr = Variant::ArrayOf({Variant(1), Variant("a"), Variant::Null()}, 1);
  ASSERT_EQ(VarArray2VarRecs(arr, v2rUnpack, args), 3);
  EXPECT_EQ(args[0].kind, TVarRec::vtInteger);
  EXPECT_EQ(args[1].kind, TVarRec::vtString);
  EXPECT_EQ(args[1].value.AsString(), "a");
  EXPECT_TRUE(args[2].value.IsNull());
}

// ---- Interfaces ------------------------------------------------------------

TEST(QueryItfTest, AnswersOrRaisesWithTheName) {
  Ptr<IInterface> bag = NewParams();
  EXPECT_TRUE(QueryItf<IParamValues>(bag));
  try {
    // A missing object gets a longer message, with an extra sentence before the usual one.
    QueryItf<ICloneable>(Ptr<IInterface>(), "ICloneable");
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Объект не задан. Объект не поддерживает интерфейс ICloneable");
  }
  auto plain = Make<TStringValue>("x");
  try {
    // No name is passed here, yet the message still has to name the interface.
    QueryItf<IParamValues>(plain);
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Объект не поддерживает интерфейс IParamValues");
  }
}

// ---- Connections and identifiers -------------------------------------------

TEST(IsOracleStrTest, Table) {
  // The first backslash separates server from schema; the schema is upper-cased and the server
  // left as written. Drive paths, host:path names, .gdb files in either case and network shares
  // are not Oracle names.
  struct Case {
    const char* name;
    bool oracle;
    const char* server;
    const char* schema;
  };
  const Case cases[] = {
      {"SRV\\budget", true, "SRV", "BUDGET"},
      {"srv\\бюджет\\x", true, "srv", "БЮДЖЕТ\\X"},
      {"", false, "", ""},
      {"C:\\data\\budget.gdb", false, "", ""},
      {"host:/data/budget.fdb", false, "", ""},
      {"data\\BUDGET.GDB", false, "", ""},
      {"data\\budget.gdb", false, "", ""},
      {"\\\\server\\share\\budget", false, "", ""},
      {"budget", false, "", ""},
  };
  for (const auto& c : cases) {
    // Both start with old text to show that a name that is not Oracle's clears them.
    std::string server = "old", schema = "old";
    EXPECT_EQ(IsOracleStr(c.name, server, schema), c.oracle) << c.name;
    EXPECT_EQ(server, c.server) << c.name;
    EXPECT_EQ(schema, c.schema) << c.name;
    EXPECT_EQ(IsOracleStr(c.name), c.oracle) << c.name;
  }
}

TEST(GenerateUUIDTest, LowerCaseWithoutBraces) {
  std::set<std::string> seen;
  for (int i = 0; i < 50; ++i) {
    std::string u = GenerateUUID();
    // 32 hexadecimal digits and 4 hyphens, in groups of 8, 4, 4, 4 and 12, which puts the hyphens
    // at 8, 13, 18 and 23.
    ASSERT_EQ(u.size(), 36u);
    for (std::size_t k = 0; k < u.size(); ++k) {
      if (k == 8 || k == 13 || k == 18 || k == 23)
        EXPECT_EQ(u[k], '-') << u;
      else
        EXPECT_TRUE((u[k] >= '0' && u[k] <= '9') || (u[k] >= 'a' && u[k] <= 'f')) << u;
    }
    seen.insert(u);
  }
  EXPECT_EQ(seen.size(), 50u);
}

}  // namespace
}  // namespace vt
