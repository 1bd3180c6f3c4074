#pragma once
// Record matchers: a filter text of the dataset language compiled once
// against the record store of a layer's dataset and then tested on single
// record buffers of that store, whether or not they are in the dataset's
// current view (records of the update log, records filtered out).
//
//   TRecordMatchObjectByFilter match(layer, "[Код] = 5");
//   if (match.RecordMatch(buffer)) ...

#include <memory>
#include <string>
#include <vector>

#include "lib/layer/LayerItf.h"
#include "platform/automation/Dispatch.h"
#include "platform/dataset/StaticSet.h"

namespace vt {

class TCompiledExpr;

// A test of one raw record buffer of the dataset the matcher was made for.
struct IRecordMatchObject : virtual IObject {
  virtual bool RecordMatch(TRecordBuffer buffer) const = 0;
};

class TRecordMatchObjectByFilter : public TBaseObject, public virtual IRecordMatchObject {
 public:
  // Compiles the filter; every field it names must be a column of the
  // layer's record store (EExpressionError for a bad text, EDataSetError
  // naming an unknown column). Raises for a layer without data.
  TRecordMatchObjectByFilter(ILayer& layer, const std::string& filter);
  // Over a bare dataset.
  TRecordMatchObjectByFilter(TStaticSet& data, const std::string& filter);
  ~TRecordMatchObjectByFilter() override;

  // True exactly when the filter's value for the record is true or 1 (a
  // result of 2 does not match).
  bool RecordMatch(TRecordBuffer buffer) const override;
  const std::string& Filter() const;

 private:
  void compile(TStaticSet& data, const std::string& filter);
  std::shared_ptr<const TCompiledExpr> expr_;
  std::vector<TSector*> columns_;  // by identifier index
};

}  // namespace vt

VT_INTERFACE_ID(vt::IRecordMatchObject, "{04311D3E-3FB8-4F68-A13B-D6FE4D313407}")
