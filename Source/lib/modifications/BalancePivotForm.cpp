// The balancing table of summary forms: its preparation, the distributed
// and not distributed sums, the form lists, the detail tabs of the current
// row and the filtering of the form layers to it (uBalancePivotForm).

#include "lib/modifications/BalancePivotForm.h"

#include <cstdio>

#include "lib/behaviour/LayerCustomizer.h"
#include "lib/foundation/ConditionEvents.h"
#include "lib/foundation/LayerDescriptionItf.h"
#include "lib/foundation/ObjectPaths.h"
#include "lib/foundation/VariablesObject.h"
#include "lib/layer/Layer.h"
#include "lib/layer/LayersManager.h"
#include "lib/layer/ModuleRegistry.h"
#include "lib/modifications/SummaryLayers.h"
#include "platform/conditions/Conditions.h"
#include "platform/controls/ControlViews.h"
#include "platform/controls/Layout.h"
#include "platform/controls/StdCtrls.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ParamValues.h"
#include "platform/dataset/FieldWrite.h"
#include "platform/dataset/StaticSet.h"
#include "platform/host/Variables.h"
#include "platform/itf/Controller.h"
#include "platform/text/Text.h"

namespace vt {

namespace {

constexpr const char* kDistTitle = "РаспредСумма";
constexpr const char* kNotDistTitle = "НеРаспредСумма";
constexpr const char* kGridFiltersVar = "$Grid.ColumnFiltersStr";
// Widths in characters, as the grid reads them: a sum as wide as the
// form's own sums, a title as wide as its text.
constexpr int kSumWidth = 14;
constexpr int kTitleWidth = 24;

// ---- small helpers --------------------------------------------------------------------

// The items of a comma text (commas or blanks; quoted items kept whole).
std::vector<std::string> CommaItemsBP(const std::string& text) {
  std::vector<std::string> out;
  for (const std::string& item : CommaTextToStrings(text))
    if (!Trim(item).empty()) out.push_back(Trim(item));
  return out;
}

std::string NameOfBP(const std::string& item) {
  const std::size_t eq = item.find('=');
  return Trim(eq == std::string::npos ? item : item.substr(0, eq));
}
// The split is at the first "=", so "A=B=C" gives "B=C"; an item with no "=" has an empty value,
// while NameOfBP returns it whole.
std::string ValueOfBP(const std::string& item) {
  const std::size_t eq = item.find('=');
  return eq == std::string::npos ? std::string() : Trim(item.substr(eq + 1));
}

Ptr<ILayer> LayerParamBP(IParamValues* params, const char* name) {
  return ItfCast<ILayer>(params->Get_Value(name), "ILayer");
}

// A form list: a string-keyed map (as scripts make them) or an interface
// map; nil for any other value.
struct TListEntryBP {
  std::string Name;
  // Either a layer, a nested list or another value; the callers tell them apart with IsListBP and
  // LayerOfBP.
  Variant Value;
};

bool IsListBP(const Variant& v) {
  if (!v.IsInterface() || !v.AsInterface()) return false;
  return Query<IStringKeyMap>(v.AsInterface()) || Query<TInterfaceMap>(v.AsInterface());
}

// Returns the entries in a vector of its own, so a caller can loop over them while it replaces the
// map. A value that is no list gives an empty result without an error; ListParamBP is the one that
// throws.
std::vector<TListEntryBP> EntriesBP(const Variant& v) {
  std::vector<TListEntryBP> out;
  if (!v.IsInterface()) return out;
  if (Ptr<IStringKeyMap> m = Query<IStringKeyMap>(v.AsInterface())) {
    // A list a script filled holds the layers in their component face.
    for (const std::string& k : m->Keys()) out.push_back({k, DispatchTypeToNative(m->Get(k))});
  } else if (Ptr<TInterfaceMap> i = Query<TInterfaceMap>(v.AsInterface())) {
    for (int k = 0; k < i->Count(); ++k) out.push_back({i->NameAt(k), Variant(i->ItemAt(k))});
  }
  return out;
}

Variant ListParamBP(IParamValues* params, const char* name) {
  const Variant v = params->Get_Value(name);
  if (!IsListBP(v))
    throw EVariantTypeCast("", "", std::string("Объект не поддерживает интерфейс IStringKeyMap (") + name + ")");
  return v;
}

// Names are compared without case and the first match wins. Null means that the name is not there,
// or that its stored value is Null.
Variant ListGetBP(const Variant& list, const std::string& name) {
  for (const TListEntryBP& e : EntriesBP(list))
    if (SameText(e.Name, name)) return e.Value;
  return Variant::Null();
}

Ptr<ILayer> LayerOfBP(const Variant& v) { return v.IsInterface() ? Query<ILayer>(v.AsInterface()) : nullptr; }

Variant NewListBP(const std::vector<TListEntryBP>& entries) {
  auto map = Make<TStringKeyMap>();
  for (const TListEntryBP& e : entries) map->Put(e.Name, e.Value);
  return Variant(Ptr<IInterface>(static_cast<IStringKeyMap*>(map.get())));
}

Ptr<ILayerFieldsDescription> FieldsOfBP(ILayer& layer, const char* place) {
  Ptr<ILayerDescription> d = layer.GetDescription();
  Ptr<ILayerFieldsDescription> f = d ? d->GetFieldsDescription() : nullptr;
  if (!f) throw Exception(std::string(place) + ": у слоя " + layer.GetAlias() + " нет описания полей");
  return f;
}

TStaticSet& DataOfBP(ILayer& layer, const char* place) {
  TStaticSet* d = layer.GetData();
  if (!d) throw EStaticSetExpected(place, "Perform", "в Layer.Data требуется TStaticSet");
  return *d;
}

Ptr<TLayersManager> ManagerOfBP(ILayer* like) {
  Ptr<TLayersManager> m = like ? Query<TLayersManager>(like->GetManager()) : nullptr;
  if (!m) m = FindLayersManager();
  if (!m) throw Exception("uBalancePivotForm: нет менеджера слоёв");
  return m;
}

}  // namespace

// Opens `ds` with its query manager detached and then fills it from `rows`, marked as unmodified
// so that they do not count as edits. The manager is put back on the failing path too, otherwise a
// failed Open would leave the set without it.
void ReopenWithRows(TStaticSet& ds, TStaticSet& rows) {
  const Ptr<IInterface> qm = ds.QueryManager();
  ds.SetQueryManager(nullptr);
  try {
    ds.Open();
  } catch (...) {
    ds.SetQueryManager(qm);
    throw;
  }
  ds.SetQueryManager(qm);
  ds.PumpData(rows, usUnmodified);
}

namespace {

// ---- preparation of the table ---------------------------------------------------------------

struct TTitleSpec {
  const char* Name;
  int Position;
  const char* Label;
};

void AppendTitleColumnForModif(ILayerFieldsDescription& fields, const TTitleSpec& t) {
  // A column already there keeps its settings, which lets the table be prepared more than once.
  if (!fields.Find(t.Name)) {
    fields.Append();
    fields.SetID(-(t.Position + 1));
    fields.SetFieldName(t.Name);
    fields.SetFieldType(4);
    fields.SetFieldRole(3);
    fields.SetFieldPosition(t.Position);
    fields.SetDisplayLabel(t.Label);
    fields.SetReadOnly(false);
    fields.SetReadOnlyManual(false);
    fields.SetRequired(false);
    fields.SetHidden(false);
    fields.SetWidth(kTitleWidth);
    fields.Post();
  }
  fields.Find(t.Name);
  fields.Edit();
  fields.Post();
}

// Marks as read-only each field that is not in `names`, leaving fields of role 0 and -1 alone.
// With names {"S1"} the field S1 keeps its flag and a field T of role 3 becomes read-only. The
// walk moves the cursor of `fields`.
void SetColumnsReadonlyWithoutFldNames(ILayerFieldsDescription& fields, const std::vector<std::string>& names) {
  for (fields.First(); !fields.GetEOF(); fields.Next()) {
    const int role = fields.GetFieldRole();
    if (role == 0 || role == -1) continue;
    const std::string name = fields.GetFieldName();
    bool listed = false;
    for (const std::string& n : names) listed = listed || SameText(n, name);
    if (listed) continue;
    fields.Edit();
    fields.SetReadOnly(true);
    fields.Post();
  }
}

struct TSumColumn {
  std::string Name;
  int Id = 0, Position = 0;
};

// Adds one sum column, or does nothing when the name is already taken. A linkedField of 0 means no
// link, and a null handler means that no handler name is set.
void AppendSumColumnBP(ILayerFieldsDescription& fields, const TSumColumn& c, const std::string& caption,
                       int linkedField, const char* linkedName, const char* handler) {
  if (fields.Find(c.Name)) return;
  fields.Append();
  fields.SetID(c.Id);
  fields.SetFieldName(c.Name);
  fields.SetFieldPosition(c.Position);
  fields.SetFieldType(4);
  fields.SetFieldRole(4);
  fields.SetDisplayLabel(caption);
  fields.SetReadOnly(true);
  fields.SetReadOnlyManual(false);
  fields.SetRequired(false);
  fields.SetHidden(false);
  fields.SetWidth(kSumWidth);
  fields.SetAggregateFunc("sum");
  if (linkedField != 0) {
    fields.SetLinkedField(linkedField);
    fields.SetLinkedName(linkedName);
  }
  if (handler) fields.SetHandlerName(handler);
  fields.Post();
}

class TPrepareBalancePivotFormTable : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override {
    CheckRequiredParams("TPrepareBalancePivotFormTable", params, {"Таблица", "ПоляСумм"});
    Ptr<ILayer> table = LayerParamBP(params, "Таблица");
    const std::vector<std::string> items =
        CommaItemsBP(ReplaceAll(params->Get_Value("ПоляСумм").AsString(), ";", ","));
    TStaticSet* data = &DataOfBP(*table, "TPrepareBalancePivotFormTable");
    Ptr<ILayerFieldsDescription> fields = FieldsOfBP(*table, "TPrepareBalancePivotFormTable");
    // Every summed field must be there before anything changes.
    for (const std::string& item : items)
      if (!fields->Find(NameOfBP(item)))
        throw Exception("uTruncTable.AppendColumnForOperData: не найдено поле " + NameOfBP(item));

