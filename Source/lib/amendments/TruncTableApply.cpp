// The operations' data laid into a prepared amendments table, the next
// version's sums beside them, and the save of the operation data columns
// as layer modify queries into the operations' data layers.

#include <algorithm>
#include <vector>

#include "lib/amendments/LayerQueryObjects.h"
#include "lib/amendments/TruncTableData.h"
#include "lib/behaviour/LayerCustomizer.h"
#include "lib/dataaccess/SaveBuilders.h"
#include "lib/dataaccess/VersionsHelper.h"
#include "lib/foundation/ProjectUtils.h"
#include "lib/foundation/VersionsDef.h"
#include "lib/layer/Layer.h"
#include "lib/layer/LayersManager.h"
#include "lib/layer/LinkedFields.h"
#include "lib/modifications/ModificationHelpers.h"
#include "platform/core/Collections.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ObjectFactory.h"
#include "platform/core/ParamValues.h"
#include "platform/dataset/StaticSet.h"
#include "platform/host/Variables.h"
#include "platform/text/Text.h"

namespace vt {

namespace {

// Both parameters hold "A=B" lists read by TruncApplyPairs: the amendments table's field stands on
// the left, the field of the operation's data on the right. Loading and saving read the same two
// lists, so a change of their direction has to be made on both sides.
constexpr const char* kTruncApplyKeysParam = "Маппинг.Ключи";
constexpr const char* kTruncApplyParamsParam = "Маппинг.Параметры";
// The detail of an operation that holds its data rows. TApplyOperationsInTruncTable groups these
// rows into the table, and CreateQueryForOperation aims its query at the same detail.
constexpr const char* kTruncApplyDataDetail = "ОписаниеОперации";
constexpr int kTruncApplyLawAssemblyType = 40000;

using TTruncPairs = std::vector<std::pair<std::string, std::string>>;

// "A=B,C=D" as pairs (items without "=" are left out).
TTruncPairs TruncApplyPairs(const std::string& text) {
  TTruncPairs out;
  for (const std::string& item : Split(text, ',', true, true)) {
    // The first "=" divides the item, so "A=B=C" gives the pair A and "B=C". Order and duplicates
    // are kept, which matters where a caller takes the first match.
    const std::size_t eq = item.find('=');
    if (eq == std::string::npos) continue;
    out.emplace_back(Trim(item.substr(0, eq)), Trim(item.substr(eq + 1)));
  }
  return out;
}

bool TruncApplyHidden(const std::vector<std::string>& hidden, const std::string& name) {
  return std::any_of(hidden.begin(), hidden.end(), [&](const std::string& h) { return SameText(h, name); });
}

// The returned raw pointer outlives the local Ptr, so it is good for as long as the layer itself
// holds its customizer. The result is null for a layer without a customizer or with one of another
// class, and the callers test for that.
TLayerCustomizer* TruncApplyCustomizer(ILayer& layer) {
  Ptr<ILayerCustomizer> customizer = layer.GetCustomizer();
  return dynamic_cast<TLayerCustomizer*>(customizer.get());
}

// Raises instead of returning nil, so that the result can be dereferenced at once; place names the
// calling routine in the error.
Ptr<TLayersManager> TruncApplyManager(const char* place) {
  Ptr<TLayersManager> manager = FindLayersManager();
  if (!manager) throw EBaseException("", place, "нет менеджера слоёв");
  return manager;
}

// The layer comes back created but not yet opened by this routine: each caller opens it with a
// context of its own.
Ptr<ILayer> TruncApplyCreate(const std::string& alias, const char* place) {
  Ptr<ILayer> layer;
  TruncApplyManager(place)->CreateLayer(Variant(alias), 0, layer);
  if (!layer) throw EBaseException("", place, "не удалось создать слой " + alias);
  return layer;
}

// Restores the filter, the cursor and the controls of the table's dataset.
class TTruncApplyViewGuard {
 public:
  explicit TTruncApplyViewGuard(TStaticSet& data) : data_(data), mark_(data.GetBookmark()) { data_.DisableControls(); }
  // The filter is taken off before the bookmark is used, because the row the user stood on may be
  // one that the filter hides. The filter ends up empty whatever it was before the guard.
  // EnableControls stands outside the try block so that it pairs with the constructor's
  // DisableControls even when the restoring fails, and nothing may leave a destructor that can run
  // during unwinding.
  ~TTruncApplyViewGuard() {
    try {
      data_.SetFiltered(false);
      data_.SetFilter("");
      if (mark_ != NoBuffer && data_.BookmarkValid(mark_)) data_.GotoBookmark(mark_);
    } catch (...) {
      // The error of the work is the one to report.
    }
    data_.EnableControls();
  }
  TTruncApplyViewGuard(const TTruncApplyViewGuard&) = delete;
  TTruncApplyViewGuard& operator=(const TTruncApplyViewGuard&) = delete;

