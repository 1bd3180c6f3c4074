/*
 * Fills a layer's fields from a record picked in a handbook layer, with extra handling for the
 * budget classification tree. Init must run first: it sets the alias, the field links and the form
 * keys. Showing the handbook builds an empty view, copies the cached source layer into it, filters
 * it by date, account, rights and event handlers, runs the installed form routine and writes a
 * single chosen record to the owner through SetValues. Owner and source are held by stubs, so
 * either layer may be gone when asked for. Account and rights filters are computed once and kept.
 */
#include "lib/handbooks/ClsTreeHandbook.h"

#include <algorithm>
#include <chrono>
#include <ctime>

#include "lib/foundation/ConditionEvents.h"
#include "lib/foundation/LayerDescriptionItf.h"
#include "lib/foundation/UserAndGroupsItf.h"
#include "lib/layer/Layer.h"
#include "lib/layer/LayerJoins.h"
#include "lib/layer/LayersEntityManager.h"
#include "lib/layer/LayersManager.h"
#include "platform/core/Collections.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ObjectFactory.h"
#include "platform/core/ParamValues.h"
#include "platform/dataset/FieldWrite.h"
#include "platform/dataset/StaticSet.h"
#include "platform/host/Dialogs.h"
#include "platform/text/Text.h"

namespace vt {

namespace {

// Integer column that newView adds to the view; ShowHandbookForMultiselect reads the chosen rows
// from it.
constexpr const char* kSelectionField = "$Selection";
// Used in three places: as the tree's side of a mapping pair in Init, as a column of the binding
// layer, and as the prefix that marks a right's filter as one on accounts.
constexpr const char* kAccountTreeField = "ЛицевойСчет";

Ptr<ILayerFieldsDescription> FieldsOf(ILayer* layer) {
  Ptr<ILayerDescription> d = layer ? layer->GetDescription() : nullptr;
  return d ? d->GetFieldsDescription() : nullptr;
}

// Remembers the current record of a dataset and returns to it at the end of the scope, so that
// searches and loops over shared data don't move the position others rely on. A null, closed or
// empty dataset leaves no mark, and then nothing is restored.
class TKeepPos {
 public:
  explicit TKeepPos(TStaticSet* ds) : ds_(ds) {
    if (ds_ && ds_->Active() && !ds_->IsEmpty()) mark_ = ds_->GetBookmark();
  }
  ~TKeepPos() {
    // An exception leaving a destructor would end the program, so a failed return to the record is
    // dropped. The bookmark is tested because its record may have gone in the meantime.
    try {
      if (ds_ && ds_->Active() && mark_ != NoBuffer && ds_->BookmarkValid(mark_)) ds_->GotoBookmark(mark_);
    } catch (...) {
    }
  }
  // A copy would move the dataset back a second time, at the end of its own scope.
  TKeepPos(const TKeepPos&) = delete;
  TKeepPos& operator=(const TKeepPos&) = delete;

