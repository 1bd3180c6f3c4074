#pragma once
// What narrows the records of a handbook: record matchers that test one raw
// record buffer of the handbook's dataset at a time (by the owner's values,
// by document state, by a filter expression), and the temporary filtering
// of a layer's dataset by a list of its records.
//
//   TFilterLayerForEntityList only(*layer, records);  // until it goes
//   layer->GetData()->GroupData(...);

#include <string>
#include <unordered_set>
#include <vector>

#include "lib/handbooks/RecordMatch.h"
#include "lib/layer/LayerItf.h"
#include "platform/automation/Dispatch.h"
#include "platform/dataset/StaticSet.h"

namespace vt {

struct IHandbookField;

// Equality of two values: of different kinds by their texts; two doubles
// within 1e-11 of each other; otherwise the variant comparison.
bool VarEquals(const Variant& a, const Variant& b);

// Compares the columns of the handbook's dataset with the owner's values.
class TRecordMatchObjectByDataFields : public TBaseObject, public virtual IRecordMatchObject {
 public:
  // Values from the owner record buffer when given (>= 0), else from the
  // owner fields' current values; a context pair whose value is null is
  // left out. Pairs whose fields are not cached are read by name.
  TRecordMatchObjectByDataFields(const std::vector<Ptr<IHandbookField>>& pairs, TStaticSet& owner,
                                 TStaticSet& handbook, TRecordBuffer ownerBuffer = -1);
  bool RecordMatch(TRecordBuffer buffer) const override;
  int Count() const noexcept { return static_cast<int>(sectors_.size()); }

 private:
  std::vector<TSector*> sectors_;
  std::vector<Variant> values_;
};

// Matches documents by their state: mask bit 0 not yet accepted, bit 1
// accepted, bit 2 rejected. Records without a state (DocStateRef null) and
// datasets without the three state columns always match.
class TRecordMatchObjectByState : public TBaseObject, public virtual IRecordMatchObject {
 public:
  TRecordMatchObjectByState(ILayer& layer, int states);
  TRecordMatchObjectByState(TStaticSet& data, int states);
  bool RecordMatch(TRecordBuffer buffer) const override;

 private:
  void init(TStaticSet& data, int states);
  TSector* docState_ = nullptr;
  TSector* acceptDate_ = nullptr;
  TSector* rejectDate_ = nullptr;
  bool matchAll_ = false, matchAccepted_ = false, matchRejected_ = false, matchUnaccepted_ = false;
};

// Shows only the records of a list in a layer's dataset while it lives;
// the previous record filter, filter text and switch come back when it
// goes. Raises, leaving the dataset unchanged, when the dataset has no
// "$EntityIndex".
class TFilterLayerForEntityList {
 public:
  TFilterLayerForEntityList(ILayer& layer, const Ptr<IList>& records);
  ~TFilterLayerForEntityList();
  TFilterLayerForEntityList(const TFilterLayerForEntityList&) = delete;
  TFilterLayerForEntityList& operator=(const TFilterLayerForEntityList&) = delete;

 private:
  Ptr<ILayer> layer_;
  Ptr<IList> records_;
  std::unordered_set<std::int64_t> handles_;
  TFilterRecordHook previous_;
  TSector* entityIndex_ = nullptr;
  std::string previousFilter_;
  bool previousFiltered_ = false;
};

}  // namespace vt
