/*
 * Makes the stored descriptions of views and styles usable as objects and builds views from them
 * by name. InitModule_uViewDef ties record classes to layer aliases and registers the factories.
 * Records follow their identifier columns to other records through Reference and keep detail lists
 * until these change. The factories first ask StoredDescriptionMayHold, which can rule a name out
 * with a light query, and only then read the layer with FindDescription. Names from such queries
 * are shared between threads in a memo under a mutex, while the path that catches views nested in
 * themselves is kept per thread.
 */
#include "lib/screens/ViewDef.h"

#include <map>
#include <memory>
#include <mutex>

#include "lib/foundation/ControllersDef.h"
#include "lib/foundation/LayerDataAccessItf.h"
#include "lib/foundation/LayerDescriptionItf.h"
#include "lib/foundation/ProjectUtils.h"
#include "lib/layer/LayerItf.h"
#include "lib/layer/LayersEntityManager.h"
#include "lib/layer/LayersManager.h"
#include "lib/foundation/Pipelines.h"
#include "lib/layer/ModuleRegistry.h"
#include "lib/screens/LayerLayouts.h"
#include "lib/screens/ViewStd.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Log.h"
#include "platform/db/Database.h"
#include "platform/db/QueryManager.h"
#include "platform/dataset/StaticSet.h"
#include "platform/text/Text.h"