 private:
  TStaticSet* ds_;
  TBookmark mark_ = NoBuffer;
};

std::string Combine(const std::string& a, const std::string& b) {
  return TLayerHandbookObject::CombineFilters(a, b, "and");
}

// The local date as one number, year × 10000 + month × 100 + day: 5 March 2024 gives 20240305. tm
// counts years from 1900 and months from 0, hence the two additions.
int Today() {
  const std::time_t t = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm tm{};
  localtime_r(&t, &tm);
  return (tm.tm_year + 1900) * 10000 + (tm.tm_mon + 1) * 100 + tm.tm_mday;
}

bool IsTree(const std::string& alias) { return SameText(alias, kClsTreeAlias); }

// A clear value reads as empty text, which lets SetValues treat null and empty as equal.
std::string ValueText(const Variant& v) { return v.IsClear() ? std::string() : v.AsString(); }

}  // namespace

// One routine for the whole process, returned by reference so that the form's code can install
// itself. Until then it is empty, and ShowHandbookForMultiselect raises.
TClsTreeFormRoutine& ClsTreeFormRoutine() {
  static TClsTreeFormRoutine routine;
  return routine;
}

TClsTreeHandbookObject::TClsTreeHandbookObject() {
  // Values change only through SetValues.
  locked_ = true;
}

void TClsTreeHandbookObject::DoFinalize() {
  sourceStub_ = nullptr;
  layer_ = nullptr;
  fieldsInfo_ = nullptr;
  TLayerDataLinkedInfo::DoFinalize();
}

// Null when the owner layer is no longer there, so callers test the result before use.
Ptr<ILayer> TClsTreeHandbookObject::owner() const { return layer_ ? layer_->GetLayer() : nullptr; }
Ptr<ILayer> TClsTreeHandbookObject::GetCurLayer() const { return owner(); }

void TClsTreeHandbookObject::SetCurrentDataset(TStaticSet*) {
  throw ENotImplemented("TClsTreeHandbookObject", "SetCurrentDataset", "не поддерживается");
}

// Splits "@Alias;a=b,c=d" into the alias and the mapping. The leading "@" is optional, and without
// a ";" the mapping is empty.
void TClsTreeHandbookObject::InitFromFormula(ILayer& owner, const std::string& formula) {
  std::string f = Trim(formula);
  if (!f.empty() && f[0] == '@') f.erase(0, 1);
  const auto semi = f.find(';');
  Init(owner, Trim(f.substr(0, semi)), semi == std::string::npos ? std::string() : f.substr(semi + 1));
}

// Reads the mapping as pairs "owner field=handbook field" and turns them into links. Items without
// "=" are skipped; an unknown field on either side raises, except where a pair is passed over
// earlier as hidden or as the account field.
void TClsTreeHandbookObject::Init(ILayer& owner, const std::string& alias, const std::string& mapping) {
  layer_ = owner.GetLayerStub();
  hidden_.clear();
  accountField_.clear();
  if (IsTree(alias))
    for (const std::string& h : Split(GetHiddenColumnsInClsTree(), ',', true, true))
      if (!Trim(h).empty()) hidden_.push_back(Trim(h));
  alias_ = Trim(alias);
  Ptr<TLayersManager> manager = FindLayersManager();
  if (!manager) throw Exception("TClsTreeHandbookObject.Init: менеджер слоев не определен");
  Ptr<ILayerFieldsDescription> handbook = FieldsOf(manager->GetLayerPrototype(Variant(alias_)).get());
  if (!handbook) throw Exception("Слой " + alias_ + " не найден");
  Ptr<ILayerFieldsDescription> own = FieldsOf(&owner);
  if (!own) throw Exception("TClsTreeHandbookObject.Init: у слоя " + owner.GetAlias() + " нет описания полей");
  // Find moves the position in the field descriptions, which others may be reading, so both are
  // put back at the end.
  TKeepPos keepOwn(own->GetData());
  TKeepPos keepHandbook(handbook->GetData());
  std::vector<std::string> mappedHandbookFields;
  for (const std::string& raw : Split(mapping, ',', true, true)) {
    const std::string item = Trim(raw);
    const auto eq = item.find('=');
    if (item.empty() || eq == std::string::npos) continue;
    const std::string ownerField = Trim(item.substr(0, eq));
    const std::string handbookField = Trim(item.substr(eq + 1));
    // Recorded before the hidden and account tests, so a handbook other than the tree gets these
    // fields as form keys too.
    mappedHandbookFields.push_back(handbookField);
    // Tested before the owner field is looked up, so a pair with a hidden column may name a field
    // the owner lacks.
    if (std::any_of(hidden_.begin(), hidden_.end(), [&](const std::string& h) { return SameText(h, handbookField); }))
      continue;
    if (!own->Find(ownerField))
      throw Exception("Поле с именем " + ownerField + " не найдено в слое " + owner.GetAlias());
    if (IsTree(alias_) && SameText(handbookField, kAccountTreeField)) {
      // The account is not linked as a value to copy; ViewFilter reads this owner field to narrow
      // the tree to the records bound to the account.
      accountField_ = ownerField;
      continue;
    }
    if (!handbook->Find(handbookField))
      throw Exception("Поле с именем " + handbookField + " не найдено в справочнике бюджетной классификации");
    AddLinkedField(handbookField, ownerField, 0);
  }
  // Made after the loop, when the links it describes are complete. The handbook side of each entry
  // is bound later, when GetSourceLayer opens the source.
  fieldsInfo_ = Make<THandbookFieldsInfo>(*this);
  if (TStaticSet* data = owner.GetData())
    for (const auto& p : fieldsInfo_->Iterator()) p->Set_DataField(data->FindField(p->Get_DataFieldName()));

  // The parameters of the tree form.
  const TClsTreeFormKeys form =
      ClsTreeFormKeysOf(*handbook, IsTree(alias_) ? ClsTreeKeyList() : mappedHandbookFields);
  keyFields_ = form.KeyFields;
  keyNameFields_ = form.KeyNameFields;
  keyMasks_ = form.KeyMasks;
}

std::vector<std::string> ClsTreeKeyList() {
  std::vector<std::string> keys;
  for (const std::string& k : Split(GetKeysInClsTree(), ',', true, true))
    if (!Trim(k).empty()) keys.push_back(Trim(k));
  return keys;
}

// Builds three lists joined by ";" that run in step: the nth name and mask belong to the nth key.
// A key without a name or mask still adds an empty place, so keys "A;B" where only B has the name
// "N" give ";N".
TClsTreeFormKeys ClsTreeFormKeysOf(ILayerFieldsDescription& handbook, const std::vector<std::string>& keys) {
  TKeepPos keep(handbook.GetData());
  const auto names = ClsTreeNameMap(handbook);
  TClsTreeFormKeys out;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    std::string name;
    for (const auto& [code, n] : names)
      if (SameText(code, keys[i])) name = n;
    const std::string mask = handbook.Find(keys[i]) ? handbook.GetMask() : std::string();
    out.KeyFields += (i ? ";" : "") + keys[i];
    out.KeyNameFields += (i ? ";" : "") + name;
    out.KeyMasks += (i ? ";" : "") + mask;
  }
  return out;
}

