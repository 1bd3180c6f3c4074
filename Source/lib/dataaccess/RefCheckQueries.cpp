/*
 * Builds the lookups made around saving a layer: which other layers' fields refer to it, and
 * whether a record still has the version that was read. Field metadata is first joined into one
 * flat set of referring columns, then consecutive rows of that set are folded into one existence
 * query per referring layer and field. Each query carries its condition plus a bag of maps keyed
 * by the saved layer's field names. Part of the condition can be left to a deferred object that
 * builds it against the layer being checked. The record version helpers produce a query of their
 * own, or conditions added to a write or grouped into batches.
 */
#include "lib/dataaccess/RefCheckQueries.h"
#include "lib/layer/LayerCommit.h"

#include <algorithm>
#include <atomic>
#include <optional>
#include <unordered_map>

#include "lib/dataaccess/LayersManagerAccess.h"
#include "lib/dataaccess/NaturalKeyQueries.h"
#include "lib/dataaccess/QueryProcessors.h"
#include "lib/dataaccess/UpdateQuery.h"
#include "lib/foundation/ConditionEvents.h"
#include "lib/layer/LayerDescriptionItf.h"
#include "lib/layer/LayerItf.h"
#include "platform/conditions/Conditions.h"
#include "platform/core/Collections.h"
#include "platform/core/ObjectFactory.h"
#include "platform/dataset/StaticSet.h"
#include "platform/db/QueryManager.h"
#include "platform/host/Variables.h"
#include "platform/itf/Controller.h"
#include "platform/text/Text.h"

namespace vt {

namespace {

// FieldType value that makes the null condition of a column be built for text.
constexpr int kStringFieldType = 3;

// A text inside '...' or "..." of a filter or mapping: the quote doubled.
std::string quoted(const std::string& text, char quote) {
  // For example, the text a"b with the quote " becomes "a""b", so a quote in an alias can't end
  // the literal early.
  std::string out(1, quote);
  for (char c : text) {
    out += c;
    if (c == quote) out += quote;
  }
  out += quote;
  return out;
}

// The filter part of layer-data fields whose formula names the alias.
std::string layerDataLinkFilter(const std::string& alias) {
  // Two patterns are needed: for the alias Ord they accept "@Ord" and "@Ord:" with anything after
  // it. The colon keeps a longer alias such as "@Orders" from matching.
  return "((HandlerName=\"LayerData\") AND ((Formula1 LIKE " + quoted("@" + alias, '"') + ") or (Formula1 LIKE " +
         quoted("@" + alias + ":%", '"') + ")))";
}

// Characters of a UTF-8 text from the 1-based character position on.
std::string fromChar(const std::string& text, std::size_t position) {
  // Bytes of the form 10xxxxxx continue a UTF-8 character, so the inner loop skips them and n
  // counts whole characters. A position past the end gives an empty string, since i stops at
  // text.size().
  std::size_t i = 0, n = 1;
  while (i < text.size() && n < position) {
    ++i;
    while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) ++i;
    ++n;
  }
  return text.substr(i);
}

std::string dropLastChar(const std::string& text) {
  if (text.empty()) return text;
  // Steps back over continuation bytes to the lead byte, so a multi-byte last character is removed
  // whole and not cut in the middle.
  std::size_t i = text.size() - 1;
  while (i > 0 && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) --i;
  return text.substr(0, i);
}

bool startsWith(const std::string& text, const std::string& head) { return text.compare(0, head.size(), head) == 0; }

// A column the set doesn't have reads as empty text. Callers rely on this and test for emptiness
// instead of checking that the column exists.
std::string fieldText(TStaticSet& ds, const char* name) {
  TField* f = ds.FindField(name);
  return f ? f->AsString() : std::string();
}

Ptr<TImplQueryManager> queryManagerOf(ILayer* layer) { return layer ? LayerQueryManager(*layer) : nullptr; }

Ptr<IQueryParam> sectorParam(TStaticSet& data, const std::string& field, bool fromOld = false) {
  return Make<TSectorQueryParam>(data, field, fromOld);
}

// One referential-check query while it is being filled.
struct TRefQueryBuild {
  // The maps are filled row by row while the group is open and reach the query only through
  // Finish, so entries have to be in place before that call.
  Ptr<TModifyRecordQuery> Query;
  Ptr<ILayer> RefLayer;
  Ptr<TStringKeyMap> FieldNames, NullConstraints, EqualConstraints, EqualColumns;
  Ptr<IVariables> RefFieldNames, LinkMap;
  Ptr<IDocCondition> Condition;
  Ptr<TDeferredRefCondition> Deferred;