    // The rows are copied out under the old field set before the description changes, because the
    // set has to be closed and reopened with the new columns.
    auto saved = Make<TStaticSet>();
    saved->AssignFields(*data);
    saved->Open();
    if (data->Active()) {
      data->CheckBrowseMode();
      saved->PumpData(*data, usUnmodified);
      data->Close();
    }

    std::vector<std::string> names;
    for (const std::string& item : items) names.push_back(NameOfBP(item));
    // Runs before the title and sum columns are appended, so columns added in this pass keep the
    // flags they are given there.
    SetColumnsReadonlyWithoutFldNames(*fields, names);
    // Each sum takes its own block of positions: the first starts at kBPDistBase, the second at
    // kBPDistBase + kBPSumStep. The index also picks the year in the caption, so the order of
    // "ПоляСумм" matters.
    for (std::size_t c = 0; c < items.size(); ++c)
      AppendColumnForOperData(*fields, kBPDistBase + static_cast<int>(c) * kBPSumStep, NameOfBP(items[c]),
                              BalancePivotYearCaption(static_cast<int>(c)));
    AppendTitleColumnForModif(*fields, {kDistTitle, kBPDistTitlePosition, "Распределенная сумма"});
    AppendTitleColumnForModif(*fields, {kNotDistTitle, kBPNotDistTitlePosition, "Не распределенная сумма"});
    for (const char* system : {"Author", "CreaterUser", "CreateDate", "UpdaterUser", "UpdateDate"})
      if (fields->Find(system)) fields->Delete();

