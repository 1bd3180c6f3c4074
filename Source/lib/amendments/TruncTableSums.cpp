// Running sums of the amendments table recomputed at once, and the group
// edits of the operation and running-sum columns.

#include <vector>

#include "lib/amendments/TruncTableData.h"
#include "lib/handbooks/GroupingManager.h"
#include "lib/handbooks/RecordValueRedistributor.h"
#include "lib/layer/LinkedFields.h"
#include "lib/layer/MoneyRounding.h"
#include "lib/modifications/ModificationHelpers.h"
#include "platform/controls/ObjectRefs.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ParamValues.h"
#include "platform/dataset/StaticSet.h"
#include "platform/grid/Grid.h"
#include "platform/text/Text.h"

namespace vt {

namespace {

constexpr const char* kTruncSumsLockCacheField = "LockCacheField";

// One step of a chain: the running-sum column fed from the step before by
// the operation data column.
struct TTruncSumsStep {
  // Both pointers are borrowed from the dataset. The step owns neither field.
  TField* Sum = nullptr;
  TField* Data = nullptr;
  // Code 1 makes the data column a percentage of the preceding sum. Any other code makes it an
  // amount to add, which is also the default.
  int TypeCode = 2;
  // These hold the handlers of Sum while the chain is being written. They are moved out and moved
  // back, so during the pass the step has the only copy.
  decltype(TField::OnChange) SavedChange;
  decltype(TField::OnValidate) SavedValidate;
};

std::vector<std::string> TruncSumsList(const std::string& text) {
  return Split(text, ',', true, true);
}

// The type code of an operation: its type when the requests are known,
// else the kind of its running-sum column.
int TruncSumsTypeCode(ITruncTableOperInfo& info, bool requestsKnown) {
  // When the requests are known, an operation without a type counts as an addition, and its
  // calculator is not consulted.
  if (requestsKnown) {
    Ptr<ITruncTableOperationType> type = info.GetOperationType();
    return type ? type->GetTypeCode() : 2;
  }
  // The concrete class of the calculator reveals a percentage. A missing calculator or one of
  // another class gives 2.
  Ptr<TLinkedFieldInfo> calc = info.GetSummaCalculator();
  return calc && dynamic_cast<TPercentValueWithNullLinkedInfo*>(calc.get()) ? 1 : 2;
}

// Writes a value into the current record's column of the field, past the
// dataset's edit cycle and its change events.
void TruncSumsWrite(TStaticSet& data, TField& field, const Variant& value) {
  // With no sector behind the field or no current record, the write is silently dropped instead of
  // raising an error.
  TSector* sector = field.Sector();
  const TRecordBuffer buffer = data.CurrentBuffer();
  if (!sector || buffer == NoBuffer) return;
  sector->SetBufVariant(buffer, value);
}

// Restores the cursor and the controls whatever happens in between.
class TTruncSumsCursorGuard {
 public:
  explicit TTruncSumsCursorGuard(TStaticSet& data) : data_(data), mark_(data.GetBookmark()) {
    data_.DisableControls();
  }
  // The cursor is put back before the controls are enabled, so bound controls do not follow the
  // jump. EnableControls stands outside the try block and is therefore reached even when the
  // bookmark cannot be restored.
  ~TTruncSumsCursorGuard() {
    try {
      if (mark_ != NoBuffer && data_.BookmarkValid(mark_)) data_.GotoBookmark(mark_);
    } catch (...) {
      // The restoration must not hide the error of the work.
    }
    data_.EnableControls();
  }
  // A copy would enable the controls a second time for a single disable, so copying is ruled out.
  TTruncSumsCursorGuard(const TTruncSumsCursorGuard&) = delete;
  TTruncSumsCursorGuard& operator=(const TTruncSumsCursorGuard&) = delete;

