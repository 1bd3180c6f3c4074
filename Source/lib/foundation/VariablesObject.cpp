/*
 * Moves values between parameter bags and variables objects, in both directions. A value
 * conversion lets plain values through, asks a small per-thread cache whether the object's class
 * converts at all, and then unwraps the object or hands the container to a copying function. The
 * copying functions call the value conversion again for their items, so nested containers convert
 * by recursion. TVariablesObject is the bag that shares a variables object instead of copying it;
 * its equality, hash and display all rest on one text form of values.
 */
#include "lib/foundation/VariablesObject.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <typeinfo>

#include "lib/foundation/Implementator.h"
#include "platform/core/Collections.h"
#include "platform/text/Text.h"

namespace vt {

namespace {

// The reference of an interface value as hexadecimal text.
std::string ReferenceText(const Variant& v) {
  char buf[2 + 2 * sizeof(void*) + 1];
  // The star takes the width, so the text is padded with zeros: 16 digits where pointers have 8
  // bytes.
  std::snprintf(buf, sizeof buf, "%0*llX", static_cast<int>(2 * sizeof(void*)),
                static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(v.InterfaceRaw())));
  return buf;
}

// Text of a value for comparing, hashing and display; never raises.
std::string ValueText(const Variant& v) {
  if (v.IsInterface()) return ReferenceText(v);
  if (v.IsArray()) {
    std::string s = "[";
    // Both bounds are inclusive and the low one need not be 0. Items are rendered by recursion, so
    // an array holding 1 and the array 2, 3 gives "[1,[2,3]]".
    for (int i = v.ArrayLow(); i <= v.ArrayHigh(); ++i) {
      if (i > v.ArrayLow()) s += ',';
      s += ValueText(v.At(i));
    }
    return s + "]";
  }
  return v.AsString();
}

}  // namespace

// ---- TVariablesObject ------------------------------------------------------

TVariablesObject::TVariablesObject() : vars_(CoVariables::Create()) {}

TVariablesObject::TVariablesObject(Ptr<IVariables> variables)
    : vars_(variables ? std::move(variables) : CoVariables::Create()) {}

Variant TVariablesObject::Get_Value(const std::string& name) { return vars_ ? vars_->Value(name) : Variant(); }

void TVariablesObject::Set_Value(const std::string& name, const Variant& value) {
  // Texts are UTF-8 on both sides: every value is already one scripts take.
  if (vars_) vars_->SetValue(name, value);
}

bool TVariablesObject::CheckValue(const std::string& name) { return vars_ && vars_->Has(name); }

bool TVariablesObject::Remove(const std::string& name) { return vars_ && vars_->Remove(name); }

std::vector<std::string> TVariablesObject::GetNames() {
  std::vector<std::string> names;
  if (!vars_) return names;
  int n = vars_->Count();
  names.reserve(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) names.push_back(vars_->NameAt(i));
  return names;
}

int TVariablesObject::GetCount() { return vars_ ? vars_->Count() : 0; }

void TVariablesObject::Clear() {
  if (vars_) vars_->Clear();
}

Ptr<IParamValues> TVariablesObject::CloneBag() {
  auto copy = CoVariables::Create();
  if (vars_) copy->Assign(vars_.get());
  return Make<TVariablesObject>(copy);
}

bool TVariablesObject::Equals(IObject* other) {
  auto o = Query<IParamValues>(other);
  if (!o) return false;
  if (o.get() == static_cast<IParamValues*>(this)) return true;
  // With equal counts, finding each name of this bag in the other one shows that the sets of names
  // match.
  if (o->GetCount() != GetCount()) return false;
  for (auto& name : GetNames()) {
    if (!o->CheckValue(name)) return false;
    Variant a = Get_Value(name), b = o->Get_Value(name);
    if (a.IsInterface() || b.IsInterface()) {
      if (!(a.IsInterface() && b.IsInterface())) return false;
      if (a.AsInterface() != b.AsInterface()) return false;
      continue;
    }
    // Only texts count here, not types: the integer 5 matches the text "5".
    if (ValueText(a) != ValueText(b)) return false;
  }
  return true;
}

std::size_t TVariablesObject::HashCode() {
  std::vector<std::string> entries;
  for (auto& name : GetNames()) {
    std::string text = ValueText(Get_Value(name));
    // A value with an empty text adds nothing. Equal bags both skip it, so they still hash alike;
    // a bag holding just such a value hashes like an empty one, and Equals tells the two apart by
    // their counts.
    if (text.empty()) continue;
    // Names compare ignoring case, so they hash by their folded form.
    entries.push_back(FoldCase(name) + "=" + text);
  }
  // Equals looks values up by name, whatever their order, so the hash must not depend on the order
  // either.
  std::sort(entries.begin(), entries.end());
  return TStringValue(Join(entries, ",")).HashCode();
}

std::string TVariablesObject::ToString() {
  std::string s;
  if (!vars_) return s;
  int n = vars_->Count();
  for (int i = 0; i < n; ++i) s += "(" + vars_->NameAt(i) + "=" + ValueText(vars_->ValueAt(i)) + ")";
  return s;
}

// ---- Conversions -----------------------------------------------------------

Variant NativeTypeToDispatch(const Variant& value) { return NativeTypeToDispatchEx(value, Variant::Null()); }