// Example: keys A, B, C at positions 7, 3, 5 end at 3, 5, 7. Other columns keep their places,
// because only positions already held by keys are handed out.
void OrderClsTreeKeyColumns(ILayerFieldsDescription& fields, const std::vector<std::string>& keys) {
  // The key columns take the positions they held, in key order.
  std::vector<int> positions;
  // All positions are gathered before the first write; reading them while writing would pick up
  // values already changed. Keys that aren't found are skipped in both loops, so positions and
  // keys stay matched.
  for (const std::string& k : keys)
    if (fields.Find(k)) positions.push_back(fields.GetFieldPosition());
  std::sort(positions.begin(), positions.end());
  std::size_t next = 0;
  for (const std::string& k : keys)
    if (next < positions.size() && fields.Find(k)) {
      fields.SetFieldPosition(positions[next++]);
      // Posts the change before the next Find moves to another record.
      if (fields.GetData()->State() != TDataSetState::dsBrowse) fields.GetData()->Post();
    }
}

// Gives the open source layer, or gets it from the entity manager's cache when the stub is empty
// or its layer has gone. Raises when the owner is gone or the handbook can't be opened, so callers
// use the result without a null test.
Ptr<ILayer> TClsTreeHandbookObject::GetSourceLayer() {
  if (sourceStub_ && !sourceStub_->LayerGone())
    if (Ptr<ILayer> open = sourceStub_->GetLayer()) return open;
  Ptr<ILayer> o = owner();
  if (!o) throw Exception("TClsTreeHandbookObject.GetSourceLayer: слой поля " + parent_ + " уже уничтожен");
  Ptr<IVariables> context = CoVariables::Create();
  {
    auto assign = Make<TAssignParamsEvent>(Query<IObject>(o), o->GetContextParams(), context, 3);
    Ptr<IParamValues> bag = NewParams(
        {{"ОписаниеПередачи", Variant(Ptr<IInterface>(assign))}, {"ИмяПоля", Variant(parent_)}});
    // Runs before the cache is asked, so that what the handlers pass on is already in the context
    // that selects the data.
    o->FireEvent(kPassParamsEvent, bag.get());
  }
  Ptr<ILayersEntityManager> entities = o->GetEntityManager();
  if (!entities) throw Exception("TClsTreeHandbookObject.GetSourceLayer: у слоя " + o->GetAlias() + " нет менеджера сущностей");
  Ptr<ILayer> source = entities->GetCachedData(alias_, Variant(context));
  if (!source) throw Exception("TClsTreeHandbookObject.GetSourceLayer: справочник " + alias_ + " не открыт");
  sourceStub_ = source->GetLayerStub();
  // The fields belong to the dataset just obtained, so they are bound again each time a source is
  // fetched.
  if (TStaticSet* data = source->GetData())
    for (const auto& p : fieldsInfo_->Iterator()) p->Set_HandbookField(data->FindField(p->Get_HandbookFieldName()));
  return source;
}

