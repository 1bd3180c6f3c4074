/*
 * Checks text helpers against tables of inputs and expected results: amounts spelled out in
 * Russian, nouns agreeing with a number, control characters made visible, dates written long and
 * lines wrapped. The value streamed after an EXPECT in a loop names the row that failed. The last
 * two wrapping tests also take the inserted breaks out again and compare with the input, which
 * proves that wrapping loses no character.
 */
#include <gtest/gtest.h>

#include "platform/text/Text.h"
#include "platform/text/Words.h"

namespace vt {
namespace {

TEST(AmountInWords, RoublesAndKopecksInTheirPluralForms) {
  struct Case {
    double amount;
    const char* text;
  } cases[] = {
      {1234.50, "Одна тысяча двести тридцать четыре рубля 50 копеек"},
      {1, "Один рубль 00 копеек"},
      {2.01, "Два рубля 01 копейка"},
      {5.02, "Пять рублей 02 копейки"},
      {11.11, "Одиннадцать рублей 11 копеек"},
      {21.21, "Двадцать один рубль 21 копейка"},
      {0, "Ноль рублей 00 копеек"},
      {1000000, "Один миллион рублей 00 копеек"},
      {0.005, "Ноль рублей 01 копейка"},  // half a kopeck rounds away from zero
      {-3.5, "Минус три рубля 50 копеек"},
  };
  for (const Case& c : cases) EXPECT_EQ(AmountInWords(c.amount), c.text) << c.amount;
}

TEST(CountText, TheNounAgreesWithTheNumber) {
  struct Case {
    long long n;
    const char* text;
  } cases[] = {
      {0, "0 записей"},   {1, "1 запись"},     {2, "2 записи"},     {4, "4 записи"},     {5, "5 записей"},
      {11, "11 записей"}, {12, "12 записей"},  {14, "14 записей"},  {21, "21 запись"},   {22, "22 записи"},
      {25, "25 записей"}, {101, "101 запись"}, {111, "111 записей"}, {1002, "1002 записи"}, {-1, "-1 запись"},
  };
  // The last two digits go before the last one: 11, 12, 14 and 111 take the third form, while 21,
  // 22 and 101 follow their final digit.
  for (const Case& c : cases) EXPECT_EQ(CountText(c.n, "запись", "записи", "записей"), c.text) << c.n;
}

TEST(PrintableText, ControlCharactersEscapedTheRestKept) {
  EXPECT_EQ(PrintableText("a\x1b[31mb\tc\nd\re\x7f"), "a\\x1b[31mb\\tc\\nd\\re\\x7f");
  EXPECT_EQ(PrintableText("Связь «1»"), "Связь «1»");
  // The literal is split because a hex escape swallows the hex digits after it, so "2" would join
  // 9B.
  EXPECT_EQ(PrintableText("x\xC2\x9B" "2J"), "x\\u009b2J");  // a C1 control
  // The length is given because a plain literal would end at the NUL.
  EXPECT_EQ(PrintableText(std::string("a\0b", 3)), "a\\x00b");
}

TEST(LongDateText, DayMonthInGenitiveYear) {
  EXPECT_EQ(LongDateText(20240105), "5 января 2024 г.");
  EXPECT_EQ(LongDateText(19991231), "31 декабря 1999 г.");
  // Month 13 and 30 February give an empty text, as do zero, a negative number and nine digits.
  for (int bad : {0, 20241301, 20240230, -5, 100000000}) EXPECT_EQ(LongDateText(bad), "") << bad;
}

TEST(WrapText, BreaksAtTheLastBlankBeforeTheLimit) {
  struct Case {
    const char* text;
    int max;
    const char* wrapped;
  } cases[] = {
      {"short", 10, "short"},
      {"aaa bbb ccc", 5, "aaa \r\nbbb \r\nccc"},
      {"aaa-bbb", 4, "aaa-\r\nbbb"},
      {"abcdefghij klm", 4, "abcdefghij \r\nklm"},  // a word longer than a line stays whole
      {"ab cd\r\nef gh", 5, "ab cd\r\nef gh"},    // existing breaks start lines
      {"один два три", 5, "один \r\nдва \r\nтри"},  // code points, not bytes
      {"", 5, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(WrapText(c.text, c.max), c.wrapped) << c.text;
}

TEST(WrapText, HundredCharactersPerLineByDefault) {
  std::string text;
  for (int i = 0; i < 60; ++i) text += "слово ";
  const std::string wrapped = WrapText(text);
  for (const std::string& line : Split(ReplaceAll(wrapped, "\r\n", "\n"), '\n')) EXPECT_LE(Utf8Length(line), 100u);
  EXPECT_EQ(ReplaceAll(wrapped, "\r\n", ""), text);
}

TEST(WrapText, HostileInput) {
  // Broken UTF-8 and control characters pass through without a crash.
  const std::string bad = std::string("\xff\xfe abc \xc3", 8) + std::string(300, 'x');
  // The 300 letters form one word longer than the limit of 3, right after a lone lead byte.
  EXPECT_EQ(ReplaceAll(WrapText(bad, 3), "\r\n", ""), bad);
}

}  // namespace
}  // namespace vt
