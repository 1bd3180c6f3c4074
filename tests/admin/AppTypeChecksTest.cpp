// The mask-pattern language of the applied-type checks: parsing, formatting,
// the SQL form, and its hostile patterns.
#include <gtest/gtest.h>

#include <string>

#include "lib/admin/AppTypeChecks.h"
#include "platform/core/Exceptions.h"

namespace vt {
namespace {

// Parses and formats in one step, so a wrong result can come from either half.
std::string Fmt(const std::string& pattern, const std::string& value) {
  return FormatByPattern(ParsePattern(pattern), value);
}

// An accepted pattern yields an empty string, so it can't match an expected error text. Other
// exception types pass through and fail the test.
std::string ErrorOf(const std::string& pattern) {
  try {
    ParsePattern(pattern);
  } catch (const Exception& e) {
    return e.what();
  }
  return "";
}

TEST(MaskPatternTest, FormatsValuesByTheTable) {
  struct Case {
    const char* pattern;
    const char* value;
    const char* expected;
  };
  // Positions count from the right end of the value. In the first row "12345" has 3 at position 3,
  // 4 at 2 and 5 at 1, giving "34-5", and the leading 1 and 2 are dropped. A position beyond the
  // value's length gives "0", hence "00-7".
  const Case cases[] = {
      {"3,2,'-',1", "12345", "34-5"},
      {"3,2,'-',1", "7", "00-7"},
      {"\"LPAD 5 '0'\",4,3,2,1", "12", "00012"},  // the padding item is itself the first position
      {"\"RPAD 4 'x'\",3,2,1", "12", "12xx"},
      {"0,1", "9", "09"},                        // "0" is a literal
      {"\"' '\" 2 1", "57", " 57"},             // a quoted blank, items separated by blanks
      {"2,/,1", "ЖЗ", "Ж/З"},                     // characters, not bytes
      {"\"LPAD 3 'я'\",2,1", "1", "яя1"},
  };
  for (const Case& c : cases) EXPECT_EQ(Fmt(c.pattern, c.value), c.expected) << c.pattern << " / " << c.value;
}

TEST(MaskPatternTest, ParsedForm) {
  TMaskPattern p = ParsePattern("\"LPAD 5 '0'\",4,\"RPAD 2 '#'\",'-',1");
  EXPECT_EQ(p.PadKind, 2);  // the last padding item wins
  EXPECT_EQ(p.PadChar, "#");
  EXPECT_EQ(p.PadLength, 5);  // the largest padding position
  // A literal is stored as 0, with its text at the same index in Characters. Each padding item
  // contributes its own length as a position, here 5 and 2.
  EXPECT_EQ(p.Positions, (std::vector<int>{5, 4, 2, 0, 1}));
  EXPECT_EQ(p.Characters[3], "-");
  EXPECT_EQ(ParsePattern("LPAD").Characters[0], "L");  // too short for padding: a literal
}

TEST(MaskPatternTest, BadPatternsRaiseTheirTexts) {
  struct Case {
    const char* pattern;
    const char* error;
  };
  const Case cases[] = {
      {"1,,2", "Не задан 2 символ в строке форматирования маски"},
      {"1,'", "Не задан 2 символ в строке форматирования маски"},
      {"LPAD5", "В маске формата задан нулевой символ для дополнения значения"},
      {"1,\"LPAD 'x' '0'\"", "Не определён номер разряда для дополнения значения. Элемент маски формата #1"},
      {"1,2a", "'2a' не является целым числом"},
      {"99999999999", "'99999999999' не является целым числом"},
      {"\"LPAD 40000 '0'\"", "Номер разряда 40000 в строке форматирования маски больше 32767"},
      {"\"\x01\"", "Недопустимый управляющий символ в строке форматирования маски"},
      {"1,\xff", "Строка форматирования маски не является текстом"},
  };
  for (const Case& c : cases) EXPECT_EQ(ErrorOf(c.pattern), c.error) << c.pattern;
  // The explicit length keeps the embedded NUL and what follows it; a plain const char* in the
  // table would end after "1,".
  EXPECT_EQ(ErrorOf(std::string("1,\0,2", 5)), "Не задан 2 символ в строке форматирования маски");
}

TEST(MaskPatternTest, SqlFormForBothLengthFunctions) {
  TMaskPattern p = ParsePattern("\"LPAD 3 '0'\",'-',1");
  // Position n becomes the offset length-(n-1), so 3 gives -2 and 1 gives -0.
  EXPECT_EQ(GetFormatSQL(p, "Code"),
            "Code = COALESCE(SUBSTR(LPAD(Code,3,'0'),char_length(LPAD(Code,3,'0'))-2,1),'0') || '-' || "
            "COALESCE(SUBSTR(LPAD(Code,3,'0'),char_length(LPAD(Code,3,'0'))-0,1),'0')");
  // The parsed pattern uses char_length until this field is changed, which has to happen before
  // the SQL is built.
  p.LengthFunction = MaskLengthFunction(true);
  EXPECT_EQ(GetFormatSQL(p, "C"),
            "C = COALESCE(SUBSTR(LPAD(C,3,'0'),length(LPAD(C,3,'0'))-2,1),'0') || '-' || "
            "COALESCE(SUBSTR(LPAD(C,3,'0'),length(LPAD(C,3,'0'))-0,1),'0')");
  // A quote as a literal or pad character stays inside its SQL literal.
  EXPECT_EQ(GetFormatSQL(ParsePattern("\"RPAD 2 \"\"'\"\"\",\"''\""), "C"),
            "C = COALESCE(SUBSTR(RPAD(C,2,''''),char_length(RPAD(C,2,''''))-1,1),'0') || ''''");
}

TEST(MaskPatternTest, StripAndFill) {
  EXPECT_EQ(StripChar("12.5"), "125");
  // Ё and ё lie outside the contiguous Unicode range А to я, so a simple range test would lose
  // them.
  EXPECT_EQ(StripChar("A-б/Ё ё,z9"), "бЁё9");
  EXPECT_EQ(FillChar(3, "0"), "000");
  EXPECT_EQ(FillChar(0, "0"), "");
  EXPECT_EQ(FillChar(-2, "0"), "");
}

}  // namespace
}  // namespace vt