  // Hands the collected maps to the query as processor data and sets its condition. The deferred
  // condition gets a key only when there is one, so the key's absence means Condition is already
  // complete.
  void Finish() {
    auto data = NewParams();
    data->Set_Value(kCheckFieldNames, Variant(Ptr<IStringKeyMap>(FieldNames)));
    data->Set_Value(kCheckRefFieldNames, Variant(RefFieldNames));
    data->Set_Value(kCheckLinkMap, Variant(LinkMap));
    data->Set_Value(kCheckNullConstraints, Variant(Ptr<IStringKeyMap>(NullConstraints)));
    data->Set_Value(kCheckEqualConstraints, Variant(Ptr<IStringKeyMap>(EqualConstraints)));
    data->Set_Value(kCheckEqualColumns, Variant(Ptr<IStringKeyMap>(EqualColumns)));
    Ptr<ILayerDescription> d = RefLayer ? RefLayer->GetDescription() : nullptr;
    data->Set_Value(kCheckRefLayerName, Variant(d ? d->GetLayerName() : std::string()));
    data->Set_Value(kCheckRefLayerAlias, Variant(RefLayer ? RefLayer->GetAlias() : std::string()));
    if (Deferred) data->Set_Value(kCheckDeferredCondition, Variant(Ptr<IInterface>(Deferred)));
    Query->Set_ProcessorData(data);
    Query->Set_Condition(Condition);
  }
};

// Puts a saved-layer field's conditions over a referring column.
void putFieldConstraints(TRefQueryBuild& b, TStaticSet& savedData, IAdvancedConditionConstructor& cc,
                         const std::string& savedField, const std::string& column, bool isString) {
  // The maps share the saved field's name as key, which lets the equality, the column and the null
  // test for one field be found together.
  b.EqualConstraints->Put(savedField, Variant(CreateFieldEqualsCondition(savedData, savedField, column, true)));
  b.EqualColumns->Put(savedField, Variant(column));
  b.NullConstraints->Put(savedField, Variant(CreateNullCondition(cc, column, isString)));
  // An existing entry is kept, so a natural-key parameter shared between queries isn't replaced by
  // a new one for the same field.
  if (!b.FieldNames->ContainsKey(savedField))
    b.FieldNames->Put(savedField, Variant(sectorParam(savedData, savedField)));
}

// The "saved field = referring field" items of a context mapping.
void appendFieldsForRefContextMapping(TRefQueryBuild& b, ILayer* savedLayer, IAdvancedConditionConstructor& cc,
                                      const std::string& text) {
  // Takes text such as "@City=CityRef;Region=RegionRef": the name on the left belongs to the saved
  // layer, the one on the right to the referring layer. The leading @ is dropped and semicolons
  // become commas, so both separators split the list.
  TStaticSet* savedData = savedLayer->GetData();
  Ptr<ILayerDescription> refDescription = b.RefLayer->GetDescription();
  Ptr<ILayerFieldsDescription> refFields = refDescription ? refDescription->GetFieldsDescription() : nullptr;
  if (!savedData || !refFields) return;
  std::string list = text.size() > 0 && text[0] == '@' ? text.substr(1) : text;
  for (char& c : list)
    if (c == ';') c = ',';
  for (const std::string& item : CommaTextToStrings(list)) {
    const std::size_t eq = item.find('=');
    if (eq == std::string::npos) continue;
    const std::string left = Trim(item.substr(0, eq));
    const std::string right = Trim(item.substr(eq + 1));
    // Find also selects the field whose role, column name and type are read below, so it must come
    // before those getters. Pairs with an unknown name on either side are skipped without an
    // error.
    if (!savedData->FindField(left) || !refFields->Find(right)) continue;
    // Fields with role 3 or higher add no constraint, in line with the final filter of
    // GetLayerConstraintsSS, which accepts roles 1 and 2.
    if (refFields->GetFieldRole() >= 3) continue;
    const std::string column = ColumnText(refFields->GetDbName());
    putFieldConstraints(b, *savedData, cc, left, column, refFields->GetFieldType() == kStringFieldType);
    b.LinkMap->SetValue(left, Variant(right));
  }
}

// Writes values of the source's rows (current view) into every row of the
// target whose key fields equal them (texts compared ignoring case): each
// row of the target may share its key with others, unlike grouping, which
// fills one row per key.
void assignByKey(TStaticSet& target, TStaticSet& source, const std::vector<std::pair<std::string, std::string>>& keys,
                 const std::vector<std::pair<std::string, std::string>>& values,
                 const std::vector<std::pair<std::string, Variant>>& constants = {}) {
  // Works as a left join done in memory: the source rows are indexed by key, then each visible
  // target row looks its key up. Target rows without a match keep their values.
  auto sectorOf = [](TStaticSet& ds, const std::string& name) -> TSector* {
    TField* f = ds.FindField(name);
    return f ? &ds.Relation().SectorByName(f->FieldName()) : nullptr;
  };
  // The separator after each part keeps composite keys apart: ("ab", "c") and ("a", "bc") would
  // otherwise both give "ABC". A null part or a missing column marks the key incomplete, and such
  // rows are never joined, so null doesn't equal null.
  auto keyOf = [](const std::vector<TSector*>& sectors, TRecordBuffer b, bool& complete) {
    std::string key;
    complete = true;
    for (TSector* s : sectors) {
      if (!s || s->BufIsNull(b)) complete = false;
      key += UpperCase(s ? s->GetBufString(b) : std::string());
      key += '\x1f';
    }
    return key;
  };
  std::vector<TSector*> sourceKeys, targetKeys;
  for (const auto& [t, s] : keys) {
    targetKeys.push_back(sectorOf(target, t));
    sourceKeys.push_back(sectorOf(source, s));
  }
  std::unordered_map<std::string, TRecordBuffer> rows;
  for (int i = 0; i < source.VisibleCount(); ++i) {
    TRecordBuffer b = source.VisibleBuffer(i);
    bool complete = false;
    std::string key = keyOf(sourceKeys, b, complete);
    // emplace keeps the entry already there, so when several source rows share a key the first in
    // the current view supplies the values.
    if (complete) rows.emplace(std::move(key), b);
  }
  std::vector<std::pair<TSector*, TSector*>> copies;
  for (const auto& [t, s] : values) copies.emplace_back(sectorOf(target, t), sectorOf(source, s));
  for (int i = 0; i < target.VisibleCount(); ++i) {
    TRecordBuffer b = target.VisibleBuffer(i);
    bool complete = false;
    auto it = rows.find(keyOf(targetKeys, b, complete));
    if (!complete || it == rows.end()) continue;
    // A value column missing in the target is skipped, while one missing in the source writes null
    // over what the target had.
    for (auto& [t, s] : copies)
      if (t) t->SetBufVariant(b, s ? s->GetBufVariant(it->second) : Variant::Null());
    for (const auto& [name, value] : constants)
      if (TSector* t = sectorOf(target, name)) t->SetBufVariant(b, value);
  }
  // The values were written straight into the record buffers, so the relation is told of the
  // change once, after the loop.
  target.Relation().Touch();
}

}  // namespace