    // Customize comes after the last change to the description. The data set is fetched again
    // after it, and the fields are looked up there, rather than relying on the pointer taken at
    // the start.
    table->Customize(table->GetLayerOptions());
    if (Ptr<ILayerCustomizer> customizer = table->GetCustomizer()) customizer->SetEditMode(2);
    data = &DataOfBP(*table, "TPrepareBalancePivotFormTable");
    data->SetIndexFieldNames("");
    for (const std::string& item : items) SetLinkActive(*table, item);
    // The sums are written by their links and by the recalculation: the
    // user is kept out of them by their descriptions, not by their fields.
    for (const std::string& n : names)
      for (const char* suffix : {"Dist", "NotDist"})
        if (TField* f = data->FindField(n + suffix)) f->SetReadOnly(false);
    // ReopenWithRows calls Open itself, so the set must be closed here. The saved rows then go
    // back by PumpData; sum columns that are new to the table have no saved value among them and
    // wait for the recalculation.
    if (data->Active()) data->Close();
    ReopenWithRows(*data, *saved);
    data->First();
  }
};

// ---- the distributed sums ----------------------------------------------------------------

void CalcDistSum(TStaticSet& table, TStaticSet& calc, const std::string& keys, const std::vector<std::string>& names) {
  // For keys "K" and names S1 and S2 the mapping is
  // "insert=false;default=false;keys=K;S1Dist=S1;S2Dist=S2": the left side is the table's field,
  // the right side the calculated one. With insert=false a calculated row without a partner in the
  // table adds no row.
  std::string mapping = "insert=false;default=false;keys=" + keys;
  for (const std::string& x : names) mapping += ";" + x + "Dist=" + x;
  // The Dist columns are read-only for the user, not for this pass.
  std::vector<std::pair<TField*, bool>> flags;
  for (const std::string& x : names)
    if (TField* f = table.FindField(x + "Dist")) {
      flags.emplace_back(f, f->ReadOnly());
      f->SetReadOnly(false);
    }
  auto restore = [&] {
    for (auto& [f, ro] : flags) f->SetReadOnly(ro);
  };
  try {
    table.GroupData(&calc, mapping);
  } catch (...) {
    restore();
    throw;
  }
  restore();
}

// Must follow CalcDistSum, whose result it subtracts: a sum of 100 with 70 distributed leaves 30,
// and with 120 distributed it leaves -20. The loop ends past the last row, so the caller has to
// restore the position.
void CalcNotDistSum(TStaticSet& table, const std::vector<std::string>& names) {
  for (table.First(); !table.Eof(); table.Next()) {
    table.Edit();
    for (const std::string& x : names) {
      TField* value = table.FindField(x);
      TField* dist = table.FindField(x + "Dist");
      TField* notDist = table.FindField(x + "NotDist");
      // A sum is skipped when one of its three columns is missing; the others are still computed.
      if (!value || !dist || !notDist) continue;
      SetStoredValue(*notDist, Variant(value->AsFloat() - dist->AsFloat()));
    }
    table.Post();
  }
}

// Turns the form list into named layers for the calculation. A plain entry passes through, while a
// nested list is computed into one new layer that takes the name of the entry.
Ptr<TInterfaceMap> PumpFormListToInterfaceMap(const Variant& list, ILayer& contextLayer) {
  auto result = Make<TInterfaceMap>();
  for (const TListEntryBP& e : EntriesBP(list)) {
    if (!IsListBP(e.Value)) {
      result->Put(e.Name, e.Value.IsInterface() ? e.Value.AsInterface() : nullptr);
      continue;
    }
    auto sources = Make<TInterfaceMap>();
    for (const TListEntryBP& n : EntriesBP(e.Value)) sources->Put(n.Name, n.Value.IsInterface() ? n.Value.AsInterface() : nullptr);
    Ptr<ILayer> layer;
    ManagerOfBP(&contextLayer)->CreateLayer(Variant(e.Name), layer);
    if (!layer) throw Exception("uBalancePivotForm.PumpFormListToInterfaceMap: не удалось создать слой " + e.Name);
    layer->Open(CreateSummaryContextForSource(contextLayer, *layer), false);
    auto* live = dynamic_cast<TLayer*>(layer.get());
    if (!live) throw Exception("uBalancePivotForm.PumpFormListToInterfaceMap: слой " + e.Name + " не вычисляется");
    bool used = false;
    live->Calculate(nullptr, sources, false, used);
    result->Put(e.Name, Ptr<IInterface>(layer));
  }
  return result;
}

// Fills the Dist and NotDist columns of the summary table from the source layers. Perform guards
// the cursor and the update bracket, and run does the work between them.
class TRecalcPivotTableSumBySources : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override {
    CheckRequiredParams("TRecalcPivotTableSumBySources", params,
                        {"СводныйСлой", "НастройкиСвФорм", "СписокФорм", "КлючиГруппировки"});
    Ptr<ILayer> table = LayerParamBP(params, "СводныйСлой");
    Ptr<ILayer> initial = ParamPresent(params, "СводныйСлойИсх") ? LayerParamBP(params, "СводныйСлойИсх") : table;
    TStaticSet& data = DataOfBP(*table, "TRecalcPivotTableSumBySources");
    const TBookmark mark = data.Active() ? data.GetBookmark() : NoBuffer;
    table->BeginUpdates();
    // Runs on success and on a throw, so BeginUpdates is matched by EndUpdates either way. The
    // bookmark is restored while updates are still held, and is tested first because its row may
    // be gone.
    auto finish = [&] {
      if (mark != NoBuffer && data.BookmarkValid(mark)) data.GotoBookmark(mark);
      table->EndUpdates();
    };
    try {
      run(params, *table, *initial, data);
    } catch (...) {
      finish();
      throw;
    }
    finish();
  }