void TClsTreeHandbookObject::Refresh() {
  Ptr<ILayer> o = owner();
  if (Ptr<ILayersEntityManager> entities = o ? o->GetEntityManager() : nullptr) entities->RefreshCache(alias_);
  // Without this GetSourceLayer would go on returning the layer held before the refresh.
  sourceStub_ = nullptr;
}

void TClsTreeHandbookObject::RefreshHandbookData(ILayer& view) {
  // The view is emptied first, then the cache is refreshed, and only then is the view filled, so
  // that it takes the new rows.
  view.OpenEmpty();
  Refresh();
  PumpHandbookDataForView(view);
}

// Keeps records valid on one day: opened on or before it and closed after it, with a null date as
// no limit. A record with DateClose 20240305 is therefore already hidden on 5 March 2024.
std::string TClsTreeHandbookObject::GetDateFilter() {
  Ptr<ILayer> o = owner();
  Ptr<ILayer> source = GetSourceLayer();
  std::string day = std::to_string(Today());
  Ptr<ILayerDescription> own = o ? o->GetDescription() : nullptr;
  Ptr<ILayerDescription> hb = source->GetDescription();
  // When the owner uses versions and the handbook doesn't, a planning year later than the current
  // one moves the day to its 1 January: in 2024 the year 2025 gives "20250101". A clear,
  // non-numeric or not later year leaves today.
  if (own && hb && !hb->GetUseVersions() && own->GetUseVersions())
    if (auto* layer = dynamic_cast<TLayer*>(o.get()))
      if (Ptr<IVariables> ext = layer->GetCachedExtendedContext(); ext && ext->Has("ГодПланирования")) {
        std::int64_t plan = 0;
        const Variant v = ext->Value("ГодПланирования");
        if (!v.IsClear() && TryTextToInt64(Trim(v.AsString()), plan) && Today() / 10000 < plan)
          day = std::to_string(plan) + "0101";
      }
  TStaticSet* data = source->GetData();
  std::string a, b;
  // Each half is written only if the source has the field, since a filter can't name a missing
  // column.
  if (data && data->FindField("DateOpen")) a = "((DateOpen is null) or (DateOpen <= '" + day + "'))";
  if (data && data->FindField("DateClose")) b = "((DateClose is null) or (DateClose > '" + day + "'))";
  return Combine(a, b);
}