// ---------------------------------------------------------------- constraint set

std::string AggrCondition(int aggregationFilter) {
  // The result is spliced in front of another term, so a non-empty one ends in "and". The filter
  // -1 adds nothing, 0 asks for a non-null type other than 3, and other values act as a bit mask:
  // 4 gives "((AggregationType & 4)<>0) and".
  if (aggregationFilter == -1) return "";
  if (aggregationFilter == 0) return " ((AggregationType <> 3) and (AggregationType is NOT NULL)) and ";
  return " ((AggregationType & " + std::to_string(aggregationFilter) + ")<>0) and";
}

// Builds the set in steps where a later join uses columns an earlier one wrote, so their order
// matters. Say field 12 CityName has LinkedField 10 and field 10 is City with ClsName Cities: the
// row for 12 ends with FieldName City, FieldNameSrc CityName, ClsName Cities and the table of
// City's layer. The set is returned open, filtered and on its first row.
Ptr<TStaticSet> GetLayerConstraintsSS(ILayersManagerDataAccess& manager, const std::string& alias,
                                      bool layerDataLinks, int aggregationFilter) {
  Ptr<TStaticSet> layers = manager.GetLayersDescription();
  Ptr<TStaticSet> fields = manager.GetLayerFieldsDescription();
  if (!layers || !fields) throw EIllegalArgumentException("", "GetLayerConstraintsSS", "описания слоёв не получены");
  if (!layers->Active()) layers->Open();
  if (!fields->Active()) fields->Open();

  // Columns: those of the fields description and the layer's own.
  auto set = Make<TStaticSet>();
  // The column layout is copied from the fields description, with a size given for text columns
  // only. addColumn then adds just the names that description lacks, which avoids defining a
  // column twice.
  for (int i = 0; i < fields->FieldCount(); ++i) {
    TField* f = fields->Fields(i);
    set->AddFieldDef(f->FieldName(), f->DataType(), f->DataType() == TFieldType::ftString ? f->Size() : 0);
  }
  auto addColumn = [&](const char* name, TFieldType type, int size) {
    if (!fields->FindField(name)) set->AddFieldDef(name, type, size);
  };
  addColumn("LayerID", TFieldType::ftInteger, 0);
  addColumn("ClsLayerID", TFieldType::ftInteger, 0);
  addColumn("Layers_DependencyOrder", TFieldType::ftInteger, 0);
  addColumn("TableName", TFieldType::ftString, 255);
  addColumn("Alias", TFieldType::ftString, 256);
  addColumn("Mapping1", TFieldType::ftString, 513);
  addColumn("Mapping2", TFieldType::ftString, 513);
  addColumn("ParentLinkedName", TFieldType::ftString, 256);
  addColumn("FieldNameSrc", TFieldType::ftString, 256);
  if (layerDataLinks) addColumn("ParentHandlerName", TFieldType::ftString, 64);
  set->Open();
  fields->SetIndexFieldNames("RECORDINDEX;ID");

  // Layers another component replaces are not searched.
  if (Ptr<IComponentCustomization> customization = ObjectFactory().GetCustomization()) {
    // RECORDINDEX holds the ID of the layer a field belongs to, so the filter picks out the field
    // rows of the replaced layer before Clear. The filter is reset on each pass, as later steps
    // set their own.
    for (layers->First(); !layers->Eof(); layers->Next()) {
      const std::string layerAlias = fieldText(*layers, "Alias");
      if (layerAlias.empty() || customization->ReplaceClassName(layerAlias) == layerAlias) continue;
      fields->SetFilter("RECORDINDEX=" + std::to_string(layers->FieldByName("ID")->AsInteger()));
      fields->SetFiltered(true);
      fields->Clear();
      fields->SetFiltered(false);
      fields->SetFilter("");
    }
  }

  const std::string linkFilter = layerDataLinkFilter(alias);
  std::string filter = "(LinkedField<>0) and (LinkedField is NOT NULL)";
  if (layerDataLinks) filter = "(" + filter + ") or " + linkFilter;
  fields->SetFilter(filter);
  fields->SetFiltered(true);
  // Starts the set with one row per linking field. The field's own name goes to FieldNameSrc
  // because FieldName is overwritten below with the name of the reference field.
  set->GroupData(fields.get(),
                 "keys=*; insert=true; default=false; ID=ID; LinkedField=LinkedField; LinkedName=LinkedName; "
                 "FieldType=FieldType; FieldRole=FieldRole; DBName=DBName; RECORDINDEX=RECORDINDEX;"
                 "FieldNameSrc=FieldName; ");
  if (layerDataLinks) {
    // Such a field is its own reference field.
    fields->SetFilter(linkFilter);
    // Pointing LinkedField at the row's own ID makes the next join copy the field's own
    // attributes. It has to run before that join, while the filter still limits the source to
    // layer-data links.
    assignByKey(*set, *fields, {{"ID", "ID"}}, {{"LinkedField", "ID"}, {"ParentHandlerName", "HandlerName"}});
  }
  fields->SetFiltered(false);
  fields->SetFilter("");
  // The reference field's attributes onto every one of its linked fields.
  assignByKey(*set, *fields, {{"LinkedField", "ID"}},
              {{"FieldName", "FieldName"},
               {"NaturalKey", "NaturalKey"},
               {"ClsName", "ClsName"},
               {"ClsStoredName", "ClsStoredName"},
               {"Formula1", "Formula1"},
               {"Formula2", "Formula2"},
               {"RECORDINDEX", "RECORDINDEX"},
               {"AggregationType", "AggregationType"},
               {"ParentLinkedName", "LinkedName"}});
  if (layerDataLinks) {
    // ParentHandlerName is read again through LinkedField, so fields that hang on a layer-data
    // reference get its handler name too, not just the reference itself.
    assignByKey(*set, *fields, {{"LinkedField", "ID"}}, {{"ParentHandlerName", "HandlerName"}});
    fields->SetFilter(linkFilter);
    fields->SetFiltered(true);
    // No source column is copied here, only the constant: rows whose reference field names the
    // alias in its formula get that alias as ClsName. The ClsLayerID join below then resolves them
    // to the saved layer.
    assignByKey(*set, *fields, {{"LinkedField", "ID"}}, {}, {{"ClsName", Variant(alias)}});
    fields->SetFiltered(false);
    fields->SetFilter("");
  }
  // RECORDINDEX now comes from the reference field, so these are the attributes of the layer that
  // owns it. Layers_DependencyOrder starts as the layer ID, which is the order used when no
  // dependency sort runs.
  assignByKey(*set, *layers, {{"RECORDINDEX", "ID"}},
              {{"Alias", "Alias"}, {"TableName", "TableName"}, {"LayerID", "ID"}, {"Layers_DependencyOrder", "ID"}});
  assignByKey(*set, *layers, {{"ClsName", "Alias"}}, {{"ClsLayerID", "ID"}});
  // Finds, in the layer referred to, the field named by LinkedName and takes its formula as the
  // mapping. This needs ClsLayerID from the join just above; without it the key is incomplete and
  // the mapping stays unset.
  assignByKey(*set, *fields, {{"LinkedName", "FieldName"}, {"ClsLayerID", "RECORDINDEX"}},
              {{"Mapping1", "Formula1"}, {"Mapping2", "Formula2"}});

  // Both sides are upper-cased, so the alias matches in either case. References through
  // ClsStoredName count as well as those through ClsName, and CALCDATA tables are left out.
  const std::string upperAlias = quoted(alias, '\'');
  std::string setFilter = "((UPPER(ClsName)=Upper(" + upperAlias + ")) or (UPPER(ClsStoredName)=Upper(" + upperAlias +
                          "))) and  (UPPER(TableName)<>'CALCDATA') and " + AggrCondition(aggregationFilter) +
                          " (FieldRole in [1,2])";
  if (layerDataLinks)
    setFilter = "(" + setFilter + ") or ((ParentHandlerName=\"LayerData\") AND ((Formula1 LIKE " +
                quoted("@" + alias, '"') + ") or (Formula1 LIKE " + quoted("@" + alias + ":%", '"') +
                ")) AND (FieldRole in [1,2]) AND (UPPER(TableName)<>'CALCDATA'))";
  set->SetFilter(setFilter);
  set->SetFiltered(true);
  set->First();
  return set;
}