 private:
  void run(IParamValues* params, ILayer& table, ILayer& initial, TStaticSet& data) {
    const std::string keys = params->Get_Value("КлючиГруппировки").AsString();
    Ptr<TInterfaceMap> sources = PumpFormListToInterfaceMap(ListParamBP(params, "СписокФорм"), table);
    const std::string extension = ParamPresent(params, "Расширение") ? params->Get_Value("Расширение").AsString() : "";
    if (!Trim(extension).empty()) {
      Ptr<IController> ext = CreateController(Trim(extension));
      // The extension works on a copy of the parameters, so the caller's "СписокФорм" is not
      // replaced. It must leave its answer in "Источники", as TBAUnionSourcesList does.
      Ptr<IParamValues> clone = params->CloneBag();
      std::vector<TListEntryBP> given;
      for (int i = 0; i < sources->Count(); ++i) given.push_back({sources->NameAt(i), Variant(sources->ItemAt(i))});
      clone->Set_Value("СписокФорм", NewListBP(given));
      ext->Perform(clone.get());
      // A fresh map, since the answer replaces the earlier sources: an entry the extension does
      // not hand back takes no part in the calculation.
      sources = Make<TInterfaceMap>();
      for (const TListEntryBP& e : EntriesBP(ListParamBP(clone.get(), "Источники")))
        sources->Put(e.Name, e.Value.IsInterface() ? e.Value.AsInterface() : nullptr);
    }
    TSummaryLayersHelper helper;
    Ptr<ILayer> calc = helper.CreateSummaryCalcLayer(table.GetAlias());
    ComputeSummaryCalcLayer(initial, *calc, TSummaryCalcCaller::Balancing, sources);

    Ptr<IParamValues> ask = NewParams({{"НастройкиСвФорм", params->Get_Value("НастройкиСвФорм")}});
    CreateController(kBPSumFieldsName)->Perform(ask.get());
    // The field list comes from another controller through the small bag above. If it leaves no
    // "ПоляСумм", the method returns and both sums stay as they were.
    if (!ParamPresent(ask.get(), "ПоляСумм")) return;
    std::vector<std::string> names;
    for (const std::string& item : CommaItemsBP(ReplaceAll(ask->Get_Value("ПоляСумм").AsString(), ";", ",")))
      names.push_back(NameOfBP(item));
    // The order is fixed: NotDist is computed from the Dist values written here.
    CalcDistSum(data, DataOfBP(*calc, "TRecalcPivotTableSumBySources"), keys, names);
    CalcNotDistSum(data, names);
  }
};

