#pragma once
// TGroupDataSet: the common base of the description classes. It owns one
// in-memory dataset (cached updates on) and forwards the cursor operations
// to it. TGenStaticSet: a dataset that gives every new record whose ID is
// null the next negative number (-1, -2, ...).

#include <string>

#include "lib/layer/LayerDescriptionItf.h"
#include "platform/dataset/StaticSet.h"

namespace vt {

class TGenStaticSet : public TStaticSet {
 public:
  TGenStaticSet();
  // The last number given; the next new record gets Counter() - 1.
  int Counter() const noexcept { return counter_; }
  void SetCounter(int value) noexcept { counter_ = value; }

 private:
  void initNewRecord();
  int counter_ = 0;
};

class TGroupDataSet : public TBaseObject, public virtual IGroupDataSet {
 public:
  // useGenerating: the dataset is a TGenStaticSet.
  explicit TGroupDataSet(bool useGenerating = false);
  ~TGroupDataSet() override;

  TStaticSet& DataSet() const noexcept { return *data_; }
  const Ptr<TStaticSet>& DataPtr() const noexcept { return data_; }
  bool FieldsInitialised() const noexcept { return fieldsInitialised_; }

  // Widens one string column keeping all rows (and the current record).
  void EnlargeStrField(TField* field, int newSize);

  // IGroupDataSet
  bool GetEOF() override;
  int GetRecordCount() override;
  void First() override;
  void Next() override;
  void Prior() override;
  void Insert() override;
  void Edit() override;
  void Append() override;
  void Delete() override;
  void Post() override;
  void Cancel() override;
  TField* FieldByName(const std::string& name) override;
  void GroupData(TStaticSet* source, const std::string& mapping) override;
  TField* FindField(const std::string& name) override;
  bool Locate(const std::string& keyFields, const Variant& values, unsigned options = 0) override;

 protected:
  // After open: descendants look their columns up, then call the base.
  virtual void InitFields();
  // Every operation of the dataset (before and after); the base runs
  // InitFields after open and clears the initialised flag before close.
  virtual void DataSetOperation(int operation, bool after);
  // Every record copied into the dataset (pumping, grouping, loading).
  virtual void PumpRecord(TRecordBuffer buffer) {}
  // Detaches the hooks from the dataset (destructors of descendants).
  void DisconnectHooks();
  void DoFinalize() override;

 private:
  Ptr<TStaticSet> data_;
  TOperationHook chained_;
  bool fieldsInitialised_ = false;
};

// Gives target the fields of source (closing it), opens it and copies the
// rows of source as rows without pending changes: every row but deleted
// ones with allRows, else the rows source shows (filter and range).
void CopyDataSet(TStaticSet& target, TStaticSet& source, bool allRows = true);
// Gives target the structure of source (reopened empty) and copies the rows of
// source whose keyField equals key, as unchanged rows. The view of source
// (order, filter, range) is left as it was.
void CopyRowsOfKey(TStaticSet& target, TStaticSet& source, const std::string& keyField, const Variant& key);

}  // namespace vt