// ---------------------------------------------------------------- check queries

std::string GetDataFieldName(const std::string& formula, const std::string& alias) {
  // Returns the second argument when the first is the alias: "ВЗЯТЬИЗ(Cities,Name)" with the alias
  // Cities gives "Name". Another function, fewer than two arguments or another alias gives an
  // empty string, which callers take as no link. The alias comparison is case-sensitive, unlike
  // that of the function name.
  const std::string upper = UpperCase(formula);
  std::string args;
  // The longer name must be tested first, since it begins with the shorter one. It has 16 letters
  // and its bracket is character 17, so the arguments start at 18; for the 7-letter name they
  // start at 9. dropLastChar then removes the closing bracket.
  if (startsWith(upper, "ВЗЯТЬИЗСФИЛЬТРОМ"))
    args = dropLastChar(fromChar(formula, 18));
  else if (startsWith(upper, "ВЗЯТЬИЗ"))
    args = dropLastChar(fromChar(formula, 9));
  else
    return "";
  std::vector<std::string> items = CommaTextToStrings(args);
  if (items.size() >= 2 && items[0] == alias) return items[1];
  return "";
}

namespace {
// Counts calls of TDeferredRefCondition::Make across the whole process; atomic, so calls from
// several threads aren't lost.
std::atomic<std::uint64_t> deferredMade{0};
}  // namespace

