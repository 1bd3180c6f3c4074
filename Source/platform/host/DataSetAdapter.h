#pragma once
// The host's adapter over a dataset: what controllers hand to scripts and to
// the host in place of a dataset (a layer's or a temporary one). The adapter
// holds the dataset and, when it owns it, closes and finalizes it when the
// adapter goes; otherwise the dataset is left as it is. The cursor and the
// values are those of the dataset itself.

#include <string>
#include <vector>

#include "platform/core/BaseObject.h"
#include "platform/core/Variant.h"

namespace vt {

class TStaticSet;

class TDataSetAdapter : public TBaseObject {
 public:
  // project: the project the adapter is made for (may be nil).
  TDataSetAdapter(Ptr<TStaticSet> dataSet, bool ownsDataSet, Ptr<IInterface> project = nullptr);
  ~TDataSetAdapter() override;

  TStaticSet* DataSet() const noexcept { return dataSet_.get(); }
  bool OwnsDataSet() const noexcept { return owns_; }
  void SetOwnsDataSet(bool owns) noexcept { owns_ = owns; }
  const Ptr<IInterface>& Project() const noexcept { return project_; }

  // Rows of the dataset's current view (0 for a closed dataset).
  int RecordCount() const;
  std::vector<std::string> FieldNames() const;
  // The value of a field in a row of the view (0-based); raises
  // EIndexOutOfBoundsException for a row out of range and EDataSetError
  // for an unknown field.
  Variant Value(int row, const std::string& fieldName) const;

 protected:
  void DoFinalize() override;

 private:
  void release();
  Ptr<TStaticSet> dataSet_;
  bool owns_ = false;
  Ptr<IInterface> project_;
};

// A new adapter over the dataset (nil for a nil dataset). Once the
// automation layer is loaded the adapter is also dispatchable (IStaticSet).
Ptr<TDataSetAdapter> GetDataSetAdapter(const Ptr<IInterface>& project, const Ptr<TStaticSet>& dataSet,
                                       bool ownsDataSet);

// What GetDataSetAdapter makes: the automation layer sets its dispatchable
// adapter here when it loads.
using TDataSetAdapterMaker = Ptr<TDataSetAdapter> (*)(const Ptr<IInterface>& project, const Ptr<TStaticSet>& dataSet,
                                                      bool ownsDataSet);
void SetDataSetAdapterMaker(TDataSetAdapterMaker maker);

}  // namespace vt