// Opens one level of nesting and drops the group's name: A and B holding C and D become A, C, D. A
// list inside B would stay a single entry.
class TGetFormListLinerial : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override {
    CheckRequiredParams("TGetFormListLinerial", params, {"СписокФорм"});
    std::vector<TListEntryBP> flat;
    for (const TListEntryBP& e : EntriesBP(ListParamBP(params, "СписокФорм"))) {
      if (!IsListBP(e.Value)) {
        flat.push_back(e);
        continue;
      }
      for (const TListEntryBP& n : EntriesBP(e.Value)) flat.push_back(n);
    }
    params->Set_Value("СписокФормЛинейный", NewListBP(flat));
  }
};

// The input forms of one module united by their form alias. Each union is
// a new layer of the entry's layer: the manager's prototype is shared by
// every screen and must stay empty.
class TBAUnionSourcesList : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override {
    CheckRequiredParams("TBAUnionSourcesList", params, {"СписокФорм", "СводныйСлойИсх"});
    const Variant list = ListParamBP(params, "СписокФорм");
    Ptr<ILayer> summary = LayerParamBP(params, "СводныйСлойИсх");
    Ptr<ILayer> caption = summary->GetCaption();
    if (!caption) throw Exception("TBAUnionSourcesList.Perform: у слоя " + summary->GetAlias() + " нет заголовка");
    Ptr<ILayer> inputs = caption->GetDetail("ФормыВвода");
    TStaticSet& forms = DataOfBP(*inputs, "TBAUnionSourcesList");
    std::vector<TListEntryBP> result;
    auto find = [&](const std::string& name) -> Ptr<ILayer> {
      for (const TListEntryBP& r : result)
        if (SameText(r.Name, name)) return LayerOfBP(r.Value);
      return nullptr;
    };
    for (const TListEntryBP& e : EntriesBP(list)) {
      Ptr<ILayer> layer = LayerOfBP(e.Value);
      // Locate also puts `forms` on the row that the alias is read from below. An entry that holds
      // no layer, or whose name is not found in "NaturalKey", goes on unchanged.
      if (!layer || !forms.Locate("NaturalKey", Variant(e.Name), loCaseInsensitive)) {
        result.push_back(e);
        continue;
      }
      const std::string alias = forms.FieldByName("АлиасФормы")->AsString();
      Ptr<ILayer> united = find(alias);
      if (!united) {
        ManagerOfBP(layer.get())->CreateLayer(Variant(layer->GetLayerID()), united);
        if (!united) throw Exception("TBAUnionSourcesList.Perform: не удалось создать слой " + layer->GetAlias());
        united->OpenEmpty();
        result.push_back({alias, Variant(Ptr<IInterface>(united))});
      }
      // Rows of entries with the same alias gather in one layer: 3 rows from one and 2 from
      // another give 5.
      DataOfBP(*united, "TBAUnionSourcesList").PumpData(DataOfBP(*layer, "TBAUnionSourcesList"), usUnmodified);
    }
    params->Set_Value("Источники", NewListBP(result));
  }
};

// ---- tabs and filters ------------------------------------------------------------------------

TControl* ViewControlBP(const Variant& v) {
  if (!v.IsInterface()) return nullptr;
  if (auto vc = Query<IViewControl>(v.AsInterface())) return vc->Get_Control();
  if (auto lc = Query<ILayoutControl>(v.AsInterface())) return lc->Get_Control();
  return nullptr;
}

// The designation of the table's current row: its field "Источник", or
// the designation field its summary form names.
std::string GetNameSource(ILayer& table) {
  TStaticSet& data = DataOfBP(table, "TBPVDetailsTabCreator");
  TField* f = data.FindField("Источник");
  if (!f)
    if (Ptr<TSummaryTableInfoDef> info = FindSummaryInfo(table.GetAlias()))
      if (!info->GetSourceFieldName().empty()) f = data.FindField(info->GetSourceFieldName());
  // FieldByName is used here for its error: unlike FindField it raises when the field is missing.
  if (!f) f = data.FieldByName("Источник");
  return f->IsNull() ? std::string() : f->AsString();
}

// Leaves `sources` on the found row, and the callers read the alias, the mapping and the
// calculated flag from there.
bool LocateSourceBP(TStaticSet& sources, const std::string& token) {
  return sources.Locate("ОбозначениеИсточника", Variant(token), loCaseInsensitive);
}

// Reads the current row, so LocateSourceBP has to succeed first. A null flag counts as not
// calculated.
bool IsCalcSourceBP(TStaticSet& sources) {
  TField* f = sources.FieldByName("ЭтоВычислимыйИсточник");
  return !f->IsNull() && f->AsBoolean();
}

