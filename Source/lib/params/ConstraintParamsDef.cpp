/*
 * Reads descriptions of parameter collections and of single parameters from layer records and
 * makes the live objects from them by name. A factory first tries the classes registered with it
 * directly, then scans the description list for the name and passes the record found to the
 * object's Create. The records are typed adapters supplied by the two list classes, and they keep
 * their detail lists until the layer behind them changes. A per-thread list of names stops a
 * collection from being made inside its own making. The init routine must run first, as it
 * registers both the list classes and the factories.
 */
#include "lib/params/ConstraintParamsDef.h"

#include "lib/foundation/ControllersDef.h"
#include "lib/foundation/CoreEntities.h"
#include "lib/layer/ModuleRegistry.h"
#include "lib/params/ConstraintParams.h"
#include "platform/core/Collections.h"
#include "platform/core/Exceptions.h"
#include "platform/text/Text.h"

namespace vt {

namespace {

// A detail list kept until its layer changes.
Ptr<IList> Detail(TRecordAdapter* record, Ptr<IList>& kept, const char* alias) {
  // The first read skips the change test because nothing is kept yet. The parameter kept refers to
  // the adapter's own field, so the assignment below is what caches the list.
  if (!kept || record->DetailChanged(alias)) {
    // Detail rows are picked by their header id: a record whose "ИД" is 7 gets the rows whose
    // "ИДЗаголовка" is 7.
    Ptr<IList> fresh = record->GetDetail(alias, "ИДЗаголовка", RecordText(record, "ИД"));
    // A missing list is kept as an empty one, so callers can loop without a null test and the next
    // call does not count it as unread.
    kept = fresh ? fresh : Ptr<IList>(Make<TArrayList>());
  }
  return kept;
}

// An unset column reads as 0, so the integer getters cannot tell it from a stored zero.
int IntOf(IEntity* record, const char* column) {
  const Variant v = record->Get_AttributeValue(column);
  return v.IsClear() ? 0 : v.AsInt();
}

// Booleans are kept as the dataset's (true as -1) and read as not zero.
bool BoolOf(IEntity* record, const char* column) { return IntOf(record, column) != 0; }
// A stored 1 also reads as true through BoolOf, but writing true stores -1.
Variant BoolValue(bool v) { return Variant(v ? -1 : 0); }

// The record of the list whose column holds the name (letter case kept).
Ptr<IEntity> FindRow(const char* alias, const char* column, const std::string& name) {
  // An empty name would otherwise match the first record whose column is blank.
  if (name.empty()) return nullptr;
  Ptr<ILayerEntityListEx> list = SystemEntityList(alias);
  // The list is tested in the loop condition, so a missing layer ends as not found.
  for (int i = 0; list && i < list->Count(); ++i) {
    auto e = list->Get(i).AsItf<IEntity>();
    // The first match in list order wins; a later record with the same name is not reached.
    if (e && RecordText(e.get(), column) == name) return e;
  }
  return nullptr;
}

// Names come in list order, with repeated and blank ones left in.
std::vector<std::string> Names(const char* alias, const char* column) {
  std::vector<std::string> names;
  Ptr<ILayerEntityListEx> list = SystemEntityList(alias);
  for (int i = 0; list && i < list->Count(); ++i)
    if (auto e = list->Get(i).AsItf<IEntity>()) names.push_back(RecordText(e.get(), column));
  return names;
}

}  // namespace

// ---- Collection descriptions -----------------------------------------------------

std::string TConstraintParamsDef::Get_Name() { return RecordText(this, "Наименование"); }
void TConstraintParamsDef::Set_Name(const std::string& v) { Set_AttributeValue("Наименование", Variant(v)); }
Ptr<IList> TConstraintParamsDef::Get_ConnectionPoints() { throw ENotImplemented(this, "Get_ConnectionPoints", ""); }
// Each getter that goes through Detail has its own field, so one list can be read again without
// dropping the others.
Ptr<IList> TConstraintParamsDef::Get_Properties() { return Detail(this, properties_, kObjectCompositionDefAlias); }
Ptr<IList> TConstraintParamsDef::Get_InitPipeline() { return Detail(this, pipeline_, kPipelineStepDefsAlias); }
// Reads the same layer as Get_Properties but goes round Detail, leaving properties_ as it was.
Ptr<IList> TConstraintParamsDef::Get_InnerObjects() {
  Ptr<IList> fresh = GetDetail(kObjectCompositionDefAlias, "ИДЗаголовка", RecordText(this, "ИД"));
  return fresh ? fresh : Ptr<IList>(Make<TArrayList>());
}
Ptr<IList> TConstraintParamsDef::Get_Listeners() { return Detail(this, listeners_, kHandlerConnectionDefAlias); }
Ptr<IList> TConstraintParamsDef::Get_PropValues() { return Detail(this, propValues_, kPropertyValueDefAlias); }
Ptr<IList> TConstraintParamsDef::Get_AspectList() { return Detail(this, aspects_, kAspectConnectDefAlias); }

// The kept lists are released before the base class finalises the record they were read for.
void TConstraintParamsDef::DoFinalize() {
  properties_ = pipeline_ = listeners_ = propValues_ = aspects_ = nullptr;
  TRecordAdapter::DoFinalize();
}

// ---- Parameter descriptions ------------------------------------------------------

std::string TParamDescriptionDef::Get_Name() { return RecordText(this, "Наименование"); }
void TParamDescriptionDef::Set_Name(const std::string& v) { Set_AttributeValue("Наименование", Variant(v)); }
Ptr<IList> TParamDescriptionDef::Get_ConnectionPoints() {
  return Detail(this, connections_, kHandlerConnectionDefAlias);
}
// This column, not "Наименование", is the key by which FindParamDescriptionDef and the parameter
// factory find a description.
std::string TParamDescriptionDef::Get_NameCom() { return RecordText(this, "НаименованиеКомпонента"); }
int TParamDescriptionDef::Get_ID() { return IntOf(this, "ИД"); }
std::string TParamDescriptionDef::Get_DisplayName() { return RecordText(this, "Название"); }
void TParamDescriptionDef::Set_DisplayName(const std::string& v) { Set_AttributeValue("Название", Variant(v)); }
int TParamDescriptionDef::Get_ValueType() { return IntOf(this, "ТипЗначения"); }
void TParamDescriptionDef::Set_ValueType(int v) { Set_AttributeValue("ТипЗначения", Variant(v)); }
std::string TParamDescriptionDef::Get_Mask() { return RecordText(this, "Маска"); }
void TParamDescriptionDef::Set_Mask(const std::string& v) { Set_AttributeValue("Маска", Variant(v)); }
bool TParamDescriptionDef::Get_ActiveParam() { return BoolOf(this, "Активность"); }
void TParamDescriptionDef::Set_ActiveParam(bool v) { Set_AttributeValue("Активность", BoolValue(v)); }
bool TParamDescriptionDef::Get_ReadOnly() { return BoolOf(this, "ТолькоЧтение"); }
void TParamDescriptionDef::Set_ReadOnly(bool v) { Set_AttributeValue("ТолькоЧтение", BoolValue(v)); }
// Kept as a plain integer and not passed through BoolOf, so values other than 0 and -1 survive a
// write and a read.
int TParamDescriptionDef::Get_CheckState() { return IntOf(this, "СостояниеЧек"); }
void TParamDescriptionDef::Set_CheckState(int v) { Set_AttributeValue("СостояниеЧек", Variant(v)); }
std::string TParamDescriptionDef::Get_PickList() { return RecordText(this, "СписокЗначений"); }
void TParamDescriptionDef::Set_PickList(const std::string& v) { Set_AttributeValue("СписокЗначений", Variant(v)); }
// The variant is passed on unconverted, so an unset value stays distinct from 0 or empty text.
Variant TParamDescriptionDef::Get_Value() { return Get_AttributeValue("Значение"); }
void TParamDescriptionDef::Set_Value(const Variant& v) { Set_AttributeValue("Значение", v); }
bool TParamDescriptionDef::Get_IsHandBook() { return BoolOf(this, "ЭтоСправочник"); }
bool TParamDescriptionDef::Get_IsPickList() { return BoolOf(this, "ЭтоСписок"); }
// Children are rows of this same layer whose "ИДЗаголовка" is this record's "ИД", so calling this
// on each child in turn walks the whole tree.
Ptr<IList> TParamDescriptionDef::Get_ChildParams() { return Detail(this, children_, kParamDescriptionDefAlias); }

void TParamDescriptionDef::DoFinalize() {
  children_ = connections_ = nullptr;
  TRecordAdapter::DoFinalize();
}

// FindConstraintParamsDef depends on this: its Query asks a list record for IConstraintParamsDef,
// which TConstraintParamsDef adds to the record adapter.
Ptr<IEntity> TConstraintParamsDefList::NewRecordAdapter(TRecordBuffer buffer) {
  return Ptr<IEntity>(Make<TConstraintParamsDef>(this, buffer));
}
Ptr<IEntity> TParamDescriptionDefList::NewRecordAdapter(TRecordBuffer buffer) {
  return Ptr<IEntity>(Make<TParamDescriptionDef>(this, buffer));
}

Ptr<IConstraintParamsDef> FindConstraintParamsDef(const std::string& name) {
  return Query<IConstraintParamsDef>(FindRow(kConstraintParamsDefAlias, "Наименование", name));
}

Ptr<IParamDescriptionDef2> FindParamDescriptionDef(const std::string& componentName) {
  return Query<IParamDescriptionDef2>(FindRow(kParamDescriptionDefAlias, "НаименованиеКомпонента", componentName));
}

// ---- Factories --------------------------------------------------------------------

bool TConstraintParamsFactory::ClassSupported(const std::string& className) {
  // Directly registered classes come first here and in CreateObject, so such a class hides a
  // description of the same name.
  if (TDynamicObjectFactory::ClassSupported(className)) return true;
  // Asked for every name the object factory looks for: a store without the
  // descriptions supports nothing.
  try {
    return static_cast<bool>(FindConstraintParamsDef(className));
  } catch (const std::exception&) {
    return false;
  }
}

namespace {

// The collections being made on this thread: a description whose cache or
// init pipeline makes its own collection again (directly or through
// others) would never end.
struct TCollectionsInMaking {
  std::vector<std::string> names;
};
// One list per thread, so two threads making the same collection at once are not taken for
// recursion.
thread_local TCollectionsInMaking g_making;

// Holds a name on the list for as long as its collection is being made. If A makes B and B asks
// for A again, the list is A, B and the third guard throws; unwinding then removes B and A and
// leaves the list empty.
class TMakingGuard {
 public:
  // The throw comes before the push. A constructor that throws has no destructor call, so no name
  // is removed that was not added.
  explicit TMakingGuard(const std::string& name) {
    for (const std::string& n : g_making.names)
      if (SameText(n, name))
        throw Exception("TConstraintParamsFactory.CreateObject: коллекция \"" + name +
                        "\" создаётся при создании самой себя");
    g_making.names.push_back(name);
  }
  // Guards are scoped locals and end in reverse order, so the last name is this guard's own.
  ~TMakingGuard() { g_making.names.pop_back(); }
  // A copy would remove a second name when it was destroyed.
  TMakingGuard(const TMakingGuard&) = delete;
  TMakingGuard& operator=(const TMakingGuard&) = delete;
};

}  // namespace

Ptr<IInterface> TConstraintParamsFactory::CreateObject(const std::string& className, IParamValues* params) {
  if (TDynamicObjectFactory::ClassSupported(className)) return TDynamicObjectFactory::CreateObject(className, params);
  Ptr<IConstraintParamsDef> def = FindConstraintParamsDef(className);
  if (!def) return nullptr;
  // The guard has to outlive Create, since the nested making it watches for happens inside that
  // call.
  TMakingGuard making(def->Get_Name());
  auto made = TConstraintParams::Create(def.get(), params);
  return Ptr<IInterface>(static_cast<IConstraintParams*>(made.get()));
}

std::vector<std::string> TConstraintParamsFactory::GetSupportedClassNames() {
  std::vector<std::string> names = TDynamicObjectFactory::GetSupportedClassNames();
  // Unlike ClassSupported, this has no catch, so a failure to read the layer reaches the caller.
  for (auto& n : Names(kConstraintParamsDefAlias, "Наименование")) names.push_back(std::move(n));
  return names;
}

bool TParamDescriptionFactory::ClassSupported(const std::string& className) {
  if (TDynamicObjectFactory::ClassSupported(className)) return true;
  // Asked for every name the object factory looks for: a store without the
  // descriptions supports nothing.
  try {
    return static_cast<bool>(FindParamDescriptionDef(className));
  } catch (const std::exception&) {
    return false;
  }
}

// The same course as for collections, but keyed by component name and without TMakingGuard. A name
// with no description gives null, not an exception.
Ptr<IInterface> TParamDescriptionFactory::CreateObject(const std::string& className, IParamValues* params) {
  if (TDynamicObjectFactory::ClassSupported(className)) return TDynamicObjectFactory::CreateObject(className, params);
  Ptr<IParamDescriptionDef2> def = FindParamDescriptionDef(className);
  if (!def) return nullptr;
  auto made = TParamDescription::Create(def.get(), params);
  return Ptr<IInterface>(static_cast<IParamDescription*>(made.get()));
}

std::vector<std::string> TParamDescriptionFactory::GetSupportedClassNames() {
  std::vector<std::string> names = TDynamicObjectFactory::GetSupportedClassNames();
  for (auto& n : Names(kParamDescriptionDefAlias, "НаименованиеКомпонента")) names.push_back(std::move(n));
  return names;
}

// The list classes go in before the factories, whose lookups need records of those adapter types.
void InitModule_uConstraintParamsDef() {
  RegisterEntityListClass<TConstraintParamsDefList>(kConstraintParamsDefAlias);
  RegisterEntityListClass<TParamDescriptionDefList>(kParamDescriptionDefAlias);
  ObjectFactory().RegisterFactory(kConstraintParamsFactoryName, Make<TConstraintParamsFactory>(),
                                  "ПараметрыОграничений");
  ObjectFactory().RegisterFactory(kParamDescriptionFactoryName, Make<TParamDescriptionFactory>(),
                                  "ОписаниеПараметраОграничений");
}

namespace {
// Runs at load and only hands over the routine; the lists and factories are registered when that
// routine is called.
const bool kRoutineSetConstraintParamsDef = (SetModuleInitRoutine("uConstraintParamsDef", &InitModule_uConstraintParamsDef), true);
}

}  // namespace vt
