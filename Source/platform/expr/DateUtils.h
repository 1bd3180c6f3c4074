#pragma once
// Dates as the layers keep them: integers yyyymmdd (20240131), read from and
// written as texts; and GUIDs.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/core/Exceptions.h"

namespace vt {

// A text that is no date.
VT_DECLARE_EXCEPTION(EDateConvertError, EBaseException)

// Reads "dd.mm.yyyy", "d.m.yy" (years 00-49 are 2000-2049, 50-99 are
// 1950-1999), "dd/mm/yyyy", "yyyy-mm-dd", "yyyy.mm.dd" and "yyyymmdd", each
// optionally followed by a blank and a time of day (ignored), into the
// integer yyyymmdd. False for an empty text or one that is no valid date.
bool TryStringToDateEx(std::string_view text, int& date);
// As above; a text that is no date raises EDateConvertError naming it.
int StringToDateEx(std::string_view text);
// "dd.mm.yyyy" of an integer date; 0 gives "". A number that is no valid
// date raises EDateConvertError.
std::string DateToStringEx(int date);
// Integer date <-> day number of variants (Variant::FromDate).
int DayNumberToIntDate(double dayNumber);
double IntDateToDayNumber(int date);
// Today as the integer yyyymmdd (local time).
int TodayIntDate();

struct TGUID {
  std::uint32_t D1 = 0;
  std::uint16_t D2 = 0, D3 = 0;
  std::array<std::uint8_t, 8> D4{};
  bool operator==(const TGUID& o) const = default;
};

// A new random GUID (version 4).
TGUID NewGUID();
// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", upper-case hex digits.
std::string GUIDToStr(const TGUID& g);
// Reads the form of GUIDToStr (braces optional, hex digits of either case).
bool TryStrToGUID(std::string_view text, TGUID& g);
// GUIDToStr(NewGUID()).
std::string CreateGUIDString();

}  // namespace vt
