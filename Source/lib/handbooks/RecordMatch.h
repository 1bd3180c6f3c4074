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
#include "platform/dataset/StaticSet.h"

namespace vt {

class TCompiledExpr;

class TRecordMatchObjectByFilter : public TBaseObject {
 public:
  // Compiles the filter; every field it names must be a column of the
  // layer's record store (EExpressionError for a bad text, EDataSetError
  // naming an unknown column). Raises for a layer without data.
  TRecordMatchObjectByFilter(ILayer& layer, const std::string& filter);
  // Over a bare dataset.
  TRecordMatchObjectByFilter(TStaticSet& data, const std::string& filter);
  ~TRecordMatchObjectByFilter() override;

  // True when the filter's value for the record is true (or 1).
  bool RecordMatch(TRecordBuffer buffer) const;
  const std::string& Filter() const;

 private:
  void compile(TStaticSet& data, const std::string& filter);
  std::shared_ptr<const TCompiledExpr> expr_;
  std::vector<TSector*> columns_;  // by identifier index
};

}  // namespace vt
