/*
 * Reads screen descriptions from a layer and turns them into running screens. A record adapter
 * exposes one description row, its detail rows and the view it refers to; the lookups scan a layer
 * by name, and two factories and a controller are built on them. A request for a screen goes from
 * the factory through the name lookup to the description, which is then handed to the declared
 * screen to build itself. Detail lists and the view are cached in the record and checked again on
 * access. The module routine has to run before the lookups, because it ties the layer alias to the
 * list class that makes these adapters.
 */
#include "lib/screens/UserInterfacesDef.h"

#include "lib/foundation/ControllerConnections.h"
#include "lib/foundation/ControllersDef.h"
#include "lib/layer/LayerItf.h"
#include "lib/layer/ModuleRegistry.h"
#include "lib/screens/UserInterfacesStd.h"
#include "lib/screens/ViewDef.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Log.h"
#include "platform/text/Text.h"

namespace vt {

// ---------------------------------------------------------------------------
// The record.

std::string TUserInterfaceDef::Get_Name() { return RecordText(this, "Наименование"); }

void TUserInterfaceDef::Set_Name(const std::string& v) { Set_AttributeValue("Наименование", Variant(v)); }

Ptr<IList> TUserInterfaceDef::Get_ConnectionPoints() { throw ENotImplemented(this, "Get_ConnectionPoints", ""); }

void TUserInterfaceDef::Set_View(const Ptr<IViewDef>&) { throw ENotImplemented(this, "Set_View", ""); }

// Selects the detail rows whose "ИДЗаголовка" equals this record's "ИД" and keeps them in the
// given slot. A missing detail is stored as an empty list, so callers get a list they can count,
// and the next call does not query again until DetailChanged reports the layer.
Ptr<IList> TUserInterfaceDef::detail(Detail& d, const char* alias) {
  if (!d.list || DetailChanged(alias)) {
    Ptr<IList> fresh = GetDetail(alias, "ИДЗаголовка", RecordText(this, "ИД"));
    d.list = fresh ? fresh : Ptr<IList>(Make<TArrayList>());
  }
  return d.list;
}

Ptr<IList> TUserInterfaceDef::Get_Properties() { return detail(properties_, kObjectCompositionDefAlias); }
Ptr<IList> TUserInterfaceDef::Get_InitPipeline() { return detail(pipeline_, kUiPipelineRowsAlias); }
Ptr<IList> TUserInterfaceDef::Get_PropValues() { return detail(propValues_, kPropertyValueDefAlias); }
Ptr<IList> TUserInterfaceDef::Get_Listeners() { return detail(listeners_, kHandlerConnectionDefAlias); }
Ptr<IList> TUserInterfaceDef::Get_AspectList() { return detail(aspects_, kAspectConnectDefAlias); }

// Same rows as Get_Properties, but the slot is neither read nor filled, so a call here leaves the
// cached list as it was.
Ptr<IList> TUserInterfaceDef::Get_InnerObjects() {
  Ptr<IList> fresh = GetDetail(kObjectCompositionDefAlias, "ИДЗаголовка", RecordText(this, "ИД"));
  return fresh ? fresh : Ptr<IList>(Make<TArrayList>());
}

Ptr<IViewDef> TUserInterfaceDef::Get_View() {
  // The kept view is an entity of another layer and can go stale independently of this record, so
  // its state is tested on each call before it is reused.
  if (view_ && !CheckEntityState(view_)) view_ = nullptr;
  if (!view_ && HasAttribute("ИДПредставления") && !IsNull("ИДПредставления")) {
    Ptr<ILayersEntityManager> m = ManagerOfRecord(this);
    Ptr<ILayerEntityListEx> views = m ? m->GetEntities(kUiViewDefsAlias) : nullptr;
    Ptr<IEntity> found;
    // An ID that matches no row leaves found empty, and the query then gives a null view, the same
    // result as a null ID.
    if (views) views->FindByKey({Get_AttributeValue("ИДПредставления")}, found);
    view_ = Query<IViewDef>(found);
  }
  // Only here does a missing view become an error, and only when the list says the field must be
  // filled. For an optional field the caller gets null and has to test for it.
  if (!view_) {
    TLayerEntityList* own = List();
    if (own && own->FieldMustFill("ИДПредставления")) throw EUnresolvRef(this, "Get_View", "");
  }
  return view_;
}

void TUserInterfaceDef::DoFinalize() {
  view_ = nullptr;
  // Views and detail lists are let go before the base class finalizes the record they were read
  // through.
  properties_.list = pipeline_.list = propValues_.list = listeners_.list = aspects_.list = nullptr;
  TRecordAdapter::DoFinalize();
}

Ptr<IEntity> TUserInterfacesDefList::NewRecordAdapter(TRecordBuffer buffer) {
  return Ptr<IEntity>(Make<TUserInterfaceDef>(this, buffer));
}

// ---------------------------------------------------------------------------
// Lookups.

namespace {

// The first row of the layer whose column equals the name as a whole,
// letter case ignored.
Ptr<IEntity> FindRow(const char* alias, const char* column, const std::string& name) {
  // Null stands both for a layer that is not available and for a name that no row carries; callers
  // cannot tell the two apart.
  Ptr<ILayerEntityListEx> list = SystemEntityList(alias);
  if (!list) return nullptr;
  for (int i = 0; i < list->Count(); ++i) {
    auto e = list->Get(i).AsItf<IEntity>();
    if (e && SameText(RecordText(e.get(), column), name)) return e;
  }
  return nullptr;
}

// Names come in row order with duplicates kept, and a layer that is not available gives an empty
// result.
std::vector<std::string> ColumnValues(const char* alias, const char* column) {
  std::vector<std::string> names;
  Ptr<ILayerEntityListEx> list = SystemEntityList(alias);
  for (int i = 0; list && i < list->Count(); ++i)
    if (auto e = list->Get(i).AsItf<IEntity>()) names.push_back(RecordText(e.get(), column));
  return names;
}

}  // namespace

Ptr<IUserInterfaceDef> FindUserInterfaceDef(const std::string& name) {
  return Query<IUserInterfaceDef>(FindRow(kUserInterfacesAlias, "Наименование", name));
}

Ptr<IList> FindConnectionsDef(const std::string& interfaceName, const std::string& objectName) {
  Ptr<IUserInterfaceDef> def = FindUserInterfaceDef(interfaceName);
  // An unknown screen raises, while an unknown inner object further down just ends in null, so
  // callers handle the two cases differently.
  if (!def) throw Exception("Описание интерфейса с именем \"" + interfaceName + "\" не найдено");
  Ptr<IList> rows = def->Get_Properties();
  for (int i = 0; rows && i < rows->Count(); ++i) {
    auto row = rows->Get(i).AsItf<IObjectCompositionDef>();
    if (!row || !SameText(row->Get_ChildObjectName(), objectName)) continue;
    // A row with the right name but without settings does not end the search; a later row of the
    // same name can still answer.
    if (auto settings = Query<IComponentSettingsDef>(row)) return settings->Get_Listeners();
  }
  return nullptr;
}

void TConnectControllersToObjFromItfDef::Perform(IParamValues* params) {
  CheckRequiredParams("TConnectControllersToObjFromItfDef", params, {"Объект", "ИмяИнтерфейса", "ИмяОбъекта"});
  Ptr<IList> rows =
      FindConnectionsDef(params->Get_Value("ИмяИнтерфейса").AsString(), params->Get_Value("ИмяОбъекта").AsString());
  // With no described rows the controller leaves "Подключения" unset, so a caller reading it must
  // allow for that.
  if (!rows) return;
  Ptr<IInterface> target = params->Get_Value("Объект").AsInterface();
  Ptr<IList> made = ConnectControllers(target, nullptr, rows.get(), false, "");
  params->Set_Value("Подключения", Variant(made));
}

// ---------------------------------------------------------------------------
// Factories.

bool TUserInterfacesFactory::ClassSupported(const std::string& className) {
  // Classes registered in the factory itself come first here and in CreateObject, so a stored
  // description of the same name does not replace them.
  if (TDynamicObjectFactory::ClassSupported(className)) return true;
  // Asked for every name the object factory looks for: a store without the
  // descriptions supports nothing.
  if (!StoredDescriptionMayHold(kUserInterfacesAlias, "Наименование", className)) return false;
  // A failing lookup counts as "not supported", because this is a question asked for many names
  // and must not stop the search through other factories.
  try {
    return static_cast<bool>(FindUserInterfaceDef(className));
  } catch (const std::exception&) {
    return false;
  }
}

Ptr<IInterface> TUserInterfacesFactory::CreateObject(const std::string& className, IParamValues* params) {
  if (TDynamicObjectFactory::ClassSupported(className)) return TDynamicObjectFactory::CreateObject(className, params);
  LogEvent("Создание интерфейса " + className, 1, 2);
  Ptr<IUserInterfaceDef> def = FindUserInterfaceDef(className);
  if (!def) return nullptr;
  // A screen among its own inner objects would be made for ever.
  static thread_local TNestingPath building("Циклическое вложение интерфейса");
  // The key is case-folded because the lookup ignores case: "Main" and "MAIN" are the same screen
  // and must count as one step. The step lasts until the function is left, so it covers the inner
  // objects created while New runs.
  TNestingPath::Step step(building, FoldCase(className), className);
  return Ptr<IInterface>(static_cast<IUserInterface*>(TDeclaredUserInterface::New(def, params).get()));
}

std::vector<std::string> TUserInterfacesFactory::GetSupportedClassNames() {
  // Registered names first, then the described ones; a name present in both appears twice.
  std::vector<std::string> names = TDynamicObjectFactory::GetSupportedClassNames();
  for (auto& n : ColumnValues(kUserInterfacesAlias, "Наименование")) names.push_back(n);
  return names;
}

bool TKelvWorkplacesFactory::ClassSupported(const std::string& className) {
  if (TDynamicObjectFactory::ClassSupported(className)) return true;
  if (!StoredDescriptionMayHold(kKelvWorkplacesAlias, "Наименование", className)) return false;
  try {
    return static_cast<bool>(FindRow(kKelvWorkplacesAlias, "Наименование", className));
  } catch (const std::exception&) {
    return false;  // a store without the workplaces
  }
}

Ptr<IInterface> TKelvWorkplacesFactory::CreateObject(const std::string& className, IParamValues* params) {
  if (TDynamicObjectFactory::ClassSupported(className)) return TDynamicObjectFactory::CreateObject(className, params);
  return FindRow(kKelvWorkplacesAlias, "Наименование", className);
}

std::vector<std::string> TKelvWorkplacesFactory::GetSupportedClassNames() {
  std::vector<std::string> names = TDynamicObjectFactory::GetSupportedClassNames();
  for (auto& n : ColumnValues(kKelvWorkplacesAlias, "ИмяРабочегоМестаКельв")) names.push_back(n);
  return names;
}

// ---------------------------------------------------------------------------

void InitModule_uUserInterfacesDef() {
  // This gives the layer's rows their TUserInterfaceDef adapters; without it the query for
  // IUserInterfaceDef in FindUserInterfaceDef would have nothing to answer it.
  RegisterEntityListClass<TUserInterfacesDefList>(kUserInterfacesAlias);
  ObjectFactory().RegisterFactory("System.UserInterfaces", Make<TUserInterfacesFactory>(), "Интерфейсы");
  ObjectFactory().RegisterFactory("System.KelvWorkplaces", Make<TKelvWorkplacesFactory>(), "РабочиеМестаКельв");
  RegisterController(kConnectToObjFromItfDefName, Make<TConnectControllersToObjFromItfDef>());
}

namespace {
// Runs during static initialization and only hands the routine to the module registry; the comma
// expression exists to give the constant a value.
const bool kRoutineSetUserInterfacesDef = (SetModuleInitRoutine("uUserInterfacesDef", &InitModule_uUserInterfacesDef), true);
}

}  // namespace vt
