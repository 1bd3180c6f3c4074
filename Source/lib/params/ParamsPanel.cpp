/*
 * Turns the parameter records of an assembly into live parameters of a panel and announces their
 * changes as named events. NewParamsConstraint copies the records into the panel, makes a
 * parameter from each, connects the controllers its record names and then inserts the parameters
 * by position. The event-firing setters store the new state before they fire, so a handler that
 * reads the parameter back sees the new state. Parameters and panel point at each other, and
 * finalizing cuts these links: the panel finalizes its parameters, and a parameter its children
 * and connections. The factory at the end serves panels by assembly name.
 */
#include "lib/params/ParamsPanel.h"

#include "lib/foundation/ControllerConnections.h"
#include "lib/foundation/ControllersDef.h"
#include "lib/foundation/CoreEntities.h"
#include "lib/layer/ModuleRegistry.h"
#include "platform/core/Collections.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ParamValues.h"
#include "platform/itf/Delegates.h"
#include "platform/text/Text.h"

namespace vt {

namespace {

// Events of a parameter, in the order of its connection points.
const char* const kParamEventsParamsPanel[] = {"ДобавлениеПараметраСлой",
                                    "ДобавлениеПараметраКлассификатор",
                                    "ДобавлениеПараметраЦелое",
                                    "ДобавлениеПараметраДробное",
                                    "ДобавлениеПараметраСтрока",
                                    "ДобавлениеПараметраДата",
                                    "ДобавлениеПараметраФлаг",
                                    "ДобавлениеПараметраПикЛистРасш",
                                    "ДобавлениеПараметраФлагРасш",
                                    "ДобавлениеПараметра",
                                    "РедактироватьПоКлику",
                                    "УстановитьЗначение",
                                    "УстановитьЗначениеПараметра",
                                    "УстановитьТипОграниченияПараметра",
                                    "УстановитьЗаголовокПараметра",
                                    "УстановитьСостояниеЧек",
                                    "УстановитьПозицию",
                                    "ДобавлениеПараметраПеречисление",
                                    "ПолучитьЗначениеПараметра",
                                    "УстановитьСписокЗначенийПараметра",
                                    "Разблокировать"};
// Fired by Set_Value after the value is stored. "УстановитьЗначение", which StdSetValue fires, is
// a separate event that leaves the stored value alone. The texts of these four constants must
// equal their entries in the table above, which supplies the connection points.
constexpr const char* kSetValueEvent = "УстановитьЗначениеПараметра";
constexpr const char* kSetPositionEvent = "УстановитьПозицию";
constexpr const char* kGetValueEvent = "ПолучитьЗначениеПараметра";
constexpr const char* kEnableEvent = "Разблокировать";

constexpr const char* kParamAdded = "ДобавлениеПараметраВМодель";
constexpr const char* kParamDeleted = "УдалениеПараметраИзМодели";

constexpr const char* kCachePropParamsPanel = "Кэш";
// Same text as kEnableEvent, but this one names a property: writing it goes through Set_Enabled,
// which then fires the event.
constexpr const char* kEnableProp = "Разблокировать";
constexpr const char* kParamNameKey = "ИмяПараметра";
// The value, for object paths that run through it.
constexpr const char* kValueProp = "Value";

// The value as the text of its events (an object has none).
std::string ValueText(const Variant& v) { return v.IsInterface() ? std::string() : v.AsString(); }

Ptr<IParamBase> ParamAt(IList* list, int i) { return list->Get(i).AsItf<IParamBase>(); }

void FinalizeObject(const Ptr<IParamBase>& p) {
  if (p) p->Finalize();
}

}  // namespace

// ---- TParamBase ------------------------------------------------------------------

TParamBase::TParamBase(const Ptr<IParamBaseDef>& record, IParamsConstraint* owner)
    : record_(record),
      owner_(owner),
      madeConnections_(Ptr<IList>(Make<TArrayList>())),
      history_(Ptr<IList>(Make<TArrayList>())),
      childParams_(Ptr<IStringKeyMap>(Make<TStringKeyMap>())) {
  // The fields are filled directly and not through the setters, so no event fires while the object
  // is still being built. Without a record they keep their declared defaults.
  if (record_) {
    caption_ = record_->Get_Caption();
    name_ = record_->Get_Name();
    value_ = record_->Get_Value();
    valueType_ = record_->Get_ValueType();
    level_ = record_->Get_Level();
    mask_ = record_->Get_Mask();
    edit_ = record_->Get_Edit();
    position_ = record_->Get_Position();
    enabled_ = record_->Get_Enabled();
    visible_ = record_->Get_Visible();
    tag_ = record_->Get_Tag();
    listValues_ = record_->Get_ListValues();
    connections_ = record_->GetConnections();
    if (Ptr<IParamBaseStyleDef> style = record_->Get_ParamStyle())
      style_ = Ptr<IParamBaseStyle>(Make<TParamBaseStyle>(style.get()));
  }
  // Gives the parameter an empty list when the record is missing or has no connections, so the
  // field is set until DoFinalize.
  if (!connections_) connections_ = Ptr<IList>(Make<TArrayList>());
  // The operator starts empty: the record's is not taken.
}

TParamBase::~TParamBase() = default;

namespace {

// Connects the record's controllers once the parameter is counted (also
// where no target object is found) and keeps the connections made.
Ptr<TParamBase> NewParam(const Ptr<IParamBaseDef>& record, IParamsConstraint* owner) {
  auto made = Make<TParamBase>(record, owner);
  try {
    // Connecting can fail after some controllers are already connected. Finalize then takes off
    // those kept in madeConnections_ before the error goes on to the caller.
    made->ConnectRecord();
  } catch (...) {
    made->Finalize();
    throw;
  }
  return made;
}

}  // namespace

// Makes a counted pointer to this object, so it must run when someone already holds the parameter.
// Called from the constructor, the release of that pointer could destroy the object; NewParam
// therefore calls it after Make.
void TParamBase::ConnectRecord() {
  if (!connections_ || connections_->Count() == 0) return;
  const Ptr<IInterface> self(static_cast<IParamBase*>(this));
  ConnectControllers(self, self, connections_.get(), true, "", madeConnections_);
}

Ptr<IParamsConstraint> TParamBase::Get_Owner() { return Ptr<IParamsConstraint>(owner_); }

void TParamBase::Set_Caption(const std::string& v) {
  caption_ = v;
  FireEvent("УстановитьЗаголовокПараметра", NewParams({{"Текст", Variant(v)}}).get());
}

// Runs the change while the connections in madeConnections_ are off, so the controllers connected
// from the record do not hear the event fired inside it; controllers connected by other means
// still do. The list is copied first, so reconnecting does not depend on what disconnecting does
// to madeConnections_.
template <class Change>
void TParamBase::withConnectionsRemade(Change change) {
  Ptr<IList> made(Make<TArrayList>());
  for (int i = 0; madeConnections_ && i < madeConnections_->Count(); ++i) made->Add(madeConnections_->Get(i));
  DisconnectControllers(made.get(), true);
  change();
  ReconnectControllers(Ptr<IInterface>(static_cast<IParamBase*>(this)), made.get());
}

// The event carries text, not the value itself: 5 goes out as its string form, an object as an
// empty string. A handler that needs the object has to read it from the parameter.
void TParamBase::Set_Value(const Variant& v) {
  withConnectionsRemade([&] {
    value_ = v;
    FireEvent(kSetValueEvent, NewParams({{"Текст", Variant(ValueText(v))}}).get());
  });
}

void TParamBase::Set_ConditionType(const std::string& v) {
  withConnectionsRemade([&] {
    conditionType_ = v;
    FireEvent("УстановитьТипОграниченияПараметра", NewParams({{"ТипОграничения", Variant(v)}}).get());
  });
}

// The stored value is only the starting answer. Handlers of the event may replace "Результат" in
// the bag, and their answer is returned without being stored, so this can differ from the "Value"
// property, which reads value_ directly.
Variant TParamBase::Get_Value() {
  Ptr<IParamValues> bag = NewParams({{"Результат", value_}});
  FireEvent(kGetValueEvent, bag.get());
  return bag->Get_Value("Результат");
}

// Unlike Set_Value, this fires with the record's controllers still connected, so they hear the
// event too.
void TParamBase::Set_Enabled(bool v) {
  enabled_ = v;
  FireEvent(kEnableEvent, NewParams({{"Значение", Variant(v)}}).get());
}

void TParamBase::Set_ListValues(const std::string& v) {
  listValues_ = v;
  FireEvent("УстановитьСписокЗначенийПараметра", NewParams({{"СписокЗначений", Variant(v)}}).get());
}

// Does not move the parameter within the panel's list: positions are compared when
// NewParamsConstraint builds the panel, not afterwards.
void TParamBase::Set_Position(int v) {
  position_ = v;
  FireEvent(kSetPositionEvent, NewParams({{"Позиция", Variant(v)}}).get());
}

// Handlers get the caller's own bag, so an answer they write into it is there for the caller after
// the call.
void TParamBase::StdEditButtonClick(IParamValues* params) { FireEvent("РедактироватьПоКлику", params); }

// Tells listeners about a value without storing it. The value itself travels under the
// "ИмяПараметра" key, and a bag without it is refused with an exception; "Модель" is passed on as
// it comes.
void TParamBase::StdSetValue(IParamValues* params) {
  if (!params || !params->CheckValue(kParamNameKey))
    throw EIllegalArgumentException("", "TParamBase.StdSetValue",
                                    std::string("не задано значение параметра: ") + kParamNameKey);
  FireEvent("УстановитьЗначение", NewParams({{"Текст", Variant(ValueText(params->Get_Value(kParamNameKey)))},
                                             {"Модель", params->Get_Value("Модель")}})
                                      .get());
}

// Follows the same scheme as StdSetValue, with the state read as an integer from "ИмяПараметра".
void TParamBase::StdSetCheckState(IParamValues* params) {
  if (!params || !params->CheckValue(kParamNameKey))
    throw EIllegalArgumentException("", "TParamBase.StdSetCheckState",
                                    std::string("не задано значение параметра: ") + kParamNameKey);
  FireEvent("УстановитьСостояниеЧек", NewParams({{"Состояние", Variant(params->Get_Value(kParamNameKey).AsInt())},
                                                 {"Модель", params->Get_Value("Модель")}})
                                          .get());
}

void TParamBase::ClearLayerParams() {
  if (!childParams_) return;
  for (const std::string& key : childParams_->Keys()) {
    Ptr<IParamBase> child = childParams_->Get(key).AsItf<IParamBase>();
    // The owner announces the removal and finalizes the child when its list has a parameter of
    // that name. Once the parameter has no owner, the children are just dropped from the map.
    if (child && owner_) owner_->DeleteParam(child);
    childParams_->Remove(key);
  }
}

// The copy is made from the record, not from the present state: a value or caption set since then
// is not carried over. It gets the same owner but is not put into the owner's list, and its
// controllers are connected anew.
Ptr<IObject> TParamBase::Clone() {
  return Ptr<IObject>(static_cast<IParamBase*>(NewParam(record_, owner_).get()));
}

// Made on first use. EnumProps also comes through here, so listing the properties is enough to
// create the cache.
Ptr<IObjectCache> TParamBase::Cache() {
  if (!cache_) cache_ = Ptr<IObjectCache>(Make<TObjectCache>());
  return cache_;
}

// "Value" can be resolved and read by name but is left out of EnumProps, so a listing of the
// properties does not show it from here.
int TParamBase::MapPropName(const std::string& name) {
  if (SameText(name, kCachePropParamsPanel)) return 1;
  if (SameText(name, kEnableProp)) return 2;
  if (SameText(name, kValueProp)) return 3;
  return TEventedObject::MapPropName(name);
}

Variant TParamBase::Get_PropValue(const std::string& name) {
  if (SameText(name, kCachePropParamsPanel)) return Variant(Cache());
  if (SameText(name, kEnableProp)) return Variant(enabled_);
  if (SameText(name, kValueProp)) return value_;
  return TEventedObject::Get_PropValue(name);
}

// Of the names this class adds, only "Разблокировать" is written here; writes to "Кэш" and "Value"
// go on to the base class.
void TParamBase::Set_PropValue(const std::string& name, const Variant& value) {
  if (SameText(name, kEnableProp)) return Set_Enabled(value.AsBool());
  TEventedObject::Set_PropValue(name, value);
}

Ptr<IList> TParamBase::EnumProps() {
  Ptr<IList> list = TEventedObject::EnumProps();
  AddPropRow(list.get(), kCachePropParamsPanel, pkVariant, Variant(Cache()));
  AddPropRow(list.get(), kEnableProp, pkBoolean, Variant(enabled_));
  return list;
}

Ptr<IList> TParamBase::EnumConnectionPoints() {
  Ptr<IList> list = TEventedObject::EnumConnectionPoints();
  for (const char* e : kParamEventsParamsPanel) AddConnectionPointRow(list.get(), e);
  return list;
}

Ptr<IControllerDelegate> TParamBase::CreateDelegateForEvent(const std::string& eventName) {
  // These two events are in the table as well, so they must be tested before the loop, which would
  // give them a direct delegate.
  if (eventName == kSetValueEvent || eventName == kSetPositionEvent) return Make<TControllerDelegate>(eventName, 1);
  for (const char* e : kParamEventsParamsPanel)
    if (eventName == e) return Make<TDirectControllerDelegate>(eventName, 3);
  return TEventedObject::CreateDelegateForEvent(eventName);
}

// The owner is let go before the children are finalized, and the made connections are taken off
// before their list is dropped. The null checks let this run on a parameter that is already
// emptied.
void TParamBase::DoFinalize() {
  if (cache_) cache_->Finalize();
  cache_ = nullptr;
  record_ = nullptr;
  owner_ = nullptr;
  style_ = nullptr;
  if (childParams_) {
    for (const std::string& key : childParams_->Keys()) FinalizeObject(childParams_->Get(key).AsItf<IParamBase>());
    childParams_->Clear();
  }
  if (madeConnections_) DisconnectControllers(madeConnections_.get(), false);
  madeConnections_ = nullptr;
  connections_ = nullptr;
  history_ = nullptr;
  property_ = nullptr;
  TEventedObject::DoFinalize();
}

// ---- TParamsConstraint -----------------------------------------------------------

TParamsConstraint::TParamsConstraint(const Ptr<IParamsAssemblyDef>& assembly)
    : params_(Ptr<IList>(Make<TArrayList>())), paramsDef_(Ptr<IList>(Make<TArrayList>())) {
  // The records go into a list of the panel's own, so clearing paramsDef_ in DoFinalize leaves the
  // assembly's list intact. Without an assembly the panel is simply empty.
  Ptr<IList> records = assembly ? assembly->Get_Params() : nullptr;
  for (int i = 0; records && i < records->Count(); ++i) paramsDef_->Add(records->Get(i));
}

namespace {

// Each parameter goes before the first one of a greater position; equal
// positions keep the record order.
void SortParams(IList* params, const std::vector<Ptr<IParamBase>>& made) {
  // For positions 5, 2, 5, 1 the list grows as 5; then 2, 5; then 2, 5, 5; then 1, 2, 5, 5. The
  // comparison must stay strict: with "greater or equal" the second 5 would land before the first.
  for (const Ptr<IParamBase>& p : made) {
    const int position = p->Get_Position();
    int at = params->Count();
    for (int i = 0; i < params->Count(); ++i)
      if (ParamAt(params, i)->Get_Position() > position) {
        at = i;
        break;
      }
    params->Insert(at, Variant(p));
  }
}

}  // namespace

// The panel is made and held first, because each parameter is given a pointer to it as owner. The
// parameters enter its list after the last one is made, so a controller that looks for a sibling
// through the panel while connecting finds none. The insertion fires no
// "ДобавлениеПараметраВМодель".
Ptr<TParamsConstraint> NewParamsConstraint(const Ptr<IParamsAssemblyDef>& assembly) {
  auto panel = Make<TParamsConstraint>(assembly);
  std::vector<Ptr<IParamBase>> made;
  try {
    Ptr<IList> defs = panel->Get_ParamsDef();
    for (int i = 0; i < defs->Count(); ++i)
      made.push_back(Ptr<IParamBase>(static_cast<IParamBase*>(
          NewParam(defs->Get(i).AsItf<IParamBaseDef>(), static_cast<IParamsConstraint*>(panel.get())).get())));
    SortParams(panel->Get_Params().get(), made);
  } catch (...) {
    // Parameters made before the failure may not be in the panel's list yet, so finalizing the
    // panel alone would miss them.
    for (const Ptr<IParamBase>& p : made) FinalizeObject(p);
    panel->Finalize();
    throw;
  }
  return panel;
}

// After DoFinalize the list is null and this does nothing; it matters for a panel released without
// being finalized.
TParamsConstraint::~TParamsConstraint() { finalizeParams(); }

void TParamsConstraint::finalizeParams() {
  if (!params_) return;
  for (int i = 0; i < params_->Count(); ++i) FinalizeObject(ParamAt(params_.get(), i));
}

// Appends at the end whatever the record's position is. The event fires after the insertion, so a
// handler can already find the parameter by name. A null record gives a null parameter and no
// event.
void TParamsConstraint::AddParam(const Ptr<IParamBaseDef>& record, Ptr<IParamBase>& param) {
  param = nullptr;
  if (!record) return;
  param = Ptr<IParamBase>(static_cast<IParamBase*>(NewParam(record, this).get()));
  if (params_->Add(Variant(param)) >= 0) FireEvent(kParamAdded, NewParams({{"МодельПараметра", Variant(param)}}).get());
}

void TParamsConstraint::DeleteParam(const Ptr<IParamBase>& param) {
  if (!param) return;
  const std::string name = param->Get_Name();
  for (int i = 0; i < params_->Count(); ++i) {
    Ptr<IParamBase> entry = ParamAt(params_.get(), i);
    if (entry && SameText(entry->Get_Name(), name)) {
      // Fired while the parameter is still whole and still in the list, so handlers can read it
      // and detach from it.
      FireEvent(kParamDeleted, NewParams({{"МодельПараметра", Variant(entry)}}).get());
      param->Finalize();
      params_->Delete(i);
      return;
    }
  }
}

// The loop runs to the end, so among parameters of the same name the last one is returned. An
// empty name finds nothing.
void TParamsConstraint::FindParam(const std::string& name, Ptr<IParamBase>& param) {
  param = nullptr;
  if (name.empty()) return;
  for (int i = 0; i < params_->Count(); ++i)
    if (Ptr<IParamBase> p = ParamAt(params_.get(), i); p && SameText(p->Get_Name(), name)) param = p;
}

// Parameters are properties of the panel under their own names, so an object path can run through
// a panel to a parameter and on to its "Value". The same number serves all of them, since
// Get_PropValue looks the parameter up by name again. A parameter hides a base property of the
// same name.
int TParamsConstraint::MapPropName(const std::string& name) {
  Ptr<IParamBase> p;
  FindParam(name, p);
  return p ? 1 : TEventedObject::MapPropName(name);
}

Variant TParamsConstraint::Get_PropValue(const std::string& name) {
  Ptr<IParamBase> p;
  FindParam(name, p);
  return p ? Variant(p) : TEventedObject::Get_PropValue(name);
}

Ptr<IList> TParamsConstraint::EnumProps() {
  Ptr<IList> list = TEventedObject::EnumProps();
  for (int i = 0; params_ && i < params_->Count(); ++i)
    if (Ptr<IParamBase> p = ParamAt(params_.get(), i)) AddPropRow(list.get(), p->Get_Name(), pkVariant, Variant(p));
  return list;
}

Ptr<IList> TParamsConstraint::EnumConnectionPoints() {
  Ptr<IList> list = TEventedObject::EnumConnectionPoints();
  AddConnectionPointRow(list.get(), kParamAdded);
  AddConnectionPointRow(list.get(), kParamDeleted);
  return list;
}

Ptr<IControllerDelegate> TParamsConstraint::CreateDelegateForEvent(const std::string& eventName) {
  if (eventName == kParamAdded || eventName == kParamDeleted) return Make<TDirectControllerDelegate>(eventName, 3);
  return TEventedObject::CreateDelegateForEvent(eventName);
}

// Finalizes the parameters while the list still holds them, then empties and drops both lists.
void TParamsConstraint::DoFinalize() {
  finalizeParams();
  if (params_) params_->Clear();
  params_ = nullptr;
  if (paramsDef_) paramsDef_->Clear();
  paramsDef_ = nullptr;
  TEventedObject::DoFinalize();
}

// ---- Styles and records ------------------------------------------------------------

TParamBaseStyle::TParamBaseStyle(IParamBaseStyleDef* def) {
  if (!def) return;
  id_ = def->Get_ID();
  name_ = def->Get_Name();
  editStyle_ = def->Get_EditStyle();
  options_ = def->Get_Options();
}

namespace {

struct TNamedBit {
  const char* name;
  unsigned bit;
};

// Each name has its own bit, so sets combine by OR. The highest bit here is 512, which is why the
// edit styles need 16 bits, while the options below add up to at most 63 and fit in 8.
const TNamedBit kEditStyles[] = {{"ebsCheck", 1},       {"ebsPickList", 2},    {"ebsEllipsis", 4},
                                 {"ebsUpDown", 8},      {"ebsCheckList", 16},  {"ebsAutoSearch", 32},
                                 {"ebsEditList", 64},   {"ebsCalendar", 128},  {"ebsColorBox", 256},
                                 {"ebsDrawList", 512}};
const TNamedBit kOptions[] = {{"poUseDefault", 1}, {"poCheckType", 2}, {"poPickListNames", 4},
                              {"poMarkable", 8},   {"poLocked", 16},   {"poAccumulating", 32}};

// Turns a comma-separated list of names into a bit set: "ebsCheck,ebsEllipsis" gives 1 | 4 = 5,
// and a repeated name changes nothing. A name missing from the table throws instead of being
// skipped; setName and method only feed that error.
template <std::size_t N>
unsigned ToSet(const std::string& names, const TNamedBit (&table)[N], const char* setName, const char* method) {
  unsigned set = 0;
  for (const std::string& item : Split(names, ',', true, true)) {
    bool known = false;
    for (const TNamedBit& e : table)
      if (SameText(item, e.name)) {
        set |= e.bit;
        known = true;
        break;
      }
    if (!known)
      throw EIllegalArgumentException("", method,
                                      "Значение " + item + " не поддерживается объктом " + std::string(setName));
  }
  return set;
}

}  // namespace

uint16_t ConvParamStyletoEditStyle(const std::string& names) {
  return static_cast<uint16_t>(ToSet(names, kEditStyles, "TEditorButtonStyles", "ConvParamStyletoEditStyle"));
}

uint8_t ConvParamStyletoOptions(const std::string& names) {
  return static_cast<uint8_t>(ToSet(names, kOptions, "TPropOptions", "ConvParamStyletoOptions"));
}

// Both texts are converted at once, so a style with an unknown name already fails here, in the
// constructor.
TParamStyle::TParamStyle(IParamBaseStyle* style) : style_(style) {
  if (!style) return;
  editStyle_ = ConvParamStyletoEditStyle(style->Get_EditStyle());
  options_ = ConvParamStyletoOptions(style->Get_Options());
}

// ---- Factory -----------------------------------------------------------------------

namespace {

// The name must match exactly, unlike parameter names, which are compared with SameText. The first
// match wins, and null is returned when the list or the assembly is missing.
Ptr<IParamsAssemblyDef> FindAssembly(const std::string& name) {
  Ptr<ILayerEntityListEx> list = SystemEntityList(kParamsAssemblyDefAlias);
  for (int i = 0; list && i < list->Count(); ++i)
    if (auto a = list->Get(i).AsItf<IParamsAssemblyDef>(); a && a->Get_Name() == name) return a;
  return nullptr;
}

}  // namespace

// A class registered under the name takes precedence over an assembly of the same name. For an
// assembly, each call builds a new panel, with its controllers connected, and wraps it in a
// factory of its own.
Ptr<IInterface> TParamsConstraintFactory::GetChild(const std::string& name) {
  if (TDynamicObjectFactory::ClassSupported(name)) return TDynamicObjectFactory::CreateObject(name, nullptr);
  Ptr<IParamsAssemblyDef> assembly = FindAssembly(name);
  if (!assembly)
    throw EBaseException(this, "GetChild", "Сборка параметров под названием " + name + " отсутствует");
  auto panel = NewParamsConstraint(assembly);
  return Ptr<IInterface>(Make<TSingletoneBasedFactory>(Ptr<IInterface>(static_cast<IParamsConstraint*>(panel.get()))));
}

std::vector<std::string> TParamsConstraintFactory::GetSupportedClassNames() {
  std::vector<std::string> names = TDynamicObjectFactory::GetSupportedClassNames();
  Ptr<ILayerEntityListEx> list = SystemEntityList(kParamsAssemblyDefAlias);
  for (int i = 0; list && i < list->Count(); ++i)
    if (auto a = list->Get(i).AsItf<IParamsAssemblyDef>()) names.push_back(a->Get_Name());
  return names;
}

void InitModule_uParamsConstraintStd() {
  ObjectFactory().RegisterFactory(kParamsConstraintFactoryName, Make<TParamsConstraintFactory>(),
                                  "ПараметрыОграничений");
}

namespace {
// Runs during static initialisation and hands the routine to the module registry. The comma
// operator discards the call's result and gives the constant its value.
const bool kRoutineSetParamsPanel =
    (SetModuleInitRoutine("uParamsConstraintStd", &InitModule_uParamsConstraintStd), true);
}

}  // namespace vt
