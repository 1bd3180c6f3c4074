/*
 * Implements the parameter bag in two layers. The abstract layer builds property access,
 * comparison, hashing and text from the storage operations a derived bag supplies. TParamValues
 * supplies them with a vector in insertion order, where an entry holds its name as given and a
 * case-folded key, and with an index that has to be told of additions and removals. Lookups go
 * through the index once it is active and scan the vector before that.
 */
#include "platform/core/ParamValues.h"

#include <algorithm>

#include "platform/core/Collections.h"
#include "platform/core/Exceptions.h"
#include "platform/text/Text.h"

namespace vt {

std::string IParamValues::GetNamesText() { return Join(GetNames(), ","); }

void IParamValues::Assign(IParamValues* source) {
  if (!source) return;
  // Entries of this bag that source lacks stay as they are.
  for (auto& n : source->GetNames()) Set_Value(n, source->Get_Value(n));
}

// Properties of the base object win over entries. An entry's id is 100 plus its position in
// GetNames, so the third name gives 102, and removing an earlier entry shifts it.
int TAbstractParamValues::MapPropName(const std::string& name) {
  int base = TBaseObject::MapPropName(name);
  if (base >= 0) return base;
  if (!CheckValue(name)) return -1;
  auto names = GetNames();
  for (size_t i = 0; i < names.size(); ++i)
    if (SameText(names[i], name)) return int(100 + i);
  return -1;
}

Variant TAbstractParamValues::Get_PropValue(const std::string& name) {
  if (CheckValue(name)) return Get_Value(name);
  return TBaseObject::Get_PropValue(name);
}

void TAbstractParamValues::Set_PropValue(const std::string& name, const Variant& value) {
  if (TBaseObject::MapPropName(name) >= 0) return TBaseObject::Set_PropValue(name, value);
  Set_Value(name, value);
}

Ptr<IList> TAbstractParamValues::EnumProps() {
  auto list = TBaseObject::EnumProps();
  for (auto& n : GetNames()) AddPropRow(list.get(), n, pkVariant, Get_Value(n));
  return list;
}

bool TAbstractParamValues::Equals(IObject* other) {
  auto o = Query<IParamValues>(other);
  if (!o) return false;
  if (o.get() == static_cast<IParamValues*>(this)) return true;
  if (o->GetCount() != GetCount()) return false;
  // With equal counts and names unique within a bag, finding each name of this bag in the other is
  // enough.
  for (auto& n : GetNames()) {
    if (!o->CheckValue(n)) return false;
    if (!ValuesEqual(Get_Value(n), o->Get_Value(n))) return false;
  }
  return true;
}

std::size_t TAbstractParamValues::HashCode() {
  // Sum of entry hashes: independent of the order of entries.
  std::size_t h = 0;
  // The name is folded so that bags differing only in the case of their names hash alike.
  for (auto& n : GetNames()) h += std::hash<std::string>()(FoldCase(n)) * 31 + ValueHash(Get_Value(n));
  return h;
}

std::string TAbstractParamValues::ToString() {
  std::string s;
  for (auto& n : GetNames()) {
    if (!s.empty()) s += ';';
    auto v = Get_Value(n);
    // Interfaces and arrays are shown by type because AsString raises for them: "A=1;B=<Array>".
    s += n + "=" + (v.IsInterface() || v.IsArray() ? std::string("<") + VarTypeName(v.type()) + ">" : v.AsString());
  }
  return s;
}

Ptr<IObject> TAbstractParamValues::Clone() { return CloneBag().as<IObject>(); }

TParamValues::TParamValues(std::initializer_list<std::pair<std::string, Variant>> entries) {
  for (auto& e : entries) Set_Value(e.first, e.second);
}

TParamValues::TParamValues(const std::vector<std::string>& names, const std::vector<Variant>& values) {
  if (names.size() != values.size())
    throw EIllegalArgumentException("TParamValues", "Create", "число имён не совпадает с числом значений");
  // A repeated name keeps its first position and takes the last value.
  for (size_t i = 0; i < names.size(); ++i) Set_Value(names[i], values[i]);
}

TParamValues::Entry* TParamValues::find(const std::string& name) {
  if (index_.Active()) {
    const int i = index_.Find(entries_, FoldCase(name));
    return i < 0 ? nullptr : &entries_[size_t(i)];
  }
  // Exact match first: the common case needs no case folding.
  for (auto& e : entries_)
    if (e.name == name) return &e;
  auto k = FoldCase(name);
  for (auto& e : entries_)
    if (e.key == k) return &e;
  return nullptr;
}

Variant TParamValues::Get_Value(const std::string& name) {
  auto* e = find(name);
  return e ? e->value : Variant();
}

void TParamValues::Set_Value(const std::string& name, const Variant& value) {
  if (!index_.Active())
    for (auto& e : entries_)
      if (e.name == name) {
        e.value = value;
        return;
      }
  // The name folded once, for the search and for a new entry.
  std::string k = FoldCase(name);
  if (const int i = index_.Find(entries_, k); i >= 0) {
    // The entry keeps its place and first spelling: setting "ID" after "Id" leaves "Id".
    entries_[size_t(i)].value = value;
    return;
  }
  entries_.push_back({name, std::move(k), value, index_.NextStamp()});
  // The index is told after the push, when the entry already stands at its position.
  index_.Added(entries_);
}

bool TParamValues::CheckValue(const std::string& name) { return find(name) != nullptr; }

bool TParamValues::Remove(const std::string& name) {
  auto* e = find(name);
  if (!e) return false;
  // Must come before the erase, which destroys the key and invalidates e.
  index_.Removed(e->key);
  entries_.erase(entries_.begin() + (e - entries_.data()));
  return true;
}

std::vector<std::string> TParamValues::GetNames() {
  std::vector<std::string> r;
  r.reserve(entries_.size());
  for (auto& e : entries_) r.push_back(e.name);
  return r;
}

Ptr<IParamValues> TParamValues::CloneBag() {
  auto c = Make<TParamValues>();
  c->entries_ = entries_;
  // The index is copied with the entries because its answers are positions in them.
  c->index_ = index_;
  return c;
}

Ptr<IParamValues> NewParams() { return Make<TParamValues>(); }
Ptr<IParamValues> NewParams(std::initializer_list<std::pair<std::string, Variant>> entries) {
  return Make<TParamValues>(entries);
}

}  // namespace vt
