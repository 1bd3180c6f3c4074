// Recalculation of one record: one grouping operation of a layer's solve
// info run for the current record of a dataset (a copy of it in the solve
// context's working data), so that a calculated field shown in a grid
// follows the edits of its record. Only the fields whose values changed are
// written back into the record.

#include "lib/behaviour/LayerSolver.h"
#include "lib/behaviour/LayerSolverSupport.h"
#include "lib/foundation/GeneralUtils.h"
#include "lib/foundation/LayerUtils.h"
#include "lib/layer/Layer.h"
#include "lib/layer/LayerDescriptionItf.h"
#include "platform/core/Exceptions.h"
#include "platform/dataset/FieldWrite.h"
#include "platform/host/Variables.h"
#include "platform/text/Text.h"

namespace vt {

namespace {

// The operations' current row put back on every path.
class TKeepRow {
 public:
  explicit TKeepRow(TStaticSet& ds) : ds_(ds), mark_(ds.RecordCount() > 0 ? ds.GetBookmark() : NoBuffer) {}
  ~TKeepRow() {
    try {
      if (mark_ != NoBuffer && ds_.BookmarkValid(mark_)) ds_.GotoBookmark(mark_);
    } catch (...) {
    }
  }
  TKeepRow(const TKeepRow&) = delete;
  TKeepRow& operator=(const TKeepRow&) = delete;

 private:
  TStaticSet& ds_;
  TBookmark mark_;
};

// The targets of the mapping's aggregate items ("T=sum(…)"): a grouping
// adds to what they hold, so they start empty.
std::vector<std::string> AggregateTargets(const std::string& mapping) {
  std::vector<std::string> out;
  for (const std::string& item : Split(ReplaceAll(mapping, ";", ","), ',', true, true)) {
    const std::size_t eq = item.find('=');
    if (eq == std::string::npos) continue;
    if (item.find('(', eq) != std::string::npos) out.push_back(Trim(item.substr(0, eq)));
  }
  return out;
}

void ClearFields(TStaticSet& work, const std::vector<std::string>& names) {
  std::vector<TField*> fields;
  for (const std::string& n : names)
    if (TField* f = work.FindField(n); f && f->Sector()) fields.push_back(f);
  if (fields.empty()) return;
  for (int i = 0; i < work.VisibleCount(); ++i) {
    const TRecordBuffer b = work.VisibleBuffer(i);
    for (TField* f : fields) f->Sector()->BufClear(b);
  }
  work.Relation().Touch();
}

}  // namespace

void TLayerSolver::ExecOperationInline(ILayer& layer, TStaticSet& dataSet, bool copyRecord, int operationID,
                                       TLayerSolveOperations* operations) {
  Ptr<ILayerSolveContext> context = layer.GetSolveContext();
  if (!context) return;
  TStaticSet* work = context->GetData();
  if (!work) return;
  Ptr<TLayerSolveInfo> info;
  if (!operations) {
    info = GetLayerSolveInfoOfLayer(layer, false);
    operations = &info->Operations();
  }
  TLayerSolveOperations& ops = *operations;
  TKeepRow keepOperation(ops);
  if (operationID != 0 && !ops.Locate("OperationID", Variant(operationID), 0))
    throw Exception("Не найдена операция с OperationID " + std::to_string(operationID) + " в слое " + layer.GetAlias());

  if (work->FieldCount() != dataSet.FieldCount()) {
    work->Close();
    work->AssignFields(dataSet);
    work->SetCachedUpdates(true);
    work->Open();
  }
  if (!work->Active()) work->Open();
  TStaticSet* set = &dataSet;
  if (copyRecord) {
    work->CheckBrowseMode();
    work->EmptyDataSet();
    for (int i = 0; i < work->FieldCount(); ++i) work->Fields(i)->SetRequired(false);
    work->Append();
    for (int i = 0; i < dataSet.FieldCount(); ++i) {
      TField* from = dataSet.Fields(i);
      TField* to = work->FindField(from->FieldName());
      if (to && to->Sector() && from->Sector()) SetStoredValue(*to, from->Value());
    }
    work->Post();
    set = work;
  }

  const int type = ops.GetOperationType();
  if (type == sotGroup || type == sotGroupLevel) {
    const std::string sourceName = Trim(ops.GetSourceLayerName());
    Ptr<ILayer> source = sourceName.empty() ? Ptr<ILayer>(&layer) : context->GetSourceLayer(UpperCase(sourceName));
    if (!source) throw Exception("TLayerSolver.ExecOperations: слой-источник не определен: " + sourceName);
    TStaticSet* sourceData = sourceName.empty() ? nullptr : source->GetData();
    if (!sourceName.empty() && !sourceData)
      throw Exception("TLayerSolver.ExecOperations: у слоя-источника нет данных: " + sourceName);
    std::string keys = ops.GetKeys();
    const bool allRows = keys == "*";
    if (!allRows) {
      keys = PrepareSolverText(layer, keys);
      Ptr<IVariables> ctx = layer.GetContextParams();
      if (ctx && ctx->Has("Поправки.СохранятьПромежуточныеРезультаты") && sourceData &&
          sourceData->FindField("UpdateGroupIndex") && work->FindField("UpdateGroupIndex"))
        keys = "UpdateGroupIndex=UpdateGroupIndex," + keys;
    }
    const bool naturalKey = ops.GetInsertFlag() && !allRows && IsCalcDataLayer(layer);
    const std::string mapping = PrepareSolverText(layer, ops.GetFieldsMapping());
    const std::string filter = PrepareSolverText(layer, ops.GetOperand1());
    // A record is recalculated, never added.
    const std::string grouping = GroupingText(allRows ? "*" : keys, false, mapping, naturalKey);
    LogEx(SolverGroupingLogText(layer, *source, allRows, grouping));
    auto groupError = [&](const std::exception& e) { return SolverGroupingError(layer, grouping, e); };
    set->CheckBrowseMode();
    ClearFields(*set, AggregateTargets(mapping));
    if (sourceData) {
      TSolverFilterRestore restore(*sourceData);
      SetSolverFilter(layer, *sourceData, filter);
      try {
        set->GroupData(sourceData, grouping);
      } catch (const std::exception& e) {
        throw groupError(e);
      }
    } else {
      // The rows take the mapped values computed from themselves (the same
      // rows as a grouping through a copy of them).
      try {
        set->GroupData(nullptr, grouping);
      } catch (const std::exception& e) {
        throw groupError(e);
      }
      RoundExpressionFields(*GetLayerSolveInfoByLayer(layer), *set);
    }
    CheckCalculatedNumbers(*set, ops.GetFieldName());
  }

  if (!copyRecord) return;
  // Only what the operation changed goes back into the record.
  work->First();
  for (int i = 0; i < dataSet.FieldCount(); ++i) {
    TField* to = dataSet.Fields(i);
    TField* from = work->FindField(to->FieldName());
    if (!from || !from->Sector() || !to->Sector()) continue;
    const Variant now = from->Value();
    const Variant was = to->Value();
    if (now.IsClear() && was.IsClear()) continue;
    if (!now.IsClear() && !was.IsClear() && now == was) continue;
    if (dataSet.State() == TDataSetState::dsBrowse) dataSet.Edit();
    SetStoredValue(*to, now);
  }
}

}  // namespace vt