// Each tab goes in at the front, so A followed by B shows as B, A. Texts are compared exactly, and
// a repeated text adds no second tab.
void CreateTab(TTabControl& tabs, const std::string& text, const std::string& alias) {
  for (const std::string& t : tabs.Tabs())
    if (t == text) return;
  tabs.InsertTab(0, text, Variant(alias));
}

class TBPVDetailsTabCreator : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override {
    CheckRequiredParams("TBPVDetailsTabCreator", params, {"ПанельЗакладок", "Слой", "Источники", "СписокФорм", "Создать"});
    auto* tabs = dynamic_cast<TTabControl*>(ViewControlBP(params->Get_Value("ПанельЗакладок")));
    if (!tabs)
      throw EBaseException("TBPVDetailsTabCreator", "Perform", "параметр \"ПанельЗакладок\" не содержит панели закладок");
    if (!tabs->Parent()) return;
    // The screen hears of the new tabs once, when they are all there.
    TNotifyEvent changed = tabs->OnChange;
    tabs->OnChange = nullptr;
    try {
      fill(*tabs, params);
    } catch (...) {
      // On a throw the handler is put back but not called; on success it is called once, also when
      // the panel ended up empty.
      tabs->OnChange = changed;
      throw;
    }
    tabs->OnChange = changed;
    if (tabs->OnChange) tabs->OnChange(tabs);
  }

 private:
  static void fill(TTabControl& t, IParamValues* params) {
    TTabControl* tabs = &t;
    // The old tabs go before "Создать" is read, so a false or cleared value leaves an empty panel.
    tabs->SetTabs({});
    const Variant create = params->Get_Value("Создать");
    if (create.IsClear() || !create.AsBool()) return;
    Ptr<ILayer> table = LayerParamBP(params, "Слой");
    Ptr<ILayer> sourcesLayer = LayerParamBP(params, "Источники");
    const Variant list = ListParamBP(params, "СписокФорм");
    TStaticSet& sources = DataOfBP(*sourcesLayer, "TBPVDetailsTabCreator");
    const std::string token = GetNameSource(*table);
    const bool found = LocateSourceBP(sources, token);
    const std::string alias = found ? sources.FieldByName("АлиасИсточника")->AsString() : std::string();
    // A calculated source gets a tab for each listed form that its "ПервичныеФормы" detail names
    // by alias. Any other row, including one with no match in the sources, gets a single tab with
    // its designation.
    if (found && IsCalcSourceBP(sources)) {
      Ptr<ILayer> primaries = sourcesLayer->GetDetail("ПервичныеФормы");
      TStaticSet& rows = DataOfBP(*primaries, "TBPVDetailsTabCreator");
      for (const TListEntryBP& e : EntriesBP(list)) {
        Ptr<ILayer> form = LayerOfBP(e.Value);
        if (!form) continue;
        if (rows.Locate("АлиасПервичнойФормы", Variant(form->GetAlias()), loCaseInsensitive))
          CreateTab(*tabs, e.Name, form->GetAlias());
      }
    } else {
      CreateTab(*tabs, token, alias);
    }
    // Inserts go to the front, so this selects the tab that was added last.
    if (!tabs->Tabs().empty()) tabs->SetTabIndex(0);
  }
};

// Puts into "Слой" the form layer for the given alias and filters it to the keys of the table's
// current row. The layer comes from the extension, if one is registered, or from the list by name.
class TGetCurrentDetailByAlias : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override {
    CheckRequiredParams("TGetCurrentDetailByAlias", params, {"Алиас", "СписокФорм", "НастройкиСвФорм"});
    const Variant alias = params->Get_Value("Алиас");
    if (alias.IsClear()) {
      params->Set_Value("Слой", Variant::Null());
      return;
    }
    const std::string extension = ParamPresent(params, "Расширение") ? Trim(params->Get_Value("Расширение").AsString()) : "";
    Ptr<IController> ext;
    if (!extension.empty()) {
      // An unregistered extension is not an error here: the lookup in the list takes over. Other
      // exceptions pass through.
      try {
        ext = CreateController(extension);
      } catch (const EControllerNotRegistered&) {
        ext = nullptr;
      }
    }
    if (ext)
      ext->Perform(params);
    else
      params->Set_Value("Слой", ListGetBP(ListParamBP(params, "СписокФорм"), alias.AsString()));