// Keeps just the referring layer's ID and the part of the condition that is already known. The
// layer itself is created in Make.
TDeferredRefCondition::TDeferredRefCondition(std::int64_t refLayerID, Ptr<IDocCondition> fixed)
    : refLayerID_(refLayerID), fixed_(std::move(fixed)) {}

TDeferredRefCondition::~TDeferredRefCondition() = default;

// Creates the referring layer at the time of the call and takes the context from checkedLayer, so
// the condition reflects that layer and not the one the queries were built from. The counter goes
// up before the checks, so a call that throws is counted too.
Ptr<IDocCondition> TDeferredRefCondition::Make(ILayer* checkedLayer) const {
  ++deferredMade;
  Ptr<ILayersManagerDataAccess> manager = checkedLayer ? LayersManagerDataAccess(checkedLayer) : nullptr;
  if (!manager) throw EIllegalArgumentException("", "TDeferredRefCondition.Make", "менеджер слоёв не задан");
  Ptr<ILayer> refLayer = manager->CreateLayer(Variant(static_cast<long long>(refLayerID_)), 1);
  if (!refLayer) throw Exception("Не удалось создать слой: " + std::to_string(refLayerID_));
  return AppendCondition(fixed_,
                         GetConditionByContext(refLayer.get(), CreateContextForCheckConstraint(refLayer.get(), checkedLayer)));
}

std::uint64_t TDeferredRefCondition::MadeCount() { return deferredMade.load(); }