// Turns an account into a list of the record IDs bound to it, for instance "ID in [12,40]", and
// keeps the text per account, so the binding layer is read once for each. Account -1 takes the
// bindings of all accounts, including rows with a null account.
std::string TClsTreeHandbookObject::GetFacialAccFilter(std::int64_t account) {
  if (auto it = accountFilters_.find(account); it != accountFilters_.end()) return it->second;
  Ptr<IVariables> context = CoVariables::Create();
  Ptr<ILayer> source = GetSourceLayer();
  const int assembly = GetAssemblyFromContext(source->GetContextParams().get());
  // -1 means that the source's context names no assembly; the binding layer is then opened without
  // that restriction.
  if (assembly != -1) context->SetValue("$Version.Сборка", Variant(std::int64_t(assembly)));
  Ptr<TLayersManager> manager = FindLayersManager();
  Ptr<ILayer> bind;
  manager->CreateLayer(Variant(std::string(kClsTreeBindAlias)), 0, bind);
  bind->Open(context, false);
  TStaticSet& rows = *bind->GetData();
  std::string values;
  for (rows.First(); !rows.Eof(); rows.Next()) {
    TField* acc = rows.FieldByName(kAccountTreeField);
    TField* bk = rows.FieldByName("БК");
    if (bk->IsNull()) continue;
    if (account != -1 && (acc->IsNull() || acc->AsVariant().AsInt64() != account)) continue;
    values += (values.empty() ? "" : ",") + std::to_string(bk->AsVariant().AsInt64());
  }
  // An account without bindings must not produce an empty list, so -1 stands in as an ID.
  if (values.empty()) values = "-1";
  const std::string filter = "ID in [" + values + "]";
  accountFilters_[account] = filter;
  return filter;
}

// Joins the filters of the rights that the current user holds directly or through groups. The
// result is kept, even when empty, and later calls don't read the rights again; a missing owner
// returns early and is not remembered.
std::string TClsTreeHandbookObject::GetFilterByRights() {
  if (rightsFilterReady_) return rightsFilter_;
  Ptr<ILayer> o = owner();
  if (!o) return {};
  std::string filter;
  Ptr<ILayerDescription> own = o->GetDescription();
  // Integer division keeps the leading digits: a type of 99000001 gives 99. Such owners skip the
  // rights, apart from the one layer named below.
  const bool systemLayer = own && own->GetLayerType() / 1000000 == 99;
  if (!(systemLayer && !SameText(o->GetAlias(), "Платформа.СправочникЛицевыхСчетов"))) {
    Ptr<ILayer> source = GetSourceLayer();
    const std::string alias = source->GetAlias();
    Ptr<IUserAndGroupsManager> users = ObjectFactory().GetObjectAs<IUserAndGroupsManager>(kUserAndGroupsManagerName);
    if (!users)
      throw EBaseException(this, "GetFilterByRights", kNoUserAndGroupsManagerMessage);
    Ptr<ILayersEntityManager> entities = ObjectFactory().GetObjectAs<ILayersEntityManager>(kLayersEntityManagerName);
    if (!entities) throw EBaseException("", "GetFilterByRights", "Не могу получить EntityManager");
    const std::string login = users->GetCurrentUserLogin();
    const bool tree = IsTree(alias);
    // A right's filter on the tree that names accounts is read as the
    // filter of the records bound to them; its accounts are integers.
    auto accountForm = [&](const std::string& text) -> std::string {
      std::string f;
      for (char c : text)
        if (c != ' ') f += c;
      const std::string prefix = kAccountTreeField;
      // The caller has matched the prefix, which has no spaces, so removing spaces can't make the
      // text shorter than the prefix.
      const std::string rest = f.substr(prefix.size());
      auto number = [&](const std::string& t) {
        std::int64_t n = 0;
        if (!TryTextToInt64(Trim(t), n))
          throw Exception("Недопустимый лицевой счет в фильтре права на слой " + alias + ": " + text);
        return n;
      };
      if (!rest.empty() && rest[0] == '=') return GetFacialAccFilter(number(rest.substr(1)));
      // "in (5, 7)" has become "in(5,7)", 7 characters; substr(3, 3) takes "5,7". Each account
      // gives its own ID filter, and they are joined with "or", because a record bound to either
      // account qualifies.
      if (rest.size() >= 4 && SameText(rest.substr(0, 2), "in") && rest[2] == '(' && rest.back() == ')') {
        std::string joined;
        for (const std::string& a : Split(rest.substr(3, rest.size() - 4), ',', true, true)) {
          const std::string next = GetFacialAccFilter(number(a));
          joined = joined.empty() ? next : "(" + joined + ") or (" + next + ")";
        }
        return joined;
      }
      return {};
    };
    // Adds one right to the filter: use 1 demands its condition, use 0 demands the opposite as
    // "not(...)", and other values add nothing. Rights are joined with "and", so each further one
    // can only narrow the view.
    auto apply = [&](IEntity& record) {
      const Variant use = record.Get_AttributeValue("Использование");
      const Variant text = record.Get_AttributeValue("Фильтр");
      if (use.IsClear() || text.IsClear()) return;
      std::string f = text.AsString();
      const std::string prefix = kAccountTreeField;
      if (tree && f.size() >= prefix.size() && SameText(f.substr(0, prefix.size()), prefix)) f = accountForm(f);
      std::int64_t code = -1;
      if (!TryTextToInt64(Trim(use.AsString()), code)) return;
      if (code == 1) filter = Combine(filter, f);
      if (code == 0 && !f.empty()) filter = Combine(filter, "not(" + f + ")");
    };
    auto recordsOf = [&](const char* rightsAlias) {
      std::vector<Ptr<IEntity>> out;
      Ptr<ILayerEntityListEx> list = entities->GetEntities(rightsAlias);
      if (!list) return out;
      std::vector<std::string> aliases{alias};
      // For the tree, rights given on the binding layer count as well as those on the tree itself.
      if (tree) aliases.emplace_back(kClsTreeBindAlias);
      for (const std::string& a : aliases)
        if (Ptr<IList> found = list->MatchList("АлиасСлоя", a))
          for (int i = 0; i < found->Count(); ++i)
            if (Ptr<IEntity> r = found->Get(i).AsItf<IEntity>()) out.push_back(r);
      return out;
    };
    for (const Ptr<IEntity>& r : recordsOf("Платформа.Права.ПраваПользователейНаСлои")) {
      const Variant who = r->Get_AttributeValue("ЛогинПользователя");
      if (!who.IsClear() && SameText(who.AsString(), login)) apply(*r);
    }
    for (const Ptr<IEntity>& r : recordsOf("Платформа.Права.ПраваГруппНаСлои")) {
      const Variant group = r->Get_AttributeValue("ИмяГруппы");
      if (!group.IsClear() && IsUserInGroup(*users, login, group.AsString())) apply(*r);
    }
  }
  rightsFilter_ = filter;
  rightsFilterReady_ = true;
  return rightsFilter_;
}

