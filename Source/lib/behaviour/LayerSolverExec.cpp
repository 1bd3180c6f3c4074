// Execution of a layer's operations on the working data of its solve
// context: groupings from source layers and of the working data itself,
// checks that a divisor field holds no zero, positional codes through the
// named controller, rounding of formatted fields; the layer's rows are
// replaced by the working rows only when every operation succeeded.

#include <cmath>

#include "lib/behaviour/LayerSolver.h"
#include "lib/behaviour/LayerSolverSupport.h"
#include "lib/foundation/GeneralUtils.h"
#include "lib/foundation/LayerUtils.h"
#include "lib/layer/Layer.h"
#include "lib/layer/LayerDescriptionItf.h"
#include "lib/layer/LayersManager.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ParamValues.h"
#include "platform/host/Variables.h"
#include "platform/itf/Controller.h"
#include "platform/text/Text.h"

namespace vt {

namespace {

// ExecOperations walks the operation list and hands each row of it to doGroupData, doCheckNotZero
// or doKeyGen according to its type. These methods read their arguments from the list's current
// row, so the cursor must stay on the operation while it runs. They share one working dataset, so
// an operation sees what earlier ones left there and list order matters. Grouping is driven by
// text: GroupingText builds an instruction string and the dataset's GroupData interprets it. The
// remaining functions prepare filters, round or check numbers, and word log lines and errors.
constexpr const char* kKeyGenController = "Платформа.ГенерироватьПозиционныйКод";

// A text as a quoted literal of the filter language.
std::string QuoteFilterText(const std::string& s) { return "'" + ReplaceAll(s, "'", "''") + "'"; }

}  // namespace

// Walks the visible rows of each listed float field and throws at the first NaN or infinity, so a
// quotient like 1/0 is reported as "бесконечность" and 0/0 as "не число". Names that are not
// found, fields without a sector and non-float fields are skipped, and nulls pass.
void CheckCalculatedNumbers(TStaticSet& data, const std::string& fieldNames) {
  for (const std::string& name : Split(fieldNames, ',', true, true)) {
    TField* field = data.FindField(name);
    TSector* sector = field ? field->Sector() : nullptr;
    if (!sector || sector->DataType() != sdtFloat) continue;
    const TRecordBuffer* rows = data.VisibleBuffers();
    for (int i = 0; i < data.VisibleCount(); ++i) {
      const TRecordBuffer b = rows[i];
      if (sector->NullAt(b) || std::isfinite(sector->RealAt(b))) continue;
      throw Exception("Значение поля " + name + " вычислено как " +
                      (std::isnan(sector->RealAt(b)) ? "не число" : "бесконечность"));
    }
  }
}

std::string SolverGroupingLogText(ILayer& layer, ILayer& source, bool allRows, const std::string& grouping) {
  return allRows ? layer.GetAlias() + ": группировка внутренняя: " + grouping
                 : layer.GetAlias() + ": группировка данных из слоя " + source.GetAlias() + ": " + grouping;
}

// Builds the exception and returns it, leaving the throw to the caller. The full grouping text
// goes into the message because it is assembled at run time.
Exception SolverGroupingError(ILayer& layer, const std::string& grouping, const std::exception& e) {
  return Exception("Ошибка вычисления слоя " + layer.GetAlias() + ": " + e.what() + ".\r\nСтрока группировки: " +
                   grouping);
}

// An empty filter leaves the dataset as it is. A malformed reference found while expanding is
// caught here too, and the message shows the filter as it was before expansion.
void SetSolverFilter(ILayer& layer, TStaticSet& data, const std::string& filter) {
  if (filter.empty()) return;
  try {
    data.SetFilter(TLayerSolver::CalcDataFilterRecursive(layer, filter));
    data.SetFiltered(true);
  } catch (const std::exception& e) {
    throw Exception("Ошибка установки фильтра при вычислении слоя " + layer.GetAlias() + ": " + e.what() +
                    ".\r\nФильтр: " + filter);
  }
}

// Replaces each "Вычислить(name)" in one left-to-right pass. The name runs to the first ")", so it
// cannot contain parentheses itself. If the context holds X with the text 5, "A=Вычислить(X) and
// B=1" becomes "A='5' and B=1".
std::string TLayerSolver::CalcDataFilterRecursive(ILayer& layer, const std::string& text) {
  static const std::string kWord = "Вычислить";
  Ptr<IVariables> context = layer.GetContextParams();
  std::string out;
  std::size_t from = 0;
  for (;;) {
    const std::size_t p = text.find(kWord, from);
    if (p == std::string::npos) break;
    const std::size_t open = p + kWord.size();
    if (open >= text.size() || text[open] != '(') throw Exception("Не корректное выражение");
    const std::size_t close = text.find(')', open + 1);
    if (close == std::string::npos) throw Exception("Не корректное выражение");
    const std::string name = text.substr(open + 1, close - open - 1);
    std::string value = name;
    // The first key present wins: the bare name, then the "$Layer." one, then the "$SummaryLayer."
    // one. A key that is present but clear gives the empty literal '', while a name found under
    // none of them is put in unquoted as it stands.
    for (const std::string& key : {name, "$Layer." + name, "$SummaryLayer." + name}) {
      if (context && context->Has(key)) {
        const Variant v = context->Value(key);
        value = QuoteFilterText(v.IsClear() ? std::string() : v.AsString());
        break;
      }
    }
    out.append(text, from, p - from);
    out += value;
    from = close + 1;  // the substituted text is not read again
  }
  out.append(text, from, std::string::npos);
  return out;
}

// Joins the instruction parts with semicolons. Empty keys, insert off and the mapping "S=sum(X)"
// give "default=false;keys=;insert=false;S=sum(X)"; keys of exactly "*" switch the start to
// "default=true".
std::string TLayerSolver::GroupingText(const std::string& keys, bool insert, const std::string& mapping,
                                       bool naturalKey) {
  const std::string defaultPart = keys == "*" ? "default=true" : "default=false";
  const std::string insertPart = insert ? "" : ";insert=false";
  // No keys: all the source's rows make one group, the field's aggregate
  // over the whole source (a mapping without "keys=" would take the rows one
  // for one).
  const std::string keyPart = Trim(keys).empty() ? std::string(";keys=") : FormatKeys(keys, false);
  return defaultPart + keyPart + insertPart + ";" + mapping + (naturalKey ? ";NaturalKey=NaturalKey" : "");
}

void TLayerSolver::RoundExpressionFields(TLayerSolveInfo& info, TStaticSet& data) {
  // Fields are resolved once, before the row loop, as pairs of sector and scale. Formats for
  // missing fields or for types other than float and currency are dropped here.
  std::vector<std::pair<TSector*, int>> mapped;
  for (const auto& f : info.RoundingFormats()) {
    TField* field = data.FindField(f.first);
    if (!field || !field->Sector()) continue;
    const TFieldType t = field->DataType();
    if (t != TFieldType::ftFloat && t != TFieldType::ftCurrency) continue;
    mapped.emplace_back(field->Sector(), GetScale(f.second));
  }
  if (mapped.empty()) return;
  const TRecordBuffer* rows = data.VisibleBuffers();
  for (int i = 0; i < data.VisibleCount(); ++i) {
    const TRecordBuffer b = rows[i];
    for (const auto& m : mapped) {
      if (m.first->NullAt(b)) continue;
      const double v = m.first->RealAt(b);
      const double r = RoundDoubleToA(static_cast<std::int8_t>(m.second), v, 0.000001L);
      if (r != v) m.first->SetBufFloat(b, r);
    }
  }
  // The loop writes straight into row buffers, so the relation is touched once after it.
  data.Relation().Touch();
}

// Stops the run before a later operation divides by this field. A null counts as zero, and the
// comparison is exact, so 0.000001 passes. Non-numeric values pass as well.
void TLayerSolver::doCheckNotZero(TLayerSolveInfo& info, TStaticSet& work) {
  TLayerSolveOperations& ops = info.Operations();
  TField* f = work.FindField(ops.GetCheckZeroFieldName());
  if (!f) throw Exception("TLayerSolver.ExecOperations: нет поля " + ops.GetCheckZeroFieldName());
  for (int i = 0; i < work.VisibleCount(); ++i) {
    const Variant v = f->GetBufValue(work.VisibleBuffer(i));
    if (v.IsClear() || (v.IsNumeric() && v.AsDouble() == 0.0))
      throw Exception("TLayerSolver.ExecOperations: деление на ноль в поле " + ops.GetFieldName());
  }
}

// Passes the layer, the working dataset itself and three field names of the current operation to
// the controller. Nothing is read back from the parameters afterwards.
void TLayerSolver::doKeyGen(ILayer& layer, TLayerSolveInfo& info, TStaticSet& work) {
  TLayerSolveOperations& ops = info.Operations();
  Ptr<IController> c = CreateController(kKeyGenController);
  Ptr<IParamValues> bag = NewParams();
  bag->Set_Value("Слой", Variant(Ptr<ILayer>(&layer)));
  bag->Set_Value("Данные", Variant(Ptr<IObject>(static_cast<IObject*>(&work))));
  bag->Set_Value("ПолеКод", Variant(ops.GetFieldName()));
  bag->Set_Value("ПолеСсылка", Variant(ops.GetSourceFieldName()));
  bag->Set_Value("ПолеКлассификатор", Variant(ops.GetOperand2()));
  c->Perform(bag.get());
}

// Runs one grouping into the working data. A named source layer supplies the rows; with no name
// the source is the layer itself, sourceData stays null, and the working rows are grouped into
// themselves.
void TLayerSolver::doGroupData(ILayer& layer, TLayerSolveInfo& info, ILayerSolveContext& context, TStaticSet& work) {
  TLayerSolveOperations& ops = info.Operations();
  const std::string sourceName = ops.GetSourceLayerName();
  Ptr<ILayer> source = sourceName.empty() ? Ptr<ILayer>(&layer) : context.GetSourceLayer(UpperCase(sourceName));
  if (!source) throw Exception("TLayerSolver.ExecOperations: слой-источник не определен: " + sourceName);
  std::string keys = ops.GetKeys();
  const bool allRows = keys == "*";
  TStaticSet* sourceData = sourceName.empty() ? nullptr : source->GetData();
  if (!sourceName.empty() && !sourceData)
    throw Exception("TLayerSolver.ExecOperations: у слоя-источника нет данных: " + sourceName);
  if (!allRows) {
    keys = PrepareSolverText(layer, keys);
    Ptr<IVariables> ctx = layer.GetContextParams();
    // When intermediate results are kept and both datasets have UpdateGroupIndex, it becomes a
    // leading key, so rows are matched within the same index: "A=B" turns into
    // "UpdateGroupIndex=UpdateGroupIndex,A=B".
    if (ctx && ctx->Has("Поправки.СохранятьПромежуточныеРезультаты") && sourceData &&
        sourceData->FindField("UpdateGroupIndex") && work.FindField("UpdateGroupIndex"))
      keys = "UpdateGroupIndex=UpdateGroupIndex," + keys;
  }
  // Just the emptiness of this string matters below, where it becomes the naturalKey flag of
  // GroupingText.
  const std::string naturalKeyPart =
      ops.GetInsertFlag() && !allRows && IsCalcDataLayer(layer) ? ";NaturalKey=NaturalKey" : "";
  const std::string mapping = PrepareSolverText(layer, ops.GetFieldsMapping());
  const std::string filter = PrepareSolverText(layer, ops.GetOperand1());
  const std::string grouping = GroupingText(allRows ? "*" : keys, ops.GetInsertFlag(), mapping, !naturalKeyPart.empty());
  LogEx(SolverGroupingLogText(layer, *source, allRows, grouping));
  auto groupError = [&](const std::exception& e) { return SolverGroupingError(layer, grouping, e); };
  if (sourceData) {
    // The guard lifts the source's own filter so that it does not narrow the grouping. It lives to
    // the end of this block, so the operation's filter is still on while the record links are
    // collected below.
    TSolverFilterRestore restore(*sourceData);
    SetSolverFilter(layer, *sourceData, filter);
    // With updates pending, the source is switched to show modified, inserted and unmodified rows,
    // so rows of other update types stay out of the aggregates. The previous setting is put back
    // both after success and before the error is rethrown.
    const int types = sourceData->UpdateRecordTypes();
    const int wanted = rtModified | rtInserted | rtUnmodified;
    const bool change = sourceData->UpdatesPending() && types != wanted;
    if (change) sourceData->SetUpdateRecordTypes(wanted);
    try {
      work.GroupData(sourceData, grouping);
    } catch (const std::exception& e) {
      if (change) sourceData->SetUpdateRecordTypes(types);
      throw groupError(e);
    }
    if (change) sourceData->SetUpdateRecordTypes(types);
    CheckCalculatedNumbers(work, ops.GetFieldName());
    if (context.GetConsistAnalizeMode()) {
      GenNewIDs(layer, work, context);
      FillRecordsSourcesList(context, *source, work, sourceName, keys);
    } else if (SourceIDsOn()) {
      // AddIDs needs the "keys=" part separately, so it is cut out of the formatted text; "*"
      // stands when there is no such part.
      const std::string formatted = FormatKeys(allRows ? "*" : keys, false);
      std::string keyList = "*";
      for (const std::string& item : Split(formatted, ';'))
        if (StartsWithText(item, "keys=")) keyList = item;
      AddIDs(layer, *source, work, keyList, formatted);
    }
  } else {
    // The working rows grouped one for one into themselves: every row keeps
    // its values and takes the mapped ones, computed from the row itself. The
    // assignment over the rows in place gives the same rows as a grouping
    // through a copy, without copying them twice.
    try {
      work.GroupData(nullptr, grouping);
    } catch (const std::exception& e) {
      throw groupError(e);
    }
    // Rounding comes before the check and belongs to this branch alone; values grouped from a
    // source layer are not rounded here.
    RoundExpressionFields(info, work);
    CheckCalculatedNumbers(work, ops.GetFieldName());
  }
  // For a named control source, the final key text, including any UpdateGroupIndex prefix, is
  // recorded with the layer in the context's map.
  if (sourceName.empty() || !context.IsControlSource(source.get())) return;
  if (Ptr<TInterfaceMap> back = context.GetControlBackGroup()) back->Put(keys, Ptr<IInterface>(source));
}

// Runs the operations up to and including the one whose ID is last; zero or a negative value runs
// them all. With IDs 10, 20, 30 and last = 20, the first two run.
void TLayerSolver::ExecOperations(ILayer& layer, TLayerSolveInfo& info, int last, ILayerSolveContext& context) {
  TStaticSet* layerData = layer.GetData();
  TStaticSet* work = context.GetData();
  if (!layerData || !work) throw Exception("TLayerSolver.ExecOperations: нет данных слоя " + layer.GetAlias());
  // The working data takes the layer's structure (with the solve data's
  // extra fields) when the calculation has not given it one.
  if (work->FieldCount() == 0) {
    work->AssignFields(info.ExtraFields() ? info.SolveData() : *layerData);
    work->SetCachedUpdates(true);
  }
  if (!work->Active()) work->Open();
  work->CheckBrowseMode();

  TLayerSolveOperations& ops = info.Operations();
  const TBookmark keep = ops.RecordCount() > 0 ? ops.GetBookmark() : NoBuffer;
  // Record links of this run ("$Solver.УстановитьСвязи": the link type).
  struct TLinksRun {
    TLayerSolver& solver;
    // Declared before InitSourceIDs is called, so the link state is released on every exit,
    // exceptions included, and after DoSaveIDs on success.
    ~TLinksRun() { solver.DoneSourceIDs(); }
  } linksRun{*this};
  if (Ptr<IVariables> ctx = layer.GetContextParams(); ctx && ctx->Has("$Solver.УстановитьСвязи")) {
    const Variant v = ctx->Value("$Solver.УстановитьСвязи");
    InitSourceIDs(layer, v.IsClear() ? -1 : v.AsInt());
  }
  try {
    for (ops.First(); !ops.Eof(); ops.Next()) {
      switch (ops.GetOperationType()) {
        case sotGroup:
        case sotGroupLevel:
          doGroupData(layer, info, context, *work);
          break;
        case sotCheckZero:
          doCheckNotZero(info, *work);
          break;
        case sotKeyGen:
          doKeyGen(layer, info, *work);
          break;
        // Other operation types do nothing, yet their ID can still end the run through last.
        default:
          break;
      }
      if (last > 0 && ops.GetOperationID() == last) break;
    }
  } catch (...) {
    // The loop moves the list's cursor, so the caller's position is put back before the error goes
    // on.
    if (keep != NoBuffer) ops.GotoBookmark(keep);
    throw;
  }
  if (keep != NoBuffer) ops.GotoBookmark(keep);
  // Every operation succeeded: the working rows replace the layer's rows.
  layerData->CheckBrowseMode();
  layerData->EmptyDataSet();
  // Copies the working rows one for one and gives LayerRef this layer's ID, for example
  // "keys=*;LayerRef=7" for layer 7. The layer's data must be emptied first, or the old rows would
  // remain beside the new ones.
  layerData->GroupData(work, "keys=*;LayerRef=" + std::to_string(layer.GetLayerID()));
  if (SourceIDsOn()) DoSaveIDs(layer);
}

}  // namespace vt
