/*
 * Compiles a filter text once and resolves the names in it to store columns, so that testing a
 * record only has to read those columns from the raw buffer and evaluate the compiled expression.
 */
#include "lib/handbooks/RecordMatch.h"

#include "platform/core/Exceptions.h"
#include "platform/expr/Expression.h"

namespace vt {

TRecordMatchObjectByFilter::TRecordMatchObjectByFilter(ILayer& layer, const std::string& filter) {
  TStaticSet* data = layer.GetData();
  if (!data) throw Exception("TRecordMatchObjectByFilter.Create: у слоя нет данных");
  compile(*data, filter);
}

TRecordMatchObjectByFilter::TRecordMatchObjectByFilter(TStaticSet& data, const std::string& filter) {
  compile(data, filter);
}

TRecordMatchObjectByFilter::~TRecordMatchObjectByFilter() = default;

void TRecordMatchObjectByFilter::compile(TStaticSet& data, const std::string& filter) {
  expr_ = CompileFilter(filter);
  TRelation& r = data.Relation();
  // The columns are pushed in the order of Identifiers(), because RecordMatch uses the index the
  // evaluator hands it as a position in columns_.
  for (const std::string& name : expr_->Identifiers()) columns_.push_back(&r.SectorByName(name));
}

bool TRecordMatchObjectByFilter::RecordMatch(TRecordBuffer buffer) const {
  const Variant v =
      expr_->Evaluate([&](int i) { return columns_[static_cast<std::size_t>(i)]->GetBufVariant(buffer); });
  if (v.type() == VarType::Boolean) return v.AsBool();
  return v.IsNumeric() && v.AsDouble() == 1;
}

const std::string& TRecordMatchObjectByFilter::Filter() const { return expr_->Text(); }

}  // namespace vt
