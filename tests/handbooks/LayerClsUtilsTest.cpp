// Filters over classifier fields by partly typed codes.

#include <gtest/gtest.h>

#include <string>

#include "lib/handbooks/LayerClsUtils.h"
#include "platform/expr/ClsMasks.h"

namespace vt {
namespace {

struct TClsCase {
  const char* Text;
  const char* Mask;
  int Type;
  const char* Condition;
};

TEST(ClsFilterCondition, TypedCodesGiveTheirConditions) {
  const TClsCase cases[] = {
      // One group: the codes that begin with 101.
      {"101.__.___", "000.00.000", 6, "(F mod 100000000) between 10100000 and 10199999"},
      {"101.  .   ", "000.00.000", 6, "(F mod 100000000) between 10100000 and 10199999"},
      // Two groups: the first wrapped, the second joined with AND.
      {"101.__.345", "000.00.000", 6,
       "((F mod 100000000) between 10100000 and 10199999) AND ((F mod 1000) between 345 and 345)"},
      // A group in the middle constrains its positions and those after it.
      {"___.12.___", "000.00.000", 6, "(F mod 100000) between 12000 and 12999"},
      // Three groups: each further condition appended.
      {"1__.2_.3__", "000.00.000", 6,
       "((F mod 100000000) between 10000000 and 19999999) AND ((F mod 100000) between 20000 and 29999) AND "
       "((F mod 1000) between 300 and 399)"},
      // A group reaching the end closes at the last position.
      {"101.22.333", "000.00.000", 6, "(F mod 100000000) between 10122333 and 10122333"},
      // Nothing filled: no condition.
      {"___.__.___", "000.00.000", 6, ""},
      {"", "000.00.000", 6, ""},
      // String codes: letter positions widen to "Я", digit positions to 9.
      {"AB-__", "AA-00", 22, "(F mod 4) between \"AB\" and \"AB99\""},
      {"1_-__", "0A-00", 22, "(F mod 4) between \"1 \" and \"1Я99\""},
      {"Жы-1_", "AA-00", 22, "(F mod 4) between \"Жы1\" and \"Жы19\""},
      // Other field types: "true" per group.
      {"12", "00", 1, "true"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(MakeFilterConditionForCls(c.Text, c.Mask, "F", c.Type), c.Condition) << c.Text << " " << c.Mask;
}

TEST(ClsFilterCondition, ValuesOfTypedTexts) {
  EXPECT_EQ(CalculateClsDigitsUsed("101.__.___"), 8);
  EXPECT_EQ(CalculateClsDigitsUsed("___.__.345"), 3);
  EXPECT_EQ(CalculateStrClsDigitsUsed("..Ab_"), 3);
  EXPECT_EQ(Power10(0), 1);
  EXPECT_EQ(Power10(12), 1000000000000LL);
  EXPECT_EQ(UnFormatCLSAlwaysAlign("101.__.___"), 10100000);
  EXPECT_EQ(UnFormatUpCLSAlwaysAlign("101.__.___"), 10199999);
  EXPECT_EQ(UnFormatUpCLSAlwaysAlign("1_1.__.3__"), 10100399);
  EXPECT_EQ(UpLastNullsClsStrAlwaysAlign("AB-__", ""), "AB-99");
  EXPECT_EQ(UpLastNullsClsStrAlwaysAlign("a__", "!aaa;0;_"), "aЯЯ");
}

TEST(ClsFilterCondition, EmptyTextIsNoCode) {
  try {
    UnFormatCLSAlwaysAlign("");
    FAIL() << "no error";
  } catch (const EClsMaskError& e) {
    EXPECT_EQ(e.BareMessage(), "Неверное значение классификатора");
  }
  EXPECT_THROW(UnFormatUpCLSAlwaysAlign(""), EClsMaskError);
}

// Hostile texts: broken UTF-8, foreign letters, codes beyond 64 bits; a
// condition or the classifier error, never a crash or an overflow.
TEST(ClsFilterCondition, HostileTextsGiveConditionsOrTheClassifierError) {
  const std::string texts[] = {"\xff\xfe\x80", "日本.__", "\xd0", "1\x00" "2", "_-_-_", std::string(18, '9')};
  for (const auto& t : texts) {
    EXPECT_NO_THROW(MakeFilterConditionForCls(t, "000.00", "F", 6)) << t;
    EXPECT_NO_THROW(MakeFilterConditionForCls(t, "AAA.00", "F", 22)) << t;
  }
  for (const std::string& t : {std::string(300, '9'), std::string(19, '9'), "9" + std::string(18, '_')})
    EXPECT_THROW(MakeFilterConditionForCls(t, "", "F", 6), EClsMaskError) << t;
  EXPECT_THROW(Power10(19), EClsMaskError);
  EXPECT_EQ(Power10(18), 1000000000000000000LL);
  EXPECT_NO_THROW(MakeFilterConditionForCls(std::string(300, 'A'), "", "F", 22));
}

}  // namespace
}  // namespace vt
