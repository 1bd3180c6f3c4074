#pragma once
// Collections of the object model, thin over the standard library. Values
// are variants; interfaces that are IObject compare by Equals/HashCode.

#include <string>
#include <unordered_map>
#include <vector>

#include "platform/core/BaseObject.h"
#include "platform/core/FoldedNameIndex.h"

namespace vt {

// Equality and hash of values as collections see them: objects by their
// Equals and HashCode, everything else by value.
bool ValuesEqual(const Variant& a, const Variant& b);
std::size_t ValueHash(const Variant& v);

struct IIterator : virtual IInterface {
  virtual bool HasNext() = 0;
  virtual Variant Next() = 0;
};

struct ICollection : virtual IInterface {
  virtual int Count() = 0;
  virtual bool Contains(const Variant& v) = 0;
  virtual Ptr<IIterator> Iterator() = 0;
  virtual void Clear() = 0;
};

struct IList : virtual ICollection {
  virtual Variant Get(int index) = 0;
  virtual void Set(int index, const Variant& v) = 0;
  virtual int Add(const Variant& v) = 0;
  virtual void Insert(int index, const Variant& v) = 0;
  virtual void Delete(int index) = 0;
  virtual int IndexOf(const Variant& v) = 0;
  virtual bool Remove(const Variant& v) = 0;
};

struct ISet : virtual ICollection {
  virtual bool Add(const Variant& v) = 0;  // false when already present
  virtual bool Remove(const Variant& v) = 0;
};

struct IStringKeyMap : virtual IInterface {
  virtual Variant Get(const std::string& key) = 0;  // empty when absent
  virtual void Put(const std::string& key, const Variant& v) = 0;
  virtual bool ContainsKey(const std::string& key) = 0;
  virtual bool Remove(const std::string& key) = 0;
  virtual std::vector<std::string> Keys() = 0;  // insertion order
  virtual int Count() = 0;
  virtual void Clear() = 0;
};

struct IMap : virtual IInterface {
  virtual Variant Get(const Variant& key) = 0;
  virtual void Put(const Variant& key, const Variant& v) = 0;
  virtual bool ContainsKey(const Variant& key) = 0;
  virtual bool Remove(const Variant& key) = 0;
  virtual std::vector<Variant> Keys() = 0;
  virtual int Count() = 0;
  virtual void Clear() = 0;
};

// Iterator over a snapshot of values.
class TVectorIterator : public TBaseObject, public virtual IIterator {
 public:
  explicit TVectorIterator(std::vector<Variant> items) : items_(std::move(items)) {}
  bool HasNext() override { return pos_ < items_.size(); }
  Variant Next() override;

 private:
  std::vector<Variant> items_;
  std::size_t pos_ = 0;
};

// Base of lists: everything but storage is written over Get/Count.
class TAbstractList : public TBaseObject, public virtual IList {
 public:
  bool Contains(const Variant& v) override { return IndexOf(v) >= 0; }
  int IndexOf(const Variant& v) override;
  bool Remove(const Variant& v) override;
  Ptr<IIterator> Iterator() override;
  bool Equals(IObject* other) override;
  std::size_t HashCode() override;

 protected:
  [[noreturn]] void OutOfBounds(const char* method, int index);
};

class TArrayList : public TAbstractList {
 public:
  TArrayList() = default;
  explicit TArrayList(std::vector<Variant> items) : items_(std::move(items)) {}
  int Count() override { return static_cast<int>(items_.size()); }
  Variant Get(int index) override;
  void Set(int index, const Variant& v) override;
  int Add(const Variant& v) override;
  void Insert(int index, const Variant& v) override;
  void Delete(int index) override;
  void Clear() override { items_.clear(); }
  Ptr<IObject> Clone() override;
  const std::vector<Variant>& Items() const { return items_; }

 protected:
  void DoFinalize() override { items_.clear(); }

 private:
  std::vector<Variant> items_;
};

// A set view over a list: adding keeps values unique by ValuesEqual.
class TListToSetAdapter : public TBaseObject, public virtual ISet {
 public:
  explicit TListToSetAdapter(Ptr<IList> list = nullptr);
  int Count() override { return list_->Count(); }
  bool Contains(const Variant& v) override { return list_->Contains(v); }
  Ptr<IIterator> Iterator() override { return list_->Iterator(); }
  void Clear() override { list_->Clear(); }
  bool Add(const Variant& v) override;
  bool Remove(const Variant& v) override { return list_->Remove(v); }
  Ptr<IList> List() const { return list_; }