// Each query expects zero rows, a row found being a reference to the saved layer. The list is
// empty when nothing refers to it. With deferLayerConditions the queries hold only the fixed part
// of the condition, and the rest has to come from the deferred object in the processor data.
Ptr<IList> GetConstraintCheckQueries(ILayer* layer, int mode, bool layerDataLinks, int aggregationFilter,
                                     bool deferLayerConditions) {
  constexpr const char* kMethod = "GetConstraintCheckQueries";
  if (!layer) throw EIllegalArgumentException("", kMethod, "Layer = nil");
  TStaticSet* savedData = layer->GetData();
  Ptr<ILayerDescription> description = layer->GetDescription();
  if (!savedData || !description) throw EIllegalArgumentException("", kMethod, "у слоя нет описания или данных");
  Ptr<ILayersManagerDataAccess> manager = LayersManagerDataAccess(layer);
  if (!manager) throw EIllegalArgumentException("", kMethod, "менеджер слоёв не задан");
  auto cc = RequireConditionConstructor();
  const std::string alias = layer->GetAlias();
  Ptr<TImplQueryManager> qm = queryManagerOf(layer);

  Ptr<TStaticSet> set = GetLayerConstraintsSS(*manager, alias, layerDataLinks, aggregationFilter);
  // The referring layers in dependency order, when the module of layer
  // dependencies is there; otherwise in the order of the metadata.
  if (set->RecordCount() > 0 && AnyCascadeOperationEnabled(layer) &&
      ControllerRegistered(kSortLayersByDependenciesController)) {
    // The sorter gets the set itself and finds its settings by these key names. Sorting comes
    // before the index on Layers_DependencyOrder is set, so that the rows are then walked in the
    // resulting order.
    auto bag = NewParams({{"Датасет", Variant(Ptr<IInterface>(set))},
                          {"ИмяПоля", Variant("Alias")},
                          {"Обратить", Variant(true)},
                          {"Рекурсивно", Variant(false)},
                          {"ДобавитьВсе", Variant(false)}});
    CreateController(kSortLayersByDependenciesController)->Perform(bag.get());
  }
  set->SetIndexFieldNames("Layers_DependencyOrder");

  auto result = Make<TArrayList>();
  // The saved layer's natural-key store fields, made once and shared.
  std::vector<std::pair<std::string, Ptr<IQueryParam>>> keyParams;
  bool keyParamsMade = false;

  std::optional<TRefQueryBuild> open;
  std::string currentKey;
  // Completes the open query and adds it to the result. The reset makes a second call harmless, so
  // it can run both on a key change and after the loop.
  auto close = [&] {
    if (!open) return;
    open->Finish();
    result->Add(Variant(Ptr<IModifyRecordQuery>(open->Query)));
    open.reset();
  };

  for (set->First(); !set->Eof(); set->Next()) {
    // Rows with the same layer and reference field, for example "17,City", feed one query as long
    // as they follow each other. The previous query is closed as soon as the key changes, even if
    // the new row is then skipped.
    const std::string key = fieldText(*set, "LayerID") + "," + fieldText(*set, "FieldName");
    if (key != currentKey) {
      close();
      currentKey = key;
    }
    std::string dataName = fieldText(*set, "LinkedName");
    // With ClsStoredName set, LinkedName isn't used directly: the saved layer's field is taken
    // from the arguments of the mapping formula, whose two stored halves are joined first.
    if (!fieldText(*set, "ClsStoredName").empty())
      dataName = GetDataFieldName(fieldText(*set, "Mapping1") + fieldText(*set, "Mapping2"), alias);
    if (dataName.empty()) continue;

    // Opened by the first row of the group that has a usable field name, so a group without one
    // yields no query. The settings read here, such as NaturalKey and the formulas, were copied
    // from the reference field.
    if (!open) {
      TRefQueryBuild b;
      b.RefLayer = manager->CreateLayer(Variant(set->FieldByName("LayerID")->AsInteger()), 1);
      if (!b.RefLayer) throw Exception("Не удалось создать слой: " + fieldText(*set, "Alias"));
      b.Query = Make<TModifyRecordQuery>(fieldText(*set, "TableName"));
      b.Query->Set_RowsExpected(0);
      b.Query->Set_AskCanProcess(false);
      b.Query->Set_Processor(Make<TExistSQLQueryProcessor>(qm));
      b.Query->Set_Note("Проверка ссылочной целостности: ссылки на слой [" + alias + "] из слоя [" +
                        b.RefLayer->GetAlias() + "].[" + fieldText(*set, "FieldName") + "]");
      b.FieldNames = Make<TStringKeyMap>();
      b.NullConstraints = Make<TStringKeyMap>();
      b.EqualConstraints = Make<TStringKeyMap>();
      b.EqualColumns = Make<TStringKeyMap>();
      b.RefFieldNames = CoVariables::Create();
      b.LinkMap = CoVariables::Create();
      // In modify mode, a reference field without a NaturalKey also gets the saved layer's
      // natural-key fields as parameters. At this point they go into FieldNames alone, with no
      // equality or null constraint. The parameter objects are made once and shared by the
      // queries.
      if (mode == kConstraintModeModify && set->FieldByName("NaturalKey")->IsNull()) {
        if (!keyParamsMade) {
          for (const std::string& name : CommaTextToStrings(description->GetNaturalKeyStoreList()))
            if (!name.empty()) keyParams.emplace_back(name, sectorParam(*savedData, name));
          keyParamsMade = true;
        }
        for (auto& [name, param] : keyParams) b.FieldNames->Put(name, Variant(param));
      }
      // Must be set before the branch below, since the deferred condition takes b.Condition as its
      // fixed part and appends the context condition to it later.
      if (b.RefLayer->FromLayerData())
        b.Condition = CreateFieldEqualsConstantCondition("LayerRef", Variant(b.RefLayer->GetLayerID()));
      if (deferLayerConditions)
        b.Deferred = Make<TDeferredRefCondition>(set->FieldByName("LayerID")->AsInteger(), b.Condition);
      else
        b.Condition = AppendCondition(b.Condition, GetConditionByContext(b.RefLayer.get(),
                                                                         CreateContextForCheckConstraint(b.RefLayer.get(), layer)));
      // The formula is kept in two columns and has to be joined before it is parsed. Only one that
      // starts with @ and has something after it is read as a context mapping.
      const std::string formula = fieldText(*set, "Formula1") + fieldText(*set, "Formula2");
      if (formula.size() > 1 && formula[0] == '@') appendFieldsForRefContextMapping(b, layer, *cc, formula);
      const std::string parentLinked = fieldText(*set, "ParentLinkedName");
      if (!fieldText(*set, "ClsStoredName").empty() && !parentLinked.empty())
        appendFieldsForRefContextMapping(b, layer, *cc, "@" + parentLinked);
      open = std::move(b);
    }

    const std::string column = ColumnText(fieldText(*set, "DBName"));
    // A reference to a field the saved layer doesn't have is an error in the metadata. It stops
    // the whole build, so no partial list of checks is returned.
    if (!savedData->FindField(dataName))
      throw Exception("В поле \"" + dataName + "\" слоя \"" + open->RefLayer->GetAlias() +
                      "\" имеется некорректная ссылка на текущий сохраняемый слой \"" + alias + "\"");
    putFieldConstraints(*open, *savedData, *cc, dataName, column,
                        set->FieldByName("FieldType")->AsInteger() == kStringFieldType);
    // RefFieldNames keeps its first entry for a saved field, while LinkMap is written for each
    // row. The former holds the reference field's name, the latter the name of the linked field
    // that carries the value.
    if (!open->RefFieldNames->Has(dataName))
      open->RefFieldNames->SetValue(dataName, Variant(fieldText(*set, "FieldName")));
    open->LinkMap->SetValue(dataName, Variant(fieldText(*set, "FieldNameSrc")));
  }
  // The last group has no key change after it, so it is closed here; without this call its query
  // would be lost.
  close();
  return result;
}