    Ptr<ILayer> table = LayerParamBP(params, "СвоФорма");
    const Variant settings = params->Get_Value("НастройкиСвФорм");
    Ptr<ILayer> sourcesLayer = ItfCast<ILayer>(FindValueInObjects(settings, "Источники"), "ILayer");
    TStaticSet& sources = DataOfBP(*sourcesLayer, "TGetCurrentDetailByAlias");
    // The located row supplies the key mapping and the calculated flag; without it no filter can
    // be built, hence the throw.
    if (!LocateSourceBP(sources, GetNameSource(*table)))
      throw Exception("не могу определить слой источник для сводной формы");
    // May be null when no layer was found; SetFilterOnSourceLayer then returns without doing
    // anything.
    Ptr<ILayer> form = params->Get_Value("Слой").AsItf<ILayer>();
    const std::string keyMapping = sources.FieldByName("МаппингКлючей")->AsString();
    if (IsCalcSourceBP(sources)) {
      Ptr<ILayer> primaries = sourcesLayer->GetDetail("ПервичныеФормы");
      TStaticSet& rows = DataOfBP(*primaries, "TGetCurrentDetailByAlias");
      // The primary form of the tab when the detail names it, else the
      // detail's current row.
      if (form) rows.Locate("АлиасПервичнойФормы", Variant(form->GetAlias()), loCaseInsensitive);
      // The table's keys reach a primary form through two mappings, joined in
      // BalancePivotGetFilter. With no primary rows the second is empty and the first is used
      // alone.
      SetFilterOnSourceLayer(form.get(), *table, keyMapping,
                             rows.IsEmpty() ? std::string() : rows.FieldByName("МаппингКлючей")->AsString());
    } else {
      SetFilterOnSourceLayer(form.get(), *table, keyMapping, "");
    }
  }
};

// Leaves its answer in "Слой", which is what TGetCurrentDetailByAlias expects of an extension. It
// sets no filter itself.
class TBAGetCurrentDetailByAlias : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override {
    CheckRequiredParams("TBAGetCurrentDetailByAlias", params,
                        {"Алиас", "СписокФорм", "ИсхСвФорма", "СвоФорма", "НастройкиСвФорм"});
    const Variant alias = params->Get_Value("Алиас");
    if (alias.IsClear()) {
      params->Set_Value("Слой", Variant::Null());
      return;
    }
    Ptr<ILayer> table = LayerParamBP(params, "СвоФорма");
    TStaticSet& data = DataOfBP(*table, "TBAGetCurrentDetailByAlias");
    TEnumStore& enums = ManagerOfBP(table.get())->GetEnumStore();
    // The list is keyed by four parts joined with commas: alias F, "Код_Методика" 12, status name
    // X and "Код_ВидБА" 3 give "F,12,X,3". The status goes in as its enum name, not as its number.
    const std::string key = alias.AsString() + "," + std::to_string(data.FieldByName("Код_Методика")->AsLargeInt()) +
                            "," +
                            enums.GetName("Квилл.СтатусОбязательств",
                                          static_cast<int>(data.FieldByName("Код_СтатусОб")->AsInteger())) +
                            "," + std::to_string(data.FieldByName("Код_ВидБА")->AsLargeInt());
    params->Set_Value("Слой", ListGetBP(ListParamBP(params, "СписокФорм"), key));
  }
};

class TRestoreSourceFilters : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override {
    CheckRequiredParams("TRestoreSourceFilters", params, {"СписокФормЛинейный"});
    for (const TListEntryBP& e : EntriesBP(ListParamBP(params, "СписокФормЛинейный"))) {
      Ptr<ILayer> layer = LayerOfBP(e.Value);
      if (!layer) continue;
      Ptr<IVariables> context = layer->GetContextParams();
      if (!context || !context->Has(kBPSavedFilterVar)) continue;
      const std::string text = context->Value(kBPSavedFilterVar).AsString();
      // Removing the variable lets the next SetFilterOnSourceLayer save the filter afresh; left
      // there, an outdated text would be restored later.
      context->Remove(kBPSavedFilterVar);
      TStaticSet& data = DataOfBP(*layer, "TRestoreSourceFilters");
      data.SetFilter(text);
      data.SetFiltered(!text.empty());
    }
  }
};

// Sets edit mode 1 on the listed layers and passes over a layer with no customizer. The list has
// to be flat, as each entry is cast to a layer.
class TRestoreEditModeForSources : public TBaseObject, public virtual IController {
 public:
  void Perform(IParamValues* params) override {
    CheckRequiredParams("TRestoreEditModeForSources", params, {"СписокИсточников"});
    for (const TListEntryBP& e : EntriesBP(ListParamBP(params, "СписокИсточников"))) {
      Ptr<ILayer> layer = ItfCast<ILayer>(e.Value, "ILayer");
      if (Ptr<ILayerCustomizer> customizer = layer->GetCustomizer()) customizer->SetEditMode(1);
    }
  }
};

}  // namespace

// ---- routines ---------------------------------------------------------------------------------

std::string BalancePivotYearCaption(int c) {
  return "<Квилл.ПлановыйГод" + (c == 0 ? std::string() : std::to_string(c)) + "> год";
}

// Adds the two columns for the sum x and ties the three together. For a = 100 NotDist gets the ID
// -200100 and Dist -300100; Dist is linked to -200100 as Value2 and x itself as Value1. Both IDs
// derive from a, so each sum needs its own a.
void AppendColumnForOperData(ILayerFieldsDescription& fields, int a, const std::string& x, const std::string& caption) {
  AppendSumColumnBP(fields, {x + "NotDist", -(a + 200000), a + kBPNotDistShift}, caption, 0, nullptr, "ActiveSub");
  AppendSumColumnBP(fields, {x + "Dist", -(a + 300000), a}, caption, -(a + 200000), "Value2", nullptr);
  // The calls above may have moved the cursor, so x has to be found again before Edit.
  if (!fields.Find(x)) throw Exception("uTruncTable.AppendColumnForOperData: не найдено поле " + x);
  fields.Edit();
  fields.SetLinkedField(-(a + 200000));
  fields.SetLinkedName("Value1");
  fields.Post();
}