namespace vt {

TControlHolder::~TControlHolder() {
  if (control_) FreeControl(control_);
}

// ---------------------------------------------------------------------------
// Records.

Ptr<IList> TDefDetail::Get(TRecordAdapter* record, const std::string& alias, const std::string& linkField) {
  // The list is kept until the record reports a changed detail, so callers may get the same list
  // object again and must not alter it for their own ends.
  if (list_ && !record->DetailChanged(alias)) return list_;
  auto* self = dynamic_cast<TDefRecord*>(record);
  Ptr<IList> fresh = record->GetDetail(alias, linkField, self ? self->IdText() : std::string());
  // A missing detail becomes an empty list, which lets callers loop over the result without a null
  // check.
  list_ = fresh ? fresh : Ptr<IList>(Make<TArrayList>());
  return list_;
}

std::string TDefRecord::Text(const char* column) {
  if (!HasAttribute(column)) return std::string();
  Variant v = Get_AttributeValue(column);
  return (v.IsEmpty() || v.IsNull()) ? std::string() : v.AsString();
}

std::string TDefRecord::IdText() { return Text("ИД"); }

// Enters one more name on the path, or throws when its key is there already. With A, B, C on the
// path, entering B again reports "B" → "C" → "B"; the part before the repeated name is left out.
// The throw comes before the push, and a constructor that throws has no destructor run, so the
// path stays as it was.
TNestingPath::Step::Step(TNestingPath& path, std::string key, std::string name) : path_(path) {
  for (std::size_t i = 0; i < path_.path_.size(); ++i) {
    if (path_.path_[i].first != key) continue;
    std::string cycle;
    for (std::size_t j = i; j < path_.path_.size(); ++j) cycle += "\"" + path_.path_[j].second + "\" → ";
    throw Exception(path_.message_ + " " + cycle + "\"" + name + "\"");
  }
  path_.path_.emplace_back(std::move(key), std::move(name));
}

// Takes off the last entry, whichever it is, so steps on one path must end in the reverse order of
// their start, as locals of nested calls do.
TNestingPath::Step::~Step() { path_.path_.pop_back(); }

// Finds the record an identifier column points to, by key in the list of the alias. An absent or
// null column and an identifier without a row are treated alike: an optional field gives null, one
// that must be filled raises EUnresolvRef, so the getters built on this can throw. The method name
// goes only into that error.
Ptr<IEntity> TDefRecord::Reference(const char* column, const std::string& alias, const char* method) {
  Ptr<IEntity> found;
  if (HasAttribute(column) && !IsNull(column)) {
    Ptr<ILayersEntityManager> m = ManagerOfRecord(this);
    Ptr<ILayerEntityListEx> list = m ? m->GetEntities(alias) : nullptr;
    if (list) list->FindByKey({Get_AttributeValue(column)}, found);
  }
  if (!found) {
    TLayerEntityList* own = List();
    if (own && own->FieldMustFill(column)) throw EUnresolvRef(this, method, "");
  }
  return found;
}

void TViewDef::DoFinalize() {
  points_.Clear();
  props_.Clear();
  ext_.Clear();
  TDefRecord::DoFinalize();
}

Ptr<ILayoutDescription> TCompositeViewDef::Get_Layout() {
  return Query<ILayoutDescription>(Reference("ИДРаскладки", kLayoutsAlias, "Get_Layout"));
}

Ptr<IViewStyleSheetDef> TCompositeViewDef::Get_StyleSheet() {
  return Query<IViewStyleSheetDef>(Reference("ИДТаблицыСтилей", kStyleSheetsAlias, "Get_StyleSheet"));
}

void TCompositeViewDef::DoFinalize() {
  children_.Clear();
  init_.Clear();
  TViewDef::DoFinalize();
}

Ptr<IViewDef> TViewPropertyDef::Get_Obj() {
  return Query<IViewDef>(Reference("ИДПредставления", kViewsAlias, "Get_Obj"));
}

Ptr<IViewDef> TViewComponentDef::Get_Owner() {
  return Query<IViewDef>(Reference("ИДПредставления", kViewsAlias, "Get_Owner"));
}

Ptr<IViewDef> TViewComponentDef::Get_ComponentType() {
  return Query<IViewDef>(Reference("ИДТипаКомпонента", kViewsAlias, "Get_ComponentType"));
}

std::string TViewComponentDef::Get_StyleName() {
  auto style = Query<IViewStyleDef>(Reference("ИДСтиля", kStylesAlias, "Get_StyleName"));
  return style ? style->Get_Name() : std::string();
}

void TViewComponentDef::DoFinalize() {
  listeners_.Clear();
  values_.Clear();
  TDefRecord::DoFinalize();
}

std::string TViewComponentPropValueDef::Get_PropertyName() {
  auto prop = Query<IComponentPropertyDef>(Reference("ИДСвойства", kViewPropsAlias, "Get_PropertyName"));
  return prop ? prop->Get_Name() : std::string();
}

Ptr<IViewDef> TConnectionPointDef::Get_Obj() {
  return Query<IViewDef>(Reference("ИДПредставления", kViewsAlias, "Get_Obj"));
}

Ptr<IConnectionPointDef> TViewComponentListenerDef::Get_ConnectionPoint() {
  return Query<IConnectionPointDef>(Reference("ИДТочкиПодключения", kViewPointsAlias, "Get_ConnectionPoint"));
}

Ptr<IViewDef> TViewComponentListenerDef::Get_Target() {
  Ptr<IConnectionPointDef> point = Get_ConnectionPoint();
  return point ? point->Get_Obj() : nullptr;
}

Ptr<IInterface> TViewComponentListenerDef::Get_Controller() {
  return Query<IControllerDef>(Reference("ИДКонтроллера", kControllerDefsAlias, "Get_Controller"));
}

std::string TViewComponentListenerDef::Get_PointName() {
  Ptr<IConnectionPointDef> point = Get_ConnectionPoint();
  return point ? point->Get_Name() : std::string();
}

std::string TViewComponentListenerDef::Get_ControllerName() {
  auto def = Query<IControllerDef>(Get_Controller());
  return def ? def->Get_Name() : std::string();
}

void TViewComponentListenerDef::DoFinalize() {
  passes_.Clear();
  TDefRecord::DoFinalize();
}

std::string TViewListenerParamPassDef::Get_ParamName() {
  auto param = Query<IControllerParamDef>(Get_DestParam());
  return param ? param->Get_Name() : std::string();
}

// Renames the parameter description itself, so anything else that refers to it sees the new name
// too. Without a parameter the call does nothing.
void TViewListenerParamPassDef::Set_ParamName(const std::string& v) {
  if (auto param = Query<IControllerParamDef>(Get_DestParam())) param->Set_Name(v);
}

// Only 0 and 1 come through as stored; a missing column, a null and any other code give 2, so 5
// reads as 2.
int TViewListenerParamPassDef::Get_Direction() {
  if (!HasAttribute("НаправлениеПередачи") || IsNull("НаправлениеПередачи")) return 2;
  const Variant v = Get_AttributeValue("НаправлениеПередачи");
  const long long code = v.IsEmpty() ? 2 : v.AsInt64();
  return code == 0 || code == 1 ? static_cast<int>(code) : 2;
}

Ptr<IListenerConnectionDef> TViewListenerParamPassDef::Get_ListenerConnection() {
  return Query<IListenerConnectionDef>(Reference("ИДОбработчика", kViewListenersAlias, "Get_ListenerConnection"));
}

Ptr<IInterface> TViewListenerParamPassDef::Get_DestParam() {
  return Query<IControllerParamDef>(Reference("ИДПараметра", kControllerParamDefsAlias, "Get_DestParam"));
}

// The ancestor is looked for among the global styles, for a style of a sheet too.
Ptr<IViewStyleDef> TViewStyleDef::Get_InheritFromStyle() {
  return Query<IViewStyleDef>(Reference("ИДПредка", kGlobalStylesAlias, "Get_InheritFromStyle"));
}

Ptr<IList> TViewStyleDef::Get_PropValuesWithInherited() {
  std::set<const void*> seen;
  return MergedValues(seen);
}

// Puts the style's own values over those of its ancestors, matched by property name. If the
// ancestor gives Цвет=1, Шрифт=2 and the style has Цвет=5, Ширина=3, the result is Цвет=5,
// Шрифт=2, Ширина=3: an overridden row keeps its place and new ones go to the end. The recursion
// goes up first, so the nearest style wins.
Ptr<IList> TViewStyleDef::MergedValues(std::set<const void*>& seen) {
  // The set holds the styles met on the way up; without it a chain that comes back to one of them
  // would recurse endlessly.
  if (!seen.insert(static_cast<const void*>(static_cast<IInterface*>(this))).second)
    throw Exception("Циклическое наследование стиля \"" + Get_Name() + "\"");
  Ptr<IList> own = Get_PropertyValues();
  Ptr<IViewStyleDef> parent = Get_InheritFromStyle();
  if (!parent) return own;
  auto* parentDef = dynamic_cast<TViewStyleDef*>(parent.get());
  Ptr<IList> inherited = parentDef ? parentDef->MergedValues(seen) : parent->Get_PropValuesWithInherited();
  // A fresh list, because inherited may be the ancestor's kept detail list, which Set and Add
  // would change for its other users.
  auto merged = Make<TArrayList>();
  for (int i = 0; i < inherited->Count(); ++i) merged->Add(inherited->Get(i));
  for (int i = 0; i < own->Count(); ++i) {
    auto row = own->Get(i).AsItf<IPropertyValueDef>();
    if (!row) continue;
    int at = -1;
    for (int j = 0; j < merged->Count() && at < 0; ++j) {
      auto m = merged->Get(j).AsItf<IPropertyValueDef>();
      if (m && SameText(m->Get_PropertyName(), row->Get_PropertyName())) at = j;
    }
    if (at >= 0) merged->Set(at, own->Get(i));
    else merged->Add(own->Get(i));
  }
  return merged;
}

void TViewStyleDef::DoFinalize() {
  settings_.Clear();
  TDefRecord::DoFinalize();
}

void TViewStyleSheetDef::DoFinalize() {
  styles_.Clear();
  TDefRecord::DoFinalize();
}

// ---------------------------------------------------------------------------
// Lists.

namespace {

template <class R>
class TDefList : public TIDIndexedLayerEntityList {
 public:
  using TIDIndexedLayerEntityList::TIDIndexedLayerEntityList;

