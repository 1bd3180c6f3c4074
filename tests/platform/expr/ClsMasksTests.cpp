/*
 * Checks the conversion of codes to masked text and back, for integer codes and for codes that
 * hold letters. Each parameterized case formats a code and reads the text back with the same mask,
 * so it passes only where the two directions undo each other. The plain tests cover what one
 * direction alone accepts, fills in or refuses.
 */
#include <gtest/gtest.h>

#include "platform/expr/ClsMasks.h"

namespace vt {
namespace {

struct FormatCase {
  std::int64_t code;
  const char* mask;
  const char* text;
};
void PrintTo(const FormatCase& c, std::ostream* os) { *os << c.code << " " << c.mask; }
class FormatCls : public ::testing::TestWithParam<FormatCase> {};
TEST_P(FormatCls, WritesAndReadsBack) {
  const auto& c = GetParam();
  EXPECT_EQ(FormatCLS(c.code, c.mask), c.text);
  EXPECT_EQ(UnFormatCLS(c.text, c.mask), c.code);
}
// Digits fill the mask from the right and zeros pad the left: 5 in "000.00" becomes 00005, then
// 000.05. In "!99-99;0;_" only the 99-99 part places digits.
INSTANTIATE_TEST_SUITE_P(Masks, FormatCls,
                         ::testing::Values(FormatCase{1020304, "99.99.99.99", "01.02.03.04"},
                                           FormatCase{30000012, "999999999", "030000012"},
                                           FormatCase{101123459, "999.99.999.9", "101.12.345.9"},
                                           FormatCase{5, "000.00", "000.05"},
                                           FormatCase{12, "!99-99;0;_", "00-12"}, FormatCase{77, "", "77"}));

TEST(ClsMasks, FormatClsRejectsCodesThatDoNotFit) {
  EXPECT_THROW(FormatCLS(123456, "99.99"), EClsMaskError);
  EXPECT_THROW(FormatCLS(-1, "99.99"), EClsMaskError);
}

TEST(ClsMasks, UnFormatClsAcceptsTextsWithoutLiteralsAndBlanks) {
  EXPECT_EQ(UnFormatCLS("01020304", "99.99.99.99"), 1020304);
  // Blank positions read as zeros, whether underscores or spaces: 101, 00, 000, 9 gives 101000009.
  EXPECT_EQ(UnFormatCLS("101.__.___.9", "999.99.999.9"), 101000009);
  EXPECT_EQ(UnFormatCLS("101.  .345", "000.00.000"), 10100345);
  EXPECT_THROW(UnFormatCLS("", "99.99"), EClsMaskError);
  EXPECT_THROW(UnFormatCLS("1a.22", "99.99"), EClsMaskError);
  EXPECT_THROW(UnFormatCLS("99999999999999999999", ""), EClsMaskError);
}

TEST(ClsMasks, StringCodes) {
  EXPECT_EQ(UnFormatClsStr("01.АБ.3", "99.aa.9"), "01АБ3");
  EXPECT_EQ(UnFormatClsStr("01АБ3", "99.aa.9"), "01АБ3");
  // In a text code an inner blank keeps its underscore, while trailing spaces go.
  EXPECT_EQ(UnFormatClsStr("01.__.3  ", "99.99.9"), "01__3");
  EXPECT_EQ(UnFormatClsStr("12-34", ""), "12-34");
  EXPECT_EQ(FormatClsStr("01АБ3", "99.aa.9", false), "01.АБ.3");
  EXPECT_EQ(FormatClsStr("01.АБ.3", "99.aa.9", false), "01.АБ.3");
  EXPECT_EQ(FormatClsStr("01А", "99.aa.9", false), "01.А");
  EXPECT_EQ(FormatClsStr("01А", "99.aa.9", true), "01.А_._");
  EXPECT_EQ(FormatClsStr("0102", "", true), "0102");
  EXPECT_EQ(ClsMaskPositions("!999.99;0"), 5);
}

}  // namespace
}  // namespace vt