namespace {

// Whether objects of the class of raw convert at all, kept per class for the
// classes a thread met last (values cross these conversions at every call
// of a controller from a script; most objects, such as the controller
// itself, stay as they are, which took a cast per kind every time).
// side: 0 towards the scripts, 1 back.
bool StaysAsItIs(IInterface* raw, int side, bool (*converts)(IInterface*)) {
  struct TKnown {
    const std::type_info* type = nullptr;
    bool converts = false;
  };
  constexpr std::size_t kKnown = 8;
  // Thread-local, so no lock is needed. Each side has its own row because the two directions test
  // for different types.
  thread_local std::array<std::array<TKnown, kKnown>, 2> known;
  // The next slot to write on each side, taken modulo 8: the ninth class met overwrites the first
  // one stored.
  thread_local std::array<std::size_t, 2> next{};
  // Gives the dynamic class of the object, so raw must not be null; both callers return earlier in
  // that case. The answer can be kept per class because the tests behind converts are dynamic
  // casts.
  const std::type_info* type = &typeid(*raw);
  for (const TKnown& k : known[static_cast<std::size_t>(side)])
    if (k.type == type) return !k.converts;
  const bool c = converts(raw);
  known[static_cast<std::size_t>(side)][next[static_cast<std::size_t>(side)]++ % kKnown] = {type, c};
  return !c;
}

// These casts must cover each branch of NativeTypeToDispatchEx: a type handled there but not
// listed here would come back unconverted.
bool ConvertsTowardsScripts(IInterface* raw) {
  return dynamic_cast<IImplementator*>(raw) || dynamic_cast<IParamValues*>(raw) ||
         dynamic_cast<TInterfaceMap*>(raw) || dynamic_cast<TStringValue*>(raw) || dynamic_cast<TIntegerValue*>(raw);
}

// Must likewise match the branches of DispatchTypeToNativeEx.
bool ConvertsBack(IInterface* raw) { return dynamic_cast<IImplementator*>(raw) || dynamic_cast<IVariables*>(raw); }

}  // namespace

Variant NativeTypeToDispatchEx(const Variant& value, const Variant& existing) {
  IInterface* raw = value.InterfaceRaw();
  if (!raw) return value;
  if (StaysAsItIs(raw, 0, &ConvertsTowardsScripts)) return value;
  // Tested before the bag, so a bag that also has an automation face gives that face and is not
  // copied.
  if (auto impl = Query<IImplementator>(raw)) return impl->GetImplementator();
  if (auto bag = Query<IParamValues>(raw)) {
    // An existing value that is no variables object gives nil here, and the values then go into a
    // new one.
    Ptr<IVariables> target = existing.IsInterface() ? Query<IVariables>(existing.InterfaceRaw()) : nullptr;
    return Variant(ParamValuesToVariables(bag.get(), target));
  }
  if (auto map = dynamic_cast<TInterfaceMap*>(raw)) return Variant(InterfaceMapToVariables(map));
  if (auto s = dynamic_cast<TStringValue*>(raw)) return Variant(s->Value());
  if (auto i = dynamic_cast<TIntegerValue*>(raw)) return Variant(static_cast<long long>(i->Value()));
  return value;
}

Variant DispatchTypeToNative(const Variant& value) { return DispatchTypeToNativeEx(value, Variant::Null()); }

Variant DispatchTypeToNativeEx(const Variant& value, const Variant& existing) {
  IInterface* raw = value.InterfaceRaw();
  if (!raw) return value;  // texts are UTF-8 on both sides
  if (StaysAsItIs(raw, 1, &ConvertsBack)) return value;
  if (auto impl = Query<IImplementator>(raw)) return impl->GetObject();
  if (auto vars = Query<IVariables>(raw)) {
    Ptr<IParamValues> target = existing.IsInterface() ? Query<IParamValues>(existing.InterfaceRaw()) : nullptr;
    return Variant(VariablesToParamValues(vars.get(), target));
  }
  return value;
}

Ptr<IVariables> ParamValuesToVariables(IParamValues* bag, Ptr<IVariables> target) {
  // A given target is not cleared: names that the bag lacks keep their values.
  if (!target) target = CoVariables::Create();
  if (!bag) return target;
  for (auto& name : bag->GetNames()) {
    const Variant value = bag->Get_Value(name);
    // Only an object converts (with the target's value as the one to fill).
    if (!value.InterfaceRaw()) target->SetValue(name, value);
    else target->SetValue(name, NativeTypeToDispatchEx(value, target->Value(name)));
  }
  return target;
}

Ptr<IParamValues> VariablesToParamValues(IVariables* variables, Ptr<IParamValues> target) {
  if (!target) target = Make<TParamValues>();
  if (!variables) return target;
  int n = variables->Count();
  for (int i = 0; i < n; ++i) {
    std::string name = variables->NameAt(i);
    // The target's current value goes along, so a nested bag already there is filled in place
    // instead of being replaced.
    target->Set_Value(name, DispatchTypeToNativeEx(variables->ValueAt(i), target->Get_Value(name)));
  }
  return target;
}

Ptr<IVariables> InterfaceMapToVariables(const TInterfaceMap* map, Ptr<IVariables> target) {
  if (!target) target = CoVariables::Create();
  if (!map) return target;
  // Items convert without an existing value, so a nested bag gives a new variables object even
  // where the target already holds one under that name.
  for (int i = 0; i < map->Count(); ++i)
    target->SetValue(map->NameAt(i), NativeTypeToDispatch(Variant(map->ItemAt(i))));
  return target;
}

}  // namespace vt