// Lets handlers of the owner's event add a condition: they put it in the bag as "Фильтр", and a
// missing or clear value means none.
std::string TClsTreeHandbookObject::GetUserFilter() {
  Ptr<ILayer> o = owner();
  if (!o) return {};
  Ptr<ILayer> source = GetSourceLayer();
  Ptr<IParamValues> bag = NewParams({{kLayerParam, Variant(Ptr<IInterface>(o))},
                                     {"СлойСправочника", Variant(Ptr<IInterface>(source))},
                                     {"ИмяГлавногоПоля", Variant(parent_)}});
  o->FireEvent("ФильтрацияСправочника", bag.get());
  if (!bag->CheckValue("Фильтр")) return {};
  return ValueText(bag->Get_Value("Фильтр"));
}

std::string TClsTreeHandbookObject::ViewFilter() {
  std::string filter = GetDateFilter();
  Ptr<ILayer> o = owner();
  TStaticSet* data = o ? o->GetData() : nullptr;
  // The account narrows the view only when Init found an account field and the owner's current row
  // holds a value in it.
  if (!accountField_.empty() && data && !data->IsEmpty())
    if (TField* f = data->FindField(accountField_); f && !f->IsNull())
      filter = Combine(filter, GetFacialAccFilter(f->AsVariant().AsInt64()));
  return Combine(Combine(filter, GetFilterByRights()), GetUserFilter());
}