// Chains two mappings into one: the item "T=S" and the primary item "S=P" give "T=P". The result
// is the primary mapping: its items with no partner stay as written, and items of the first
// mapping with no partner are left out.
std::vector<std::string> BalancePivotPrepareFilter(const std::vector<std::string>& items,
                                                   const std::string& primaryMapping) {
  std::vector<std::string> primary = CommaItemsBP(primaryMapping);
  for (const std::string& item : items) {
    const std::string tableField = NameOfBP(item), sourceField = ValueOfBP(item);
    for (std::string& p : primary) {
      if (!SameText(NameOfBP(p), sourceField)) continue;
      // Every occurrence of "sourceField=" (ignoring case) becomes "tableField=".
      const std::string sought = UpperCase(sourceField + "=");
      std::string out;
      std::size_t from = 0;
      for (;;) {
        // The position is found in an upper-cased copy but used to cut p itself, so UpperCase has
        // to keep the text's length.
        const std::size_t at = UpperCase(p).find(sought, from);
        if (at == std::string::npos) break;
        out += p.substr(from, at - from) + tableField + "=";
        from = at + sought.size();
      }
      p = out + p.substr(from);
      break;
    }
  }
  return primary;
}

// Builds the filter from the table's current row. With A = 5 and C null, the mapping "A=B,C=D"
// gives "(B=5) @(D is null) @"; the last "@" is cut and the other becomes "and ". How the 5 is
// written is up to GetFilterValueText.
std::string BalancePivotGetFilter(ILayer& table, const std::string& keyMapping, const std::string& primaryMapping) {
  std::vector<std::string> items = CommaItemsBP(keyMapping);
  if (!Trim(primaryMapping).empty()) items = BalancePivotPrepareFilter(items, primaryMapping);
  TStaticSet& data = DataOfBP(table, "GetFilter");
  std::string filter;
  for (const std::string& item : items) {
    TField* f = data.FieldByName(NameOfBP(item));
    const std::string target = ValueOfBP(item);
    if (f->IsNull())
      filter += "(" + target + " is null) @";
    else
      filter += "(" + target + "=" + GetFilterValueText(Variant(f->AsString())) + ") @";
  }
  if (!filter.empty()) filter.pop_back();
  return ReplaceAll(filter, "@", "and ");
}

void SetFilterOnSourceLayer(ILayer* form, ILayer& table, const std::string& keyMapping,
                            const std::string& primaryMapping) {
  if (!form) return;
  TStaticSet& data = DataOfBP(*form, "SetFilterOnSourceLayer");
  Ptr<IVariables> context = form->GetContextParams();
  if (!context) throw Exception("SetFilterOnSourceLayer: у слоя " + form->GetAlias() + " нет контекста");
  // Saved on the first call and kept: a later call for another row would otherwise save this
  // method's own filter as the original one. A filter that is set but switched off is saved as
  // empty text.
  if (!context->Has(kBPSavedFilterVar))
    context->SetValue(kBPSavedFilterVar,
                      Variant(!data.Filter().empty() && data.Filtered() ? data.Filter() : std::string()));
  // This variable is not saved: TRestoreSourceFilters brings back the data set's filter text but
  // not this one.
  if (context->Has(kGridFiltersVar)) context->Remove(kGridFiltersVar);
  data.SetFilter(BalancePivotGetFilter(table, keyMapping, primaryMapping));
  data.SetFiltered(true);
}

// The controllers have no fields of their own and take their input from the parameters, so they
// carry no state from one call to the next.
void InitModule_uBalancePivotForm() {
  RegisterController(kBPFillTabsName, Make<TBPVDetailsTabCreator>());
  RegisterController(kBPPrepareTableName, Make<TPrepareBalancePivotFormTable>());
  RegisterController(kBPLayerByAliasName, Make<TGetCurrentDetailByAlias>());
  RegisterController(kBALayerByAliasName, Make<TBAGetCurrentDetailByAlias>());
  RegisterController(kBPRecalcName, Make<TRecalcPivotTableSumBySources>());
  RegisterController(kBAUnionName, Make<TBAUnionSourcesList>());
  RegisterController(kBPFlatListName, Make<TGetFormListLinerial>());
  RegisterController(kBPRestoreFiltersName, Make<TRestoreSourceFilters>());
  RegisterController(kBPRestoreEditModeName, Make<TRestoreEditModeForSources>());
}

namespace {
// Runs during static initialization and hands over the routine under the unit's name; the
// controllers are registered when that routine is called. The comma expression is there to give
// the constant a value.
const bool kRoutineSetBalancePivotForm = (SetModuleInitRoutine(kBalancePivotUnit, &InitModule_uBalancePivotForm), true);
}  // namespace

}  // namespace vt