 protected:
  Ptr<IEntity> NewRecordAdapter(TRecordBuffer buffer) override { return Make<R>(this, buffer); }
};

class TViewDefList : public TIDIndexedLayerEntityList {
 public:
  using TIDIndexedLayerEntityList::TIDIndexedLayerEntityList;

 protected:
  // Picks the record class row by row: 1 in "Вид" gives a composite view, while null, another
  // number or a missing field gives a plain one. The value is read from the buffer passed in,
  // since the data set's current record may be another.
  Ptr<IEntity> NewRecordAdapter(TRecordBuffer buffer) override {
    Init();
    TField* kind = DataSet() ? DataSet()->FindField("Вид") : nullptr;
    TSector* s = kind ? kind->Sector() : nullptr;
    if (s && !s->BufIsNull(buffer) && s->GetBufInteger(buffer) == 1) return Make<TCompositeViewDef>(this, buffer);
    return Make<TViewDef>(this, buffer);
  }
};

template <const char* const* Alias>
class TStyleDefList : public TIDIndexedLayerEntityList {
 public:
  using TIDIndexedLayerEntityList::TIDIndexedLayerEntityList;

 protected:
  Ptr<IEntity> NewRecordAdapter(TRecordBuffer buffer) override { return Make<TViewStyleDef>(this, buffer, *Alias); }
};

// A pointer template argument has to be the address of an object with static storage, so each
// alias gets a variable of its own.
const char* const kSheetSettings = kStyleSettingsAlias;
const char* const kGlobalSettings = kGlobalStyleSettingsAlias;

}  // namespace

Ptr<IEntity> FindDescription(const std::string& alias, const std::string& nameColumn, const std::string& name) {
  Ptr<ILayerEntityListEx> list = SystemEntityList(alias);
  if (!list) return nullptr;
  Ptr<IEntity> found;
  if (!list->FindEntity(nameColumn, {Variant(name)}, found)) return nullptr;
  // A whole-value match: the locate may have matched a prefix.
  if (found && !SameText(found->Get_AttributeValue(nameColumn).AsString(), name)) {
    found = nullptr;
    // The first row found may be "ФормаОтчета" when "Форма" was asked for, so the matching rows
    // are gone through until one has the whole name; if none has, found stays null.
    Ptr<IList> all = list->MatchList(nameColumn, name);
    for (int i = 0; all && i < all->Count() && !found; ++i) {
      auto e = all->Get(i).AsItf<IEntity>();
      if (e && SameText(e->Get_AttributeValue(nameColumn).AsString(), name)) found = e;
    }
  }
  return found;
}

std::vector<std::string> DescriptionNames(const std::string& alias, const std::string& nameColumn) {
  std::vector<std::string> names;
  Ptr<ILayerEntityListEx> list = SystemEntityList(alias);
  if (!list) return names;
  for (int i = 0; i < list->Count(); ++i) {
    auto e = list->Get(i).AsItf<IEntity>();
    if (e) names.push_back(e->Get_AttributeValue(nameColumn).AsString());
  }
  return names;
}

namespace {

// The names a system layer's rows hold in a column, as its table stored
// them when they were read; kept, as the system layers' cache keeps what it
// read, until the object factory refreshes (the system layers' cache with
// it), and only while nothing may have written through the database since.
struct TStoredNames {
  // Weak, so the memo does not keep the entities alive; once they are gone lock() gives null and
  // the entry no longer fits.
  std::weak_ptr<TEntityManagerAnchor> Entities;  // of the system entities they were read for
  const TDatabase* Db = nullptr;
  std::uint64_t WriteSerial = 0;
  std::vector<std::string> Names;
};

struct TStoredNamesMemo {
  std::mutex mu;
  std::map<std::string, TStoredNames> names;
  // The refresh handler, added under these system entities (the object
  // factory's reset, which drops its handlers, drops them too).
  std::weak_ptr<TEntityManagerAnchor> handlerFor;
};

TStoredNamesMemo& storedNamesMemo() {
  static TStoredNamesMemo memo;
  return memo;
}

// The column name is put into the SQL text as it is, so only 1 to 31 ASCII letters, digits and
// underscores are taken; anything else makes the caller give up the query.
bool plainColumn(const std::string& column) {
  if (column.empty() || column.size() > 31) return false;
  for (char c : column)
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return false;
  return true;
}

// The stored names of the alias's column; false when they cannot be told
// (the layer's read tells then).
bool readStoredNames(TLayersManager& manager, const Ptr<TQueryManager>& qm, const std::string& alias,
                     const std::string& nameColumn, std::vector<std::string>& names) {
  const int id = manager.GetLayerIDByAlias(alias, false);
  if (id <= 0) return false;
  // A system layer of its own rows in LayerData (those the system layers'
  // read takes: the rows stored under the layer's identifier), the name a
  // field stored as it is in a column of it.
  Ptr<ILayerDescription> d = manager.DescriptionCopy(id, true);
  // A layer with a table or database of its own keeps its names elsewhere, and the query below
  // would miss them.
  if (!d || d->GetLayerType() < kFirstSystemLayerType || !SameText(d->GetTableName(), "LayerData") ||
      !Trim(d->GetDbName()).empty())
    return false;
  Ptr<ILayerFieldsDescription> fields = d->GetFieldsDescription();
  // Find also makes the field current, so it has to come before GetCurrentFieldDescription.
  if (!fields || !fields->Find(nameColumn)) return false;
  Ptr<ILayerFieldDescription> field = fields->GetCurrentFieldDescription();
  // A field with a formula, a link or a handler may show something other than what its column
  // holds.
  if (!field || !field->GetFormula().empty() || field->GetLinkedField() != 0 || !field->GetHandlerName().empty())
    return false;
  const std::string column = field->GetDbName();
  if (!plainColumn(column)) return false;
  auto rows = Make<TStaticSet>();
  rows->SetQueryManager(Ptr<IInterface>(qm));
  rows->GetSQLParams()->SetAsInteger("pSysLayerRef", id);
  rows->SetSQL("[PumpData] {/*Имена системного слоя*/\r\nselect " + column +
               " from LayerData\r\nwhere LayerRef = ~pSysLayerRef}");
  try {
    rows->Open();
  } catch (...) {
    rows->SetQueryManager(nullptr);
    rows->Finalize();
    throw;
  }
  rows->SetQueryManager(nullptr);
  names.clear();
  for (rows->First(); !rows->Eof(); rows->Next()) {
    const Variant v = rows->Fields(0)->AsVariant();
    if (!v.IsClear()) names.push_back(v.AsString());
  }
  rows->Finalize();
  return true;
}

}  // namespace

// A cheap test before a layer is read. False means that no stored row has the name; true means
// only that one may, and the caller still has to look. Doubtful cases, a failed query included,
// therefore end in true, as a wrong false would hide an existing view or style.
bool StoredDescriptionMayHold(const std::string& alias, const std::string& nameColumn, const std::string& name) {
  try {
    // Once the layer is held (read, or a layer of the session joined to its
    // cache with what it has not saved yet), its records answer.
    auto* system = dynamic_cast<TLayersEntityManagerImpl*>(SystemEntities().get());
    if (!system || system->FindCache(alias) || system->ExternalLayerCount(alias) > 0) return true;
    if (IsServerKelv()) return true;
    Ptr<TLayersManager> manager = FindLayersManager();
    Ptr<TQueryManager> qm = manager ? manager->GetQueryManager() : nullptr;
    Ptr<TDatabase> db = qm ? qm->Database() : nullptr;
    if (!db) return true;
    const TEntityManagerAnchorRef anchor = system->GetAnchor();
    if (!anchor) return true;
    const std::string key = FoldCase(alias) + ":" + FoldCase(nameColumn);
    std::vector<std::string> names;
    bool known = false;
    auto& memo = storedNamesMemo();
    {
      std::lock_guard<std::mutex> g(memo.mu);
      auto it = memo.names.find(key);
      // An entry counts only for the same system entities, the same database and an unchanged
      // write counter. Inside a transaction names are neither taken from the memo nor put there.
      if (it != memo.names.end() && it->second.Entities.lock() == anchor && it->second.Db == db.get() &&
          it->second.WriteSerial == db->WriteSerial() && db->InTransaction() == false) {
        names = it->second.Names;
        known = true;
      }
    }
    if (!known) {
      // Taken before the read and compared after it: if something was written in between, say 7
      // became 8, the names serve this answer but are not kept.
      const std::uint64_t serial = db->WriteSerial();
      if (!readStoredNames(*manager, qm, alias, nameColumn, names)) return true;
      bool registered;
      {
        std::lock_guard<std::mutex> g(memo.mu);
        registered = memo.handlerFor.lock() == anchor;
        if (!registered) memo.names.clear();  // of other system entities
        if (serial == db->WriteSerial() && !db->InTransaction())
          memo.names[key] = TStoredNames{anchor, db.get(), serial, names};
      }
      if (!registered) {
        // Added with the mutex free, because the handler locks it too. handlerFor then marks these
        // entities, so that later reads do not add the handler again.
        ObjectFactory().AddRefreshHandler([] {
          auto& m = storedNamesMemo();
          std::lock_guard<std::mutex> g(m.mu);
          m.names.clear();
        });
        std::lock_guard<std::mutex> g(memo.mu);
        memo.handlerFor = anchor;
      }
    }
    for (const auto& n : names)
      if (SameText(n, name)) return true;
    return false;
  } catch (const std::exception&) {
    return true;  // the layer's read tells (and fails as it did)
  }
}

// ---------------------------------------------------------------------------
// Factories.

bool TViewsFactory::ClassSupported(const std::string& className) {
  if (TDynamicObjectFactory::ClassSupported(className)) return true;
  // Asked for every name the object factory looks for: a store without the
  // descriptions supports nothing, and a name none of the stored views has
  // leaves the layer unread.
  if (!StoredDescriptionMayHold(kViewsAlias, "ИмяПредставления", className)) return false;
  try {
    return static_cast<bool>(FindDescription(kViewsAlias, "ИмяПредставления", className));
  } catch (const std::exception&) {
    return false;
  }
}

Ptr<IInterface> TViewsFactory::CreateObject(const std::string& className, IParamValues* params) {
  // A view made while it is being made (a composite view among its own
  // components, or a setting or default value that makes it) would never
  // end.
  static thread_local TNestingPath building("Циклическое вложение представления");
  // Folded case makes names that differ only in case one view. The step lasts until this call
  // returns or throws, so it covers the setting of default values as well as the creation. Two
  // threads may make the same view at once, as each has its own path.
  TNestingPath::Step step(building, FoldCase(className), className);
  Ptr<IInterface> obj;
  // Registered classes go first; other names go through GetChild to the composite view factory,
  // which throws EClassNotSupported when no composite description has the name.
  if (TDynamicObjectFactory::ClassSupported(className)) {
    obj = TDynamicObjectFactory::CreateObject(className, params);
  } else if (auto child = Query<IObjectFactory>(GetChild(className))) {
    obj = child->CreateObject(className, params);
  }
  if (auto view = Query<IView>(obj))
    if (auto def = Query<IViewDef>(FindDescription(kViewsAlias, "ИмяПредставления", className))) {
      auto installer = Make<TViewStyleInstaller>();
      installer->SetDefaultValues(obj, def.get());
    }
  return obj;
}

std::vector<std::string> TViewsFactory::GetSupportedClassNames() {
  std::vector<std::string> names = TDynamicObjectFactory::GetSupportedClassNames();
  for (auto& n : DescriptionNames(kViewsAlias, "ИмяПредставления")) names.push_back(n);
  return names;
}

Ptr<IInterface> TViewsFactory::GetChild(const std::string&) {
  // Names no class factory serves go to the composite view factory.
  if (!composite_) composite_ = Make<TCompositeViewFactory>();
  return composite_;
}

// Stricter than the views factory: the description must be of a composite view, so the name of a
// plain view gives false.
bool TCompositeViewFactory::ClassSupported(const std::string& className) {
  if (!StoredDescriptionMayHold(kViewsAlias, "ИмяПредставления", className)) return false;
  try {
    return static_cast<bool>(Query<ICompositeViewDef>(FindDescription(kViewsAlias, "ИмяПредставления", className)));
  } catch (const std::exception&) {
    return false;  // a store without the descriptions
  }
}

// Builds the view in steps that rest on one another: an empty panel, the components, the layout,
// default values, the style sheet and last the init controllers, which thus find a finished view.
// A failure from the layout on finalizes the view and is passed on.
Ptr<IInterface> TCompositeViewFactory::CreateObject(const std::string& className, IParamValues*) {
  auto def = Query<ICompositeViewDef>(FindDescription(kViewsAlias, "ИмяПредставления", className));
  if (!def) throw EClassNotSupported(className);
  auto* panel = new TPanel();
  panel->SetBevelOuter(bvNone);
  panel->SetBevelInner(bvNone);
  panel->SetCaption("");
  auto view = Make<TControlCompositeView>(panel, true);
  view->Init();
  BuildCompositeView(def.get(), view.get());
  try {
    // This object lasts for the try block only, so it is gone before the catch block finalizes the
    // view and before the view is returned.
    TFictiveParent parent(panel);
    Ptr<ILayoutDescription> layout = def->Get_Layout();
    if (!layout) throw Exception("Не задана раскладка для составного представления: " + def->Get_Name());
    SetViewLayout(layout, view);
    auto installer = Make<TViewStyleInstaller>();
    installer->SetDefaultValues(view, def.get());
    installer->SetStyleSheet(view.get(), def.get(), def->Get_StyleSheet().get());
    Ptr<IList> init = def->Get_InitControllers();
    if (init && init->Count() > 0) {
      // The init controllers run against the new view and start with an empty bag, which is
      // dropped afterwards, so values they leave in it are lost.
      auto pipeline = Make<TPipeline2>(init.get(), Ptr<IInterface>(view));
      auto bag = Make<TParamValues>();
      pipeline->Perform(bag.get());
    }
  } catch (...) {
    view->Finalize();
    throw;
  }
  return view;
}

// One class serves style sheets and global styles alike; alias_ and column_ say which layer and
// name column to search.
bool TStyleDefsFactory::ClassSupported(const std::string& className) {
  if (TDynamicObjectFactory::ClassSupported(className)) return true;
  if (!StoredDescriptionMayHold(alias_, column_, className)) return false;
  try {
    return static_cast<bool>(FindDescription(alias_, column_, className));
  } catch (const std::exception&) {
    return false;  // a store without the descriptions
  }
}

Ptr<IInterface> TStyleDefsFactory::CreateObject(const std::string& className, IParamValues*) {
  // Nothing new is built here: the result is the description record itself, or null when no row
  // has the name.
  return FindDescription(alias_, column_, className);
}

std::vector<std::string> TStyleDefsFactory::GetSupportedClassNames() {
  std::vector<std::string> names = TDynamicObjectFactory::GetSupportedClassNames();
  for (auto& n : DescriptionNames(alias_, column_)) names.push_back(n);
  return names;
}

// ---------------------------------------------------------------------------

void InitModule_uViewDef() {
  RegisterEntityListClass<TViewDefList>(kViewsAlias);
  RegisterEntityListClass<TDefList<TConnectionPointDef>>(kViewPointsAlias);
  RegisterEntityListClass<TDefList<TViewPropertyDef>>(kViewPropsAlias);
  RegisterEntityListClass<TDefList<TViewComponentDef>>(kViewStructureAlias);
  RegisterEntityListClass<TDefList<TViewComponentPropValueDef>>(kViewSettingsAlias);
  RegisterEntityListClass<TDefList<TViewComponentListenerDef>>(kViewListenersAlias);
  RegisterEntityListClass<TDefList<TViewListenerParamPassDef>>(kViewParamPassAlias);
  RegisterEntityListClass<TStyleDefList<&kSheetSettings>>(kStylesAlias);
  RegisterEntityListClass<TDefList<TViewStyleSettingDef>>(kStyleSettingsAlias);
  RegisterEntityListClass<TDefList<TViewStyleSheetDef>>(kStyleSheetsAlias);
  RegisterEntityListClass<TStyleDefList<&kGlobalSettings>>(kGlobalStylesAlias);
  RegisterEntityListClass<TDefList<TViewStyleSettingDef>>(kGlobalStyleSettingsAlias);

  ObjectFactory().RegisterFactory("System.Views", Make<TViewsFactory>(), "Представления");
  ObjectFactory().RegisterFactory("System.StyleSheetDefs", Make<TStyleDefsFactory>(kStyleSheetsAlias, "ИмяСтилевойТаблицы"));
  ObjectFactory().RegisterFactory("System.GlobalStyleDefs", Make<TStyleDefsFactory>(kGlobalStylesAlias, "ИмяСтиля"));
}

namespace {
// The comma expression makes the registration run while static objects are initialized and then
// gives true; InitModule_uViewDef itself is only passed by address here.
const bool kRoutineSetViewDef = (SetModuleInitRoutine("uViewDef", &InitModule_uViewDef), true);
}

}  // namespace vt
