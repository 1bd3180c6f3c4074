#pragma once
// The parameter bag of every controller and event: named variant values in
// insertion order. Names are compared ignoring case (Cyrillic included).

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/BaseObject.h"
#include "platform/core/FoldedNameIndex.h"

namespace vt {

struct IParamValues : virtual IInterface {
  virtual Variant Get_Value(const std::string& name) = 0;  // empty when absent
  virtual void Set_Value(const std::string& name, const Variant& value) = 0;
  virtual bool CheckValue(const std::string& name) = 0;  // has the name
  virtual bool Remove(const std::string& name) = 0;
  virtual std::vector<std::string> GetNames() = 0;
  virtual int GetCount() = 0;
  virtual void Clear() = 0;
  virtual Ptr<IParamValues> CloneBag() = 0;

  // Typed access, built on the operations above.
  bool HasValue(const std::string& name) { return CheckValue(name); }
  std::string AsString(const std::string& name) { return Get_Value(name).AsString(); }
  int AsInteger(const std::string& name) { return Get_Value(name).AsInt(); }
  std::int64_t AsInt64(const std::string& name) { return Get_Value(name).AsInt64(); }
  double AsFloat(const std::string& name) { return Get_Value(name).AsDouble(); }
  bool AsBoolean(const std::string& name) { return Get_Value(name).AsBool(); }
  Ptr<IInterface> AsInterface(const std::string& name) { return Get_Value(name).AsInterface(); }
  template <class T>
  Ptr<T> AsItf(const std::string& name) {
    return Get_Value(name).AsItf<T>();
  }
  // An object reference kept in the bag (as its interface); nil when absent.
  Ptr<IObject> AsObject(const std::string& name) { return Get_Value(name).AsItf<IObject>(); }
  void SetAsString(const std::string& name, const std::string& v) { Set_Value(name, Variant(v)); }
  void SetAsInteger(const std::string& name, std::int64_t v) { Set_Value(name, Variant(v)); }
  void SetAsFloat(const std::string& name, double v) { Set_Value(name, Variant(v)); }
  void SetAsBoolean(const std::string& name, bool v) { Set_Value(name, Variant(v)); }
  void SetAsInterface(const std::string& name, IInterface* v) { Set_Value(name, Variant(v)); }
  void SetAsObject(const std::string& name, IObject* v) { Set_Value(name, Variant(static_cast<IInterface*>(v))); }
  // Names as comma text ("A,B,C").
  std::string GetNamesText();
  // Copies every entry of source into this bag (replacing).
  void Assign(IParamValues* source);
};

// Base whose storage operations a derived bag supplies.
class TAbstractParamValues : public TBaseObject, public virtual IParamValues {
 public:
  // Entries are also reachable as properties of the object.
  int MapPropName(const std::string& name) override;
  Variant Get_PropValue(const std::string& name) override;
  void Set_PropValue(const std::string& name, const Variant& value) override;
  Ptr<IList> EnumProps() override;

  // Equal when both hold the same names with equal values, in any order.
  bool Equals(IObject* other) override;
  std::size_t HashCode() override;
  std::string ToString() override;
  Ptr<IObject> Clone() override;
};

class TParamValues : public TAbstractParamValues {
 public:
  TParamValues() = default;
  TParamValues(std::initializer_list<std::pair<std::string, Variant>> entries);
  TParamValues(const std::vector<std::string>& names, const std::vector<Variant>& values);

  Variant Get_Value(const std::string& name) override;
  void Set_Value(const std::string& name, const Variant& value) override;
  bool CheckValue(const std::string& name) override;
  bool Remove(const std::string& name) override;
  std::vector<std::string> GetNames() override;
  int GetCount() override { return static_cast<int>(entries_.size()); }
  void Clear() override {
    entries_.clear();
    index_.Clear();
  }
  Ptr<IParamValues> CloneBag() override;

 protected:
  void DoFinalize() override { Clear(); }

 private:
  struct Entry {
    std::string name, key;
    Variant value;
    std::uint64_t stamp = 0;
  };
  Entry* find(const std::string& name);
  std::vector<Entry> entries_;
  TFoldedNameIndex index_;
};

// A new empty bag, or one filled from name/value pairs.
Ptr<IParamValues> NewParams();
Ptr<IParamValues> NewParams(std::initializer_list<std::pair<std::string, Variant>> entries);

}  // namespace vt