 private:
  TStaticSet& data_;
  TBookmark mark_;
};

}  // namespace

void RecalcAllCalcSumms2(const std::string& sumFields, ILayer* table, ILayer* requests, ILayer* bindings) {
  TStaticSet* data = table ? table->GetData() : nullptr;
  // An open but empty table is a normal case with nothing to compute, so it returns before the
  // cursor or any handler is touched. A null table, null data or a closed dataset raises the
  // exception below.
  if (data && data->Active() && data->RecordCount() == 0) return;
  if (!data || !data->Active()) throw EStaticSetExpected("", "RecalcAllCalcSumms2", "в Table.Data требуется TStaticSet");

  data->CheckBrowseMode();
  TTruncSumsCursorGuard guard(*data);
  // This column is optional: where the dataset has it, an empty string is written to it in every
  // record visited.
  TField* lockCache = data->FindField(kTruncSumsLockCacheField);
  // Each listed sum starts a chain of its own, with a fresh iterator, since the previous one has
  // been run to its end.
  for (const std::string& sum : TruncSumsList(sumFields)) {
    TField* start = data->FieldByName(sum);
    std::vector<TTruncSumsStep> steps;
    auto iterator = Make<TTruncTableOperIterator>(Ptr<ILayer>(table), Ptr<ILayer>(requests), Ptr<ILayer>(bindings));
    while (iterator->HasNext()) {
      Ptr<ITruncTableOperInfo> info = iterator->Next().AsItf<ITruncTableOperInfo>();
      // The current sum is set before the column names are asked for, because one operation serves
      // several sums, each with its own columns.
      info->SetCurrentSumm(sum);
      TTruncSumsStep step;
      step.Sum = data->FieldByName(info->GetSummaColumnName());
      step.Data = data->FieldByName(info->GetOperDataColumnName());
      step.TypeCode = TruncSumsTypeCode(*info, requests != nullptr);
      steps.push_back(std::move(step));
    }
    // The running-sum columns follow no linked-field recomputation while
    // they are written.
    for (auto& s : steps) {
      // Handlers are taken from the whole chain before the first record is visited, and both exits
      // below must give them back.
      s.SavedChange = std::move(s.Sum->OnChange);
      s.SavedValidate = std::move(s.Sum->OnValidate);
      s.Sum->OnChange = nullptr;
      s.Sum->OnValidate = nullptr;
    }
    try {
      for (data->First(); !data->Eof(); data->Next()) {
        TField* previous = start;
        // The steps depend on the iterator's order, as each reads the sum written by the one
        // before. Starting from 1000, an addition of 200 gives 1200. A following percentage step
        // of 10 gives 10 * 1200 / 100 = 120, so it replaces the sum with that share and does not
        // add the share to it.
        for (const auto& s : steps) {
          const double before = previous->AsFloat();
          double value;
          // A null percentage takes the addition branch. With null read as zero, the preceding sum
          // is carried on unchanged, where the product would turn it into 0.
          if (s.TypeCode != 1 || s.Data->IsNull())
            value = before + s.Data->AsFloat();
          else
            value = s.Data->AsFloat() * before / 100.0;
          // Rounded as the running-sum fields round what they compute, so
          // that the sums read the same whichever way they were reached.
          TruncSumsWrite(*data, *s.Sum, Variant(RoundSumma(value)));
          // The next step reads back the rounded value just stored, so rounding accumulates along
          // the chain exactly as the stored columns show it.
          previous = s.Sum;
        }
        if (lockCache) TruncSumsWrite(*data, *lockCache, Variant(std::string()));
      }
    } catch (...) {
      // After a failure the handlers return first. The guard then restores the cursor when the
      // function is left, so that move already runs with them in place.
      for (auto& s : steps) {
        s.Sum->OnChange = std::move(s.SavedChange);
        s.Sum->OnValidate = std::move(s.SavedValidate);
      }
      throw;
    }
    // Restoring here, inside the loop over the sums, means the next chain saves the real handlers
    // and not the emptied ones, even if it shares a column with this chain.
    for (auto& s : steps) {
      s.Sum->OnChange = std::move(s.SavedChange);
      s.Sum->OnValidate = std::move(s.SavedValidate);
    }
  }
}

// ---------------------------------------------------------------- controllers

void TRecalcSummsInTruncTable::Perform(IParamValues* params) {
  CheckRequiredParams("TRecalcSummsInTruncTable", params, {kTruncTableParam, kTruncShownSumsParam});
  Ptr<ILayer> table = ItfCast<ILayer>(params->Get_Value(kTruncTableParam), "ILayer");
  Ptr<ILayer> requests, bindings;
  // An entry that is present but clear counts as absent. Without requests the layer pointer stays
  // null, and the recalculation then tells percentages from additions by the calculator's class.
  if (params->CheckValue(kTruncRequestsParam) && !params->Get_Value(kTruncRequestsParam).IsClear())
    requests = ItfCast<ILayer>(params->Get_Value(kTruncRequestsParam), "ILayer");
  if (params->CheckValue(kTruncBindingsParam) && !params->Get_Value(kTruncBindingsParam).IsClear())
    bindings = ItfCast<ILayer>(params->Get_Value(kTruncBindingsParam), "ILayer");
  RecalcAllCalcSumms2(params->Get_Value(kTruncShownSumsParam).AsString(), table.get(), requests.get(), bindings.get());
}

void TConnectGroupHandlersForTruncTable::Perform(IParamValues* params) {
  CheckRequiredParams("TConnectGroupHandlersForTruncTable", params,
                      {kTruncRequestsParam, kTruncTableParam, kTruncBindingsParam, kTruncGroupingManagerParam,
                       kTruncAllSumsParam});
  Ptr<ILayer> requests = ItfCast<ILayer>(params->Get_Value(kTruncRequestsParam), "ILayer");
  Ptr<ILayer> table = ItfCast<ILayer>(params->Get_Value(kTruncTableParam), "ILayer");
  Ptr<ILayer> bindings = ItfCast<ILayer>(params->Get_Value(kTruncBindingsParam), "ILayer");
  Ptr<IGroupingManager> manager =
      ItfCast<IGroupingManager>(params->Get_Value(kTruncGroupingManagerParam), "IGroupingManager");
  const std::vector<std::string> sums = TruncSumsList(params->Get_Value(kTruncAllSumsParam).AsString());

  // The operations form the outer loop here and the sums the inner one, so the same info object is
  // switched from sum to sum before its columns are read.
  auto iterator = Make<TTruncTableOperIterator>(table, requests, bindings);
  while (iterator->HasNext()) {
    Ptr<ITruncTableOperInfo> info = iterator->Next().AsItf<ITruncTableOperInfo>();
    for (const std::string& sum : sums) {
      info->SetCurrentSumm(sum);
      Ptr<ITruncTableOperationType> type = info->GetOperationType();
      // The data column gets its handler from the operation type. Where there is no type, no
      // handler is set for it.
      if (type) manager->Set_ChangeFictiveValueHandler(info->GetOperDataColumnName(),
                                                      type->GetGroupSumHandler(info.get(), table.get()));
      Ptr<TLinkedFieldInfo> calc = info->GetSummaCalculator();
      // This check must precede the front() call below, which is undefined on an empty list. The
      // exception names the column whose calculator has no link.
      if (!calc || calc->Links().empty())
        throw EBaseException("TConnectGroupHandlersForTruncTable", "Perform",
                             "у колонки " + info->GetSummaColumnName() + " нет связанного поля");
      // The handler is given the field of the calculator's first link and takes from it the old
      // value that the new group sum is balanced against.
      manager->Set_ChangeFictiveValueHandler(info->GetSummaColumnName(),
                                             Make<TBalanceSumInTruncTable>(table, calc->Links().front()->FieldName));
    }
  }
}

// The new value's text, not the value itself, decides the action: empty text clears the group's
// values, other text distributes the new sum over them. The old value in the bag is required but
// not used, since the base is read from the linked field of the given record.
void TBalanceSumInTruncTable::Perform(IParamValues* params) {
  constexpr const char* kClass = "TBalanceSumInTruncTable";
  CheckRequiredParams(kClass, params, {"Колонка", "СтароеЗначение", "НовоеЗначение", "НовоеЗначениеТекст", "Запись"});
  auto* column = ObjectOf<TColumn>(params->Get_Value("Колонка"));
  if (!column) throw EVariantTypeCast(kClass, "Perform", "параметр \"Колонка\" не содержит колонки");
  if (!params->Get_Value("НовоеЗначениеТекст").AsString().empty()) {
    TStaticSet* data = table_ ? table_->GetData() : nullptr;
    if (!data || !data->Active()) throw EStaticSetExpected(kClass, "Perform", "в Table.Data требуется TStaticSet");
    TField* field = data->FieldByName(fieldName_);
    // The record is a buffer handed over in the bag: only a live record of
    // the grid's own dataset is read.
    const Variant record = params->Get_Value("Запись");
    // The record number has a meaning only within its own dataset, so the column's grid must show
    // the very dataset of the table. The tests run in order: the number is converted only once
    // known to be numeric, and the buffer is read only once found to be in use.
    const bool grids = column->Grid() && column->Grid()->DataSet() == data;
    if (!grids || !record.IsNumeric() || !data->Relation().BufferInUse(static_cast<TRecordBuffer>(record.AsInt64())))
      throw EIllegalArgumentException(kClass, "Perform", "параметр \"Запись\" не является записью набора данных грида");
    // An empty base counts as 0.0, so the redistribution always receives a number.
    const Variant old = field->GetBufValue(static_cast<TRecordBuffer>(record.AsInt64()));
    TRecordValueRedistributor::BalanceSum(column, field, params->Get_Value("НовоеЗначение"),
                                          Variant(old.IsClear() ? 0.0 : old.AsDouble()));
  } else {
    TRecordValueRedistributor::ClearValues(column);
  }
  // The answer is set after either branch. An exception above leaves it unset.
  params->Set_Value(kRegroupAnswer, Variant(true));
}

namespace {
// The group-sum handler of a money change, asked for by its operation type;
// the two controllers of this source, registered by the unit.
const bool kTruncSumsMakerSet =
    (SetBalanceSumInTruncTableMaker([](ITruncTableOperInfo*, ILayer* table, const std::string& fieldName) {
       // The operation info is ignored, because the handler needs only the table and the field
       // name.
       return Ptr<IController>(Make<TBalanceSumInTruncTable>(Ptr<ILayer>(table), fieldName));
     }),
     SetTruncTableControllerClass("TRecalcSummsInTruncTable",
                                  [] { return Ptr<IController>(Make<TRecalcSummsInTruncTable>()); }),
     SetTruncTableControllerClass("TConnectGroupHandlersForTruncTable",
                                  [] { return Ptr<IController>(Make<TConnectGroupHandlersForTruncTable>()); }),
     true);
}  // namespace

}  // namespace vt
