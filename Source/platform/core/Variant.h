#pragma once
// Variant: the value type carried by parameter bags, datasets, properties and
// events. Sixteen bytes: a type tag and a union; texts and arrays are shared,
// reference-counted representations (arrays copy on write).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Interface.h"

namespace vt {

enum class VarType : std::uint8_t {
  Empty = 0,  // unassigned
  Null,
  Boolean,
  Integer,   // 64-bit signed
  Float,     // double
  Currency,  // fixed point, four decimals
  Date,      // day number: days since 30.12.1899, the fraction is the time of day
  String,    // UTF-8
  Interface,
  Array,
};

const char* VarTypeName(VarType t) noexcept;

class Variant {
 public:
  Variant() noexcept : type_(VarType::Empty) { u_.i = 0; }
  Variant(bool v) noexcept : type_(VarType::Boolean) { u_.b = v; }
  Variant(int v) noexcept : type_(VarType::Integer) { u_.i = v; }
  Variant(unsigned v) noexcept : type_(VarType::Integer) { u_.i = v; }
  Variant(long v) noexcept : type_(VarType::Integer) { u_.i = v; }
  Variant(long long v) noexcept : type_(VarType::Integer) { u_.i = v; }
  Variant(unsigned long v) noexcept : type_(VarType::Integer) { u_.i = static_cast<std::int64_t>(v); }
  Variant(double v) noexcept : type_(VarType::Float) { u_.d = v; }
  Variant(const char* s);
  Variant(std::string_view s);
  Variant(const std::string& s) : Variant(std::string_view(s)) {}
  Variant(IInterface* p) noexcept;
  template <class T>
  Variant(const Ptr<T>& p) noexcept : Variant(static_cast<IInterface*>(p.get())) {}
  Variant(std::nullptr_t) = delete;

  // Only texts, interfaces and arrays hold a reference; the other kinds are
  // copied and dropped here without a call.
  Variant(const Variant& o) noexcept : type_(o.type_), u_(o.u_) {
    if (type_ >= VarType::String) addRef();
  }
  Variant(Variant&& o) noexcept : type_(o.type_), u_(o.u_) {
    o.type_ = VarType::Empty;
    o.u_.i = 0;
  }
  Variant& operator=(const Variant& o) noexcept;
  Variant& operator=(Variant&& o) noexcept {
    if (this != &o) {
      if (type_ >= VarType::String) clear();
      type_ = o.type_;
      u_ = o.u_;
      o.type_ = VarType::Empty;
      o.u_.i = 0;
    }
    return *this;
  }
  ~Variant() {
    if (type_ >= VarType::String) clear();
  }

  static Variant Null() noexcept {
    Variant v;
    v.type_ = VarType::Null;
    return v;
  }
  static Variant FromCurrency(double value);
  static Variant FromCurrencyUnits(std::int64_t units) noexcept;  // value * 10000
  static Variant FromDate(double dayNumber) noexcept;
  // An array with the given low bound and count, every element empty.
  static Variant Array(int lowBound, int count);
  static Variant ArrayOf(std::vector<Variant> items, int lowBound = 0);

  VarType type() const noexcept { return type_; }
  bool IsEmpty() const noexcept { return type_ == VarType::Empty; }
  bool IsNull() const noexcept { return type_ == VarType::Null; }
  // Empty or null: no value.
  bool IsClear() const noexcept { return type_ == VarType::Empty || type_ == VarType::Null; }
  bool IsNumeric() const noexcept {
    return type_ == VarType::Integer || type_ == VarType::Float || type_ == VarType::Currency;
  }
  bool IsString() const noexcept { return type_ == VarType::String; }
  bool IsInterface() const noexcept { return type_ == VarType::Interface; }
  bool IsArray() const noexcept { return type_ == VarType::Array; }

