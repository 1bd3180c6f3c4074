#pragma once
// Enumeration names in data: a layer keeps enumeration fields (type 8) and
// multi-enumeration fields (type 18) as integers; the dereference objects
// write the value's name, or the names of its set bits, into a text field.
// The layer's own enumeration texts and the dereference controller of the
// behaviour both use them.
//
//   TEnumList list;
//   list.Add(std::make_unique<TEnumDereference>(8, source, target, store.GetEnum(id)));
//   list.CalcValues(copy);   // once per record, e.g. from the pump hook

#include <memory>
#include <vector>

#include "platform/dataset/StaticSet.h"

namespace vt {

// One enumeration field: the source field (integer, read at the source's
// current or read record), the target field (text, written at its dataset's
// current record) and the enumeration's items (EnumRef, Val, Name), owned.
class TEnumDereference {
 public:
  // kind: 8 or 18. enumData may be nil or empty: nothing is ever found.
  TEnumDereference(int kind, TField* source, TField* target, Ptr<TStaticSet> enumData);
  virtual ~TEnumDereference();
  TEnumDereference(const TEnumDereference&) = delete;
  TEnumDereference& operator=(const TEnumDereference&) = delete;

  // The item whose "Val" is the source value gives its "Name" to the
  // target; with no such item (or a null source) the target is left as it
  // is.
  virtual void CalcValue();

  // Writes go into this record of the target's dataset (NoBuffer: the
  // target dataset's current record), for callers that fill records
  // without moving its cursor.
  void SetTargetBuffer(TRecordBuffer buf) noexcept { targetBuf_ = buf; }
  int Kind() const noexcept { return kind_; }
  TField* Source() const noexcept { return source_; }
  TField* Target() const noexcept { return target_; }

 protected:
  void writeTarget(const Variant& value);
  int kind_;
  TRecordBuffer targetBuf_ = NoBuffer;
  TField* source_;
  TField* target_;
  Ptr<TStaticSet> enumData_;
  TField* name_ = nullptr;  // "Name" of the items, nil without items
};

// A multi-enumeration: the item at position i (0-based, in value order)
// is listed when bit i of the source value is set (positions 0 to 31); the
// target gets the listed names joined by "; ", empty for none.
class TMultiEnumDereference : public TEnumDereference {
 public:
  using TEnumDereference::TEnumDereference;
  void CalcValue() override;
};

// The dereferences of one dataset, run in list order.
class TEnumList {
 public:
  void Add(std::unique_ptr<TEnumDereference> item) { items_.push_back(std::move(item)); }
  int Count() const noexcept { return static_cast<int>(items_.size()); }
  bool Empty() const noexcept { return items_.empty(); }
  TEnumDereference& Item(int i) const { return *items_.at(static_cast<std::size_t>(i)); }
  // Every item's CalcValue; dataSet is the dataset whose record is being
  // filled (the targets' dataset).
  void CalcValues(TStaticSet& dataSet);

 private:
  std::vector<std::unique_ptr<TEnumDereference>> items_;
};

}  // namespace vt