 private:
  TStaticSet& data_;
  TBookmark mark_;
};

// Synchronizes the linked fields of the rows without a natural key, the
// running sums and sum titles left alone.
void RunDereference(ILayer& table) {
  TStaticSet& data = *table.GetData();
  TLayerCustomizer* customizer = TruncApplyCustomizer(table);
  if (!customizer) return;
  const std::string saved = data.Filter();
  // A layer without natural keys keeps the filter it has (the inserted rows).
  if (data.FindField("NaturalKey")) {
    // This replaces the caller's filter and is not combined with it: under CompleteInsertedRows
    // the condition "ID is null" gives way to "NaturalKey is null" until the saved text is put
    // back below.
    data.SetFilter("NaturalKey is null");
    data.SetFiltered(true);
  }
  try {
    if (data.RecordCount() > 0)
      for (const auto& [name, info] : customizer->GetLinkedFieldsList()) {
        // These columns were already computed by RecalcAllCalcSumms2, which Perform runs before
        // the inserted rows are completed. The test looks for the fragment anywhere in the name,
        // so a new linked field whose name contains one of them would be skipped as well.
        if (!info || name.find("_op_sum") != std::string::npos || name.find("_oper_title") != std::string::npos)
          continue;
        info->FullSynchronizeValues(data);
      }
  } catch (...) {
    // The filter has to be put back on the error path too. Whether it is switched on is derived
    // from the saved text: an empty text means off, any other text means on.
    data.SetFilter(saved);
    data.SetFiltered(!saved.empty());
    throw;
  }
  data.SetFilter(saved);
  data.SetFiltered(!saved.empty());
}

void RecalcLinkedKeysField(const std::string& keyName, ILayer& table) {
  TStaticSet& data = *table.GetData();
  TLayerCustomizer* customizer = TruncApplyCustomizer(table);
  if (!customizer || data.RecordCount() == 0) return;
  // The linked field is found through its active link, so SetLinkActive has to be called for the
  // key first; otherwise nothing may match and nothing is recomputed. The search ends at the first
  // field that has the link.
  for (const auto& [name, info] : customizer->GetLinkedFieldsList())
    if (info && info->IsActiveLink(keyName)) {
      // FullSynchronizeValues keeps the cursor and the controls itself.
      info->FullSynchronizeValues(data);
      return;
    }
}

// The inserted rows (no ID) get their linked fields, key links and
// expression fields computed.
void CompleteInsertedRows(ILayer& table, const std::string& lastKeyMapping) {
  TStaticSet& data = *table.GetData();
  TTruncApplyViewGuard guard(data);
  // Rows that GroupData added have no ID yet, which is how they are told from the rows the table
  // was opened with. The guard above has to exist before this filter is set, since it takes the
  // filter off again.
  data.SetFilter("ID is null");
  data.SetFiltered(true);
  RunDereference(table);
  // The keys come after RunDereference: each key's link is made active and then the field that
  // depends on it is synchronized. The right side of the pair is not needed here.
  for (const auto& [key, source] : TruncApplyPairs(lastKeyMapping)) {
    SetLinkActive(table, key);
    RecalcLinkedKeysField(key, table);
  }
  if (TLayerCustomizer* customizer = TruncApplyCustomizer(table)) {
    TRelation& store = data.Relation();
    // Expression fields come last, after the linked values they may read have been filled. The
    // loop goes through the relation's buffers by index and does not move the dataset's cursor;
    // calculated fields of other classes are passed over.
    for (const auto& [name, info] : customizer->GetCalcFieldsList()) {
      auto* expression = dynamic_cast<TExpressionListLinkedInfo*>(info.get());
      if (!expression) continue;
      for (int i = 0; i < store.RecordCount(); ++i) expression->CalcBufField(data, store.Buffer(i));
    }
  }
}

// ---- next version ------------------------------------------------------------------

// A contextual property evaluated in the table's extended context, as the
// preparation reads it.
std::string TruncApplyPropertyOf(ILayer& table, const char* name) {
  std::string text = std::string("<") + name + ">";
  Ptr<IVariables> context;
  // The extended context belongs to TLayer. Any other layer, or a TLayer that has none, is read
  // through its plain context parameters.
  if (auto* layer = dynamic_cast<TLayer*>(&table)) context = layer->GetExtendedContext();
  if (!context) context = table.GetContextParams();
  ReplaceConstsInText(text, Variant(Ptr<IInterface>(context)));
  return text;
}

// The single binding of a money change to the summary form: its key
// mapping, or empty.
std::string NextVersionKeys(ILayer& bindings) {
  TStaticSet* data = bindings.GetData();
  if (!data || !data->Active()) return {};
  std::string keys;
  int found = 0;
  const TBookmark mark = data->GetBookmark();
  // The cursor has to walk the bindings because the detail "Параметры" is asked for at the current
  // binding; the bookmark brings it back afterwards.
  for (data->First(); !data->Eof(); data->Next()) {
    if (data->FieldByName("ТипОперации")->AsInteger() != 2 ||
        data->FieldByName("АлиасСлоя")->AsString() != kTruncNextVersionAlias)
      continue;
    ++found;
    Ptr<ILayer> params = bindings.GetDetail("Параметры");
    TStaticSet* p = params ? params->GetData() : nullptr;
    // Cleared for each match, so that a binding without the parameter does not keep the mapping of
    // the one before it.
    keys.clear();
    if (p && p->Locate("ИмяПараметра", Variant(kTruncApplyKeysParam), loCaseInsensitive))
      keys = p->FieldByName("ЗначениеПараметра")->AsString();
  }
  if (data->BookmarkValid(mark)) data->GotoBookmark(mark);
  // Two or more matching bindings are treated like none. An empty result can also mean that the
  // single binding has no key parameter; NextVersionMapping handles all these cases alike.
  return found == 1 ? keys : std::string();
}

// With keys "A=X,B=Y", B hidden and the suffix "Попр", the text is
// "insert=true;default=false;keys=A;A=X;_СуммаПопр=Sum(Сумма);" followed by the same for Сумма1
// and Сумма2. A hidden key is dropped entirely here, while TruncOperationMapping still assigns it.
// An empty key mapping gives the two options alone, without keys or sums.
std::string NextVersionMapping(const std::string& keyMapping, const std::vector<std::string>& hidden,
                               const std::string& suffix) {
  std::string mapping = "insert=true;default=false;";
  if (keyMapping.empty()) return mapping;
  std::string keys;
  std::string items;
  for (const auto& [a, b] : TruncApplyPairs(keyMapping)) {
    if (TruncApplyHidden(hidden, a)) continue;
    keys += (keys.empty() ? "" : ",") + a;
    items += a + "=" + b + ";";
  }
  if (!keys.empty()) mapping += "keys=" + keys + ";";
  mapping += items;
  mapping += "_Сумма" + suffix + "=Sum(Сумма);_Сумма1" + suffix + "=Sum(Сумма1);_Сумма2" + suffix + "=Sum(Сумма2)";
  return mapping;
}

void LoadNextVersionData(ILayer& table, ILayer& bindings, const std::vector<std::string>& hidden) {
  Ptr<IVariables> tableContext = table.GetContextParams();
  // A table without an assembly in its context, or an assembly without a paired one, has no next
  // version to show, and the routine ends without an error.
  if (!tableContext || !tableContext->Has("$Version.Сборка")) return;
  Ptr<IAssemblyDef> next = GetNextAssembly(tableContext->Value("$Version.Сборка").AsInt());
  if (!next) return;
  Ptr<ILayer> layer = TruncApplyCreate(table.GetAlias(), "LoadNextVersionData");
  // The context is a copy, so the table's own parameters stay as they are. Without the removal of
  // the data version, the layer would be opened with the next assembly beside the data version of
  // the current one.
  Ptr<IVariables> context = CoVariables::Create();
  context->Assign(tableContext.get());
  context->Remove("$Version.ВерсияДанных");
  context->SetValue("$Version.Сборка", Variant(next->Get_Code()));
  layer->Open(context, true);
  const std::string keys = NextVersionKeys(bindings);
  TStaticSet& data = *table.GetData();
  // The same layer is grouped twice, and the order matters: this call takes the sums before the
  // accepted amendments are applied to the layer, the last one takes them afterwards into the
  // columns with "Попр". Grouping both times after the amendments would make the two sets of
  // columns equal.
  data.GroupData(layer->GetData(), NextVersionMapping(keys, hidden, ""));

  const std::vector<int> laws = GetLawAssemblyForBAAseembly(next->Get_Code());
  // The accepted amendments come from the register's amendments layer.
  Ptr<ILayer> amendments = TruncApplyCreate("РеестрПоправок.ПоправкиКЗакону.Поправки", "LoadNextVersionData");
  amendments->Open(nullptr, true);
  ApplyAcceptedModifsInTruncTable(*amendments, *layer, laws);
  data.GroupData(layer->GetData(), NextVersionMapping(keys, hidden, "Попр"));
}

std::int64_t GetProjectIdByAssembly(int code) {
  Ptr<ILayer> projects = TruncApplyCreate("Закон.Данные.ПроектыЗаконов", "GetProjectIdByAssembly");
  Ptr<IVariables> context = CoVariables::Create();
  context->SetValue("$Layer.Сборка_Код", Variant(code));
  projects->Open(context, true);
  TStaticSet* data = projects->GetData();
  // The assembly must lead to exactly one project. None and several both raise, since the
  // amendments would otherwise be applied for an arbitrary document.
  if (!data || data->RecordCount() != 1)
    throw EBaseException("", "GetProjectIdByAssembly", "Не удалось найти ид проекта по коду сборки " + std::to_string(code));
  data->First();
  return data->FieldByName("ИД")->AsLargeInt();
}

// ---- saving -------------------------------------------------------------------------

Ptr<IUpdateQuery> CreateQueryForOperation(TStaticSet& table, ITruncTableOperInfo& info,
                                          const std::vector<std::string>& shownSums) {
  Ptr<ILayer> operation = info.GetOperation();
  Ptr<ILayer> target = operation->GetDetail(kTruncApplyDataDetail);
  if (!target || !target->GetData())
    throw EBaseException("TCreateModifyQueryForTruncTable", "CreateQueryForOperation",
                         "нет данных операции ИД=" + std::to_string(info.GetOperID()));
  auto query = Make<TLayerModifyQuery>(target->GetAlias());
  query->Set_UpdateFailAction(ufaFail);
  query->Set_RowsExpected(1);
  query->Set_Processor(Make<TCalcLayerToSourceQueryProcessor>());

  std::string index;
  // For the keys "A=X,B=Y" the query finds its row by X and Y, whose values are taken from the
  // table's A and B, and the index text becomes "X;Y" once the last separator is removed. Index
  // and key values come from one loop so that they name the same fields in the same order.
  for (const auto& [a, b] : TruncApplyPairs(info.GetOperationParam(kTruncApplyKeysParam))) {
    index += b + ";";
    query->KeyValues()->Put(b, Ptr<IInterface>(static_cast<IQueryParam*>(Make<TSectorQueryParam>(table, a).get())));
  }
  if (!index.empty()) index.pop_back();
  // A sum field is written into the field of the operation data that the
  // binding's parameters map it to, where the operation's data were read
  // from; a field the parameters do not name keeps its own name.
  const TTruncPairs params = TruncApplyPairs(info.GetOperationParam(kTruncApplyParamsParam));
  for (const std::string& sum : shownSums) {
    std::string targetField = sum;
    for (const auto& [a, b] : params)
      if (SameText(a, sum)) {
        targetField = b;
        break;
      }
    // The current sum has to be set before the column name is asked for, because the name depends
    // on it: for "Сумма" and operation 15 the column is "Сумма_opd_15".
    info.SetCurrentSumm(sum);
    query->FieldValues()->Put(targetField, Ptr<IInterface>(static_cast<IQueryParam*>(
                                               Make<TSectorQueryParam>(table, info.GetOperDataColumnName()).get())));
  }
  // The processor gets the very layer object whose dataset is indexed on the next line, so the
  // index built from the keys applies to the data it works on.
  query->Set_ProcessorData(NewParams({{kLayerQueryLayerEntry, Variant(Ptr<IInterface>(target))}}));
  target->GetData()->SetIndexFieldNames(index);
  return query;
}

}  // namespace

// With keys "A=X,B=Y", parameters "Сумма=S1,Прим=P", shown sums "Сумма", operation 15 and B
// hidden, the result is "insert=true;default=false;keys=A;A=X;B=Y;Сумма_opd_15=Sum(S1)". A hidden
// key leaves the "keys" list, so rows are not told apart by it, but its assignment stays.
std::string TruncOperationMapping(const std::string& keyMapping, const std::string& paramMapping,
                                  const std::string& shownSums, std::int64_t operationId,
                                  const std::vector<std::string>& hidden) {
  std::string mapping = "insert=true;default=false;";
  const TTruncPairs keys = TruncApplyPairs(keyMapping);
  std::string shownKeys;
  for (const auto& [a, b] : keys)
    if (!TruncApplyHidden(hidden, a)) shownKeys += (shownKeys.empty() ? "" : ",") + a;
  if (!shownKeys.empty()) mapping += "keys=" + shownKeys + ";";
  for (const auto& [a, b] : keys) mapping += a + "=" + b + ";";
  const std::vector<std::string> shown = Split(shownSums, ',', true, true);
  std::string sums;
  for (const auto& [a, b] : TruncApplyPairs(paramMapping)) {
    // A parameter whose field is not among the shown sums gets no column. The comparison is exact,
    // letter case included, unlike the SameText used for the hidden fields.
    if (std::find(shown.begin(), shown.end(), a) == shown.end()) continue;
    if (!sums.empty()) sums += ";";
    sums += a + "_opd_" + std::to_string(operationId) + "=Sum(" + b + ")";
  }
  return mapping + sums;
}

std::vector<int> GetLawAssemblyForBAAseembly(int code) {
  auto helper = Make<TVersionsHelper>();
  Ptr<IList> list;
  helper->FindAssemblyByChild(code, "", kTruncApplyLawAssemblyType, false, list);
  std::vector<int> out;
  for (int i = 0; list && i < list->Count(); ++i)
    if (auto a = list->Get(i).AsItf<IAssemblyDef>()) out.push_back(a->Get_Code());
  // An empty result is turned into an error, so a caller may use the first element without a test.
  if (out.empty())
    throw EBaseException("", "GetLawAssemblyForBAAseembly",
                         "Не удалось найти сборку закона для сборки БА с кодом: " + std::to_string(code));
  return out;
}

void ApplyAcceptedModifsInTruncTable(ILayer& amendments, ILayer& target, const std::vector<int>& assemblies) {
  TStaticSet* data = amendments.GetData();
  if (!data || !data->Active())
    throw EStaticSetExpected("", "ApplyAcceptedModifsInTruncTable", "в Amendments.Data требуется TStaticSet");
  // This test has to come before front() is called below, and before the controls are disabled, so
  // that the early return leaves nothing to undo.
  if (assemblies.empty()) return;
  // The amendments' controls see none of the walk below.
  data->DisableControls();
  try {
    // The project is looked up by the first assembly alone and serves for the amendments of all of
    // them. The lookup can raise, which is why it stands inside the try block that enables the
    // controls again.
    const std::int64_t project = GetProjectIdByAssembly(assemblies.front());
    const std::string index = data->IndexFieldNames();
    std::string list;
    try {
      // SetScope limits the walk to the rows of one assembly by the indexed field, so the index
      // has to be set first. On both ways out the range is cancelled before the former index is
      // put back.
      data->SetIndexFieldNames("Сборка_Код");
      for (int code : assemblies) {
        data->SetScope({Variant(code)});
        // An amendment counts as accepted when its AcceptDate is filled. The numbers gather as
        // "12,15," and lose the last comma below; if none is accepted, the controller is not
        // called and the target stays as it was.
        for (data->First(); !data->Eof(); data->Next())
          if (!data->FieldByName("AcceptDate")->IsNull()) list += data->FieldByName("ИД")->AsString() + ",";
      }
    } catch (...) {
      data->CancelRange();
      data->SetIndexFieldNames(index);
      throw;
    }
    data->CancelRange();
    data->SetIndexFieldNames(index);
    if (!list.empty()) {
      list.pop_back();
      Ptr<IController> apply = CreateController(kApplyAcceptedModificationsName);
      Ptr<IParamValues> bag = NewParams({{"Документ.ИД", Variant(static_cast<long long>(project))},
                                         {"Слой", Variant(Ptr<IInterface>(&target))},
                                         {"Поправки.Список", Variant(list)}});
      apply->Perform(bag.get());
    }
  } catch (...) {
    data->EnableControls();
    throw;
  }
  data->EnableControls();
}

// Empties the data columns of an operation for the shown sums, quietly
// (no record becomes modified), the cursor kept.
static void clearOperationColumnsTruncApply(TStaticSet& data, const std::string& shown, std::int64_t operationId) {
  std::vector<TSector*> sectors;
  for (const std::string& sum : Split(shown, ',', true, true))
    if (TField* f = data.FindField(sum + "_opd_" + std::to_string(operationId)); f && f->Sector())
      sectors.push_back(f->Sector());
  // Leaves before the controls are disabled when no shown sum has a column for this operation or
  // the table has no rows.
  if (sectors.empty() || data.IsEmpty()) return;
  const TBookmark back = data.GetBookmark();
  data.DisableControls();
  for (data.First(); !data.Eof(); data.Next())
    for (TSector* sector : sectors) sector->SetBufVariant(data.CurrentBuffer(), Variant::Null());
  data.GotoBookmark(back);
  data.EnableControls();
}

// ---------------------------------------------------------------- controllers

void TApplyOperationsInTruncTable::Perform(IParamValues* params) {
  constexpr const char* kClass = "TApplyOperationsInTruncTable";
  CheckRequiredParams(kClass, params,
                      {kTruncRequestsParam, kTruncTableParam, kTruncBindingsParam, kTruncShownSumsParam,
                       kTruncHiddenFieldsParam});
  Ptr<ILayer> requests = ItfCast<ILayer>(params->Get_Value(kTruncRequestsParam), "ILayer");
  Ptr<ILayer> table = ItfCast<ILayer>(params->Get_Value(kTruncTableParam), "ILayer");
  Ptr<ILayer> bindings = ItfCast<ILayer>(params->Get_Value(kTruncBindingsParam), "ILayer");
  const std::string shown = params->Get_Value(kTruncShownSumsParam).AsString();
  std::vector<std::string> hidden = Split(params->Get_Value(kTruncHiddenFieldsParam).AsString(), ',', true, true);
  std::sort(hidden.begin(), hidden.end());

  bool any = false;
  // Overwritten by each operation, so the key mapping of the last one is what CompleteInsertedRows
  // uses to activate the key links.
  std::string lastKeys;
  auto iterator = Make<TTruncTableOperIterator>(table, requests, bindings);
  while (iterator->HasNext()) {
    Ptr<ITruncTableOperInfo> info = iterator->Next().AsItf<ITruncTableOperInfo>();
    any = true;
    TStaticSet* data = table->GetData();
    if (!data || !data->Active()) throw EStaticSetExpected(kClass, "Perform", "в Table.Data требуется TStaticSet");
    lastKeys = info->GetOperationParam(kTruncApplyKeysParam);
    std::string mapping = TruncOperationMapping(lastKeys, info->GetOperationParam(kTruncApplyParamsParam), shown,
                                                info->GetOperID(), hidden);
    // A binding may write "%d" in its mappings for the operation's number: for operation 15,
    // "Sum(S%d)" becomes "Sum(S15)".
    mapping = ReplaceAll(mapping, "%d", std::to_string(info->GetOperID()));
    Ptr<ILayer> operation = info->GetOperation();
    Ptr<ILayer> detail = operation->GetDetail(kTruncApplyDataDetail);
    // The grouping sums into the operation's columns: a table prepared
    // again keeps its columns and their values, which are laid anew here.
    clearOperationColumnsTruncApply(*data, shown, info->GetOperID());
    // The columns have been emptied by now in any case, so an operation without active data shows
    // empty columns and not the values of an earlier run.
    if (detail && detail->GetData() && detail->GetData()->Active()) data->GroupData(detail->GetData(), mapping);
  }

  // The running sums need the data of all operations in place, so they are computed once after the
  // loop and not per operation.
  RecalcAllCalcSumms2(shown, table.get(), requests.get(), bindings.get());

  // Needs both the property set to "да" and the table being the summary form. It runs before the
  // inserted rows are completed because its grouping can insert rows too, and these need their
  // linked fields as well.
  if (TruncApplyPropertyOf(*table, kTruncShowNextVersionProperty) == "да" && table->GetAlias() == kTruncNextVersionAlias)
    LoadNextVersionData(*table, *bindings, hidden);

  // Without operations this step is skipped, as there is then no key mapping to work with.
  if (any) CompleteInsertedRows(*table, lastKeys);
}

void TCreateModifyQueryForTruncTable::Perform(IParamValues* params) {
  constexpr const char* kClass = "TCreateModifyQueryForTruncTable";
  CheckRequiredParams(kClass, params,
                      {kTruncSaveLayerParam, kTruncSaveQueriesParam, kTruncRequestsParam, kTruncBindingsParam,
                       kTruncShownSumsParam});
  Ptr<ILayer> table = ItfCast<ILayer>(params->Get_Value(kTruncSaveLayerParam), "ILayer");
  Ptr<IParamValues> queries = ItfCast<IParamValues>(params->Get_Value(kTruncSaveQueriesParam), "IParamValues");
  Ptr<ILayer> requests = ItfCast<ILayer>(params->Get_Value(kTruncRequestsParam), "ILayer");
  Ptr<ILayer> bindings = ItfCast<ILayer>(params->Get_Value(kTruncBindingsParam), "ILayer");
  const std::vector<std::string> shown = Split(params->Get_Value(kTruncShownSumsParam).AsString(), ',', true, true);
  TStaticSet* data = table->GetData();
  if (!data || !data->Active()) throw EStaticSetExpected(kClass, "Perform", "в Layer.Data требуется TStaticSet");

  auto iterator = Make<TTruncTableOperIterator>(table, requests, bindings);
  // The main query is emptied when at least one operation has a block, and the queries per
  // operation below take its place. A table without operations keeps its main query.
  if (iterator->HasNext() && queries->CheckValue(kMainQueryName)) queries->Set_Value(kMainQueryName, Variant());
  while (iterator->HasNext()) {
    Ptr<ITruncTableOperInfo> info = iterator->Next().AsItf<ITruncTableOperInfo>();
    // The operation's number makes the entry's name distinct, so the operations do not overwrite
    // each other's queries, while a repeated run replaces the entry of the same operation.
    queries->Set_Value(kSaveOperationQueryPrefix + std::to_string(info->GetOperID()),
                       Variant(CreateQueryForOperation(*data, *info, shown)));
  }
}

namespace {
// The two controllers of this source, registered by the unit.
const bool kTruncApplyClassesSet =
    (SetTruncTableControllerClass("TApplyOperationsInTruncTable",
                                  [] { return Ptr<IController>(Make<TApplyOperationsInTruncTable>()); }),
     SetTruncTableControllerClass("TCreateModifyQueryForTruncTable",
                                  [] { return Ptr<IController>(Make<TCreateModifyQueryForTruncTable>()); }),
     true);
}  // namespace

}  // namespace vt
