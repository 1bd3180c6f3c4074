/*
 * Checks conversions between date texts, integer dates written as yyyymmdd and day numbers, and
 * the text form of GUIDs. One table drives both the reader that reports failure by its result and
 * the one that throws, so they must agree on each text. A second list holds the integer reader
 * against TryTextToDate, which yields a day number.
 */
#include <gtest/gtest.h>

#include <set>

#include "platform/core/Variant.h"
#include "platform/expr/DateUtils.h"

namespace vt {
namespace {

struct DateCase {
  const char* text;
  int date;  // 0: not a date
};
void PrintTo(const DateCase& c, std::ostream* os) { *os << (*c.text ? c.text : "(empty)"); }
class StringToDate : public ::testing::TestWithParam<DateCase> {};
TEST_P(StringToDate, Reads) {
  const auto& c = GetParam();
  // Starts at -1, which no case expects, so a reader that returns true without setting the date
  // fails the comparison below.
  int d = -1;
  EXPECT_EQ(TryStringToDateEx(c.text, d), c.date != 0) << c.text;
  if (c.date) {
    EXPECT_EQ(d, c.date);
    EXPECT_EQ(StringToDateEx(c.text), c.date);
  } else {
    EXPECT_THROW(StringToDateEx(c.text), EDateConvertError);
  }
}
// Two-digit years fall in different centuries: 24 reads as 2024, 99 as 1999. A time after the date
// is dropped, and 29.02 is refused in 2023, which is no leap year.
INSTANTIATE_TEST_SUITE_P(
    Forms, StringToDate,
    ::testing::Values(DateCase{"31.01.2024", 20240131}, DateCase{"1.2.2024", 20240201}, DateCase{"01.02.24", 20240201},
                      DateCase{"01.02.99", 19990201}, DateCase{"2024-01-31", 20240131},
                      DateCase{"2024.01.31", 20240131}, DateCase{"20240131", 20240131},
                      DateCase{" 31/01/2024 ", 20240131}, DateCase{"31.01.2024 10:15:00", 20240131},
                      DateCase{"29.02.2024", 20240229}, DateCase{"29.02.2023", 0}, DateCase{"32.01.2024", 0},
                      DateCase{"", 0}, DateCase{"abc", 0}, DateCase{"2024013", 0}, DateCase{"1.2", 0}));

// Both readers of date texts accept the same forms and give the same day.
TEST(DateUtils, IntegerDatesAndDateValuesReadTheSameTexts) {
  for (const char* text : {"31.01.2024", "31/01/2024", "31-01-2024", "1.2.24", "2024-01-31", "2024.01.31",
                           "2024/01/31", "20240131", "31.01.2024 10:15", "2024-01-31T10:15:00", "01.01.0001",
                           "31.12.9999", "31.01.2024.", "31-01.2024", "2024-1-311", "311.01.2024", "31.01.202",
                           "00.01.2024", "29.02.2023", "31.01", "abc"}) {
    SCOPED_TRACE(text);
    int date = 0;
    double day = 0;
    const bool asInt = TryStringToDateEx(text, date);
    const bool asValue = TryTextToDate(text, day);
    EXPECT_EQ(asInt, asValue);
    // The results differ in form, so the day number is turned into yyyymmdd first; where both
    // readers refuse, there is no day to compare.
    if (asInt && asValue) EXPECT_EQ(DayNumberToIntDate(day), date);
  }
}

TEST(DateUtils, DateToStringEx) {
  EXPECT_EQ(DateToStringEx(20240131), "31.01.2024");
  EXPECT_EQ(DateToStringEx(0), "");
  // Month 13 is refused, whereas 0 above is the empty date and gives an empty text.
  EXPECT_THROW(DateToStringEx(20241301), EDateConvertError);
  EXPECT_EQ(StringToDateEx(DateToStringEx(19991231)), 19991231);
}

TEST(DateUtils, IntDatesAndDayNumbers) {
  EXPECT_EQ(DayNumberToIntDate(EncodeDate(2024, 1, 31)), 20240131);
  EXPECT_DOUBLE_EQ(IntDateToDayNumber(20240131), EncodeDate(2024, 1, 31));
  int today = TodayIntDate();
  EXPECT_GT(today, 20200101);
  EXPECT_EQ(DateToStringEx(today).size(), 10u);
}

TEST(Guid, FormatParseAndUniqueness) {
  TGUID g;
  g.D1 = 0x0123ABCD;
  g.D2 = 0x4567;
  g.D3 = 0x89EF;
  g.D4 = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};
  // The first two bytes of D4 form the fourth group and the other six the fifth.
  EXPECT_EQ(GUIDToStr(g), "{0123ABCD-4567-89EF-0123-456789ABCDEF}");
  TGUID back;
  ASSERT_TRUE(TryStrToGUID("{0123abcd-4567-89ef-0123-456789abcdef}", back));
  EXPECT_EQ(back, g);
  ASSERT_TRUE(TryStrToGUID("0123ABCD-4567-89EF-0123-456789ABCDEF", back));
  EXPECT_FALSE(TryStrToGUID("{0123ABCD-4567-89EF-0123-456789ABCDEX}", back));
  EXPECT_FALSE(TryStrToGUID("0123ABCD", back));

  std::set<std::string> seen;
  for (int i = 0; i < 1000; ++i) {
    std::string s = CreateGUIDString();
    ASSERT_EQ(s.size(), 38u);
    // Index 15 is the first digit of the third group: a brace, 8 digits, a dash, 4 digits and a
    // dash come before it.
    EXPECT_EQ(s[15], '4');  // version 4
    seen.insert(s);
  }
  EXPECT_EQ(seen.size(), 1000u);
}

}  // namespace
}  // namespace vt
