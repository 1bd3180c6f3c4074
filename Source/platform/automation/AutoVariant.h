#pragma once
// AutoVariant: the value that crosses the late-bound boundary of the
// component layer (the automation variant). Kinds: empty (= unassigned),
// null, 16- and 32-bit integers, unsigned 32-bit integers, doubles, currency,
// dates, booleans (-1 / 0), texts (UTF-8), error codes (a missing optional
// argument is the error kParamNotFound), dispatch and unknown references,
// arrays of variants with any number of dimensions and any low bounds, and
// by-reference variants that point at a variant of the caller.
//
// Conversions between kinds follow the engine's Variant: a value that does
// not convert raises EVariantTypeCast with the engine's message.

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Interface.h"
#include "platform/core/ParamValues.h"
#include "platform/core/Variant.h"

namespace vt {

struct IDispatch;

// Kinds of automation values; the numbers are those of the usual
// automation numbering so that descriptions read as their type libraries.
enum class AutoType : std::uint16_t {
  Empty = 0,  // unassigned
  Null = 1,
  I2 = 2,
  I4 = 3,
  R8 = 5,
  Currency = 6,
  Date = 7,
  Text = 8,  // BSTR
  Dispatch = 9,
  Error = 10,
  Bool = 11,
  Variant = 12,  // descriptions only: any kind
  Unknown = 13,
  UI4 = 19,
  Void = 24,        // descriptions only: no result
  Array = 0x200C,   // array of variants
};

// Name of a kind as a type library writes it ("I4", "BSTR", "VARIANT" ...).
const char* AutoTypeName(AutoType t) noexcept;

struct ArrayBound {
  int low = 0;
  int count = 0;
  int high() const noexcept { return low + count - 1; }
};

class AutoVariant;

// Storage of an array value: the bounds per dimension and the elements,
// the first dimension varying fastest.
struct AutoArray {
  std::vector<ArrayBound> bounds;
  std::vector<AutoVariant> items;
  // Offset of an element; raises EIndexOutOfBoundsException.
  std::size_t Offset(std::span<const int> indices) const;
};

class AutoVariant {
 public:
  AutoVariant() noexcept = default;
  AutoVariant(bool v) noexcept : type_(AutoType::Bool) { u_.i4 = v ? -1 : 0; }
  AutoVariant(std::int16_t v) noexcept : type_(AutoType::I2) { u_.i4 = v; }
  AutoVariant(int v) noexcept : type_(AutoType::I4) { u_.i4 = v; }
  AutoVariant(std::uint32_t v) noexcept : type_(AutoType::UI4) { u_.ui4 = v; }
  AutoVariant(double v) noexcept : type_(AutoType::R8) { u_.r8 = v; }
  // 64-bit integers: I4 when the value fits 32 bits, else R8.
  AutoVariant(long v) noexcept : AutoVariant(static_cast<long long>(v)) {}
  AutoVariant(long long v) noexcept;
  AutoVariant(const char* s) : type_(AutoType::Text), text_(s ? s : "") {}
  AutoVariant(std::string_view s) : type_(AutoType::Text), text_(s) {}
  AutoVariant(const std::string& s) : type_(AutoType::Text), text_(s) {}
  AutoVariant(std::string&& s) noexcept : type_(AutoType::Text), text_(std::move(s)) {}
  // A dispatch reference when the object supports IDispatch, otherwise an
  // unknown reference; nil gives a nil unknown reference.
  AutoVariant(IInterface* p);
  template <class T>
  AutoVariant(const Ptr<T>& p) : AutoVariant(static_cast<IInterface*>(p.get())) {}
  AutoVariant(std::nullptr_t) = delete;

  AutoVariant(const AutoVariant&) = default;
  AutoVariant(AutoVariant&&) noexcept = default;
  AutoVariant& operator=(const AutoVariant&) = default;
  AutoVariant& operator=(AutoVariant&&) noexcept = default;

  static AutoVariant Null() noexcept;
  static AutoVariant I2(std::int16_t v) noexcept { return AutoVariant(v); }
  static AutoVariant Currency(double v);
  static AutoVariant CurrencyUnits(std::int64_t unitsTimes10000) noexcept;
  static AutoVariant Date(double dayNumber) noexcept;  // day number as the engine's Variant
  static AutoVariant Error(std::int32_t scode) noexcept;
  // The value passed for an optional argument that the caller left out.
  static AutoVariant Missing() noexcept;
  // A reference that is never a dispatch reference.
  static AutoVariant Unknown(IInterface* p);
  // An explicit dispatch reference (nil allowed).
  static AutoVariant Dispatch(IDispatch* p);
  // An array with the given bounds, one per dimension, every element empty.
  static AutoVariant Array(std::vector<ArrayBound> bounds);
  // A one-dimensional array of the items.
  static AutoVariant ArrayOf(std::vector<AutoVariant> items, int lowBound = 0);
  // A by-reference argument: reads and writes go to target, which the caller
  // keeps alive during the call.
  static AutoVariant ByRef(AutoVariant* target) noexcept;

