/*
 * Reports where a layer's data comes from and puts layers into dependency order. The first three
 * controllers read one layer's field descriptions, solve context or compiled calculation and write
 * the answer back into the parameter bag. The sorter first fills a working set with a record per
 * layer taken in, noting in text lists who depends on whom, and then renumbers the records one
 * after another. A TWalk carries the options, the working set and the visited aliases through the
 * recursion. The working set has a single cursor, so a record must be located again after a step
 * that may have moved it.
 */
#include "lib/controllers/LayerDependencyControllers.h"

#include <algorithm>

#include "lib/behaviour/LayerSolver.h"
#include "lib/behaviour/SolveInfo.h"
#include "lib/foundation/ConditionEvents.h"
#include "lib/foundation/CoreEntities.h"
#include "lib/foundation/LayerDescriptionItf.h"
#include "lib/foundation/LayerItf.h"
#include "lib/layer/LayersManager.h"
#include "platform/core/Exceptions.h"
#include "platform/text/Text.h"
#include "platform/dataset/StaticSet.h"
#include "platform/host/DataSetAdapter.h"
#include "platform/host/Project.h"

namespace vt {

namespace {

// The two kinds point in opposite directions. A layer with a type 13 field depends on the layer
// the field names, while a type 14 field names a detail layer that depends on the layer holding
// the field.
constexpr int kReferenceField = 13;
constexpr int kDetailField = 14;

// Raises instead of returning null, so callers use the result unchecked; sender only prefixes the
// message.
Ptr<TLayersManager> RequireManager(const char* sender) {
  Ptr<TLayersManager> manager = FindLayersManager();
  if (!manager) throw Exception(std::string(sender) + ": менеджер слоёв не запущен");
  return manager;
}

Ptr<ILayer> LayerParam(IParamValues* params, const char* name) {
  return ItfCast<ILayer>(params->Get_Value(name), "ILayer");
}

// Dependencies are recorded under the name the replacement service gives, or under the alias
// itself when there is no service. The result is trimmed and may be empty, which the walk treats
// as no dependency.
std::string Replaced(const std::string& alias) {
  std::string name = alias;
  if (Ptr<IComponentReplacementService> service = ComponentReplacementService()) {
    bool useOld = false;
    name = service->GetReplacementFor(alias, useOld);
  }
  return Trim(name);
}

bool SameTextIn(const std::vector<std::string>& list, const std::string& s) {
  return std::any_of(list.begin(), list.end(), [&](const std::string& x) { return SameText(x, s); });
}

// The type and subtype name of every field of a layer's description, in
// description order (read out first: walking the dependencies creates
// layers that may share the description's cursor).
std::vector<std::pair<int, std::string>> FieldKinds(ILayer& layer) {
  std::vector<std::pair<int, std::string>> r;
  Ptr<ILayerDescription> description = layer.GetDescription();
  // A layer without a description or a field list gives an empty result, so the walk finds no
  // dependencies in it.
  Ptr<ILayerFieldsDescription> fields = description ? description->GetFieldsDescription() : nullptr;
  if (!fields) return r;
  for (fields->First(); !fields->GetEOF(); fields->Next())
    r.emplace_back(fields->GetFieldType(), fields->GetSubTypeName());
  return r;
}

}  // namespace

// ---- dependencies and sources ----------------------------------------------------

std::string TGetDependenciesForLayer::ExtractAliasFromFormula(const std::string& formula) {
  // "@Orders:Sum" gives "Orders", and "Orders" without either mark comes back whole.
  std::string text = formula.empty() || formula[0] != '@' ? formula : formula.substr(1);
  const std::size_t colon = text.find(':');
  return colon == std::string::npos ? text : text.substr(0, colon);
}

// Collects aliases from two places, the field descriptions and then the source layers of the
// calculation, and keeps them in the order they were first met.
void TGetDependenciesForLayer::Perform(IParamValues* params) {
  if (!params) throw EIllegalArgumentException("TGetDependenciesForLayer", "Perform", "не задан набор параметров");
  CheckRequiredParams("TGetDependenciesForLayer", params, {"АлиасСлоя"});
  const std::string alias = params->AsString("АлиасСлоя");
  Ptr<TLayersManager> manager = RequireManager("TGetDependenciesForLayer");
  Ptr<ILayer> prototype = manager->GetLayerPrototype(Variant(alias));
  if (!prototype) throw Exception("Не удалось создать слой: " + alias);

  std::vector<std::string> aliases;
  // The comparison is exact, so two spellings of an alias that differ in case both stay in the
  // answer.
  auto append = [&](const std::string& a) {
    if (std::find(aliases.begin(), aliases.end(), a) == aliases.end()) aliases.push_back(a);
  };
  // The loop moves the cursor of the description, so it walks a clone and not the one held by the
  // prototype.
  Ptr<ILayerFieldsDescription> fields = prototype->GetDescription()->GetFieldsDescription()->CloneDescription();
  for (fields->First(); !fields->GetEOF(); fields->Next()) {
    // A reference field that names no class is not skipped here; it falls through and may still
    // count by its formula.
    if (fields->GetFieldType() == kReferenceField && !fields->GetClsName().empty()) {
      append(fields->GetClsName());
      continue;
    }
    const std::string formula = fields->GetFormula();
    if (SameText(fields->GetHandlerName(), "LayerData") && !formula.empty() && formula[0] == '@')
      append(ExtractAliasFromFormula(formula));
  }
  Ptr<TLayerSolveInfo> info = GetLayerSolver().GetLayerSolveInfoOfLayer(*prototype, false);
  if (info)
    for (int i = 0; i < info->SourceLayerCount(); ++i) {
      // A source that has no layer object is reported by its key, so it is not lost from the
      // answer.
      Ptr<ILayer> source = info->GetSourceLayerByIndex(i);
      append(source ? source->GetAlias() : info->SourceLayerKey(i));
    }
  params->SetAsString(kResultParam, aliases.empty() ? std::string() : StringsToCommaText(aliases));
}

void TGetLayerCalcSources::Perform(IParamValues* params) {
  if (!params) throw EIllegalArgumentException("TGetLayerCalcSources", "Perform", "не задан набор параметров");
  CheckRequiredParams("TGetLayerCalcSources", params, {"Слой"});
  Ptr<ILayer> layer = LayerParam(params, "Слой");
  // Outside a calculation there is no context, and the answer is set to Null explicitly so that no
  // earlier value stays in the bag.
  Ptr<ILayerSolveContext> context = layer->GetSolveContext();
  params->Set_Value("Источники", context ? Variant(context->GetSourceLayers()) : Variant::Null());
}

void TGetLayerCalcSolveInfo::Perform(IParamValues* params) {
  if (!params) throw EIllegalArgumentException("TGetLayerCalcSolveInfo", "Perform", "не задан набор параметров");
  CheckRequiredParams("TGetLayerCalcSolveInfo", params, {"Слой"});
  Ptr<ILayer> layer = LayerParam(params, "Слой");
  Ptr<TLayerSolveInfo> info = GetLayerSolver().GetLayerSolveInfoOfLayer(*layer, false);
  Ptr<TLayersManager> manager = RequireManager("TGetLayerCalcSolveInfo");
  // The adapter keeps the solve info, which owns the table of operations.
  Ptr<TStaticSet> operations(&info->Operations());
  params->Set_Value("Алгоритм", Variant(GetDataSetAdapter(Ptr<IInterface>(manager->Project()), operations, false,
                                                          Ptr<IInterface>(static_cast<IObject*>(info.get())))));
}

// ---- dependency sort ---------------------------------------------------------------

struct TLayerSortByDependencyController::TWalk {
  // The requested aliases. Unless addAll is set, these alone get records; recursive makes the walk
  // go further but does not add records for layers outside the list.
  std::vector<std::string> listed;
  bool addAll = false;
  bool recursive = false;
  TStaticSet* set = nullptr;
  TLayersManager* manager = nullptr;
  // Aliases walked in this call: a layer without a record of its own is
  // walked once, so a cycle among such layers ends.
  std::set<std::string> visited;