// ---------------------------------------------------------------- cascades and rights

bool AnyCascadeOperationEnabled(ILayer* layer) {
  if (!layer) return false;
  Ptr<ILayerDescription> description = layer->GetDescription();
  Ptr<ILayerFieldsDescription> fields = description ? description->GetFieldsDescription() : nullptr;
  if (!fields) return false;
  // The test is a bit mask, so one field with any of the cascade bits is enough. A missing layer
  // or description counts as no cascades.
  Ptr<ILayerFieldsDescription> flagged =
      fields->CloneFilter("(FieldFlags & " + std::to_string(kCascadeFlagsMask) + ")<>0");
  return flagged && flagged->GetRecordCount() > 0;
}

// Each non-zero result sets two bits: 144 is 128 + 16, 288 is 256 + 32 and 576 is 512 + 64.
// Operations 3 and 4 share a value, so the flags can't tell them apart, and an unknown operation
// gives 0.
int CascadeOperationToFieldFlags(int operation) {
  switch (operation) {
    case 1: return 144;
    case 2: return 288;
    case 3:
    case 4: return 576;
    default: return 0;
  }
}

void AddRightsCondition(IVariables* variables, const std::string& alias, int rightsType) {
  // The controller's answer is read back from this same inner bag, so it has to stay referenced
  // after the call. If no Condition appears in it, the caller's variables are left as they were.
  auto inner = NewParams({{"ТипПрав", Variant(rightsType)}, {"АлиасСлоя", Variant(alias)}});
  // The rights controller reads the alias and the right type beside the bag.
  auto bag = NewParams({{"Параметры", Variant(inner)}, {"ТипПрав", Variant(rightsType)}, {"АлиасСлоя", Variant(alias)}});
  CreateController(kAddRightsParamsController)->Perform(bag.get());
  if (variables && inner->CheckValue("Condition")) variables->SetValue("Condition", inner->Get_Value("Condition"));
}

// ---------------------------------------------------------------- record versions

bool CanCreateRVersionQuery(ILayer* layer) {
  // Any non-empty property value turns the check off, even a text such as "0" or "false".
  if (!SystemProperties::Get(kDisableRVersionControlProperty).empty()) return false;
  if (!layer || !layer->FromLayerData()) return false;
  TStaticSet* data = layer->GetData();
  return data && data->FindField("RVersion");
}

// Looks the record up by ID and expects exactly one row, with the version comparison passed
// separately as processor data. The presence of an RVersion column isn't tested here but in
// CanCreateRVersionQuery, which should be asked first.
Ptr<IModifyRecordQuery> GetRVersionQuery(ILayer* layer) {
  constexpr const char* kMethod = "GetRVersionQuery";
  if (!layer) throw EIllegalArgumentException("", kMethod, "Layer = nil");
  Ptr<ILayerDescription> description = layer->GetDescription();
  TStaticSet* data = layer->GetData();
  if (!description || !data) throw EIllegalArgumentException("", kMethod, "у слоя нет описания или данных");
  auto cc = RequireConditionConstructor();

  auto query = Make<TModifyRecordQuery>(description->GetTableName());
  query->Set_Note(kRVersionQueryNote + layer->GetAlias());
  query->Set_RowsExpected(1);
  query->Set_AskCanProcess(false);
  query->Set_Processor(Make<TExistSQLQueryProcessor>(queryManagerOf(layer)));
  query->Set_Condition(CreateFieldEqualsCondition(*data, "ID", "ID", false));
  auto processorData = NewParams();
  processorData->Set_Value(kCheckFieldRVersion, Variant(sectorParam(*data, "RVersion")));
  processorData->Set_Value(kCheckNullConstraint, Variant(CreateNullCondition(*cc, "RVersion", false)));
  processorData->Set_Value(kCheckEqualConstraint, Variant(CreateFieldEqualsCondition(*data, "RVersion", "RVersion")));
  query->Set_ProcessorData(processorData);
  return query;
}

