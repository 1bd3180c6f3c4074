/*
 * Holds an automation value of one of several types, converts it between those types and
 * translates whole values to and from the engine's Variant. The readers first follow a reference
 * through Deref, answer directly when the stored type fits, and otherwise go through
 * FromAutoVariant, so that the Variant's own conversion rules decide. Array elements lie in one
 * flat vector behind a shared pointer; AutoArray::Offset, StrideOf and the recursive array walks
 * must agree on its element order, and SetAt separates a shared block before writing. The last two
 * functions turn a parameter bag into an array of names and values and back.
 */
#include "platform/automation/AutoVariant.h"

#include <cmath>
#include <cstdio>

#include "platform/automation/Dispatch.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ParamValues.h"

namespace vt {

namespace {

// Being noreturn, it may stand as the last statement of a function with a result, as in
// AsInterface and AutoVariantToParams.
[[noreturn]] void CastFail(const AutoVariant& v, const char* to) {
  throw EVariantTypeCast("AutoVariant", "Convert",
                         std::string("значение типа ") + AutoTypeName(v.type()) + " нельзя преобразовать в " + to);
}

// The types that operator== compares by value across types. Bool and Date are left out, so Bool
// true does not equal I4 1.
bool IsNumberKind(AutoType t) {
  return t == AutoType::I2 || t == AutoType::I4 || t == AutoType::UI4 || t == AutoType::R8 ||
         t == AutoType::Currency;
}

}  // namespace

const char* AutoTypeName(AutoType t) noexcept {
  switch (t) {
    case AutoType::Empty: return "EMPTY";
    case AutoType::Null: return "NULL";
    case AutoType::I2: return "I2";
    case AutoType::I4: return "I4";
    case AutoType::R8: return "R8";
    case AutoType::Currency: return "CY";
    case AutoType::Date: return "DATE";
    case AutoType::Text: return "BSTR";
    case AutoType::Dispatch: return "IDispatch";
    case AutoType::Error: return "ERROR";
    case AutoType::Bool: return "BOOL";
    case AutoType::Variant: return "VARIANT";
    case AutoType::Unknown: return "IUnknown";
    case AutoType::UI4: return "UI4";
    case AutoType::Void: return "VOID";
    case AutoType::Array: return "SAFEARRAY(VARIANT)";
  }
  // Reached only by a value outside the enumeration, for instance one cast from a raw number.
  return "?";
}

// Turns one index per dimension into a position in items, the first dimension varying fastest.
// With bounds [1..3] and [0..1], indices (2, 1) give (2-1)*1 + (1-0)*3 = 4.
std::size_t AutoArray::Offset(std::span<const int> indices) const {
  // Checked before the loop, which reads indices[d] for each dimension of the array.
  if (indices.size() != bounds.size())
    throw EIndexOutOfBoundsException("AutoVariant", "At",
                                     "массив имеет " + std::to_string(bounds.size()) + " измерений, указано " +
                                         std::to_string(indices.size()) + " индексов");
  std::size_t off = 0, stride = 1;
  for (std::size_t d = 0; d < bounds.size(); ++d) {
    int i = indices[d] - bounds[d].low;
    // i is already counted from zero here, so one test against count covers both ends; the message
    // gives the caller's own index and numbers dimensions from 1.
    if (i < 0 || i >= bounds[d].count)
      throw EIndexOutOfBoundsException("AutoVariant", "At",
                                       "индекс " + std::to_string(indices[d]) + " вне границ [" +
                                           std::to_string(bounds[d].low) + ".." + std::to_string(bounds[d].high()) +
                                           "] измерения " + std::to_string(d + 1));
    off += static_cast<std::size_t>(i) * stride;
    stride *= static_cast<std::size_t>(bounds[d].count);
  }
  return off;
}

// The type depends on the size of the number: 5 is stored as I4, while 3000000000 does not fit 32
// signed bits and is stored as R8.
AutoVariant::AutoVariant(long long v) noexcept {
  if (v >= INT32_MIN && v <= INT32_MAX) {
    type_ = AutoType::I4;
    u_.i4 = static_cast<std::int32_t>(v);
  } else {
    type_ = AutoType::R8;
    u_.r8 = static_cast<double>(v);
  }
}

// Only the upper end needs a test, as the argument cannot be negative; the limit is that of I4,
// not of UI4, so 3000000000 becomes R8 here too.
AutoVariant::AutoVariant(unsigned long long v) noexcept {
  if (v <= static_cast<unsigned long long>(INT32_MAX)) {
    type_ = AutoType::I4;
    u_.i4 = static_cast<std::int32_t>(v);
  } else {
    type_ = AutoType::R8;
    u_.r8 = static_cast<double>(v);
  }
}

// The type follows the object: Dispatch when it implements IDispatch, otherwise Unknown, which is
// also the type of a null pointer. The factories Unknown and Dispatch set their type without
// looking at the object.
AutoVariant::AutoVariant(IInterface* p) : type_(AutoType::Unknown), intf_(p) {
  if (p && dynamic_cast<IDispatch*>(p)) type_ = AutoType::Dispatch;
}

AutoVariant AutoVariant::Null() noexcept {
  AutoVariant v;
  v.type_ = AutoType::Null;
  return v;
}

// The amount is turned into whole units by Variant, so both value classes round alike. A unit is a
// ten-thousandth: 12.5 is kept as 125000.
AutoVariant AutoVariant::Currency(double v) { return CurrencyUnits(Variant::FromCurrency(v).AsCurrencyUnits()); }

AutoVariant AutoVariant::CurrencyUnits(std::int64_t units) noexcept {
  AutoVariant v;
  v.type_ = AutoType::Currency;
  v.u_.cy = units;
  return v;
}

AutoVariant AutoVariant::Date(double dayNumber) noexcept {
  AutoVariant v;
  v.type_ = AutoType::Date;
  v.u_.r8 = dayNumber;
  return v;
}

AutoVariant AutoVariant::Error(std::int32_t scode) noexcept {
  AutoVariant v;
  v.type_ = AutoType::Error;
  v.u_.i4 = scode;
  return v;
}

// The mark of an argument that was not given is an Error with this one code. IsMissing tests for
// it, AsInterface reads it as null, DisplayText as empty text and AutoVariantToParams as an empty
// bag; other error codes are not treated so.
AutoVariant AutoVariant::Missing() noexcept { return Error(kParamNotFound); }

bool AutoVariant::IsMissing() const noexcept {
  const AutoVariant& d = Deref();
  return d.type_ == AutoType::Error && d.u_.i4 == kParamNotFound;
}

AutoVariant AutoVariant::Unknown(IInterface* p) {
  AutoVariant v;
  v.type_ = AutoType::Unknown;
  v.intf_ = Ptr<IInterface>(p);
  return v;
}

AutoVariant AutoVariant::Dispatch(IDispatch* p) {
  AutoVariant v;
  v.type_ = AutoType::Dispatch;
  v.intf_ = Ptr<IInterface>(p);
  return v;
}

namespace {
// The memory an array's elements may take, and so the most elements it
// holds: the size is checked before anything is allocated.
constexpr std::size_t kMaxArrayBytes = std::size_t(1) << 30;
// Counts only the AutoVariant objects themselves; texts and nested arrays they own take memory
// beyond this limit.
constexpr std::size_t kMaxArrayItems = kMaxArrayBytes / sizeof(AutoVariant);
}  // namespace

// Makes an array of the given shape with default-constructed elements. A negative count raises; a
// zero count in some dimension, or no dimensions, gives an array without elements that still keeps
// its bounds.
AutoVariant AutoVariant::Array(std::vector<ArrayBound> bounds) {
  AutoVariant v;
  v.type_ = AutoType::Array;
  v.arr_ = std::make_shared<AutoArray>();
  // n is the running product of the counts. A zero count is found in this first pass, so that huge
  // counts beside a zero one are not refused in the second.
  std::size_t n = bounds.empty() ? 0 : 1;
  for (auto& b : bounds) {
    if (b.count < 0) throw EIllegalArgumentException("AutoVariant", "Array", "отрицательное число элементов");
    if (b.count == 0) n = 0;
  }
  for (auto& b : bounds) {
    const auto count = static_cast<std::size_t>(b.count);
    // Dividing the limit instead of multiplying n keeps the test itself from overflowing. A
    // nonzero n means that no count is zero, so the division is defined. For 3 x 4, n goes from 1
    // to 3 to 12.
    if (n != 0 && n > kMaxArrayItems / count) {
      std::string sizes;
      for (auto& d : bounds) sizes += (sizes.empty() ? "" : " x ") + std::to_string(d.count);
      throw EIllegalArgumentException("AutoVariant", "Array",
                                      "массив " + sizes + " больше наибольшего (" +
                                          std::to_string(kMaxArrayItems) + " элементов, " +
                                          std::to_string(kMaxArrayBytes >> 20) + " МБ)");
    }
    n *= count;
  }
  v.arr_->bounds = std::move(bounds);
  v.arr_->items.resize(n);
  return v;
}

// Takes over ready elements as one dimension starting at lowBound: three items with lowBound 1 get
// the bounds [1..3]. The limit of Array is not applied, since the elements already exist.
AutoVariant AutoVariant::ArrayOf(std::vector<AutoVariant> items, int lowBound) {
  AutoVariant v;
  v.type_ = AutoType::Array;
  v.arr_ = std::make_shared<AutoArray>();
  v.arr_->bounds = {ArrayBound{lowBound, static_cast<int>(items.size())}};
  v.arr_->items = std::move(items);
  return v;
}

AutoVariant AutoVariant::ByRef(AutoVariant* target) noexcept {
  AutoVariant v;
  // Points at the final value, not at another reference, so a reference to a reference reaches its
  // target in one step. The pointer does not own the target, which must outlive this value.
  v.ref_ = target ? &target->Deref() : nullptr;
  return v;
}

bool AutoVariant::AsBool() const {
  const AutoVariant& d = Deref();
  if (d.type_ == AutoType::Bool) return d.u_.i4 != 0;
  return FromAutoVariant(d).AsBool();
}

// Goes through AsInt and then checks the range, so 40000 raises instead of wrapping to a negative
// number.
std::int16_t AutoVariant::AsI2() const {
  int v = AsInt();
  if (v < INT16_MIN || v > INT16_MAX)
    throw EVariantTypeCast("AutoVariant", "AsI2", "значение " + std::to_string(v) + " вне диапазона 16-битного целого");
  return static_cast<std::int16_t>(v);
}

int AutoVariant::AsInt() const {
  const AutoVariant& d = Deref();
  switch (d.type_) {
    case AutoType::I2:
    case AutoType::I4:
    // The stored number of a Bool is returned as it stands; FromAutoVariant would reduce it to
    // true or false first.
    case AutoType::Bool: return d.u_.i4;
    default: return FromAutoVariant(d).AsInt();
  }
}

std::uint32_t AutoVariant::AsUInt() const {
  const AutoVariant& d = Deref();
  if (d.type_ == AutoType::UI4) return d.u_.ui4;
  // Read as 64 bits, so that a negative number and one above UINT32_MAX can both still be told
  // apart from valid ones before the narrowing cast.
  std::int64_t v = d.AsInt64();
  if (v < 0 || v > static_cast<std::int64_t>(UINT32_MAX))
    throw EVariantTypeCast("AutoVariant", "AsUInt",
                           "значение " + std::to_string(v) + " вне диапазона беззнакового 32-битного целого");
  return static_cast<std::uint32_t>(v);
}

std::int64_t AutoVariant::AsInt64() const {
  const AutoVariant& d = Deref();
  switch (d.type_) {
    case AutoType::I2:
    case AutoType::I4:
    case AutoType::Bool: return d.u_.i4;
    case AutoType::UI4: return d.u_.ui4;
    default: return FromAutoVariant(d).AsInt64();
  }
}

double AutoVariant::AsDouble() const {
  const AutoVariant& d = Deref();
  switch (d.type_) {
    case AutoType::R8: return d.u_.r8;
    case AutoType::I2:
    case AutoType::I4:
    case AutoType::Bool: return d.u_.i4;
    case AutoType::UI4: return d.u_.ui4;
    default: return FromAutoVariant(d).AsDouble();
  }
}

double AutoVariant::AsCurrency() const { return static_cast<double>(AsCurrencyUnits()) / 10000.0; }

std::int64_t AutoVariant::AsCurrencyUnits() const {
  const AutoVariant& d = Deref();
  if (d.type_ == AutoType::Currency) return d.u_.cy;
  // Scales the stored number of a Bool to ten-thousandths, in keeping with AsInt, which returns
  // the same number unscaled.
  if (d.type_ == AutoType::Bool) return std::int64_t(d.u_.i4) * 10000;
  return FromAutoVariant(d).AsCurrencyUnits();
}

double AutoVariant::AsDate() const {
  const AutoVariant& d = Deref();
  if (d.type_ == AutoType::Date) return d.u_.r8;
  return FromAutoVariant(d).AsDate();
}

std::string AutoVariant::AsString() const {
  const AutoVariant& d = Deref();
  if (d.type_ == AutoType::Text) return d.text_;
  return FromAutoVariant(d).AsString();
}

// Unlike the other readers it converts nothing: a value of another type raises, even a number.
std::int32_t AutoVariant::AsError() const {
  const AutoVariant& d = Deref();
  if (d.type_ != AutoType::Error) CastFail(d, "ERROR");
  return d.u_.i4;
}

Ptr<IInterface> AutoVariant::AsInterface() const {
  const AutoVariant& d = Deref();
  switch (d.type_) {
    case AutoType::Empty:
    case AutoType::Null: return nullptr;
    case AutoType::Dispatch:
    case AutoType::Unknown: return d.intf_;
    case AutoType::Error:
      // An argument not given reads as no object; an Error with another code falls through to the
      // cast failure.
      if (d.IsMissing()) return nullptr;
      break;
    default: break;
  }
  CastFail(d, "IUnknown");
}

Ptr<IDispatch> AutoVariant::AsDispatch() const {
  auto p = AsInterface();
  if (!p) return nullptr;
  // The object is asked for IDispatch whatever the stored type, so an Unknown value that
  // implements it passes. An empty value or null pointer has already returned null; only a real
  // object without IDispatch raises.
  auto d = Query<IDispatch>(p);
  if (!d) CastFail(*this, "IDispatch");
  return d;
}

// Converts by calling the matching reader and wrapping its result, so ranges and failures are
// those of the readers: UI4 from -1 raises in AsUInt. Error and Array accept only a value already
// of that type, and Variant and Void return the value as it is.
AutoVariant AutoVariant::ChangeType(AutoType to) const {
  const AutoVariant& d = Deref();
  switch (to) {
    case AutoType::Empty: return AutoVariant();
    case AutoType::Null: return Null();
    case AutoType::I2: return AutoVariant(d.AsI2());
    case AutoType::I4: return AutoVariant(d.AsInt());
    case AutoType::UI4: return AutoVariant(d.AsUInt());
    case AutoType::R8: return AutoVariant(d.AsDouble());
    case AutoType::Currency: return CurrencyUnits(d.AsCurrencyUnits());
    case AutoType::Date: return Date(d.AsDate());
    case AutoType::Text: return AutoVariant(d.AsString());
    case AutoType::Bool: return AutoVariant(d.AsBool());
    case AutoType::Dispatch: {
      // p stays in scope until Dispatch has put the raw pointer into a Ptr of its own.
      auto p = d.AsDispatch();
      return Dispatch(p.get());
    }
    case AutoType::Unknown: return Unknown(d.AsInterface().get());
    case AutoType::Error:
      if (d.type_ != AutoType::Error) CastFail(d, "ERROR");
      return d;
    case AutoType::Array:
      if (d.type_ != AutoType::Array) CastFail(d, "SAFEARRAY");
      return d;
    case AutoType::Variant:
    case AutoType::Void: return d;
  }
  return d;
}

// Gives 0 for a value that is not an array, as well as for an array made without bounds, so 0
// alone does not tell them apart; ArrayData does.
int AutoVariant::Dims() const {
  const AutoVariant& d = Deref();
  return d.type_ == AutoType::Array ? static_cast<int>(d.arr_->bounds.size()) : 0;
}

// The pointer is borrowed: it holds only while some value keeps the block, and a write through
// SetAt may move this value to another block.
const AutoArray* AutoVariant::ArrayData() const noexcept {
  const AutoVariant& d = Deref();
  return d.type_ == AutoType::Array ? d.arr_.get() : nullptr;
}

namespace {
// Dimensions count from 0 in the argument and from 1 in the message. Both a value that is not an
// array and a missing dimension raise, so the three callers below need no checks.
const ArrayBound& BoundOf(const AutoVariant& v, int dim) {
  const AutoArray* a = v.ArrayData();
  if (!a) throw EVariantTypeCast("AutoVariant", "Bounds", "значение не является массивом");
  if (dim < 0 || dim >= static_cast<int>(a->bounds.size()))
    throw EIndexOutOfBoundsException("AutoVariant", "Bounds", "нет измерения " + std::to_string(dim + 1));
  return a->bounds[static_cast<std::size_t>(dim)];
}
}  // namespace

int AutoVariant::LowBound(int dim) const { return BoundOf(*this, dim).low; }
int AutoVariant::HighBound(int dim) const { return BoundOf(*this, dim).high(); }
int AutoVariant::Count(int dim) const { return BoundOf(*this, dim).count; }

const AutoVariant& AutoVariant::At(std::initializer_list<int> indices) const {
  return At(std::span<const int>(indices.begin(), indices.size()));
}

// Returns a reference into the shared block, not a copy; it must not be kept past a change of the
// array.
const AutoVariant& AutoVariant::At(std::span<const int> indices) const {
  const AutoArray* a = ArrayData();
  if (!a) throw EVariantTypeCast("AutoVariant", "At", "значение не является массивом");
  return a->items[a->Offset(indices)];
}

void AutoVariant::SetAt(std::initializer_list<int> indices, AutoVariant value) {
  SetAt(std::span<const int>(indices.begin(), indices.size()), std::move(value));
}

void AutoVariant::SetAt(std::span<const int> indices, AutoVariant value) {
  AutoVariant& d = Deref();
  if (d.type_ != AutoType::Array) throw EVariantTypeCast("AutoVariant", "SetAt", "значение не является массивом");
  // Must come before the write: other values may share this block and would otherwise see the new
  // element too.
  d.ensureUniqueArray();
  // Stores what a reference points at, not the reference, so the element does not depend on the
  // lifetime of the caller's variable.
  d.arr_->items[d.arr_->Offset(indices)] = std::move(value).Deref();
}

void AutoVariant::ensureUniqueArray() {
  // A block with a single owner is written in place. The copy goes one level deep: nested arrays
  // stay shared until they are written themselves.
  if (arr_ && arr_.use_count() > 1) arr_ = std::make_shared<AutoArray>(*arr_);
}

// Returns a copy of the elements without the low bound, so the first is at 0 whatever index it had
// in the array. More than one dimension raises, as a flat list would lose the shape.
std::vector<AutoVariant> AutoVariant::Items() const {
  const AutoArray* a = ArrayData();
  if (!a) throw EVariantTypeCast("AutoVariant", "Items", "значение не является массивом");
  if (a->bounds.size() != 1)
    throw EVariantTypeCast("AutoVariant", "Items", "массив не одномерный");
  return a->items;
}

namespace {
void AppendArrayText(const AutoArray& a, std::size_t dim, std::size_t base, std::size_t stride, std::string& out);

// The distance in items between neighbours along dim: the product of the counts of the dimensions
// before it. For 3 x 4 x 2 the strides are 1, 3 and 12, the same that Offset builds up.
std::size_t StrideOf(const AutoArray& a, std::size_t dim) {
  std::size_t s = 1;
  for (std::size_t d = 0; d < dim; ++d) s *= static_cast<std::size_t>(a.bounds[d].count);
  return s;
}

// Nested along the first dimension: element i of level d holds level d+1.
void AppendArrayText(const AutoArray& a, std::size_t dim, std::size_t base, std::size_t, std::string& out) {
  out += '[';
  std::size_t stride = StrideOf(a, dim);
  for (int i = 0; i < a.bounds[dim].count; ++i) {
    if (i) out += ", ";
    // base is the sum of the offsets chosen on the outer levels. For a 2 x 2 array stored as a, b,
    // c, d the stride is 1 outside and 2 inside, which gives [[a, c], [b, d]].
    std::size_t off = base + static_cast<std::size_t>(i) * stride;
    if (dim + 1 < a.bounds.size()) AppendArrayText(a, dim + 1, off, 0, out);
    else out += a.items[off].DisplayText();
  }
  out += ']';
}
}  // namespace

std::string AutoVariant::DisplayText() const {
  const AutoVariant& d = Deref();
  switch (d.type_) {
    case AutoType::Empty:
    case AutoType::Null: return std::string();
    case AutoType::Bool: return d.u_.i4 ? "True" : "False";
    case AutoType::I2:
    case AutoType::I4: return std::to_string(d.u_.i4);
    case AutoType::UI4: return std::to_string(d.u_.ui4);
    case AutoType::Text: return d.text_;
    case AutoType::Dispatch:
    case AutoType::Unknown: return d.intf_ ? "<" + ClassNameOf(d.intf_.get()) + ">" : "nil";
    case AutoType::Error: {
      // An argument not given shows as empty text, like Empty and Null, and not as an error code.
      if (d.IsMissing()) return std::string();
      return "Error " + HResultText(d.u_.i4);
    }
    case AutoType::Array: {
      std::string out;
      // AppendArrayText reads bounds[0] at once, so an array without dimensions must be answered
      // here.
      if (d.arr_->bounds.empty()) return "[]";
      AppendArrayText(*d.arr_, 0, 0, 0, out);
      return out;
    }
    default: return FromAutoVariant(d).AsString();
  }
}

bool AutoVariant::operator==(const AutoVariant& other) const {
  const AutoVariant& a = Deref();
  const AutoVariant& b = other.Deref();
  if (IsNumberKind(a.type_) && IsNumberKind(b.type_)) {
    // Compared in whole units, because a double cannot tell apart all 64-bit amounts.
    if (a.type_ == AutoType::Currency && b.type_ == AutoType::Currency) return a.u_.cy == b.u_.cy;
    return a.AsDouble() == b.AsDouble();
  }
  if (a.type_ != b.type_) return false;
  switch (a.type_) {
    case AutoType::Empty:
    case AutoType::Null: return true;
    case AutoType::Bool: return (a.u_.i4 != 0) == (b.u_.i4 != 0);
    case AutoType::Date: return a.u_.r8 == b.u_.r8;
    case AutoType::Text: return a.text_ == b.text_;
    case AutoType::Error: return a.u_.i4 == b.u_.i4;
    case AutoType::Dispatch:
    case AutoType::Unknown: return a.intf_.get() == b.intf_.get();
    case AutoType::Array: {
      // Values sharing one block are equal without a walk through the elements.
      if (a.arr_ == b.arr_) return true;
      if (a.arr_->bounds.size() != b.arr_->bounds.size()) return false;
      for (std::size_t i = 0; i < a.arr_->bounds.size(); ++i)
        if (a.arr_->bounds[i].low != b.arr_->bounds[i].low || a.arr_->bounds[i].count != b.arr_->bounds[i].count)
          return false;
      // Compares element by element with this same operator, so I4 1 equals R8 1.0 inside arrays
      // as well.
      return a.arr_->items == b.arr_->items;
    }
    default: return false;
  }
}

// --- Engine values --------------------------------------------------------------

AutoVariant ToAutoVariant(const Variant& v) {
  // Numbers change type where automation has no equal one, and an interface becomes Dispatch or
  // Unknown by what the object implements.
  switch (v.type()) {
    case VarType::Empty: return AutoVariant();
    case VarType::Null: return AutoVariant::Null();
    case VarType::Boolean: return AutoVariant(v.AsBool());
    case VarType::Integer: {
      std::int64_t i = v.AsInt64();
      if (i >= INT32_MIN && i <= INT32_MAX) return AutoVariant(static_cast<int>(i));
      // Beyond 32 bits the integer travels as a double, which is exact up to 2^53 in size. 2^40
      // passes as R8; 2^53 + 1 raises instead of being rounded silently.
      if (i > (std::int64_t(1) << 53) || i < -(std::int64_t(1) << 53))
        throw EVariantTypeCast("AutoVariant", "ToAutoVariant",
                               "целое " + std::to_string(i) + " не представимо значением автоматизации");
      return AutoVariant(static_cast<double>(i));
    }
    case VarType::Float: return AutoVariant(v.AsDouble());
    case VarType::Currency: return AutoVariant::CurrencyUnits(v.AsCurrencyUnits());
    case VarType::Date: return AutoVariant::Date(v.AsDate());
    case VarType::String: return AutoVariant(v.StringRef());
    case VarType::Interface: return AutoVariant(v.InterfaceRaw());
    case VarType::Array: {
      std::vector<AutoVariant> items;
      items.reserve(static_cast<std::size_t>(v.ArrayCount()));
      // Each element is converted by this same function, so an array of arrays stays nested and
      // does not become one array of several dimensions.
      for (int i = v.ArrayLow(); i <= v.ArrayHigh(); ++i) items.push_back(ToAutoVariant(v.At(i)));
      return AutoVariant::ArrayOf(std::move(items), v.ArrayLow());
    }
  }
  return AutoVariant();
}

namespace {
// Builds the engine array for one dimension, whose elements are arrays of the next dimension or,
// on the last one, converted items. A 3 x 2 array becomes three arrays of two, each level keeping
// its low bound.
Variant ArrayLevel(const AutoArray& a, std::size_t dim, std::size_t base) {
  const ArrayBound& b = a.bounds[dim];
  Variant out = Variant::Array(b.low, b.count);
  std::size_t stride = StrideOf(a, dim);
  for (int i = 0; i < b.count; ++i) {
    std::size_t off = base + static_cast<std::size_t>(i) * stride;
    out.SetAt(b.low + i, dim + 1 < a.bounds.size() ? ArrayLevel(a, dim + 1, off) : FromAutoVariant(a.items[off]));
  }
  return out;
}
}  // namespace

// An Error of whatever code becomes an empty Variant, so the code is lost; AsError must be asked
// for it beforehand. An array of several dimensions comes out nested, and ToAutoVariant does not
// restore its shape.
Variant FromAutoVariant(const AutoVariant& av) {
  const AutoVariant& v = av.Deref();
  switch (v.type()) {
    case AutoType::Empty:
    case AutoType::Error:
    case AutoType::Void:
    case AutoType::Variant: return Variant();
    case AutoType::Null: return Variant::Null();
    case AutoType::I2:
    case AutoType::I4: return Variant(v.RawI4());
    // The bits are read as signed and must be cast back before widening: 4000000000 reads as
    // -294967296 and would otherwise stay negative.
    case AutoType::UI4: return Variant(static_cast<long long>(static_cast<std::uint32_t>(v.RawI4())));
    case AutoType::R8: return Variant(v.RawR8());
    case AutoType::Currency: return Variant::FromCurrencyUnits(v.RawCy());
    case AutoType::Date: return Variant::FromDate(v.RawR8());
    case AutoType::Text: return Variant(v.RawText());
    case AutoType::Bool: return Variant(v.RawI4() != 0);
    case AutoType::Dispatch:
    case AutoType::Unknown: return Variant(v.RawInterface());
    case AutoType::Array: {
      const AutoArray* a = v.ArrayData();
      // ArrayLevel needs at least one dimension to read.
      if (a->bounds.empty()) return Variant::Array(0, 0);
      return ArrayLevel(*a, 0, 0);
    }
  }
  return Variant();
}

// Gives one row per parameter, the name in column 0 and the value in column 1, both bounds from 0.
// A null bag gives Empty, while a bag without parameters gives a 0 x 2 array; AutoVariantToParams
// reads both as an empty bag.
AutoVariant ParamsToAutoVariant(IParamValues* bag) {
  if (!bag) return AutoVariant();
  auto names = bag->GetNames();
  AutoVariant out = AutoVariant::Array({ArrayBound{0, static_cast<int>(names.size())}, ArrayBound{0, 2}});
  for (int i = 0; i < static_cast<int>(names.size()); ++i) {
    out.SetAt({i, 0}, AutoVariant(names[static_cast<std::size_t>(i)]));
    out.SetAt({i, 1}, ToAutoVariant(bag->Get_Value(names[static_cast<std::size_t>(i)])));
  }
  return out;
}

Ptr<IParamValues> AutoVariantToParams(const AutoVariant& av) {
  const AutoVariant& v = av.Deref();
  if (v.IsEmpty() || v.IsNull() || v.IsMissing()) return NewParams();
  if (v.IsInterface()) {
    // A bag passed as an object is handed back itself, not copied, so changes to the result reach
    // the caller's bag.
    if (auto bag = v.AsItf<IParamValues>()) return bag;
    if (!v.RawInterface()) return NewParams();
    CastFail(v, "набор параметров");
  }
  const AutoArray* a = v.ArrayData();
  if (!a) CastFail(v, "набор параметров");
  auto bag = NewParams();
  // The table form made by ParamsToAutoVariant, with whatever low bounds the array has: with
  // columns [1..2], names are read at 1 and values at 2.
  if (a->bounds.size() == 2 && a->bounds[1].count == 2) {
    int l1 = a->bounds[1].low;
    for (int i = a->bounds[0].low; i <= a->bounds[0].high(); ++i)
      bag->Set_Value(v.At({i, l1}).AsString(), FromAutoVariant(v.At({i, l1 + 1})));
    return bag;
  }
  // The list form, each element an array of a name and a value. A table takes this form after
  // passing through FromAutoVariant and ToAutoVariant.
  if (a->bounds.size() == 1) {
    for (const auto& pair : a->items) {
      const AutoArray* p = pair.ArrayData();
      // A single element that is not a pair refuses the whole list. The pair's low bound does not
      // matter, since its items are read by position.
      if (!p || p->bounds.size() != 1 || p->bounds[0].count != 2) CastFail(v, "набор параметров");
      bag->Set_Value(p->items[0].AsString(), FromAutoVariant(p->items[1]));
    }
    return bag;
  }
  CastFail(v, "набор параметров");
}

}  // namespace vt