  // Leaves the cursor on the record it finds. AddTo and AddLayerDependencies read and edit the
  // current record right after it, so no other search may come between.
  bool Find(const std::string& alias) { return set->Locate("Alias", Variant(alias), loCaseInsensitive); }
  // Appends "a," to the list field of alias's record unless ",a," is there.
  void AddTo(const std::string& alias, const char* field, const std::string& a) {
    if (!Find(alias)) return;
    // A list starts as "," and gains "A,", then "B,", giving ",A,B,". The surrounding commas let
    // whole aliases be matched, so "A" is not found inside "BA".
    const std::string list = set->FieldByName(field)->AsString();
    if (list.find("," + a + ",") != std::string::npos) return;
    set->Edit();
    set->FieldByName(field)->SetAsString(list + a + ",");
    set->FieldByName("NumDependencies")->SetAsInteger(set->FieldByName("NumDependencies")->AsInteger() + 1);
    set->Post();
  }
};

// Records x if it is taken in, then turns its fields into dependencies. The record is appended
// before the fields are read, so a cycle that leads back to x finds it at the first check and
// ends.
void TLayerSortByDependencyController::AddLayerDependencies(TWalk& walk, const std::string& x) {
  const bool takenIn = walk.addAll || SameTextIn(walk.listed, x);
  if (takenIn) {
    if (walk.Find(x)) return;
    walk.set->Append();
    walk.set->FieldByName("Order")->SetAsInteger(1);
    walk.set->FieldByName("Alias")->SetAsString(x);
    walk.set->FieldByName("Captions")->SetAsString(",");
    walk.set->FieldByName("Objects")->SetAsString(",");
    walk.set->FieldByName("NumDependencies")->SetAsInteger(0);
    walk.set->Post();
  } else if (!walk.visited.insert(UpperCase(x)).second) {
    return;
  }
  Ptr<ILayer> layer;
  walk.manager->CreateLayer(Variant(x), 1, layer);
  if (!layer) throw Exception("Не удалось создать слой: " + x);
  for (const auto& [type, subType] : FieldKinds(*layer)) {
    if (type == kDetailField) {
      // The list is checked against the name as described, before replacement. A detail outside it
      // is passed over unless one of the two options widens the walk.
      if (!walk.addAll && !walk.recursive && !SameTextIn(walk.listed, subType)) continue;
      const std::string d = Replaced(subType);
      if (d.empty()) continue;
      // The detail is walked first because AddTo does nothing for an alias without a record.
      if (!walk.Find(d)) AddLayerDependencies(walk, d);
      walk.AddTo(d, "Captions", x);
    } else if (type == kReferenceField) {
      const std::string y = Replaced(subType);
      // Besides testing for a record, this moves the cursor back to x after earlier fields and
      // recursive calls. A layer without a record has its references neither noted nor followed.
      if (y.empty() || !walk.Find(x)) continue;
      const std::string objects = walk.set->FieldByName("Objects")->AsString();
      if (objects.find("," + y + ",") != std::string::npos) continue;
      walk.AddTo(x, "Objects", y);
      if (walk.recursive) AddLayerDependencies(walk, y);
    }
  }
}

std::string TLayerSortByDependencyController::GetFieldValueFromDataset(TStaticSet& dataSet,
                                                                     const std::string& fieldName) {
  // Of values that differ only in case the first spelling is kept. The dataset's cursor ends up
  // behind the last record.
  if (dataSet.RecordCount() == 0) return {};
  std::vector<std::string> values;
  for (dataSet.First(); !dataSet.Eof(); dataSet.Next()) {
    const std::string v = dataSet.FieldByName(fieldName)->AsString();
    if (!SameTextIn(values, v)) values.push_back(v);
  }
  return StringsToCommaText(values);
}

void TLayerSortByDependencyController::SetSortOrderInDataset(TStaticSet& dataSet, const std::string& fieldName,
                                                            const std::vector<std::string>& sorted) {
  if (dataSet.RecordCount() == 0) return;
  constexpr const char* kOrderField = "Layers_DependencyOrder";
  if (!dataSet.FindField(kOrderField)) {
    // The field is added while the dataset is closed, so the rows wait in a copy and are pumped
    // back afterwards.
    auto copy = Make<TStaticSet>();
    copy->AssignFields(dataSet);
    copy->Open();
    copy->PumpData(dataSet, usUnmodified);
    dataSet.Close();
    AddFieldToDataSet<TIntegerField>(dataSet, kOrderField);
    dataSet.Open();
    dataSet.EmptyDataSet();
    dataSet.PumpData(*copy, usUnmodified);
  }
  for (dataSet.First(); !dataSet.Eof(); dataSet.Next()) {
    const std::string v = dataSet.FieldByName(fieldName)->AsString();
    // The first match wins, so with duplicates in sorted the lowest position is written.
    int position = -1;
    for (std::size_t i = 0; i < sorted.size(); ++i)
      if (SameText(sorted[i], v)) {
        position = static_cast<int>(i);
        break;
      }
    dataSet.Edit();
    dataSet.FieldByName(kOrderField)->SetAsInteger(position);
    dataSet.Post();
  }
}

void TLayerSortByDependencyController::Perform(IParamValues* params) {
  constexpr const char* kSender = "TLayerSortByDependencyController";
  if (!params) throw EIllegalArgumentException(kSender, "Perform", "не задан набор параметров");
  Ptr<TStaticSet> dataSet;
  if (params->CheckValue("Датасет")) {
    // The field name is required up front because it is used twice: to read the aliases now and to
    // write the positions at the end.
    CheckRequiredParams(kSender, params, {"ИмяПоля"});
    Ptr<IInterface> itf = params->AsInterface("Датасет");
    dataSet = Query<TStaticSet>(itf);
    if (!dataSet)
      if (Ptr<TDataSetAdapter> adapter = Query<TDataSetAdapter>(itf)) dataSet = Ptr<TStaticSet>(adapter->DataSet());
    if (!dataSet) throw EVariantTypeCast("", "", "Объект не поддерживает интерфейс TStaticSet");
    // The aliases read from the dataset replace a list passed in "Слои".
    params->SetAsString("Слои", GetFieldValueFromDataset(*dataSet, params->AsString("ИмяПоля")));
  }
  CheckRequiredParams(kSender, params, {"Слои"});
  Ptr<TLayersManager> manager = RequireManager(kSender);

  TWalk walk;
  walk.listed = CommaTextToStrings(params->AsString("Слои"));
  walk.addAll = params->CheckValue("ДобавитьВсе") && params->AsBoolean("ДобавитьВсе");
  walk.recursive = params->CheckValue("Рекурсивно") && params->AsBoolean("Рекурсивно");
  walk.manager = manager.get();
  auto set = Make<TStaticSet>();
  AddFieldToDataSet<TIntegerField>(*set, "Order");
  AddFieldToDataSet<TStringField>(*set, "Alias", 255);
  AddFieldToDataSet<TStringField>(*set, "Captions", 1024);
  AddFieldToDataSet<TStringField>(*set, "Objects", 16384);
  AddFieldToDataSet<TIntegerField>(*set, "NumDependencies");
  set->Open();
  walk.set = set.get();
  const std::vector<std::string> input = walk.listed;
  for (const std::string& alias : input) AddLayerDependencies(walk, alias);

  // Each record moves directly before the first of the layers that depend
  // on it (those naming it in their captions or objects), or to the end.
  // The lists are matched as ",alias," so that an alias ending another one
  // does not count.
  const int n = set->RecordCount();
  for (int i = 0; i < n; ++i) {
    // No index is set yet, so changing Order does not move records, and the record number reaches
    // each of them once.
    set->SetRecNo(i + 1);
    const TBookmark current = set->GetBookmark();
    const std::string c = set->FieldByName("Alias")->AsString();
    const std::string needle = "," + c + ",";
    int maxOrder = -1;
    int firstDependant = -1;
    for (set->First(); !set->Eof(); set->Next()) {
      const int order = set->FieldByName("Order")->AsInteger();
      maxOrder = std::max(maxOrder, order);
      if (set->FieldByName("Captions")->AsString().find(needle) != std::string::npos ||
          set->FieldByName("Objects")->AsString().find(needle) != std::string::npos)
        firstDependant = firstDependant < 0 ? order : std::min(firstDependant, order);
    }
    // Take A and B, both at Order 1, with A referring to B. Nothing depends on A, so it moves to
    // 2. B then finds A at 2, takes min(3, 2) = 2 and pushes A to 3, which puts B first.
    int a = maxOrder + 1;
    if (firstDependant >= 0) a = std::min(a, firstDependant);
    for (set->First(); !set->Eof(); set->Next()) {
      // The current record is left out of the shift because it receives the freed number below.
      // Gaps in the numbering do no harm, since only the relative order is read.
      if (set->GetBookmark() == current) continue;
      const int order = set->FieldByName("Order")->AsInteger();
      if (order < a) continue;
      set->Edit();
      set->FieldByName("Order")->SetAsInteger(order + 1);
      set->Post();
    }
    set->GotoBookmark(current);
    set->Edit();
    set->FieldByName("Order")->SetAsInteger(a);
    set->Post();
  }
  const bool reverse = params->CheckValue("Обратить") && params->AsBoolean("Обратить");
  set->SetIndexFieldNames(reverse ? "-Order" : "Order");
  std::vector<std::string> sorted;
  for (set->First(); !set->Eof(); set->Next()) sorted.push_back(set->FieldByName("Alias")->AsString());
  params->Set_Value("Список", Variant(GetDataSetAdapter(Ptr<IInterface>(manager->Project()), set, true)));
  // The input list is overwritten with the sorted one. A reversed order applies here as well as to
  // the positions written into the caller's dataset.
  params->SetAsString("Слои", StringsToCommaText(sorted));
  if (dataSet) SetSortOrderInDataset(*dataSet, params->AsString("ИмяПоля"), sorted);
}

}  // namespace vt
