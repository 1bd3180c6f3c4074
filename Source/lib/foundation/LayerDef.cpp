/*
 * Turns rows of three system layers into typed entities: layer handbook records, accounting
 * registers and their import schemes. Plain attributes are read from the record on each call,
 * while child records are found by matching a link column with the record's key as text. Handbook
 * and register entities get most of their children through detail caches; a register also derives
 * its dimension and state lists from them and rebuilds these when the cache hands back another
 * source list. An import scheme instead fetches its children afresh once and keeps what it built
 * from them. The list classes choose the adapter for their rows, and the registration routine at
 * the end ties those classes to layer aliases.
 */
#include "lib/foundation/LayerDef.h"

#include <algorithm>

#include "lib/foundation/ConditionEvents.h"
#include "lib/foundation/LayerItf.h"
#include "platform/core/Collections.h"
#include "platform/core/Exceptions.h"
#include "platform/dataset/StaticSet.h"
#include "platform/text/Text.h"

namespace vt {

namespace {

Variant Attr(TRecordAdapter& r, const char* name) { return r.Get_AttributeValue(name); }
std::string Text(TRecordAdapter& r, const char* name) {
  Variant v = Attr(r, name);
  return v.IsClear() ? std::string() : v.AsString();
}
// A null attribute reads as 0, so callers can't tell it from a stored 0.
int Int(const Variant& v) { return v.IsClear() ? 0 : static_cast<int>(v.AsInt64()); }
// Keeps the full 64-bit value, unlike Int, and gives empty text rather than "0" for a null key.
std::string KeyText(const Variant& v) { return v.IsClear() ? std::string() : std::to_string(v.AsInt64()); }

// The result may be nil, and the loops below test it before they read attributes.
Ptr<IEntity> EntityAt(IList& list, int i) { return list.Get(i).AsItf<IEntity>(); }

// Blank items are dropped, so text holding only spaces and commas gives an empty vector, just as
// empty text does.
std::vector<std::string> CommaItems(const std::string& text) {
  std::vector<std::string> out;
  for (const std::string& item : CommaTextToStrings(text)) {
    std::string t = Trim(item);
    if (!t.empty()) out.push_back(t);
  }
  return out;
}

// A detail of the record: the entities of alias whose link column holds
// the record's key, fetched afresh.
Ptr<IList> FreshDetail(TRecordAdapter& record, const std::string& alias, const std::string& link,
                       const std::string& key) {
  Ptr<ILayersEntityManager> m = ManagerOfRecord(&record);
  Ptr<ILayerEntityListEx> list = m ? m->GetEntities(alias) : nullptr;
  // Raised both when the record has no manager and when the manager has no list for the alias.
  if (!list) throw Exception("Не найден список сущностей " + alias);
  return list->MatchList(link, key);
}

}  // namespace

// ---------------------------------------------------------------------------

int TLayersHandbookLCDef::Get_ID() { return Int(Attr(*this, "ID")); }
std::string TLayersHandbookLCDef::Get_LayerName() { return Text(*this, "Наименование"); }
void TLayersHandbookLCDef::Set_LayerName(const std::string& v) { Set_AttributeValue("Наименование", Variant(v)); }
std::string TLayersHandbookLCDef::Get_LayerAlias() { return Text(*this, "АлиасСлоя"); }
void TLayersHandbookLCDef::Set_LayerAlias(const std::string& v) { Set_AttributeValue("АлиасСлоя", Variant(v)); }

Ptr<IList> TLayersHandbookLCDef::Get_ControllerConnections() {
  return controllers_.Get(this, kHandlerConnectionsAlias, "ИДЗаголовка", std::to_string(Get_ID()));
}

Ptr<IList> TLayersHandbookLCDef::Get_AspectConnections() {
  return aspects_.Get(this, kAspectConnectionsAlias, "ИДЗаголовка", std::to_string(Get_ID()));
}

// The cached details are let go before the base class finalizes the record they belong to.
void TLayersHandbookLCDef::DoFinalize() {
  controllers_.Clear();
  aspects_.Clear();
  TRecordAdapter::DoFinalize();
}

// Picks the adapter class for the rows of this list; the overrides of the other two lists differ
// only in the class they make.
Ptr<IEntity> TLayersHandbookLCDefList::NewRecordAdapter(TRecordBuffer buffer) {
  return Make<TLayersHandbookLCDef>(this, buffer);
}

// ---------------------------------------------------------------------------

TLayerRegisterDimensionImpl::TLayerRegisterDimensionImpl(IEntity& e) {
  auto text = [&](const char* n) {
    Variant v = e.Get_AttributeValue(n);
    return v.IsClear() ? std::string() : v.AsString();
  };
  // The texts are copied here, so a later edit of the entity shows only after Get_Dimensions has
  // built new items.
  name_ = text("Имя");
  indexField_ = text("ПолеИндекса");
  fieldNames_ = text("Поля");
  Variant d = e.Get_AttributeValue("ПоУмолчанию");
  // Null counts as not default; any non-zero number counts as default.
  default_ = !d.IsClear() && d.AsInt64() != 0;
}

std::string TLayerRegisterDef::idText() { return KeyText(Attr(*this, "ИД")); }
int TLayerRegisterDef::Get_ID() { return Int(Attr(*this, "ИД")); }
std::string TLayerRegisterDef::Get_Alias() { return Text(*this, "Алиас"); }
std::string TLayerRegisterDef::Get_StoreLayerAlias() { return Text(*this, "СлойХранения"); }
std::string TLayerRegisterDef::Get_SumFields() { return Text(*this, "ПоляСумм"); }

Ptr<IList> TLayerRegisterDef::Get_ControllerConnections() {
  return controllers_.Get(this, kHandlerConnectionsAlias, "ИДЗаголовка", idText());
}

Ptr<IList> TLayerRegisterDef::Get_Dimensions() {
  Ptr<IList> source = dimensionsSource_.Get(this, kLayerRegisterDimensionsAlias, "Регистр", idText());
  // The source list's identity is the change signal: the same pointer means the built items still
  // hold. A nil source gives an empty list, so callers never get nil from here.
  if (!dimensions_ || source != dimensionsFrom_) {
    auto out = Make<TArrayList>();
    const int n = source ? source->Count() : 0;
    for (int i = 0; i < n; ++i)
      if (Ptr<IEntity> e = EntityAt(*source, i))
        out->Add(Variant(Ptr<IInterface>(Make<TLayerRegisterDimensionImpl>(*e).get())));
    dimensions_ = Ptr<IList>(out.get());
    dimensionsFrom_ = source;
  }
  return dimensions_;
}

Ptr<IList> TLayerRegisterDef::Get_States() {
  Ptr<IList> source = statesSource_.Get(this, kLayerRegisterStatesAlias, "Регистр", idText());
  if (!states_ || source != statesFrom_) {
    std::vector<Variant> sorted;
    // Runs parallel to sorted, entry for entry, so both need each insert at the same position.
    std::vector<int> codes;
    const int n = source ? source->Count() : 0;
    for (int i = 0; i < n; ++i) {
      Ptr<IEntity> e = EntityAt(*source, i);
      if (!e) continue;
      const int code = Int(e->Get_AttributeValue("Код"));
      // After the last entry with a smaller code (searching from the end),
      // else at the front.
      int at = 0;
      // Codes read as 20, 10, 20 go like this: 20 is placed at 0; 10 finds nothing smaller and
      // goes to the front; the second 20 stops at the 10 and lands at 1, ahead of the first 20.
      for (int j = static_cast<int>(codes.size()) - 1; j >= 0; --j)
        if (codes[static_cast<std::size_t>(j)] < code) {
          at = j + 1;
          break;
        }
      sorted.insert(sorted.begin() + at, Variant(e));
      codes.insert(codes.begin() + at, code);
    }
    // The list holds the entities themselves, so names are read live, but the order is that of the
    // codes at the time of building.
    states_ = Ptr<IList>(Make<TArrayList>(std::move(sorted)).get());
    statesFrom_ = source;
  }
  return states_;
}

int TLayerRegisterDef::Get_StateCodeByName(const std::string& name) {
  Ptr<IList> states = Get_States();
  for (int i = 0; i < states->Count(); ++i) {
    Ptr<IEntity> e = EntityAt(*states, i);
    Variant n = e ? e->Get_AttributeValue("Название") : Variant();
    if (e && !n.IsClear() && SameText(n.AsString(), name)) return Int(e->Get_AttributeValue("Код"));
  }
  // 0 also comes back for a matching state whose code is null, so it doesn't prove that the name
  // is unknown.
  return 0;
}

std::string TLayerRegisterDef::Get_StateNameByCode(int code) {
  // 0 means "no state" here. Without this exit it would match a state with a null code, since Int
  // reads null as 0.
  if (code == 0) return "";
  Ptr<IList> states = Get_States();
  for (int i = 0; i < states->Count(); ++i) {
    Ptr<IEntity> e = EntityAt(*states, i);
    if (e && Int(e->Get_AttributeValue("Код")) == code) {
      Variant n = e->Get_AttributeValue("Название");
      return n.IsClear() ? std::string() : n.AsString();
    }
  }
  return "";
}

Ptr<IList> TLayerRegisterDef::Get_ImportConditions(const std::string& layerAlias) {
  // Without an alias the cached list itself is returned, with specific and generic schemes
  // together; with an alias a new list is built on each call.
  if (layerAlias.empty()) return imports_.Get(this, kLayerRegisterImportsAlias, "Регистр", idText());
  Ptr<IList> all = FreshDetail(*this, kLayerRegisterImportsAlias, "Регистр", idText());
  std::vector<Variant> kept;
  auto aliasOf = [](IEntity& e) {
    Variant v = e.Get_AttributeValue("АлиасСлоя");
    return v.IsClear() ? std::string() : v.AsString();
  };
  for (int i = 0; i < all->Count(); ++i) {
    Ptr<IEntity> e = EntityAt(*all, i);
    if (!e) continue;
    const std::string a = aliasOf(*e);
    // A scheme with an empty alias is generic and passes for every layer at this stage.
    if (!a.empty() && !SameText(a, layerAlias)) continue;
    // Only non-nil entities are kept, which lets the filter below dereference them without a test.
    kept.push_back(Variant(e));
  }
  // A specific scheme displaces the generic ones: one generic and one for the asked layer leave
  // just the latter. A generic scheme survives only if it is the sole one kept.
  if (kept.size() > 1)
    kept.erase(std::remove_if(kept.begin(), kept.end(),
                              [&](const Variant& v) { return aliasOf(*v.AsItf<IEntity>()).empty(); }),
               kept.end());
  return Ptr<IList>(Make<TArrayList>(std::move(kept)).get());
}

// Fields come in the order of the register's dimensions, not of the names asked for, and a name
// that matches no dimension is ignored. With A having fields "x,y" and index field "i", and B
// having "y,z" and no index field, the result for all is "x,y,z", or "i,y,z" with useIndexField.
std::string TLayerRegisterDef::Get_DimensionKeyFields(const std::string& dimensionNames, bool useIndexField) {
  const std::vector<std::string> wanted = CommaItems(dimensionNames);
  std::vector<std::string> out;
  Ptr<IList> dims = Get_Dimensions();
  for (int i = 0; i < dims->Count(); ++i) {
    auto* d = dynamic_cast<TLayerRegisterDimensionImpl*>(dims->Get(i).AsInterface().get());
    if (!d) continue;
    if (!wanted.empty() && std::none_of(wanted.begin(), wanted.end(),
                                        [&](const std::string& w) { return SameText(w, d->Get_Name()); }))
      continue;
    // Checked before the index field is considered, so a dimension with only an index field raises
    // too.
    if (Trim(d->Get_FieldNames()).empty())
      throw Exception("Для измерения " + d->Get_Name() + " в регистре " + Get_Alias() +
                      " не задано ни одного поля");
    const std::string source =
        useIndexField && !Trim(d->Get_IndexField()).empty() ? d->Get_IndexField() : d->Get_FieldNames();
    // Dimensions may share a field; it is listed once, ignoring case, in the spelling met first.
    for (const std::string& name : CommaItems(source))
      if (std::none_of(out.begin(), out.end(), [&](const std::string& o) { return SameText(o, name); }))
        out.push_back(name);
  }
  std::string text;
  for (const std::string& s : out) text += (text.empty() ? "" : ",") + s;
  return text;
}

// An empty list rather than nil, so callers can loop over it without a test.
Ptr<IList> TLayerRegisterDef::GetAspects() { return Ptr<IList>(Make<TArrayList>().get()); }
Ptr<IList> TLayerRegisterDef::GetExtendedConnectionPoints() { return Ptr<IList>(Make<TArrayList>().get()); }

void TLayerRegisterDef::DoFinalize() {
  controllers_.Clear();
  dimensionsSource_.Clear();
  statesSource_.Clear();
  imports_.Clear();
  // The derived lists go together with the sources they were compared against, leaving no half of
  // a pair behind.
  dimensions_ = states_ = dimensionsFrom_ = statesFrom_ = nullptr;
  TRecordAdapter::DoFinalize();
}

Ptr<IEntity> TLayerRegisterDefList::NewRecordAdapter(TRecordBuffer buffer) {
  return Make<TLayerRegisterDef>(this, buffer);
}

// ---------------------------------------------------------------------------

void TLayerRegisterImportDetailImpl::AddOperation(const std::string& mapping, const std::string& keys, int number,
                                                  const std::string& filter) {
  // -1 marks a detail without operations, so the first number is taken as it is and later ones
  // only lower it.
  if (minNumber_ == -1 || minNumber_ > number) minNumber_ = number;
  auto op = Make<TLayerRegisterImportOperationsImpl>(mapping, keys, filter, number);
  // The strict comparison puts equal numbers after those already there: 20, 10, 10 ends as first
  // 10, second 10, 20.
  auto at = std::find_if(operations_.begin(), operations_.end(),
                         [&](const Ptr<TLayerRegisterImportOperationsImpl>& o) { return o->GetNumber() > number; });
  operations_.insert(at, op);
}

std::string TLayerRegisterImportDef::idText() { return KeyText(Attr(*this, "ИД")); }
std::string TLayerRegisterImportDef::Get_Alias() { return Text(*this, "АлиасСлоя"); }
std::string TLayerRegisterImportDef::GetCommonMapping() { return Text(*this, "Маппинг"); }

const std::map<std::string, std::string>& TLayerRegisterImportDef::GetStatesTranslation() {
  if (!statesBuilt_) {
    Ptr<IList> list = FreshDetail(*this, kLayerRegisterImportStatesAlias, "СхемаИмпорта", idText());
    for (int i = 0; i < list->Count(); ++i) {
      Ptr<IEntity> e = EntityAt(*list, i);
      if (!e) continue;
      Variant name = e->Get_AttributeValue("Имя"), code = e->Get_AttributeValue("СостояниеРегКод");
      // When a name occurs twice the later row wins; a null code is stored as empty text.
      states_[name.IsClear() ? "" : name.AsString()] = code.IsClear() ? "" : code.AsString();
    }
    // Set only after the loop, so a failed fetch is tried again on the next call. Once set, later
    // changes to the detail rows are not seen by this entity.
    statesBuilt_ = true;
  }
  return states_;
}

const std::vector<Ptr<TLayerRegisterImportDetailImpl>>& TLayerRegisterImportDef::GetDetails() {
  if (!detailsBuilt_) {
    Ptr<IList> list = FreshDetail(*this, kLayerRegisterImportDetailsAlias, "СхемаИмпорта", idText());
    auto text = [](IEntity& e, const char* n) {
      Variant v = e.Get_AttributeValue(n);
      return v.IsClear() ? std::string() : v.AsString();
    };
    for (int i = 0; i < list->Count(); ++i) {
      Ptr<IEntity> e = EntityAt(*list, i);
      if (!e) continue;
      AddOperation(text(*e, "Деталь"), text(*e, "Маппинг"), Int(e->Get_AttributeValue("Номер")), text(*e, "Фильтр"),
                   text(*e, "Ключи"));
    }
    detailsBuilt_ = true;
  }
  return details_;
}

// The argument order differs from that of the detail's own AddOperation, where keys come second.
// Mapping, keys and filter are all strings, so a swap would still compile.
void TLayerRegisterImportDef::AddOperation(const std::string& detailPath, const std::string& mapping, int number,
                                           const std::string& filter, const std::string& keys) {
  for (auto& d : details_)
    if (SameText(d->GetDetailPath(), detailPath)) {
      d->AddOperation(mapping, keys, number, filter);
      return;
    }
  auto detail = Make<TLayerRegisterImportDetailImpl>(detailPath);
  detail->AddOperation(mapping, keys, number, filter);
  // A new detail goes before the first one whose smallest number is higher: A with 30, then B with
  // 10, gives B, A.
  auto at = std::find_if(details_.begin(), details_.end(), [&](const Ptr<TLayerRegisterImportDetailImpl>& d) {
    return d->GetMinNumber() > number;
  });
  details_.insert(at, detail);
}

Ptr<IEntity> TLayerRegisterImportDefList::NewRecordAdapter(TRecordBuffer buffer) {
  return Make<TLayerRegisterImportDef>(this, buffer);
}

// ---------------------------------------------------------------------------

void InitModule_uLayerDef() {
  // Only these three aliases get their own list classes here; dimensions, states and import rows
  // are read above through the general entity interface.
  RegisterEntityListClass<TLayersHandbookLCDefList>(kLayersHandbookDefAlias);
  RegisterEntityListClass<TLayerRegisterDefList>(kLayerRegistersAlias);
  RegisterEntityListClass<TLayerRegisterImportDefList>(kLayerRegisterImportsAlias);
}

}  // namespace vt
