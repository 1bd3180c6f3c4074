/*
 * Implements the lists, maps, boxed values and the table of shared references, all resting on one
 * notion of equality. ValuesEqual and ValueHash let objects decide by their own Equals and
 * HashCode, and list search, list comparison and the hash map go through this pair. The
 * string-keyed maps work on folded names instead while keeping the spelling first given.
 * FixReference uses the objects' hash and equality directly to return one representative for equal
 * objects, under a lock.
 */
#include "platform/core/Collections.h"

#include <mutex>

#include "platform/core/Exceptions.h"
#include "platform/core/GlobalState.h"
#include "platform/text/Text.h"

namespace vt {

// Two interfaces are equal when they are the same pointer or when both are IObject and the left
// one's Equals agrees; a null interface equals only another null. Other pairs, including an
// interface against a plain value, use the Variant comparison.
bool ValuesEqual(const Variant& a, const Variant& b) {
  if (a.IsInterface() && b.IsInterface()) {
    IInterface* x = a.InterfaceRaw();
    IInterface* y = b.InterfaceRaw();
    if (x == y) return true;
    if (!x || !y) return false;
    auto ox = Query<IObject>(x);
    auto oy = Query<IObject>(y);
    if (ox && oy) return ox->Equals(oy.get());
    return false;
  }
  return a == b;
}

// Must stay in step with ValuesEqual: values that compare equal have to hash equal, or THashMap
// would look for them in the wrong bucket. Null interfaces and those without IObject use the
// Variant's own hash.
std::size_t ValueHash(const Variant& v) {
  if (v.IsInterface() && v.InterfaceRaw()) {
    if (auto o = Query<IObject>(v.InterfaceRaw())) return o->HashCode();
  }
  return v.Hash();
}

Variant TVectorIterator::Next() {
  if (pos_ >= items_.size()) throw EIndexOutOfBoundsException(this, "Next", "итератор исчерпан");
  return items_[pos_++];
}

int TAbstractList::IndexOf(const Variant& v) {
  int n = Count();
  for (int i = 0; i < n; ++i)
    if (ValuesEqual(Get(i), v)) return i;
  return -1;
}

bool TAbstractList::Remove(const Variant& v) {
  int i = IndexOf(v);
  if (i < 0) return false;
  Delete(i);
  return true;
}

// Walks a snapshot taken now, so the list may be changed during the iteration; the iterator does
// not see such changes.
Ptr<IIterator> TAbstractList::Iterator() {
  std::vector<Variant> snap;
  int n = Count();
  snap.reserve(size_t(n));
  for (int i = 0; i < n; ++i) snap.push_back(Get(i));
  return Make<TVectorIterator>(std::move(snap));
}

bool TAbstractList::Equals(IObject* other) {
  auto l = Query<IList>(other);
  if (!l) return false;
  if (l.get() == static_cast<IList*>(this)) return true;
  int n = Count();
  if (l->Count() != n) return false;
  for (int i = 0; i < n; ++i)
    if (!ValuesEqual(Get(i), l->Get(i))) return false;
  return true;
}

// Order matters, as in Equals: an empty list gives 17, and a list with one element of hash h gives
// 17 * 31 + h = 527 + h. Since the result depends on the content, a list used as a THashMap key
// must not be changed while it is stored there.
std::size_t TAbstractList::HashCode() {
  std::size_t h = 17;
  int n = Count();
  for (int i = 0; i < n; ++i) h = h * 31 + ValueHash(Get(i));
  return h;
}

void TAbstractList::OutOfBounds(const char* method, int index) {
  throw EIndexOutOfBoundsException(this, method, "индекс " + std::to_string(index) + " вне границ списка (" +
                                                     std::to_string(Count()) + ")");
}

Variant TArrayList::Get(int index) {
  if (index < 0 || index >= Count()) OutOfBounds("Get", index);
  return items_[size_t(index)];
}
void TArrayList::Set(int index, const Variant& v) {
  if (index < 0 || index >= Count()) OutOfBounds("Set", index);
  items_[size_t(index)] = v;
}
int TArrayList::Add(const Variant& v) {
  items_.push_back(v);
  return Count() - 1;
}
void TArrayList::Insert(int index, const Variant& v) {
  // Unlike the other index checks, Count() itself is allowed here and appends: with 3 items, 3 is
  // valid and 4 raises.
  if (index < 0 || index > Count()) OutOfBounds("Insert", index);
  items_.insert(items_.begin() + index, v);
}
void TArrayList::Delete(int index) {
  if (index < 0 || index >= Count()) OutOfBounds("Delete", index);
  items_.erase(items_.begin() + index);
}
Ptr<IObject> TArrayList::Clone() { return Make<TArrayList>(items_); }

// A null list is replaced by a new empty one, so the methods can use list_ unchecked. A given list
// is shared, and duplicates already in it stay; only Add filters.
TListToSetAdapter::TListToSetAdapter(Ptr<IList> list) : list_(list ? list : Ptr<IList>(Make<TArrayList>())) {}

bool TListToSetAdapter::Add(const Variant& v) {
  if (list_->Contains(v)) return false;
  list_->Add(v);
  return true;
}

std::string TStringKeyMap::keyOf(const std::string& key) const { return caseSensitive_ ? key : FoldCase(key); }

Variant TStringKeyMap::Get(const std::string& key) {
  auto it = map_.find(keyOf(key));
  return it == map_.end() ? Variant() : it->second.second;
}
// Replacing a value keeps the first spelling and position. In a case-insensitive map, Put("Name",
// 1) then Put("NAME", 2) leaves one entry with value 2, listed by Keys as "Name".
void TStringKeyMap::Put(const std::string& key, const Variant& v) {
  auto k = keyOf(key);
  auto it = map_.find(k);
  if (it != map_.end()) {
    it->second.second = v;
    return;
  }
  map_.emplace(k, std::make_pair(key, v));
  order_.push_back(key);
}
bool TStringKeyMap::ContainsKey(const std::string& key) { return map_.count(keyOf(key)) > 0; }
bool TStringKeyMap::Remove(const std::string& key) {
  auto k = keyOf(key);
  auto it = map_.find(k);
  if (it == map_.end()) return false;
  // order_ holds the original spellings, so each is folded before it is compared. The removal is
  // therefore linear in the number of keys.
  for (auto o = order_.begin(); o != order_.end(); ++o)
    if (keyOf(*o) == k) {
      order_.erase(o);
      break;
    }
  map_.erase(it);
  return true;
}
std::vector<std::string> TStringKeyMap::Keys() { return order_; }
void TStringKeyMap::Clear() {
  map_.clear();
  order_.clear();
}

// An absent key reads as an empty Variant, just like a stored empty value; ContainsKey tells the
// two apart.
Variant THashMap::Get(const Variant& key) {
  auto b = buckets_.find(ValueHash(key));
  if (b == buckets_.end()) return Variant();
  for (auto& s : b->second)
    if (ValuesEqual(s.key, key)) return s.value;
  return Variant();
}
void THashMap::Put(const Variant& key, const Variant& v) {
  auto& bucket = buckets_[ValueHash(key)];
  for (auto& s : bucket)
    if (ValuesEqual(s.key, key)) {
      s.value = v;
      return;
    }
  bucket.push_back({key, v});
  ++count_;
}
bool THashMap::ContainsKey(const Variant& key) {
  auto b = buckets_.find(ValueHash(key));
  if (b == buckets_.end()) return false;
  for (auto& s : b->second)
    if (ValuesEqual(s.key, key)) return true;
  return false;
}
bool THashMap::Remove(const Variant& key) {
  auto b = buckets_.find(ValueHash(key));
  if (b == buckets_.end()) return false;
  for (auto it = b->second.begin(); it != b->second.end(); ++it)
    if (ValuesEqual(it->key, key)) {
      b->second.erase(it);
      // Dropping the emptied bucket invalidates both b and it, which is why the method returns
      // without continuing the loop.
      if (b->second.empty()) buckets_.erase(b);
      --count_;
      return true;
    }
  return false;
}
// Keys come out bucket by bucket, not in the order they were added.
std::vector<Variant> THashMap::Keys() {
  std::vector<Variant> r;
  for (auto& b : buckets_)
    for (auto& s : b.second) r.push_back(s.key);
  return r;
}
void THashMap::Clear() {
  buckets_.clear();
  count_ = 0;
}

Ptr<IInterface> TInterfaceMap::Get(const std::string& name) const {
  int i = IndexOf(name);
  return i < 0 ? nullptr : items_[size_t(i)].value;
}
void TInterfaceMap::Put(const std::string& name, Ptr<IInterface> value) {
  std::string key = FoldCase(name);
  const int i = index_.Find(items_, key);
  if (i >= 0) {
    items_[size_t(i)].value = std::move(value);
    return;
  }
  // A new item stores its folded key beside the given spelling, and the index is told only after
  // the item is in place. An existing name takes the branch above and keeps its spelling and
  // position.
  items_.push_back({name, std::move(key), std::move(value), index_.NextStamp()});
  index_.Added(items_);
}
bool TInterfaceMap::Contains(const std::string& name) const { return IndexOf(name) >= 0; }
bool TInterfaceMap::Remove(const std::string& name) {
  int i = IndexOf(name);
  if (i < 0) return false;
  // Has to come before the erase, because the key passed here belongs to the item being destroyed.
  index_.Removed(items_[size_t(i)].key);
  items_.erase(items_.begin() + i);
  return true;
}
const std::string& TInterfaceMap::NameAt(int index) const {
  if (index < 0 || index >= Count())
    throw EIndexOutOfBoundsException("TInterfaceMap", "NameAt", "индекс " + std::to_string(index) + " вне границ");
  return items_[size_t(index)].name;
}
Ptr<IInterface> TInterfaceMap::ItemAt(int index) const {
  if (index < 0 || index >= Count())
    throw EIndexOutOfBoundsException("TInterfaceMap", "ItemAt", "индекс " + std::to_string(index) + " вне границ");
  return items_[size_t(index)].value;
}
int TInterfaceMap::IndexOf(const std::string& name) const { return index_.Find(items_, FoldCase(name)); }

Ptr<IInterface> TInterfaceListEx::Get(int index) const {
  if (index < 0 || index >= Count())
    throw EIndexOutOfBoundsException("TInterfaceListEx", "Get", "индекс " + std::to_string(index) + " вне границ");
  return items_[size_t(index)];
}
void TInterfaceListEx::Set(int index, Ptr<IInterface> item) {
  if (index < 0 || index >= Count())
    throw EIndexOutOfBoundsException("TInterfaceListEx", "Set", "индекс " + std::to_string(index) + " вне границ");
  items_[size_t(index)] = std::move(item);
}
int TInterfaceListEx::Add(Ptr<IInterface> item) {
  items_.push_back(std::move(item));
  return Count() - 1;
}
void TInterfaceListEx::Insert(int index, Ptr<IInterface> item) {
  if (index < 0 || index > Count())
    throw EIndexOutOfBoundsException("TInterfaceListEx", "Insert", "индекс " + std::to_string(index) + " вне границ");
  items_.insert(items_.begin() + index, std::move(item));
}
void TInterfaceListEx::Delete(int index) {
  if (index < 0 || index >= Count())
    throw EIndexOutOfBoundsException("TInterfaceListEx", "Delete", "индекс " + std::to_string(index) + " вне границ");
  items_.erase(items_.begin() + index);
}
// Compares pointers only and never asks Equals, so an equal but distinct object is not found.
int TInterfaceListEx::IndexOf(const IInterface* item) const {
  for (size_t i = 0; i < items_.size(); ++i)
    if (items_[i].get() == item) return int(i);
  return -1;
}
bool TInterfaceListEx::Remove(const IInterface* item) {
  int i = IndexOf(item);
  if (i < 0) return false;
  Delete(i);
  return true;
}

// The cast yields null for a null argument or another class, so a boxed string never equals a
// boxed integer, even for "5" and 5.
bool TStringValue::Equals(IObject* other) {
  auto* o = dynamic_cast<TStringValue*>(other);
  return o && o->value_ == value_;
}
std::size_t TStringValue::HashCode() { return std::hash<std::string>()(value_); }

bool TIntegerValue::Equals(IObject* other) {
  auto* o = dynamic_cast<TIntegerValue*>(other);
  return o && o->value_ == value_;
}
std::size_t TIntegerValue::HashCode() { return std::hash<std::int64_t>()(value_); }

// Boxes a plain value as an object; interfaces pass through unchanged. Empty and Null both become
// nullptr and Booleans become integers, so the original type cannot always be recovered. Remaining
// types are stored as their text.
Ptr<IInterface> PackValue(const Variant& v) {
  switch (v.type()) {
    case VarType::Interface: return v.AsInterface();
    case VarType::Integer:
    case VarType::Boolean: return Make<TIntegerValue>(v.AsInt64());
    case VarType::Empty:
    case VarType::Null: return nullptr;
    default: return Make<TStringValue>(v.AsString());
  }
}

int IndexOfString(std::string_view text, const std::vector<std::string>& table) {
  for (size_t i = 0; i < table.size(); ++i)
    if (table[i] == text) return int(i);
  return -1;
}
int IndexOfString(std::string_view text, std::initializer_list<const char*> table) {
  int i = 0;
  for (auto* t : table) {
    if (text == t) return i;
    ++i;
  }
  return -1;
}

namespace {
struct CanonicalRefs {
  std::mutex mu;
  std::unordered_map<std::size_t, std::vector<Ptr<IObject>>> refs;
};
// The table is created on first use and never deleted, so it stays valid during static
// destruction. The registered reset only empties it, under the same lock, and it can be filled
// again afterwards.
CanonicalRefs& Canon() {
  static CanonicalRefs* c = [] {
    auto* r = new CanonicalRefs;
    RegisterGlobalReset([r] {
      std::lock_guard<std::mutex> g(r->mu);
      r->refs.clear();
    });
    return r;
  }();
  return *c;
}
}  // namespace

// Returns the first registered object equal to the given one, or registers this one and returns
// it. The table holds a strong reference, so registered objects live at least until the global
// reset.
Ptr<IObject> FixReference(Ptr<IObject> obj) {
  if (!obj) return obj;
  auto& c = Canon();
  std::lock_guard<std::mutex> g(c.mu);
  // HashCode and Equals run while the mutex is held. They must not call FixReference themselves,
  // since std::mutex is not recursive.
  auto& bucket = c.refs[obj->HashCode()];
  for (auto& r : bucket)
    if (r.get() == obj.get() || r->Equals(obj.get())) return r;
  bucket.push_back(obj);
  return obj;
}

}  // namespace vt

namespace vt {

// Held items are numbered from 1000 to stay clear of the base numbers 0 and 1: the item at
// position 2 answers 1002. Removing an earlier item shifts these numbers, so they should not be
// kept across a Remove.
int TInterfaceMap::MapPropName(const std::string& name) {
  const int i = IndexOf(name);
  return i >= 0 ? 1000 + i : TBaseObject::MapPropName(name);
}

Variant TInterfaceMap::Get_PropValue(const std::string& name) {
  const int i = IndexOf(name);
  // Items come first, so one stored as "ClassName" hides the built-in property of that name.
  if (i >= 0) return Variant(items_[size_t(i)].value);
  // A name the map does not hold reads as Null.
  if (TBaseObject::MapPropName(name) < 0) return Variant::Null();
  return TBaseObject::Get_PropValue(name);
}

Ptr<IList> TInterfaceMap::EnumProps() {
  Ptr<IList> list = TBaseObject::EnumProps();
  for (const Item& it : items_) AddPropRow(list.get(), it.name, pkInterface, Variant(it.value));
  return list;
}

}  // namespace vt
