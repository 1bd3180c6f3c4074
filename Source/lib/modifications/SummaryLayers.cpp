// The descriptions of summary forms: three entity lists, their adapters,
// the mapping texts they carry and the lookups every summary-form routine
// uses; the unit's registration routine.

#include "lib/modifications/SummaryLayers.h"

#include <unordered_map>

#include "lib/foundation/ConditionEvents.h"
#include "lib/foundation/ControllersDef.h"
#include "lib/foundation/GeneralUtils.h"
#include "lib/foundation/LayerUtils.h"
#include "lib/layer/LayersManager.h"
#include "lib/layer/ModuleRegistry.h"
#include "platform/core/Exceptions.h"
#include "platform/dataset/StaticSet.h"
#include "platform/text/Text.h"

namespace vt {

namespace {

// Reads the definitions of summary forms from three linked layers: the form, its sources, and the
// primary forms behind each source. At start-up the registration routine ties a list class to each
// layer alias; when a list opens, its columns are checked and its index is set. The lookups then
// search a list by key values and return typed adapters. Adapters read their columns through on
// every call, but keep child lists and parsed mappings until these need rebuilding. A missing
// column or a null value reads as zero or empty text.
int SummaryListsInt(TRecordAdapter& r, const char* name) {
  if (!r.HasAttribute(name)) return 0;
  const Variant v = r.Get_AttributeValue(name);
  return v.IsClear() ? 0 : v.AsInt();
}
// An absent column, a null and an empty text all come back as an empty string, so callers can't
// tell them apart. The optional "МаппингПараметров" depends on this.
std::string SummaryListsText(TRecordAdapter& r, const char* name) {
  if (!r.HasAttribute(name)) return std::string();
  const Variant v = r.Get_AttributeValue(name);
  return v.IsClear() ? std::string() : v.AsString();
}

// Adds name=value to a map being parsed; a name met again (ignoring case)
// takes the later value in its first place.
class TSummaryMapBuilder {
 public:
  // Items a=1, b=2, A=3 give a=3, b=2: the first spelling and position stay, only the value is
  // replaced. The upper-cased form serves as the lookup key and isn't stored in the map.
  void Put(std::string name, std::string value) {
    const std::string key = UpperCase(name);
    auto it = index_.find(key);
    if (it != index_.end()) {
      map_[it->second].second = std::move(value);
      return;
    }
    // The size is taken before the append, so it equals the position the new pair will get.
    // Swapping these two lines would make every stored position one too high.
    index_.emplace(key, map_.size());
    map_.emplace_back(std::move(name), std::move(value));
  }
  // Moves the map out and leaves index_ with its old positions, so the builder is finished after
  // this call.
  TSummaryNameMap Take() { return std::move(map_); }

 private:
  TSummaryNameMap map_;
  std::unordered_map<std::string, std::size_t> index_;
};

// A list whose required columns must be in its layer (checked once, when
// the list is first opened) and whose dataset is indexed on its key.
template <class R>
class TSummaryDefList : public TLayerEntityList {
 public:
  using TLayerEntityList::TLayerEntityList;