// Fills the view with a copy of the source, so that filtering and marking rows don't touch the
// cached layer that others share. The view must already be open, as newView leaves it.
void TClsTreeHandbookObject::PumpHandbookDataForView(ILayer& view) {
  const std::string filter = ViewFilter();
  Ptr<ILayer> source = GetSourceLayer();
  TStaticSet* target = view.GetData();
  TStaticSet* from = source->GetData();
  if (!target || !from) return;
  {
    TKeepPos keep(from);
    target->PumpData(*from, usUnmodified);
  }
  if (!filter.empty()) {
    target->SetFilter(filter);
    target->SetFiltered(true);
  }
  // The owner's current values choose the record shown first.
  Ptr<ILayer> o = owner();
  TStaticSet* data = o ? o->GetData() : nullptr;
  if (!data || data->IsEmpty()) return;
  std::string fields;
  std::vector<Variant> values;
  for (const auto& l : links_) {
    TField* f = data->FindField(l->FieldName);
    if (!f || !target->FindField(l->LinkedName)) continue;
    // Names and values grow together, so the nth value belongs to the nth name in "A;B"; a link
    // missing on either side is left out of both.
    fields += (fields.empty() ? "" : ";") + l->LinkedName;
    values.push_back(f->AsVariant());
  }
  if (!fields.empty()) target->Locate(fields, values, loCaseInsensitive);
}

// Makes a fresh layer for one showing, open but without rows. For the tree the key columns are
// ordered before it opens, from the keyFields_ set by Init.
Ptr<ILayer> TClsTreeHandbookObject::newView() {
  Ptr<TLayersManager> manager = FindLayersManager();
  Ptr<ILayer> view;
  manager->CreateLayer(Variant(alias_), 0, view);
  if (IsTree(alias_))
    if (Ptr<ILayerFieldsDescription> fields = FieldsOf(view.get()))
      OrderClsTreeKeyColumns(*fields, Split(keyFields_, ';', true, true));
  view->OpenEmpty();
  TStaticSet* data = view->GetData();
  if (data && !data->FindField(kSelectionField)) data->AddFieldDef(kSelectionField, TFieldType::ftInteger);
  return view;
}

// The list of chosen records is dropped here; with a single choice the result reaches the owner
// through SetValues.
void TClsTreeHandbookObject::ShowHandbook() {
  Ptr<ILayer> o = owner();
  TStaticSet* data = o ? o->GetData() : nullptr;
  if (!data) return;
  Ptr<IList> chosen;
  ShowHandbookForMultiselect(*data, chosen, nullptr, false);
}