  // Kind of the value; a by-reference variant answers the kind of its target.
  AutoType type() const noexcept { return ref_ ? ref_->type() : type_; }
  bool IsByRef() const noexcept { return ref_ != nullptr; }
  // The variant a by-reference variant points at, else this one.
  AutoVariant& Deref() noexcept { return ref_ ? *ref_ : *this; }
  const AutoVariant& Deref() const noexcept { return ref_ ? *ref_ : *this; }

  bool IsEmpty() const noexcept { return type() == AutoType::Empty; }
  bool IsNull() const noexcept { return type() == AutoType::Null; }
  bool IsMissing() const noexcept;
  bool IsArray() const noexcept { return type() == AutoType::Array; }
  bool IsInterface() const noexcept { return type() == AutoType::Dispatch || type() == AutoType::Unknown; }

  // Conversions (raise EVariantTypeCast when the value does not convert).
  bool AsBool() const;
  std::int16_t AsI2() const;
  int AsInt() const;
  std::uint32_t AsUInt() const;
  std::int64_t AsInt64() const;
  double AsDouble() const;
  double AsCurrency() const;
  std::int64_t AsCurrencyUnits() const;
  double AsDate() const;
  std::string AsString() const;
  std::int32_t AsError() const;  // the code of an error value
  Ptr<IInterface> AsInterface() const;
  Ptr<IDispatch> AsDispatch() const;  // nil for empty, null and nil references
  template <class T>
  Ptr<T> AsItf() const {
    return Query<T>(AsInterface());
  }
  // The value converted to another kind (Variant and Void give a copy).
  AutoVariant ChangeType(AutoType to) const;

  // Arrays.
  int Dims() const;  // 0 for a value that is not an array
  int LowBound(int dim = 0) const;
  int HighBound(int dim = 0) const;
  int Count(int dim = 0) const;
  const AutoVariant& At(std::initializer_list<int> indices) const;
  const AutoVariant& At(std::span<const int> indices) const;
  void SetAt(std::initializer_list<int> indices, AutoVariant value);
  void SetAt(std::span<const int> indices, AutoVariant value);
  const AutoArray* ArrayData() const noexcept;
  // Elements of a one-dimensional array in order.
  std::vector<AutoVariant> Items() const;

  // Text for display: empty and null give "", booleans "True"/"False",
  // arrays "[a, b, ...]" (rows of a two-dimensional array as nested lists).
  std::string DisplayText() const;

  // Value equality: numbers by value whatever their kind, texts exactly,
  // references by identity, arrays by bounds and elements.
  bool operator==(const AutoVariant& o) const;
  bool operator!=(const AutoVariant& o) const { return !(*this == o); }

  // Raw storage, for the conversion routines.
  std::int32_t RawI4() const noexcept { return Deref().u_.i4; }
  double RawR8() const noexcept { return Deref().u_.r8; }
  std::int64_t RawCy() const noexcept { return Deref().u_.cy; }
  const std::string& RawText() const noexcept { return Deref().text_; }
  IInterface* RawInterface() const noexcept { return Deref().intf_.get(); }

 private:
  void ensureUniqueArray();

  AutoType type_ = AutoType::Empty;
  union U {
    std::int32_t i4;
    std::uint32_t ui4;
    double r8;
    std::int64_t cy;
  } u_{};
  std::string text_;
  Ptr<IInterface> intf_;
  std::shared_ptr<AutoArray> arr_;
  AutoVariant* ref_ = nullptr;
};

// --- Conversions to and from the engine's values ---------------------------

// Engine Variant -> automation variant. Integers that fit 32 bits become I4,
// larger ones R8 (raising EVariantTypeCast when the double would lose
// digits); arrays keep their low bound; interfaces become dispatch
// references when the object supports IDispatch.
AutoVariant ToAutoVariant(const Variant& v);
// Automation variant -> engine Variant. I2, I4, UI4 become integers, Bool a
// boolean, errors (missing arguments too) become empty; an array of more
// than one dimension becomes nested arrays along the first dimension, each
// level keeping its low bound.
Variant FromAutoVariant(const AutoVariant& v);

// A parameter bag as a two-dimensional array [0..n-1, 0..1] of name and
// value, in the bag's order.
AutoVariant ParamsToAutoVariant(IParamValues* bag);
// A new bag from such an array, from a one-dimensional array of
// [name, value] pairs, from an object that is itself a bag, or empty from
// empty/null/missing. Anything else raises EVariantTypeCast.
Ptr<IParamValues> AutoVariantToParams(const AutoVariant& v);

}  // namespace vt