 protected:
  // The record type R decides which adapter the list hands out; it is given the list itself and
  // the record buffer.
  Ptr<IEntity> NewRecordAdapter(TRecordBuffer buffer) override { return Ptr<IEntity>(Make<R>(this, buffer)); }
  // The base class goes first, since the dataset is examined right after it. A dataset that is
  // missing or inactive gets neither the column check nor the index.
  void InitSectors(const std::string& alias) override {
    TLayerEntityList::InitSectors(alias);
    TStaticSet* ds = DataSet();
    if (!ds || !ds->Active()) return;
    // Stops at the first missing column, in the order of kColumns, and names it in the exception.
    // Each field of kIndex is also in kColumns, so the index below is set only on fields known to
    // exist.
    for (const char* c : R::kColumns)
      if (!ds->FindField(c)) throw EBaseException(alias, "InitSectors", std::string("нет поля \"") + c + "\"");
    // Callers of FindByKey and ScopeList pass their values in this field order; a change to kIndex
    // has to be carried over to them.
    ds->SetIndexFieldNames(R::kIndex);
  }
};

struct TSummaryInfoRec : TSummaryTableInfoDef {
  using TSummaryTableInfoDef::TSummaryTableInfoDef;
  // Whatever is listed here becomes mandatory: a layer without it fails on opening. An optional
  // column belongs only in its getter, which copes with its absence.
  static constexpr const char* kColumns[] = {"АлиасСлоя", "ИмяПоляСОбозначениемИсточника", "МягкаяПроверка"};
  static constexpr const char* kIndex = "АлиасСлоя";
};
struct TSummarySourceRec : TSummaryTableSourceDef {
  using TSummaryTableSourceDef::TSummaryTableSourceDef;
  // "МаппингПараметров" is optional.
  static constexpr const char* kColumns[] = {"АлиасСлоя",   "АлиасИсточника", "ОбозначениеИсточника",
                                             "МаппингКлючей", "МаппингСумм",    "ЭтоВычислимыйИсточник",
                                             "Фильтр",      "МаппингКонтекста", "ВнешняяФорма"};
  // Form first, then source: the sources of one form are scoped by the first field alone, while a
  // single source is found by both.
  static constexpr const char* kIndex = "АлиасСлоя;АлиасИсточника";
};
struct TSummaryDataLayerRec : TSummaryTableDataLayerDef {
  using TSummaryTableDataLayerDef::TSummaryTableDataLayerDef;
  static constexpr const char* kColumns[] = {"АлиасСводнойФормы", "АлиасИсточника", "АлиасПервичнойФормы",
                                             "МаппингКлючей", "ВнешняяФорма"};
  // Scoping passes the first two fields, which leaves all primary forms of one source of one form.
  static constexpr const char* kIndex = "АлиасСводнойФормы;АлиасИсточника;АлиасПервичнойФормы";
};

// Stands in when a layer's list can't be had, so callers can walk the result without a null check.
Ptr<IList> SummaryListsEmpty() { return Make<TArrayList>(); }

}  // namespace

// Adds nothing to the template; it gives the registration a named class bound to one record type.
// The two classes below do the same.
class TSummaryTableInfoDefList : public TSummaryDefList<TSummaryInfoRec> {
  using TSummaryDefList::TSummaryDefList;
};
class TSummaryTableSourceDefList : public TSummaryDefList<TSummarySourceRec> {
  using TSummaryDefList::TSummaryDefList;
};
class TSummaryTableDataLayerDefList : public TSummaryDefList<TSummaryDataLayerRec> {
  using TSummaryDefList::TSummaryDefList;
};

// ---- mapping texts -------------------------------------------------------------

TSummaryNameMap ParseSummaryDelimitedMapping(const std::string& text, bool bareToItself) {
  TSummaryMapBuilder map;
  for (const std::string& raw : FillCommaText(text)) {
    const std::string item = Trim(raw);
    if (item.empty()) continue;
    if (item.find('=') == std::string::npos) {
      // Without bareToItself a bare item leaves only an entry with empty name and value. Several
      // of them share that one entry, as the builder joins equal names: A, B=C, D give an empty
      // pair and B=C.
      if (bareToItself) map.Put(item, item);
      else map.Put("", "");
      continue;
    }
    map.Put(Trim(GetStrName(item)), Trim(GetStrValue(item, false)));
  }
  return map.Take();
}

// Differs from the delimited parser in how the text is split and in having no special case for an
// item without "=". Primary forms use it for their key mapping.
TSummaryNameMap ParseSummaryCommaTextMapping(const std::string& text) {
  TSummaryMapBuilder map;
  for (const std::string& item : CommaTextToStrings(text)) {
    // Trimming here only tests for a blank item; the item is split untrimmed, and its two halves
    // are trimmed separately.
    if (Trim(item).empty()) continue;
    map.Put(Trim(GetStrName(item)), Trim(GetStrValue(item, false)));
  }
  return map.Take();
}

// Scans in order, ignoring case. An empty result means either that the name is absent or that its
// value is empty; a caller who must tell these apart has to look through the map itself.
std::string SummaryMapValue(const TSummaryNameMap& map, const std::string& name) {
  for (const auto& [n, v] : map)
    if (SameText(n, name)) return v;
  return std::string();
}

// ---- forms ----------------------------------------------------------------------

std::string TSummaryTableInfoDef::GetLayerAlias() { return SummaryListsText(*this, "АлиасСлоя"); }
void TSummaryTableInfoDef::SetLayerAlias(const std::string& v) { Set_AttributeValue("АлиасСлоя", Variant(v)); }
// Trimmed on reading, so a column holding only blanks counts as not filled in. The setter stores
// the text as given.
std::string TSummaryTableInfoDef::GetSourceFieldName() {
  return Trim(SummaryListsText(*this, "ИмяПоляСОбозначениемИсточника"));
}
void TSummaryTableInfoDef::SetSourceFieldName(const std::string& v) {
  Set_AttributeValue("ИмяПоляСОбозначениемИсточника", Variant(v));
}
// The list is kept between calls and fetched again once DetailChanged reports a change in the
// sources layer. The manager is taken from this record, unlike the free lookups below, which go
// through SystemEntityList.
Ptr<IList> TSummaryTableInfoDef::GetSources() {
  if (!sources_ || DetailChanged(kSummarySourceAlias)) {
    Ptr<ILayersEntityManager> m = ManagerOfRecord(this);
    Ptr<ILayerEntityListEx> list = m ? m->GetEntities(kSummarySourceAlias) : nullptr;
    sources_ = list ? list->ScopeList({Variant(GetLayerAlias())}) : SummaryListsEmpty();
  }
  return sources_;
}
// Any non-zero number counts as true, negative ones included; null counts as false.
bool TSummaryTableInfoDef::GetSoftControl() { return SummaryListsInt(*this, "МягкаяПроверка") != 0; }
void TSummaryTableInfoDef::SetSoftControl(bool v) { Set_AttributeValue("МягкаяПроверка", Variant(v ? 1 : 0)); }

// ---- sources --------------------------------------------------------------------

std::string TSummaryTableSourceDef::GetLayerAlias() { return SummaryListsText(*this, "АлиасСлоя"); }
void TSummaryTableSourceDef::SetLayerAlias(const std::string& v) { Set_AttributeValue("АлиасСлоя", Variant(v)); }
std::string TSummaryTableSourceDef::GetSourceAlias() { return SummaryListsText(*this, "АлиасИсточника"); }
void TSummaryTableSourceDef::SetSourceAlias(const std::string& v) { Set_AttributeValue("АлиасИсточника", Variant(v)); }
std::string TSummaryTableSourceDef::GetSourceToken() { return SummaryListsText(*this, "ОбозначениеИсточника"); }
void TSummaryTableSourceDef::SetSourceToken(const std::string& v) {
  Set_AttributeValue("ОбозначениеИсточника", Variant(v));
}
std::string TSummaryTableSourceDef::GetSourceKeyMapping() { return SummaryListsText(*this, "МаппингКлючей"); }
void TSummaryTableSourceDef::SetSourceKeyMapping(const std::string& v) {
  Set_AttributeValue("МаппингКлючей", Variant(v));
  // Forces a new parse on the next GetKeyMap, even if the text set is the same as before.
  keyMapValid_ = false;
}
std::string TSummaryTableSourceDef::GetSourceSumMapping() { return SummaryListsText(*this, "МаппингСумм"); }
void TSummaryTableSourceDef::SetSourceSumMapping(const std::string& v) {
  Set_AttributeValue("МаппингСумм", Variant(v));
  sumMapValid_ = false;
}
// Only a positive number counts here: -1 reads as false, whereas the other flags in these adapters
// treat it as true.
bool TSummaryTableSourceDef::GetIsCalcSource() { return SummaryListsInt(*this, "ЭтоВычислимыйИсточник") > 0; }
void TSummaryTableSourceDef::SetIsCalcSource(bool v) {
  Set_AttributeValue("ЭтоВычислимыйИсточник", Variant(v ? 1 : 0));
}
std::string TSummaryTableSourceDef::GetFilter() { return SummaryListsText(*this, "Фильтр"); }
void TSummaryTableSourceDef::SetFilter(const std::string& v) { Set_AttributeValue("Фильтр", Variant(v)); }
std::string TSummaryTableSourceDef::GetContextMapping() { return SummaryListsText(*this, "МаппингКонтекста"); }
void TSummaryTableSourceDef::SetContextMapping(const std::string& v) {
  Set_AttributeValue("МаппингКонтекста", Variant(v));
}
bool TSummaryTableSourceDef::GetIsForeignTable() { return SummaryListsInt(*this, "ВнешняяФорма") != 0; }
void TSummaryTableSourceDef::SetIsForeignTable(bool v) { Set_AttributeValue("ВнешняяФорма", Variant(v ? 1 : 0)); }
// Scoped by form and source together, since the same source alias may occur under another form.
// Kept and refreshed in the same way as the sources of a form.
Ptr<IList> TSummaryTableSourceDef::GetDataLayers() {
  if (!dataLayers_ || DetailChanged(kSummaryDataLayerAlias)) {
    Ptr<ILayersEntityManager> m = ManagerOfRecord(this);
    Ptr<ILayerEntityListEx> list = m ? m->GetEntities(kSummaryDataLayerAlias) : nullptr;
    dataLayers_ =
        list ? list->ScopeList({Variant(GetLayerAlias()), Variant(GetSourceAlias())}) : SummaryListsEmpty();
  }
  return dataLayers_;
}
// Returns a reference to the adapter's own map: it must not outlive the adapter, and a later call
// that parses again replaces its contents. A bare name stands for a key called the same on both
// sides.
const TSummaryNameMap& TSummaryTableSourceDef::GetKeyMap() {
  // Built from the text it was read from: a text changed under the adapter
  // (through the layer) is parsed again too.
  const std::string text = GetSourceKeyMapping();
  if (!keyMapValid_ || text != keyMapText_) {
    keyMap_ = ParseSummaryDelimitedMapping(text, true);
    keyMapText_ = text;
    keyMapValid_ = true;
    // Counts actual parses; a call answered from the kept map leaves it unchanged.
    ++keyBuilds_;
  }
  return keyMap_;
}
// Works like GetKeyMap, except that a bare name isn't mapped to itself. For the text Сумма alone,
// looking up Сумма in the result gives an empty string.
const TSummaryNameMap& TSummaryTableSourceDef::GetSumMap() {
  const std::string text = GetSourceSumMapping();
  if (!sumMapValid_ || text != sumMapText_) {
    sumMap_ = ParseSummaryDelimitedMapping(text, false);
    sumMapText_ = text;
    sumMapValid_ = true;
    ++sumBuilds_;
  }
  return sumMap_;
}
std::string TSummaryTableSourceDef::GetParameterMapping() {
  return Trim(SummaryListsText(*this, "МаппингПараметров"));
}

// ---- primary forms ----------------------------------------------------------------

std::string TSummaryTableDataLayerDef::GetLayerAlias() { return SummaryListsText(*this, "АлиасСводнойФормы"); }
void TSummaryTableDataLayerDef::SetLayerAlias(const std::string& v) {
  Set_AttributeValue("АлиасСводнойФормы", Variant(v));
}
std::string TSummaryTableDataLayerDef::GetSourceAlias() { return SummaryListsText(*this, "АлиасИсточника"); }
void TSummaryTableDataLayerDef::SetSourceAlias(const std::string& v) {
  Set_AttributeValue("АлиасИсточника", Variant(v));
}
std::string TSummaryTableDataLayerDef::GetDataLayerAlias() { return SummaryListsText(*this, "АлиасПервичнойФормы"); }
void TSummaryTableDataLayerDef::SetDataLayerAlias(const std::string& v) {
  Set_AttributeValue("АлиасПервичнойФормы", Variant(v));
}
std::string TSummaryTableDataLayerDef::GetKeysMapping() { return SummaryListsText(*this, "МаппингКлючей"); }
void TSummaryTableDataLayerDef::SetKeysMapping(const std::string& v) { Set_AttributeValue("МаппингКлючей", Variant(v)); }
bool TSummaryTableDataLayerDef::GetIsForeignTable() { return SummaryListsInt(*this, "ВнешняяФорма") != 0; }
void TSummaryTableDataLayerDef::SetIsForeignTable(bool v) {
  Set_AttributeValue("ВнешняяФорма", Variant(v ? 1 : 0));
}
const TSummaryNameMap& TSummaryTableDataLayerDef::GetKeyMap() {
  if (!keyMapValid_) {
    keyMap_ = ParseSummaryCommaTextMapping(GetKeysMapping());
    keyMapValid_ = true;
  }
  return keyMap_;
}

// ---- lookups ------------------------------------------------------------------------

Ptr<TSummaryTableInfoDef> FindSummaryInfo(const std::string& summaryAlias) {
  Ptr<ILayerEntityListEx> list = SystemEntityList(kSummaryInfoAlias);
  Ptr<IEntity> found;
  if (!list || !list->FindByKey({Variant(summaryAlias)}, found)) return nullptr;
  return Query<TSummaryTableInfoDef>(found);
}

// The key values go in index order, form and then source. Null covers both a missing list and a
// missing record, which GetSourceInfo relies on to go on searching.
Ptr<TSummaryTableSourceDef> FindSummarySource(const std::string& summaryAlias, const std::string& sourceAlias) {
  Ptr<ILayerEntityListEx> list = SystemEntityList(kSummarySourceAlias);
  Ptr<IEntity> found;
  if (!list || !list->FindByKey({Variant(summaryAlias), Variant(sourceAlias)}, found)) return nullptr;
  return Query<TSummaryTableSourceDef>(found);
}

// Asks for the scope on each call and keeps nothing, unlike GetSources of the form's adapter.
Ptr<IList> SummarySources(const std::string& summaryAlias) {
  Ptr<ILayerEntityListEx> list = SystemEntityList(kSummarySourceAlias);
  return list ? list->ScopeList({Variant(summaryAlias)}) : SummaryListsEmpty();
}

Ptr<IList> SummaryDataLayers(const std::string& summaryAlias, const std::string& sourceAlias) {
  Ptr<ILayerEntityListEx> list = SystemEntityList(kSummaryDataLayerAlias);
  return list ? list->ScopeList({Variant(summaryAlias), Variant(sourceAlias)}) : SummaryListsEmpty();
}

// Finds the form a layer feeds, trying the alias as a source first and as a primary form second. A
// layer that is a source of form S and a primary form of T therefore gives S. Empty text means it
// is neither.
std::string SummaryFormOfLayer(const std::string& layerAlias) {
  Ptr<IEntity> found;
  // Searches by a field that isn't first in the index, because the form is the unknown here. If
  // several forms use the layer, just one of them is returned.
  if (Ptr<ILayerEntityListEx> sources = SystemEntityList(kSummarySourceAlias))
    if (sources->FindEntity("АлиасИсточника", {Variant(layerAlias)}, found) && found)
      if (Ptr<TSummaryTableSourceDef> s = Query<TSummaryTableSourceDef>(found)) return s->GetLayerAlias();
  if (Ptr<ILayerEntityListEx> primary = SystemEntityList(kSummaryDataLayerAlias))
    if (primary->FindEntity("АлиасПервичнойФормы", {Variant(layerAlias)}, found) && found)
      if (Ptr<TSummaryTableDataLayerDef> d = Query<TSummaryTableDataLayerDef>(found)) return d->GetLayerAlias();
  return std::string();
}

// Finds the source record through which a layer feeds the form, whether the layer is the source
// itself or a primary form behind it. Unlike the Find functions it doesn't return null: an
// unlinked layer ends in an exception.
Ptr<TSummaryTableSourceDef> TSummaryLayersHelper::GetSourceInfo(const std::string& summaryAlias,
                                                               const std::string& layerAlias) {
  if (Ptr<TSummaryTableSourceDef> s = FindSummarySource(summaryAlias, layerAlias)) return s;
  Ptr<IEntity> found;
  // With a row of form S, source A and primary form P, asking for S and P fails above, finds this
  // row, takes A from it and returns the source record of S and A.
  if (Ptr<ILayerEntityListEx> primary = SystemEntityList(kSummaryDataLayerAlias))
    if (primary->FindEntity("АлиасСводнойФормы;АлиасПервичнойФормы", {Variant(summaryAlias), Variant(layerAlias)},
                            found) &&
        found)
      if (Ptr<TSummaryTableDataLayerDef> d = Query<TSummaryTableDataLayerDef>(found))
        if (Ptr<TSummaryTableSourceDef> s = FindSummarySource(summaryAlias, d->GetSourceAlias())) return s;
  // Also reached when the primary form is listed but its source has no record of its own under
  // this form.
  throw Exception("Обновление сводной формы \"" + summaryAlias + "\" из слоя \"" + layerAlias +
                  "\" невозможно: слои не связаны");
}

// ---- registration ----------------------------------------------------------------

void InstallSummaryCalcLayers();          // SummaryCalcLayer.cpp
// Declared by hand, so name, parameters and namespace must match the definitions; a mismatch shows
// up only at linking.
void RegisterSummaryFillControllers();     // SummaryFilling.cpp
void RegisterSummaryControlControllers();  // SummaryControl.cpp

// Registers the list classes under the same aliases that the lookups pass to SystemEntityList,
// then sets up the calculated layers and the fill and control controllers.
void InitModule_uSummaryLayers() {
  RegisterEntityListClass<TSummaryTableInfoDefList>(kSummaryInfoAlias);
  RegisterEntityListClass<TSummaryTableSourceDefList>(kSummarySourceAlias);
  RegisterEntityListClass<TSummaryTableDataLayerDefList>(kSummaryDataLayerAlias);
  InstallSummaryCalcLayers();
  RegisterSummaryFillControllers();
  RegisterSummaryControlControllers();
}

namespace {
// The constant exists for its initializer: the comma expression hands over the routine's address
// during static initialization and then yields true. The routine isn't called on this line.
const bool kRoutineSetSummaryLayers = (SetModuleInitRoutine(kSummaryLayersUnit, &InitModule_uSummaryLayers), true);
}  // namespace

}  // namespace vt