Ptr<IDocCondition> CreateRVersionWriteCondition(TStaticSet& dataSet, bool fromOldData) {
  // The parameter is the nullable kind, so that a record with no version yet can be matched as
  // well. fromOldData selects whether the version comes from the old values or the current ones.
  auto cc = RequireConditionConstructor();
  return NullableEqualsCondition(*cc, "RVersion", Make<TNullableSectorQueryParam>(dataSet, "RVersion", fromOldData));
}

void MakeWriteConditionalOnVersion(IUpdateQuery* query, TStaticSet& dataSet) {
  // Uses the old version, as the current value may already have been changed for the write. The
  // condition is added to the query's own, and an unsupported query type throws before anything in
  // the query is altered.
  Ptr<IDocCondition> version = CreateRVersionWriteCondition(dataSet, true);
  if (auto modify = Query<IModifyRecordQuery>(query)) {
    modify->Set_Condition(AppendCondition(modify->Get_Condition(), version));
  } else if (auto del = Query<IDeleteRecordQuery>(query)) {
    del->Set_Condition(AppendCondition(del->Get_Condition(), version));
  } else {
    throw EIllegalArgumentException("", "MakeWriteConditionalOnVersion",
                                    "Query not support IModifyRecordQuery or IDeleteRecordQuery");
  }
  // An expected count set by the caller is kept. Replacing -1 with 1 makes a write that matches no
  // row, because the version moved on, differ from what is expected.
  if (query->Get_RowsExpected() == -1) query->Set_RowsExpected(1);
  // A write that found the row changed must not pass as done.
  if (query->Get_UpdateFailAction() == ufaIgnore) query->Set_UpdateFailAction(ufaFail);
  // The statement cached for the old condition is no good any more.
  query->Set_ProcessorData(nullptr);
}

Ptr<IDocCondition> RVersionPairCondition(std::int64_t id, std::int64_t version) {
  auto cc = RequireConditionConstructor();
  auto equals = [&](const char* column, std::int64_t value) {
    return cc->Operation(coEqual, {Variant(cc->FieldOperand(column)),
                                   Variant(cc->ValueOperand(Variant(static_cast<long long>(value))))});
  };
  Ptr<IDocCondition> versionPart = equals("RVersion", version);
  // Version 0 also stands for a row whose RVersion is null, because in SQL a null never equals 0.
  // For ID 7 the result is (RVersion = 0 or RVersion is null) and ID = 7, while version 5 gives
  // plain RVersion = 5 and ID = 7.
  if (version == 0)
    versionPart = cc->Operation(
        coOr, {Variant(versionPart), Variant(cc->Operation(coIsNull, {Variant(cc->FieldOperand("RVersion"))}))});
  return cc->Operation(coAnd, {Variant(versionPart), Variant(equals("ID", id))});
}

std::vector<Ptr<IDocCondition>> RVersionBatchConditions(const std::vector<std::int64_t>& ids,
                                                        const std::vector<std::int64_t>& versions, int batchSize) {
  // The lists are parallel, ids[i] going with versions[i], so their lengths must agree. Empty
  // lists give no batches.
  if (ids.size() != versions.size()) throw Exception(kRVersionCountMismatchMessage);
  if (batchSize <= 0) throw EIllegalArgumentException("", "RVersionBatchConditions", "BatchSize <= 0");
  auto cc = RequireConditionConstructor();
  std::vector<Ptr<IDocCondition>> batches;
  // Five pairs with a batch size of 2 give the ranges 0-1, 2-3 and 4, so three conditions. The
  // last holds a single pair and is used as it is, without an Or around it.
  for (std::size_t pos = 0; pos < ids.size(); pos += static_cast<std::size_t>(batchSize)) {
    const std::size_t end = std::min(ids.size(), pos + static_cast<std::size_t>(batchSize));
    std::vector<Variant> pairs;
    for (std::size_t i = pos; i < end; ++i) pairs.emplace_back(RVersionPairCondition(ids[i], versions[i]));
    batches.push_back(pairs.size() == 1 ? pairs[0].AsItf<IDocCondition>() : cc->Operation(coOr, pairs));
  }
  return batches;
}

// Turns "3, 7" into 3 and 7, trimming spaces around each item. One item that isn't an integer
// fails the whole list, so callers don't get part of it.
std::vector<std::int64_t> ParseIntegerList(const std::string& commaText) {
  std::vector<std::int64_t> values;
  for (const std::string& item : CommaTextToStrings(commaText)) {
    std::int64_t v = 0;
    if (!TryTextToInt64(Trim(item), v))
      throw EVariantTypeCast("", "ParseIntegerList", "\"" + item + "\" не является целым числом");
    values.push_back(v);
  }
  return values;
}

}  // namespace vt