 private:
  Ptr<IList> list_;
};

// Map from text keys (insertion order kept); case-insensitive by default.
class TStringKeyMap : public TBaseObject, public virtual IStringKeyMap {
 public:
  explicit TStringKeyMap(bool caseSensitive = false) : caseSensitive_(caseSensitive) {}
  Variant Get(const std::string& key) override;
  void Put(const std::string& key, const Variant& v) override;
  bool ContainsKey(const std::string& key) override;
  bool Remove(const std::string& key) override;
  std::vector<std::string> Keys() override;
  int Count() override { return static_cast<int>(order_.size()); }
  void Clear() override;

 protected:
  void DoFinalize() override { Clear(); }

 private:
  std::string keyOf(const std::string& key) const;
  bool caseSensitive_;
  std::vector<std::string> order_;  // original keys, insertion order
  std::unordered_map<std::string, std::pair<std::string, Variant>> map_;
};

// Hash map whose keys are compared by ValuesEqual / ValueHash.
class THashMap : public TBaseObject, public virtual IMap {
 public:
  Variant Get(const Variant& key) override;
  void Put(const Variant& key, const Variant& v) override;
  bool ContainsKey(const Variant& key) override;
  bool Remove(const Variant& key) override;
  std::vector<Variant> Keys() override;
  int Count() override { return count_; }
  void Clear() override;

 protected:
  void DoFinalize() override { Clear(); }

 private:
  struct Slot {
    Variant key, value;
  };
  std::unordered_map<std::size_t, std::vector<Slot>> buckets_;
  int count_ = 0;
};

// Named interfaces in insertion order; names compared ignoring case.
class TInterfaceMap : public TBaseObject {
 public:
  Ptr<IInterface> Get(const std::string& name) const;
  void Put(const std::string& name, Ptr<IInterface> value);
  bool Contains(const std::string& name) const;
  bool Remove(const std::string& name);
  int Count() const { return static_cast<int>(items_.size()); }
  const std::string& NameAt(int index) const;
  Ptr<IInterface> ItemAt(int index) const;
  int IndexOf(const std::string& name) const;
  void Clear() {
    items_.clear();
    index_.Clear();
  }
  // The entries are the map's named properties (ahead of the base
  // object's): object paths reach an entry by its name; a name it does not
  // hold reads as Null.
  int MapPropName(const std::string& name) override;
  Variant Get_PropValue(const std::string& name) override;
  Ptr<IList> EnumProps() override;

 protected:
  void DoFinalize() override { Clear(); }

 private:
  struct Item {
    std::string name, key;
    Ptr<IInterface> value;
    std::uint64_t stamp = 0;
  };
  std::vector<Item> items_;
  TFoldedNameIndex index_;
};

// List of interfaces with identity lookups.
class TInterfaceListEx : public TBaseObject {
 public:
  int Count() const { return static_cast<int>(items_.size()); }
  Ptr<IInterface> Get(int index) const;
  void Set(int index, Ptr<IInterface> item);
  int Add(Ptr<IInterface> item);
  void Insert(int index, Ptr<IInterface> item);
  void Delete(int index);
  int IndexOf(const IInterface* item) const;
  bool Remove(const IInterface* item);
  void Clear() { items_.clear(); }
  template <class T>
  Ptr<T> GetAs(int index) const {
    return Query<T>(Get(index));
  }
  const std::vector<Ptr<IInterface>>& Items() const { return items_; }

 protected:
  void DoFinalize() override { Clear(); }

 private:
  std::vector<Ptr<IInterface>> items_;
};

// Boxed values: objects that compare and hash by their value.
class TStringValue : public TBaseObject {
 public:
  explicit TStringValue(std::string v) : value_(std::move(v)) {}
  const std::string& Value() const { return value_; }
  bool Equals(IObject* other) override;
  std::size_t HashCode() override;
  std::string ToString() override { return value_; }
  Ptr<IObject> Clone() override { return Make<TStringValue>(value_); }

 private:
  std::string value_;
};

class TIntegerValue : public TBaseObject {
 public:
  explicit TIntegerValue(std::int64_t v) : value_(v) {}
  std::int64_t Value() const { return value_; }
  bool Equals(IObject* other) override;
  std::size_t HashCode() override;
  std::string ToString() override { return std::to_string(value_); }
  Ptr<IObject> Clone() override { return Make<TIntegerValue>(value_); }

 private:
  std::int64_t value_;
};

// Boxes a value as an object: integers as TIntegerValue, texts and other
// scalars as TStringValue, interfaces as they are.
Ptr<IInterface> PackValue(const Variant& v);

// Index of a text in a table of texts (exact match), -1 when absent.
int IndexOfString(std::string_view text, const std::vector<std::string>& table);
int IndexOfString(std::string_view text, std::initializer_list<const char*> table);

// One canonical reference per value: the first object registered that
// Equals obj is answered for every later equal one.
Ptr<IObject> FixReference(Ptr<IObject> obj);

}  // namespace vt
