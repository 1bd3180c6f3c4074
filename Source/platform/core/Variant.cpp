/*
 * Implements the variant value, its conversions, and the date and number text routines they rest
 * on. A type tag selects the union member in use: numbers, Booleans and dates lie inline, strings
 * and arrays in reference-counted blocks shared by copies, and interfaces keep their own count.
 * Array changes first separate a shared block, so other holders do not see them. Conversions
 * switch on the tag and end in castError, which raises, when the value does not fit. Dates are day
 * numbers counted from 30.12.1899 with the time of day as the fraction.
 */
#include "platform/core/Variant.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>

#include "platform/core/DateText.h"
#include "platform/core/Exceptions.h"
#include "platform/text/Text.h"

namespace vt {

// The count starts at 1 for the Variant that allocates the block; clear deletes the block when the
// last holder lets go.
struct Variant::StrRep {
  std::atomic<int> refs{1};
  std::string text;
};

struct Variant::ArrRep {
  std::atomic<int> refs{1};
  // The index of items[0]: with low 1 and three items the valid indexes are 1 to 3.
  int low = 0;
  std::vector<Variant> items;
};

namespace {
// Currency is kept as a whole number of ten-thousandths: 12.5 is stored as 125000.
constexpr double kCurrencyScale = 10000.0;


bool EqualsAsciiNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = char(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = char(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}
}  // namespace

const char* VarTypeName(VarType t) noexcept {
  switch (t) {
    case VarType::Empty: return "Empty";
    case VarType::Null: return "Null";
    case VarType::Boolean: return "Boolean";
    case VarType::Integer: return "Integer";
    case VarType::Float: return "Float";
    case VarType::Currency: return "Currency";
    case VarType::Date: return "Date";
    case VarType::String: return "String";
    case VarType::Interface: return "Interface";
    case VarType::Array: return "Array";
  }
  return "?";
}

// A null pointer gives an empty String, not the Empty type.
Variant::Variant(const char* s) : Variant(std::string_view(s ? s : "")) {}

Variant::Variant(std::string_view s) : type_(VarType::String) {
  u_.s = new StrRep;
  u_.s->text.assign(s.data(), s.size());
}

// The Variant holds a reference of its own, given back in clear. A nil pointer is allowed and
// still has the type Interface.
Variant::Variant(IInterface* p) noexcept : type_(VarType::Interface) {
  u_.intf = p;
  if (p) p->AddRef();
}

void Variant::addRef() noexcept {
  switch (type_) {
    // Relaxed order is enough for an increment: the caller already holds a reference, so the block
    // cannot go away meanwhile.
    case VarType::String: u_.s->refs.fetch_add(1, std::memory_order_relaxed); break;
    case VarType::Array: u_.arr->refs.fetch_add(1, std::memory_order_relaxed); break;
    case VarType::Interface:
      if (u_.intf) u_.intf->AddRef();
      break;
    default: break;
  }
}

Variant& Variant::operator=(const Variant& o) noexcept {
  if (this != &o) {
    // The copy takes its reference before the old value is released with tmp. This keeps the
    // source alive even when it is an element of the array being replaced.
    Variant tmp(o);
    swap(tmp);
  }
  return *this;
}

void Variant::clear() noexcept {
  switch (type_) {
    case VarType::String:
      // Acquire-release order makes the writes of other former holders visible to the thread that
      // deletes the block.
      if (u_.s->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete u_.s;
      break;
    case VarType::Array:
      if (u_.arr->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete u_.arr;
      break;
    case VarType::Interface:
      if (u_.intf) u_.intf->Release();
      break;
    default: break;
  }
  // Back to Empty, so that a second clear has nothing left to release.
  type_ = VarType::Empty;
  u_.i = 0;
}

Variant Variant::FromCurrency(double value) {
  // Rounds to the nearest unit before the range check: 1.23456 becomes 12345.6 and then 12346
  // units. NaN, infinities and values too large for 64 bits raise.
  return FromCurrencyUnits(DoubleToInt64(std::round(value * kCurrencyScale), "FromCurrency"));
}

Variant Variant::FromCurrencyUnits(std::int64_t units) noexcept {
  Variant v;
  v.type_ = VarType::Currency;
  v.u_.i = units;
  return v;
}

Variant Variant::FromDate(double dayNumber) noexcept {
  Variant v;
  v.type_ = VarType::Date;
  v.u_.d = dayNumber;
  return v;
}

Variant Variant::Array(int lowBound, int count) {
  if (count < 0) throw EIllegalArgumentException("Variant", "Array", "отрицательное число элементов");
  Variant v;
  v.type_ = VarType::Array;
  v.u_.arr = new ArrRep;
  v.u_.arr->low = lowBound;
  // The new elements are Empty; Array(1, 3) has the indexes 1 to 3.
  v.u_.arr->items.resize(static_cast<size_t>(count));
  return v;
}

Variant Variant::ArrayOf(std::vector<Variant> items, int lowBound) {
  Variant v;
  v.type_ = VarType::Array;
  v.u_.arr = new ArrRep;
  v.u_.arr->low = lowBound;
  v.u_.arr->items = std::move(items);
  return v;
}

// Always throws, which is why the conversions have no return after calling it. For a string the
// message quotes the text that failed.
void Variant::castError(VarType to) const {
  std::string shown;
  if (type_ == VarType::String) shown = " \"" + u_.s->text + "\"";
  throw EVariantTypeCast("Variant", "Convert",
                         std::string("невозможно преобразовать значение типа ") + VarTypeName(type_) + shown +
                             " в тип " + VarTypeName(to));
}

// Empty is false, while Null, interfaces and arrays raise. Text may be "true" or "false" in any
// case, or a number: "0,0" is false, "2" is true, "yes" raises.
bool Variant::AsBool() const {
  switch (type_) {
    case VarType::Empty: return false;
    case VarType::Boolean: return u_.b;
    case VarType::Integer: return u_.i != 0;
    case VarType::Float:
    case VarType::Date: return u_.d != 0.0;
    case VarType::Currency: return u_.i != 0;
    case VarType::String: {
      auto t = TrimView(u_.s->text);
      if (EqualsAsciiNoCase(t, "true")) return true;
      if (EqualsAsciiNoCase(t, "false")) return false;
      double d;
      if (TryTextToFloat(t, d)) return d != 0.0;
      break;
    }
    default: break;
  }
  castError(VarType::Boolean);
}

std::int64_t Variant::AsInt64() const {
  switch (type_) {
    case VarType::Empty: return 0;
    case VarType::Boolean: return u_.b ? 1 : 0;  // true is 1 here, not -1
    case VarType::Integer: return u_.i;
    case VarType::Float:
    case VarType::Date: {
      // In the default rounding mode halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
      double r = std::nearbyint(u_.d);
      // Checked before the cast, because casting a double outside the 64-bit range is undefined.
      // NaN is caught here too.
      if (!std::isfinite(r) || r < -9.2e18 || r > 9.2e18) break;
      return static_cast<std::int64_t>(r);
    }
    case VarType::Currency: return static_cast<std::int64_t>(std::nearbyint(u_.i / kCurrencyScale));
    case VarType::String: {
      auto t = TrimView(u_.s->text);
      std::int64_t r;
      // Tried before the floating-point reading, since a double would lose digits of whole numbers
      // above 2^53.
      if (TryTextToInt64(t, r)) return r;
      double d;
      // Accepts whole numbers in other notations, such as "1e3" or "5,0"; "2.5" is refused rather
      // than rounded.
      if (TryTextToFloat(t, d) && std::floor(d) == d && std::fabs(d) < 9.2e18) return static_cast<std::int64_t>(d);
      break;
    }
    default: break;
  }
  castError(VarType::Integer);
}

int Variant::AsInt() const {
  std::int64_t v = AsInt64();
  // The 64-bit result is narrowed only when it fits, so a large value raises instead of wrapping.
  if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
    throw EVariantTypeCast("Variant", "AsInt", "значение " + std::to_string(v) + " вне диапазона 32-битного целого");
  return static_cast<int>(v);
}

double Variant::AsDouble() const {
  switch (type_) {
    case VarType::Empty: return 0.0;
    case VarType::Boolean: return u_.b ? 1.0 : 0.0;
    case VarType::Integer: return static_cast<double>(u_.i);
    case VarType::Float:
    case VarType::Date: return u_.d;
    case VarType::Currency: return static_cast<double>(u_.i) / kCurrencyScale;
    case VarType::String: {
      double d;
      if (TryTextToFloat(TrimView(u_.s->text), d)) return d;
      break;
    }
    default: break;
  }
  castError(VarType::Float);
}

std::int64_t Variant::AsCurrencyUnits() const {
  if (type_ == VarType::Currency) return u_.i;
  if (type_ == VarType::Integer) {
    std::int64_t units;
    // Integers are scaled without going through double, which keeps each digit. The largest that
    // fits is 922337203685477; the next one raises.
    if (__builtin_mul_overflow(u_.i, std::int64_t(10000), &units)) castError(VarType::Currency);
    return units;
  }
  double scaled = AsDouble() * kCurrencyScale;
  if (!std::isfinite(scaled) || scaled < -9.2e18 || scaled > 9.2e18) castError(VarType::Currency);
  // Halves go away from zero here, unlike the rounding in AsInt64.
  return static_cast<std::int64_t>(std::llround(scaled));
}

double Variant::AsCurrency() const { return static_cast<double>(AsCurrencyUnits()) / kCurrencyScale; }

// Numbers are taken as day numbers unchanged, and text is parsed by TryTextToDate. Booleans and
// Null raise, although AsDouble accepts a Boolean.
double Variant::AsDate() const {
  switch (type_) {
    case VarType::Empty: return 0.0;
    case VarType::Integer: return static_cast<double>(u_.i);
    case VarType::Float:
    case VarType::Date: return u_.d;
    case VarType::Currency: return static_cast<double>(u_.i) / kCurrencyScale;
    case VarType::String: {
      double d;
      if (TryTextToDate(u_.s->text, d)) return d;
      break;
    }
    default: break;
  }
  castError(VarType::Date);
}

std::string Variant::AsString() const {
  switch (type_) {
    case VarType::Empty:
    case VarType::Null: return std::string();
    case VarType::Boolean: return u_.b ? "True" : "False";
    case VarType::Integer: return std::to_string(u_.i);
    case VarType::Float: return FloatToText(u_.d);
    case VarType::Currency: {
      std::int64_t units = u_.i;
      bool neg = units < 0;
      // The magnitude is formed without negating the smallest 64-bit value, which would overflow:
      // adding 1 first makes the negation fit, and the 1 is put back in unsigned arithmetic.
      std::uint64_t a = neg ? std::uint64_t(-(units + 1)) + 1 : std::uint64_t(units);
      std::string s = std::to_string(a / 10000);
      unsigned frac = unsigned(a % 10000);
      // 125000 units give "12" and ".5000", trimmed to "12.5". As frac is not zero, the trimming
      // stops at a digit before it reaches the point.
      if (frac) {
        char buf[8];
        std::snprintf(buf, sizeof buf, ".%04u", frac);
        std::string f(buf);
        while (f.back() == '0') f.pop_back();
        s += f;
      }
      return neg ? "-" + s : s;
    }
    case VarType::Date: return DateToText(u_.d);
    case VarType::String: return u_.s->text;
    default: break;
  }
  castError(VarType::String);
}

// Converts nothing: any type but String raises. The reference points into the shared block and
// holds only while some Variant keeps that block.
const std::string& Variant::StringRef() const {
  if (type_ != VarType::String) castError(VarType::String);
  return u_.s->text;
}

Ptr<IInterface> Variant::AsInterface() const {
  switch (type_) {
    case VarType::Empty:
    case VarType::Null: return nullptr;
    case VarType::Interface: return Ptr<IInterface>(u_.intf);
    default: castError(VarType::Interface);
  }
}

int Variant::ArrayLow() const {
  if (type_ != VarType::Array) castError(VarType::Array);
  return u_.arr->low;
}
int Variant::ArrayCount() const {
  if (type_ != VarType::Array) castError(VarType::Array);
  return static_cast<int>(u_.arr->items.size());
}
// For an empty array this is one below ArrayLow, so a loop from low to high runs zero times.
int Variant::ArrayHigh() const { return ArrayLow() + ArrayCount() - 1; }

const Variant& Variant::At(int index) const {
  if (type_ != VarType::Array) castError(VarType::Array);
  // Callers use the array's own bounds: with low 1, At(1) reads items[0].
  long i = long(index) - u_.arr->low;
  if (i < 0 || i >= long(u_.arr->items.size()))
    throw EIndexOutOfBoundsException("Variant", "At", "индекс " + std::to_string(index) + " вне границ массива");
  return u_.arr->items[size_t(i)];
}

// Copy on write: to be called before any change to the items. A block with one holder is changed
// in place; otherwise this Variant moves to a copy of its own. The elements are copied as
// Variants, so nested arrays stay shared until they are changed themselves.
void Variant::ensureUniqueArray() {
  if (type_ != VarType::Array) castError(VarType::Array);
  if (u_.arr->refs.load(std::memory_order_acquire) > 1) {
    auto* copy = new ArrRep;
    copy->low = u_.arr->low;
    copy->items = u_.arr->items;
    // The old block is let go only after it has been copied. Other holders may have left since the
    // count was read, so this can be the last reference and must then delete.
    if (u_.arr->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete u_.arr;
    u_.arr = copy;
  }
}

// Since value is a copy of its own, storing an array into itself finds a second holder and
// separates the block first, so no block comes to contain itself.
void Variant::SetAt(int index, Variant value) {
  ensureUniqueArray();
  long i = long(index) - u_.arr->low;
  if (i < 0 || i >= long(u_.arr->items.size()))
    throw EIndexOutOfBoundsException("Variant", "SetAt", "индекс " + std::to_string(index) + " вне границ массива");
  u_.arr->items[size_t(i)] = std::move(value);
}

void Variant::Append(Variant value) {
  ensureUniqueArray();
  // Passing by value also lets an element of this same array be appended, although the push may
  // move the items.
  u_.arr->items.push_back(std::move(value));
}

// Values of one type compare exactly, and Null equals Null here. Across types, numbers and
// Booleans compare as doubles, so Integer 1 equals True and Currency 2.5 equals Float 2.5. A
// string never equals a number, even when its text reads as one.
bool Variant::operator==(const Variant& o) const noexcept {
  if (type_ == o.type_) {
    switch (type_) {
      case VarType::Empty:
      case VarType::Null: return true;
      case VarType::Boolean: return u_.b == o.u_.b;
      case VarType::Integer:
      case VarType::Currency: return u_.i == o.u_.i;
      case VarType::Float:
      case VarType::Date: return u_.d == o.u_.d;
      case VarType::String: return u_.s == o.u_.s || u_.s->text == o.u_.s->text;
      case VarType::Interface:
        return static_cast<const void*>(u_.intf) == static_cast<const void*>(o.u_.intf);
      case VarType::Array:
        // A shared block is equal at once, even if it holds a NaN; separate blocks need the same
        // low bound and equal items in the same order.
        return u_.arr == o.u_.arr || (u_.arr->low == o.u_.arr->low && u_.arr->items == o.u_.arr->items);
    }
  }
  bool na = IsNumeric() || type_ == VarType::Boolean, nb = o.IsNumeric() || o.type_ == VarType::Boolean;
  if (na && nb) {
    if (type_ == VarType::Integer && o.type_ == VarType::Integer) return u_.i == o.u_.i;
    return AsDouble() == o.AsDouble();
  }
  return false;
}

// Has to agree with operator==, since values that compare equal must hash alike. AsDouble cannot
// raise for the types that reach it here, so noexcept holds.
std::size_t Variant::Hash() const noexcept {
  switch (type_) {
    case VarType::Empty: return 0x9e37;
    case VarType::Null: return 0x7f4a;
    case VarType::Boolean:
    case VarType::Integer:
    case VarType::Float:
    case VarType::Currency: {
      // Equal numbers hash alike whatever their type.
      double d = AsDouble();
      // Turns -0.0 into 0.0, as the two compare equal.
      if (d == 0.0) d = 0.0;
      return std::hash<double>()(d);
    }
    case VarType::Date: return std::hash<double>()(u_.d) ^ 0x51;
    case VarType::String: return std::hash<std::string>()(u_.s->text);
    case VarType::Interface: return std::hash<const void*>()(u_.intf);
    case VarType::Array: {
      std::size_t h = std::size_t(u_.arr->low) * 31;
      // Mixes item by item, so the order of the items counts.
      for (auto& it : u_.arr->items) h = h * 1000003u ^ it.Hash();
      return h;
    }
  }
  return 0;
}

// ---- checked conversions ---------------------------------------------------

void RaiseOverflow(const char* operation, const std::string& detail) {
  throw EVariantTypeCast("Variant", operation,
                         "переполнение целого" + (detail.empty() ? std::string() : " (" + detail + ")"));
}

std::int64_t DoubleToInt64(double value, const char* operation) {
  // 2^63 is exactly representable; every double below it converts.
  if (!std::isfinite(value) || value < -9223372036854775808.0 || value >= 9223372036854775808.0)
    throw EVariantTypeCast("Variant", operation, "переполнение целого: значение " + FloatToText(value) + " вне диапазона целого");
  // The cast drops the fraction, 2.9 giving 2; a caller that wants rounding does it first, as
  // FromCurrency does.
  return static_cast<std::int64_t>(value);
}

std::int64_t CheckedAdd(std::int64_t a, std::int64_t b, const char* operation) {
  std::int64_t r;
  // The operands go into the message, because on overflow r holds only the wrapped sum.
  if (__builtin_add_overflow(a, b, &r)) RaiseOverflow(operation, std::to_string(a) + " + " + std::to_string(b));
  return r;
}

// ---- dates -----------------------------------------------------------------

namespace {
// Days from civil date (proleptic Gregorian), Howard Hinnant's algorithm.
long DaysFromCivil(long y, unsigned m, unsigned d) {
  // January and February count as the end of the year before, which puts the leap day last in the
  // year.
  y -= m <= 2;
  // Integer division truncates toward zero; the shift by 399 makes it round down for negative
  // years, so yoe stays within 0 to 399.
  const long era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  // With months counted from March, (153 * month + 2) / 5 gives the days before the month: 0 for
  // March, 31 for April, 61 for May.
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // A 400-year era has 146097 days, and 719468 moves day 0 to 01.01.1970. For 30.12.1899 this is 4
  // * 146097 + 109511 - 719468 = -25569.
  return era * 146097 + static_cast<long>(doe) - 719468;
}
// The inverse of DaysFromCivil; a change to one needs the matching change in the other.
void CivilFromDays(long z, long& y, unsigned& m, unsigned& d) {
  z += 719468;
  const long era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  // Takes the leap days out of the day of the era, so that dividing by 365 gives the year even at
  // the ends of the 4-, 100- and 400-year cycles.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  y = static_cast<long>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp + (mp < 10 ? 3 : -9);
  // January and February go back to the calendar year they were taken from.
  y += (m <= 2);
}
// Equals -25569, the days from 01.01.1970 back to day number 0. Encoding subtracts it and decoding
// adds it: 01.01.1900 is day 2.
const long kEpochShift = DaysFromCivil(1899, 12, 30);

bool ValidDate(int y, int m, int d) {
  if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1) return false;
  static const int dm[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  int max = dm[m - 1];
  // 2000 and 2024 have 29 days in February, 1900 has 28.
  if (m == 2 && ((y % 4 == 0 && y % 100 != 0) || y % 400 == 0)) max = 29;
  return d <= max;
}
}  // namespace

double EncodeDate(int year, int month, int day) {
  if (!ValidDate(year, month, day))
    throw EIllegalArgumentException("EncodeDate", "", "неверная дата " + std::to_string(day) + "." +
                                                          std::to_string(month) + "." + std::to_string(year));
  return static_cast<double>(DaysFromCivil(year, unsigned(month), unsigned(day)) - kEpochShift);
}

double EncodeDateTime(int year, int month, int day, int hour, int minute, int second, int msec) {
  double d = EncodeDate(year, month, day);
  double t = (hour * 3600000.0 + minute * 60000.0 + second * 1000.0 + msec) / 86400000.0;
  // Before day 0 the time is subtracted, because the fraction counts away from zero: 29.12.1899
  // 06:00 is -1.25. DecodeDate and DecodeTime rely on this form.
  return d >= 0 ? d + t : d - t;
}

bool IsDayNumberInRange(double dayNumber) noexcept {
  // A time of day on the first day counts down from it (-693593.5 is
  // 01.01.0001 12:00).
  return std::isfinite(dayNumber) && dayNumber > kMinDayNumber - 1.0 && dayNumber < kMaxDayNumber;
}

Variant CheckedDate(double dayNumber, const char* operation) {
  // FromDate takes any double; this is the way to make a date that DecodeDate is sure to accept.
  if (!IsDayNumberInRange(dayNumber))
    throw EVariantTypeCast("Variant", operation, "дата вне диапазона годов 1-9999 (день " + FloatToText(dayNumber) + ")");
  return Variant::FromDate(dayNumber);
}

void DecodeDate(double dayNumber, int& year, int& month, int& day) {
  if (!IsDayNumberInRange(dayNumber))
    throw EVariantTypeCast("Variant", "DecodeDate",
                           "дата вне диапазона годов 1-9999 (день " + FloatToText(dayNumber) + ")");
  // Truncation, not rounding down: -1.25 belongs to day -1, with 0.25 as its time.
  long days = static_cast<long>(std::trunc(dayNumber));
  long y;
  unsigned m, d;
  CivilFromDays(days + kEpochShift, y, m, d);
  year = int(y);
  month = int(m);
  day = int(d);
}

void DecodeTime(double dayNumber, int& hour, int& minute, int& second, int& msec) {
  double frac = std::fabs(dayNumber - std::trunc(dayNumber));
  long ms = std::lround(frac * 86400000.0);
  // Rounding can reach a full day: 0.999999999 gives 86400000 ms. It is held at 23:59:59.999
  // because DecodeDate works out the day separately and would not move on to the next one.
  if (ms >= 86400000) ms = 86399999;
  hour = int(ms / 3600000);
  // 45296789 ms splits into 12:34:56.789.
  minute = int(ms / 60000 % 60);
  second = int(ms / 1000 % 60);
  msec = int(ms % 1000);
}

std::string DateToText(double dayNumber) {
  int y, m, d, hh, mi, ss, ms;
  DecodeDate(dayNumber, y, m, d);
  DecodeTime(dayNumber, hh, mi, ss, ms);
  // Milliseconds are neither shown nor counted, so midnight, or midnight plus a few milliseconds,
  // gives the date alone.
  const bool withTime = hh || mi || ss;
  // The usual range in digits of its own (what the formats below write for
  // it, without their parse at every call).
  auto in = [](int v, int most) { return v >= 0 && v <= most; };
  if (in(d, 99) && in(m, 99) && in(y, 9999) && in(hh, 99) && in(mi, 99) && in(ss, 99)) {
    // Has no terminating zero, so the strings below are built with their length: 10 characters for
    // the date, 19 with the time.
    char out[19];
    auto two = [&](int at, int v) {
      out[at] = static_cast<char>('0' + v / 10);
      out[at + 1] = static_cast<char>('0' + v % 10);
    };
    two(0, d);
    out[2] = '.';
    two(3, m);
    out[5] = '.';
    two(6, y / 100);
    two(8, y % 100);
    if (!withTime) return std::string(out, 10);
    out[10] = ' ';
    two(11, hh);
    out[13] = ':';
    two(14, mi);
    out[16] = ':';
    two(17, ss);
    return std::string(out, 19);
  }
  char buf[40];
  if (withTime)
    std::snprintf(buf, sizeof buf, "%02d.%02d.%04d %02d:%02d:%02d", d, m, y, hh, mi, ss);
  else
    std::snprintf(buf, sizeof buf, "%02d.%02d.%04d", d, m, y);
  return buf;
}

// Reads "yyyymmdd", year-first "yyyy-m-d" or day-first "d.m.yyyy" and "d.m.yy", with any one of
// the three separators. The results are written only when the whole text is a real date.
bool ParseDateTextPart(std::string_view t, int& year, int& month, int& day) {
  auto digits = [](std::string_view p) {
    if (p.empty()) return false;
    for (char c : p)
      if (c < '0' || c > '9') return false;
    return true;
  };
  // Has no overflow check: the length tests below let at most four digits reach it.
  auto num = [](std::string_view p) {
    int v = 0;
    for (char c : p) v = v * 10 + (c - '0');
    return v;
  };
  int y = 0, m = 0, d = 0;
  if (t.size() == 8 && digits(t)) {
    y = num(t.substr(0, 4));
    m = num(t.substr(4, 2));
    d = num(t.substr(6, 2));
  } else {
    const std::size_t s1 = t.find_first_of(".-/");
    if (s1 == std::string_view::npos) return false;
    const char sep = t[s1];
    const std::size_t s2 = t.find(sep, s1 + 1);
    if (s2 == std::string_view::npos || t.find_first_of(".-/", s2 + 1) != std::string_view::npos) return false;
    if (t.find_first_of(".-/", s1 + 1) != s2) return false;  // one separator throughout
    const std::string_view a = t.substr(0, s1), b = t.substr(s1 + 1, s2 - s1 - 1), c = t.substr(s2 + 1);
    if (!digits(a) || !digits(b) || !digits(c) || b.size() > 2) return false;
    if (a.size() == 4) {  // year first
      if (c.size() > 2) return false;
      y = num(a);
      m = num(b);
      d = num(c);
    } else {
      if (a.size() > 2 || (c.size() != 2 && c.size() != 4)) return false;
      d = num(a);
      m = num(b);
      y = num(c);
      // Two-digit years from 00 to 49 are 2000 to 2049, and 50 to 99 are 1950 to 1999.
      if (c.size() == 2) y += y < 50 ? 2000 : 1900;
    }
  }
  if (!ValidDate(y, m, d)) return false;
  year = y;
  month = m;
  day = d;
  return true;
}

bool TryTextToDate(std::string_view text, double& dayNumber) {
  text = TrimView(text);
  // The date ends at the first blank or "T"; with neither, the whole text is the date and the time
  // stays 00:00:00.
  const std::size_t cut = text.find_first_of(" T");
  int y = 0, m = 0, d = 0, hh = 0, mi = 0, ss = 0;
  if (!ParseDateTextPart(text.substr(0, cut), y, m, d)) return false;
  std::string_view rest = cut == std::string_view::npos ? std::string_view() : TrimView(text.substr(cut));
  if (!rest.empty()) {
    if (rest.front() == 'T') rest.remove_prefix(1);
    // sscanf needs a terminated string, which a view does not promise.
    std::string r(rest);
    int k = 0;
    // %n stores in k how much was read and is not counted in the result. When the seconds are
    // missing, the second pattern reads hours and minutes and ss stays 0.
    if (std::sscanf(r.c_str(), "%2d:%2d:%2d%n", &hh, &mi, &ss, &k) == 3) {
    } else if (std::sscanf(r.c_str(), "%2d:%2d%n", &hh, &mi, &k) == 2) {
    } else {
      return false;
    }
    // What follows the time may only be blanks or a part starting with a point, which is dropped:
    // "10:20:30.500" gives 10:20:30. The size test comes first and keeps rest[k] within the text.
    if (TrimView(rest.substr(size_t(k))).size() > 0 && rest[size_t(k)] != '.') return false;
    // Negative values are tested too, because %2d also reads a sign.
    if (hh < 0 || mi < 0 || ss < 0 || hh > 23 || mi > 59 || ss > 59) return false;
  }
  dayNumber = EncodeDateTime(y, m, d, hh, mi, ss);
  return true;
}

std::string FloatToText(double v) {
  // These words do not read back: TryTextToFloat refuses their letters.
  if (std::isnan(v)) return "NAN";
  if (std::isinf(v)) return v > 0 ? "INF" : "-INF";
  // Shortest text that reads back as the same value; unlike printf it does
  // not follow the C locale, so the separator stays a point.
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

bool TryTextToInt64(std::string_view text, std::int64_t& out) {
  text = TrimView(text);
  // from_chars accepts a minus but not a plus.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return false;
  auto r = std::from_chars(text.data(), text.data() + text.size(), out);
  // The whole text must be used, so "12a" fails, as does a number too large for 64 bits. The value
  // in out counts only when the result is true.
  return r.ec == std::errc() && r.ptr == text.data() + text.size();
}

bool TryTextToFloat(std::string_view text, double& out) {
  text = TrimView(text);
  if (text.empty()) return false;
  std::string s(text);
  // Both separators are accepted: "1,5" and "1.5" read alike. "1,234,567" fails, since parsing
  // stops at the second point.
  for (auto& c : s)
    if (c == ',') c = '.';
  if (s.front() == '+') s.erase(0, 1);
  // Keeps out "inf" and "nan", which from_chars would take as numbers.
  for (char c : s)
    if (!((c >= '0' && c <= '9') || c == '.' || c == '-' || c == 'e' || c == 'E' || c == '+')) return false;
  auto r = std::from_chars(s.data(), s.data() + s.size(), out);
  return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

namespace {
// The text without the blanks that separate digit groups; false when a blank
// stands anywhere else (inside a word, before a sign).
bool dropGroupBlanks(std::string_view text, std::string& out) {
  text = TrimView(text);
  out.clear();
  auto digitAt = [&](std::size_t k) { return k < text.size() && text[k] >= '0' && text[k] <= '9'; };
  for (std::size_t i = 0; i < text.size();) {
    std::size_t blank = 0;
    if (text[i] == ' ') blank = 1;
    else if (text.compare(i, 2, "\xC2\xA0") == 0) blank = 2;      // no-break space
    else if (text.compare(i, 3, "\xE2\x80\xAF") == 0) blank = 3;  // narrow no-break space
    if (blank) {
      // A blank must stand directly between two digits: "1 234,5" becomes "1234,5", while "- 5"
      // and two blanks in a row are refused.
      if (out.empty() || !(out.back() >= '0' && out.back() <= '9') || !digitAt(i + blank)) return false;
      i += blank;
      continue;
    }
    out += text[i++];
  }
  return true;
}
}  // namespace

bool TryShownTextToFloat(std::string_view text, double& out) {
  std::string t;
  double d = 0;
  if (!dropGroupBlanks(text, t) || !TryTextToFloat(t, d) || !std::isfinite(d)) return false;
  // Assigned after the tests have passed, so a failure leaves the caller's value unchanged.
  out = d;
  return true;
}

bool TryShownTextToInt64(std::string_view text, std::int64_t& out) {
  std::string t;
  return dropGroupBlanks(text, t) && TryTextToInt64(t, out);
}

}  // namespace vt