void TClsTreeHandbookObject::ShowHandbookForMultiselect(TStaticSet&, Ptr<IList>& chosen,
                                                        const Ptr<IVariables>& formParams, bool multiSelect) {
  Ptr<ILayer> o = owner();
  if (!o) throw Exception("TClsTreeHandbookObject.ShowHandbookForMultiselect: слой поля " + parent_ + " уже уничтожен");
  Ptr<ILayer> view = newView();
  PumpHandbookDataForView(*view);
  auto list = Make<TArrayList>();
  // Set before the form runs, so a cancelled choice leaves the caller an empty list, not a null
  // one.
  chosen = list;
  {
    Ptr<IParamValues> bag = NewParams({{kLayerParam, Variant(Ptr<IInterface>(view))}, {"ИмяГлавногоПоля", Variant(parent_)}});
    o->FireEvent("ПередПоказомСправочника", bag.get());
  }
  TClsTreeFormRoutine& routine = ClsTreeFormRoutine();
  if (!routine) throw Exception("Форма выбора из дерева бюджетной классификации недоступна");
  TClsTreeFormRequest request;
  request.View = view;
  request.KeyFields = keyFields_;
  request.KeyNameFields = keyNameFields_;
  request.KeyMasks = keyMasks_;
  request.MultiSelect = multiSelect;
  request.Condition = formParams;
  // Holds a bare pointer to this object, so the routine must not keep the request after it
  // returns.
  request.Refresh = [this](ILayer& v) { RefreshHandbookData(v); };
  if (routine(request) != mrOk) return;
  TStaticSet* rows = view->GetData();
  if (!rows || rows->IsEmpty()) return;
  // Asked for after the form has closed, because a refresh inside it may have replaced the source
  // layer.
  Ptr<ILayer> source = GetSourceLayer();
  Ptr<ILayerEntityList> entities = source->GetEntityList();
  // Finds the source's own entity for an ID, so the caller gets records that don't depend on the
  // view, which lives only for this call.
  auto adapterOf = [&](const Variant& id) {
    Ptr<IEntity> e;
    if (!entities || !entities->FindEntity("ID", {id}, e) || !e)
      throw Exception("TLayerHandbookObject.ShowHandbookForMultiselect: внутренняя ошибка: не удалось найти в кэше "
                      "запись с ID=" + ValueText(id));
    return e;
  };
  TField* selection = rows->FindField(kSelectionField);
  if (multiSelect && selection) {
    TKeepPos keep(rows);
    for (rows->First(); !rows->Eof(); rows->Next()) {
      const std::int64_t mark = selection->IsNull() ? 0 : selection->AsVariant().AsInt64();
      // Marks 1, 3 and 5 count as chosen; a null mark reads as 0 and is passed over.
      if (mark == 1 || mark == 3 || mark == 5) list->Add(Variant(Ptr<IInterface>(adapterOf(rows->FieldByName("ID")->AsVariant()))));
    }
  }
  // Reached for a single choice, and also for a multiple one with no marked row: the current row
  // is then taken, marked and written to the owner. Marked rows are only returned in the list,
  // without SetValues.
  if (list->Count() == 0) {
    if (selection) {
      rows->Edit();
      selection->SetAsVariant(Variant(std::int64_t(1)));
      rows->Post();
    }
    Ptr<IEntity> e = adapterOf(rows->FieldByName("ID")->AsVariant());
    list->Add(Variant(Ptr<IInterface>(e)));
    SetValues(e);
  }
}

// Copies the record into the owner's current row and then tells the owner's handlers. The row is
// not posted here, so a changed one stays in the edit or insert state.
void TClsTreeHandbookObject::SetValues(const Ptr<IEntity>& record) {
  if (!record) return;
  Ptr<ILayer> o = owner();
  TStaticSet* data = o ? o->GetData() : nullptr;
  if (!data) return;
  Ptr<ILayer> source = GetSourceLayer();
  TStaticSet* from = source->GetData();
  for (const auto& p : fieldsInfo_->Iterator()) {
    TField* target = data->FindField(p->Get_DataFieldName());
    if (!target) continue;
    // A context field is only filled in when empty; a value it already has wins over the record's.
    if (p->Get_IsContext() && !target->IsNull()) continue;
    const Variant v = record->Get_AttributeValue(p->Get_HandbookFieldName());
    const std::string text = ValueText(v);
    // Equal values are passed over before Edit(), so choosing the same record again doesn't put
    // the row into the edit state.
    if (text == (target->IsNull() ? std::string() : target->AsString())) continue;
    if (data->State() != TDataSetState::dsEdit && data->State() != TDataSetState::dsInsert) data->Edit();
    if (text.empty())
      SetStoredValue(*target, Variant::Null());
    else
      SetStoredText(*target, text);
  }
  TKeepPos keep(from);
  const Variant id = record->Get_AttributeValue("ID");
  // Handlers of the event below receive the source layer, so it is placed on the chosen record
  // first; keep returns it to its old position once they have run.
  if (from && !id.IsClear() && from->FindField("ID") && from->FieldByName("ID")->AsVariant().AsString() != id.AsString())
    from->Locate("ID", id);
  Ptr<IParamValues> bag = NewParams(
      {{"СлойСправочника", Variant(Ptr<IInterface>(source))}, {"ИмяГлавногоПоля", Variant(parent_)}});
  o->FireEvent("ВыборЗаписиИзСправочника", bag.get());
}

}  // namespace vt