  // Conversions. Empty converts to 0, false and ""; null converts to "" as
  // text and raises EVariantTypeCast for every other type; a text that does
  // not hold the number, boolean or date asked for raises too.
  bool AsBool() const;
  int AsInt() const;  // raises when the value does not fit 32 bits
  std::int64_t AsInt64() const;
  double AsDouble() const;
  double AsCurrency() const;
  std::int64_t AsCurrencyUnits() const;
  double AsDate() const;
  std::string AsString() const;
  // The interface held, nil for empty and null; raises for other types.
  Ptr<IInterface> AsInterface() const;
  template <class T>
  Ptr<T> AsItf() const {
    return Query<T>(AsInterface());
  }
  // Raw access without conversion (the type must match).
  IInterface* InterfaceRaw() const noexcept { return type_ == VarType::Interface ? u_.intf : nullptr; }
  const std::string& StringRef() const;  // raises when the value is not a text

  // Arrays.
  int ArrayLow() const;
  int ArrayHigh() const;
  int ArrayCount() const;
  const Variant& At(int index) const;  // index within [low, high]
  void SetAt(int index, Variant value);
  void Append(Variant value);

  // Value equality: numbers by value whatever their type, texts exactly,
  // interfaces by identity, arrays element by element; empty equals only
  // empty and null only null.
  bool operator==(const Variant& o) const noexcept;
  bool operator!=(const Variant& o) const noexcept { return !(*this == o); }
  std::size_t Hash() const noexcept;

  void swap(Variant& o) noexcept {
    std::swap(type_, o.type_);
    std::swap(u_, o.u_);
  }

  struct StrRep;
  struct ArrRep;

 private:
  void clear() noexcept;
  void addRef() noexcept;
  void ensureUniqueArray();
  [[noreturn]] void castError(VarType to) const;

  VarType type_;
  union U {
    bool b;
    std::int64_t i;
    double d;
    StrRep* s;
    IInterface* intf;
    ArrRep* arr;
  } u_;
};

// Texts of values for messages and SQL-free display: empty and null are "".
inline std::string VarToStr(const Variant& v) { return v.AsString(); }

// Checked conversions. Each raises EVariantTypeCast naming the operation
// ("abs", "div", "Sum", ...) instead of wrapping or casting out of range.
std::int64_t DoubleToInt64(double value, const char* operation);
std::int64_t CheckedAdd(std::int64_t a, std::int64_t b, const char* operation);
[[noreturn]] void RaiseOverflow(const char* operation, const std::string& detail = std::string());

// Day-number helpers (the day number 0 is 30.12.1899). Dates hold years
// 1 to 9999: kMinDayNumber is 01.01.0001, kMaxDayNumber the day after
// 31.12.9999 (exclusive).
inline constexpr double kMinDayNumber = -693593.0;
inline constexpr double kMaxDayNumber = 2958466.0;
bool IsDayNumberInRange(double dayNumber) noexcept;
// A date value after checking its range (EVariantTypeCast naming the
// operation when the years leave 1-9999).
Variant CheckedDate(double dayNumber, const char* operation);
double EncodeDate(int year, int month, int day);
double EncodeDateTime(int year, int month, int day, int hour, int minute, int second, int msec = 0);
// Raises EVariantTypeCast for a day number outside years 1-9999.
void DecodeDate(double dayNumber, int& year, int& month, int& day);
void DecodeTime(double dayNumber, int& hour, int& minute, int& second, int& msec);
// "dd.mm.yyyy", with " hh:nn:ss" when the value has a time of day.
std::string DateToText(double dayNumber);
// Reads "dd.mm.yyyy", "dd.mm.yy", "yyyy-mm-dd", each optionally followed by
// "hh:nn" or "hh:nn:ss"; false when the text is not a date.
bool TryTextToDate(std::string_view text, double& dayNumber);
// Number text as the system writes it: a point as the decimal separator.
std::string FloatToText(double v);
bool TryTextToInt64(std::string_view text, std::int64_t& out);
// Accepts a point or a comma as the decimal separator.
bool TryTextToFloat(std::string_view text, double& out);
// A number typed as it is shown: blanks (also no-break spaces) between
// digit groups are thousands separators ("1 234 567,50"). Only finite
// numbers are numbers: "nan", "inf" and values beyond double are refused.
bool TryShownTextToFloat(std::string_view text, double& out);
bool TryShownTextToInt64(std::string_view text, std::int64_t& out);

}  // namespace vt
