/*
 * Converts dates held as year-month-day integers to and from text and day numbers, and creates,
 * writes and reads GUIDs. Integers are split and checked by ValidDate before they become text or a
 * day number. The Try functions report bad input by their result, while the other date conversions
 * from text or integers raise EDateConvertError. The only lasting state is the random generator of
 * each thread.
 */
#include "platform/expr/DateUtils.h"

#include <cctype>
#include <cstdio>
#include <ctime>
#include <random>

#include "platform/core/DateText.h"
#include "platform/core/Variant.h"
#include "platform/text/Text.h"

namespace vt {

namespace {

bool LeapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

bool ValidDate(int y, int m, int d) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The month is checked before it indexes the table.
  if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1) return false;
  int dm = days[m - 1] + (m == 2 && LeapYear(y) ? 1 : 0);
  return d <= dm;
}

}  // namespace

bool TryStringToDateEx(std::string_view text, int& date) {
  // Trimmed first, because a leading blank would otherwise cut the text to nothing.
  std::string t = Trim(text);
  std::size_t blank = t.find_first_of(" T");
  if (blank != std::string::npos) t.resize(blank);  // time of day ignored
  int y = 0, m = 0, d = 0;
  if (!ParseDateTextPart(t, y, m, d)) return false;
  date = y * 10000 + m * 100 + d;
  return true;
}

int StringToDateEx(std::string_view text) {
  int d;
  if (!TryStringToDateEx(text, d))
    throw EDateConvertError("", "StringToDateEx", "\"" + std::string(text) + "\" не является датой");
  return d;
}

std::string DateToStringEx(int date) {
  // Zero stands for no date and gives an empty text; IntDateToDayNumber raises for it, as year 0
  // is out of range.
  if (date == 0) return std::string();
  // For 20240315 this gives 2024, 202403 % 100 = 3 and 15.
  int y = date / 10000, m = date / 100 % 100, d = date % 100;
  if (date < 0 || !ValidDate(y, m, d))
    throw EDateConvertError("", "DateToStringEx", std::to_string(date) + " не является датой");
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d.%02d.%04d", d, m, y);
  return buf;
}

int DayNumberToIntDate(double dayNumber) {
  int y, m, d;
  DecodeDate(dayNumber, y, m, d);
  return y * 10000 + m * 100 + d;
}

double IntDateToDayNumber(int date) {
  int y = date / 10000, m = date / 100 % 100, d = date % 100;
  if (!ValidDate(y, m, d))
    throw EDateConvertError("", "IntDateToDayNumber", std::to_string(date) + " не является датой");
  return EncodeDate(y, m, d);
}

int TodayIntDate() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  return (tm.tm_year + 1900) * 10000 + (tm.tm_mon + 1) * 100 + tm.tm_mday;
}

TGUID NewGUID() {
  // Each thread seeds its own generator on first use, so calls need no lock.
  thread_local std::mt19937_64 gen([] {
    std::random_device rd;
    std::seed_seq seq{rd(), rd(), rd(), rd(), rd(), rd(), rd(), rd()};
    return std::mt19937_64(seq);
  }());
  std::uint64_t a = gen(), b = gen();
  TGUID g;
  g.D1 = static_cast<std::uint32_t>(a >> 32);
  g.D2 = static_cast<std::uint16_t>(a >> 16);
  // The top four bits are replaced: 0xABCD becomes 0x4BCD.
  g.D3 = static_cast<std::uint16_t>((a & 0x0FFF) | 0x4000);  // version 4
  for (int i = 0; i < 8; ++i) g.D4[i] = static_cast<std::uint8_t>(b >> (8 * (7 - i)));
  g.D4[0] = static_cast<std::uint8_t>((g.D4[0] & 0x3F) | 0x80);  // variant 1
  return g;
}

std::string GUIDToStr(const TGUID& g) {
  char buf[40];
  // The text takes 38 characters plus the closing null, which fits the buffer, and TryStrToGUID
  // accepts it back.
  std::snprintf(buf, sizeof buf, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.D1, g.D2, g.D3, g.D4[0],
                g.D4[1], g.D4[2], g.D4[3], g.D4[4], g.D4[5], g.D4[6], g.D4[7]);
  return buf;
}

bool TryStrToGUID(std::string_view text, TGUID& g) {
  std::string t = Trim(text);
  if (t.size() == 38) {
    if (t.front() != '{' || t.back() != '}') return false;
    t = t.substr(1, 36);
  }
  if (t.size() != 36 || t[8] != '-' || t[13] != '-' || t[18] != '-' || t[23] != '-') return false;
  std::string hex;
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (i == 8 || i == 13 || i == 18 || i == 23) continue;
    if (!std::isxdigit(static_cast<unsigned char>(t[i]))) return false;
    hex.push_back(t[i]);
  }
  // The checks above leave exactly 32 hex digits, so stoull cannot throw, and g stays untouched
  // when the text is refused.
  auto val = [&](std::size_t at, std::size_t n) { return std::stoull(hex.substr(at, n), nullptr, 16); };
  g.D1 = static_cast<std::uint32_t>(val(0, 8));
  g.D2 = static_cast<std::uint16_t>(val(8, 4));
  g.D3 = static_cast<std::uint16_t>(val(12, 4));
  for (int i = 0; i < 8; ++i) g.D4[i] = static_cast<std::uint8_t>(val(16 + 2 * i, 2));
  return true;
}

std::string CreateGUIDString() { return GUIDToStr(NewGUID()); }

}  // namespace vt
