// The table manager of the amendment balancing table (one per basis type),
// its factory, and the construction of both named objects.

#include <cstdio>

#include "lib/amendments/TruncBalance.h"
#include "lib/foundation/LayerDescriptionItf.h"
#include "lib/foundation/ObjectsBindDef.h"
#include "platform/conditions/Conditions.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Log.h"
#include "platform/dataset/StaticSet.h"
#include "platform/host/Variables.h"
#include "platform/itf/Delegates.h"
#include "platform/text/Text.h"

namespace vt {

namespace {

// The named properties; the first ten have English names.
struct TTruncBalanceManProp {
  // This spelling is tried first by manPropIndex, and EnumProps lists the properties under the
  // same texts.
  const char* Name;
  // Null where a property has no English spelling; manPropIndex tests for that before it compares.
  const char* English;
};
// The order must match the enum below, because manPropIndex returns a position in this array and
// the switches in Get_PropValue and Set_PropValue read that position as an enum value. A new
// property has to go in at the same place in both.
constexpr TTruncBalanceManProp kTruncBalanceManProps[] = {
    {"Поправка", "Correction"},
    {"КурсорПоБазисам", "BasisesCursor"},
    {"СписокОпераций", "OpersList"},
    {"ТекущийБазис", "CurrentBasis"},
    {"ОперацииПоСлоям", "OpersForLayers"},
    {"Кэш", "Cache"},
    {"ТипБазиса", "BasisType"},
    {"ВыводитьПоправкиДоИПосле", "EnableAfterBeforeAction"},
    {"ОграничитьПоЛС", "IsUseFacialAccClsCondition"},
    {"ОбъединитьЗаявкиДоИПосле", "IsCombineAfterBeforeAction"},
    {"СледующийБазис", nullptr},
    {"ПредыдущийБазис", nullptr},
    {"МаппингКлючи", nullptr},
    {"МаппингПараметры", nullptr},
    {"ФильтрИнтерфейса", nullptr},
};
// kManCombine closes the group of properties that have a numeric id, and MapPropName uses it as
// the upper bound. A constant put in before it shifts the ids of the ones behind it.
enum : int {
  kManCorrection = 0,
  kManCursor,
  kManOpersList,
  kManCurrent,
  kManOpersForLayers,
  kManCache,
  kManBasisType,
  kManEnableAfterBefore,
  kManFacialAcc,
  kManCombine,
  kManNext,
  kManPrevious,
  kManKeys,
  kManSums,
  kManInterfaceFilter,
};
// Ids given out by MapPropName start here, so "Поправка" at position 0 is 100 and
// "ОбъединитьЗаявкиДоИПосле" at position 9 is 109.
constexpr int kManPropBase = 100;
constexpr const char* kManNextEvent = "ПолучитьСледБазис";
constexpr const char* kManPreviousEvent = "ПолучитьПредБазис";
constexpr const char* kManOpersAliasField = "Слой_Алиас";

// Gives the position of a name in either spelling, or -1 for a name outside the table, which the
// callers hand on to TEventedObject.
int manPropIndex(const std::string& name) {
  for (int i = 0; i < static_cast<int>(std::size(kTruncBalanceManProps)); ++i) {
    const TTruncBalanceManProp& p = kTruncBalanceManProps[i];
    if (SameText(name, p.Name) || (p.English && SameText(name, p.English))) return i;
  }
  return -1;
}

// An empty pointer turns into a Null variant instead of a variant that holds an empty interface.
Variant manItfValue(const Ptr<IInterface>& v) { return v ? Variant(v) : Variant::Null(); }

// The alias of the layer's description wins, and the layer's own alias is used only when there is
// no description. The operations filter and the lookup of the mappings both take the alias from
// here, so they agree on which layer is meant.
std::string manBasisAlias(const Ptr<ILayer>& basis) {
  if (!basis) return {};
  Ptr<ILayerDescription> description = basis->GetDescription();
  return description ? description->GetAlias() : basis->GetAlias();
}

// A flag written as the integer of the value's text: any integer but 0 is
// true.
bool manFlag(const Variant& value) { return Variant(value.AsString()).AsInt64() != 0; }

// The static is built on the first call, so a routine may be registered even while other global
// objects are still being constructed.
TPrepareBasisRoutine& prepareBasisRoutine() {
  static TPrepareBasisRoutine routine;
  return routine;
}

}  // namespace

// The routine holds for all managers of the process. Passing an empty one brings back the plain
// opening in prepare().
void SetPrepareBasisRoutine(TPrepareBasisRoutine routine) { prepareBasisRoutine() = std::move(routine); }

// ---- Mappings ----------------------------------------------------------------

std::string TTruncBalanceMan::GetFieldMapping(ILayer* descriptions, const std::string& alias,
                                              const std::string& paramName, int operationType) {
  // Besides returning the text, the lookup moves the shared descriptions layer to the row it
  // finds, and callers must not expect that layer to keep its place.
  TStaticSet* data = descriptions ? descriptions->GetData() : nullptr;
  if (!data || !data->Active())
    throw EIllegalArgumentException("TTruncBalanceMan", "SetFieldMapping", "не задан слой \"ОперацииПоСлоям\"");
  // The row is fixed by operation type and alias together. This has to come before "Параметры" is
  // asked for and before missing() reads the type, because both work from the row located here.
  if (!data->Locate("ТипОперации;АлиасСлоя", std::vector<Variant>{Variant(operationType), Variant(alias)},
                    loCaseInsensitive))
    throw Exception("TTruncBalanceMan.SetFieldMapping: не найдено описание операции для слоя");
  Ptr<ILayer> params = descriptions->GetDetail("Параметры");
  TStaticSet* values = params ? params->GetData() : nullptr;
  // A missing layer, inactive data and an unknown parameter name all answer false and leave the
  // output as it was, so the caller can go on to another name.
  auto find = [&](const char* name, std::string& out) {
    if (!values || !values->Active() || !values->Locate("ИмяПараметра", Variant(name), loCaseInsensitive))
      return false;
    out = values->FieldByName("ЗначениеПараметра")->AsString();
    return true;
  };
  // Only builds the exception; throwing it is left to the caller.
  auto missing = [&](const char* name) {
    const int type = data->FieldByName("ТипОперации")->AsInteger();
    return Exception("В описании операции " + std::to_string(type) + " для слоя \"" + alias +
                     "\" не задан параметр \"" + name + "\"");
  };
  std::string value;
  if (SameText(paramName, "Маппинг.Ключи")) {
    // A separate key mapping for the basis goes before the general one, and the general one is the
    // fallback.
    if (find("Маппинг.КлючиБазиса", value) || find("Маппинг.Ключи", value)) return value;
    throw missing("Маппинг.Ключи");
  }
  if (SameText(paramName, "Маппинг.Параметры")) {
    if (find("Маппинг.Параметры", value)) return value;
    throw missing("Маппинг.Параметры");
  }
  // Any other parameter name gives an empty text and no error, though only once the description
  // row has been found.
  return {};
}

// Takes the alias from basisCurrent_, so it must run after the current basis has been changed. It
// throws when the descriptions layer is not set or has no row of type 2 for that basis.
void TTruncBalanceMan::SetFieldMapping(ILayer* descriptions) {
  const std::string alias = manBasisAlias(basisCurrent_);
  keysMapping_ = GetFieldMapping(descriptions, alias, "Маппинг.Ключи", 2);
  sumMapping_ = GetFieldMapping(descriptions, alias, "Маппинг.Параметры", 2);
}

// ---- Initialization and the operations list ----------------------------------

std::string TTruncBalanceMan::cursorText(const char* name) {
  // No cursor and a clear value both come back as an empty text.
  if (!cursor_) return {};
  Variant v = cursor_->Get_PropValue(name);
  return v.IsClear() ? std::string() : v.AsString();
}

// Runs each time "ТипБазиса" is assigned. The steps build on one another: the cursor gives the
// current basis, the request gives the operations list, and the filter at the end needs both.
void TTruncBalanceMan::init() {
  // Each initialization switches this on again, so a value written to "ВыводитьПоправкиДоИПосле"
  // before the basis type does not last.
  enableAfterBefore_ = true;
  if (basisType_ == -1)
    throw EIllegalArgumentException(this, "Init", "не зажан тип базиса в слое описаний курсора");
  // Dropped first, so that a failed creation does not leave the cursor of the previous type in
  // place.
  cursor_ = nullptr;
  Ptr<IParamValues> bag = NewParams({{"ТипБазиса", Variant(basisType_)}});
  if (!CreateTruncBalanceObject(kBasisesCursorName, bag.get(), cursor_))
    throw EIllegalArgumentException(this, "Init", "не могу создать объект: Курсор по базисам");
  basisCurrent_ = cursor_->GetCurrentBasis();
  keysMappingForGroup_ = cursorText("МаппингКлючей");
  sumsMappingForGroup_ = cursorText("МаппингСумм");
  // The request is used without a test because Set_PropValue refuses a basis type until "Поправка"
  // is set.
  opersList_ = correction_->GetDetail("Операции");
  filterOpersList(false);
}

// Narrows the operations list to the rows whose "Слой_Алиас" is the alias of the current basis.
// Dataset events stay off while the filter changes; the controls are suspended only on request,
// which readNext and readPrevious make.
void TTruncBalanceMan::filterOpersList(bool controls) {
  TStaticSet* data = opersList_ ? opersList_->GetData() : nullptr;
  if (!data) return;
  if (controls) data->DisableControls();
  data->DisableEvents();
  // Undoes the suspensions in reverse order, and runs on success as well as before an error is
  // passed on.
  auto restore = [&] {
    data->EnableEvents();
    if (controls) data->EnableControls();
  };
  try {
    data->SetFilter(std::string(kManOpersAliasField) + " = " + GetFilterValueText(Variant(manBasisAlias(basisCurrent_))));
    data->SetFiltered(true);
  } catch (...) {
    restore();
    throw;
  }
  restore();
}

// The filter is set anew on each read, so the list matches the current basis even if someone
// changed its filter in between.
Ptr<ILayer> TTruncBalanceMan::Get_OpersList() {
  filterOpersList(false);
  return opersList_;
}

// Created on the first request and kept until DoFinalize drops it.
Ptr<IObjectCache> TTruncBalanceMan::Get_Cache() {
  if (!cache_) cache_ = Make<TObjectCache>();
  return cache_;
}

// ---- Moving between bases -------------------------------------------------------

void TTruncBalanceMan::prepare(const Ptr<ILayer>& basis) {
  // A registered routine replaces the default completely, including the test for data that is
  // already active. Without a routine an active basis stays as it is and any other is opened with
  // fresh variables.
  if (!basis) return;
  if (const TPrepareBasisRoutine& routine = prepareBasisRoutine()) return routine(*this, basis);
  TStaticSet* data = basis->GetData();
  if (data && data->Active()) return;
  basis->Open(CoVariables::Create(), false);
}

// Reading "ТекущийБазис" does work: it refreshes the hidden keys and both mappings and then
// prepares the basis, so it can throw when the descriptions are not in place.
Ptr<ILayer> TTruncBalanceMan::readCurrent() {
  if (!basisCurrent_) return nullptr;
  hiddenKeyFields_ = cursorText("СкрытыеКлючи");
  SetFieldMapping(opersDescription_.get());
  prepare(basisCurrent_);
  return basisCurrent_;
}

// Moves the manager one basis down and links the new basis to the one just left.
Ptr<ILayer> TTruncBalanceMan::readNext() {
  if (!cursor_) return nullptr;
  Ptr<ILayer> upper = basisCurrent_;
  // Copied now because SetFieldMapping overwrites both members with the mappings of the new basis,
  // while ConnectBasises needs those of the upper one.
  const std::string upperKeys = keysMapping_, upperSums = sumMapping_;
  Ptr<ILayer> next = cursor_->GetNextBasis(true);
  if (!next) return nullptr;
  // The filter and the mappings below take their alias from this member, so it has to change
  // before them.
  basisCurrent_ = next;
  filterOpersList(true);
  SetFieldMapping(opersDescription_.get());
  hiddenKeyFields_ = cursorText("СкрытыеКлючи");
  prepare(next);
  TStaticSet* data = next->GetData();
  // A basis that is still inactive after prepare() is not linked, and the link keeps the objects
  // it had.
  if (data && data->Active()) ConnectBasises(next, upper, upperKeys, upperSums);
  return next;
}

// Moves back up. Unlike readNext it does not touch the link between the bases, and without a
// previous basis it changes nothing in the manager.
Ptr<ILayer> TTruncBalanceMan::readPrevious() {
  if (!cursor_) return nullptr;
  Ptr<ILayer> previous = cursor_->GetPreviousBasis();
  if (!previous) return nullptr;
  basisCurrent_ = previous;
  SetFieldMapping(opersDescription_.get());
  hiddenKeyFields_ = cursorText("СкрытыеКлючи");
  prepare(previous);
  filterOpersList(true);
  return previous;
}

void TTruncBalanceMan::ConnectBasises(const Ptr<ILayer>& lower, const Ptr<ILayer>& upper,
                                      const std::string& keysMapping, const std::string& sumsMapping) {
  // The link is built from its definition on the first move down and used again for the later
  // ones.
  if (!link_) {
    Ptr<IObjectsBindDef> def = FindObjectsBindDef(kBasisesLinkName);
    if (!def)
      throw EBaseException(this, "ConnectBasises",
                           std::string("не найдено описание связи \"") + kBasisesLinkName + "\"");
    link_ = TStdObjectsBind::Create(def.get());
  }
  // Its objects are exchanged while it is disconnected, so it never works with one old basis and
  // one new one.
  if (link_->Connected()) link_->Disconnect();
  link_->Set_Obj("Базис", lower);
  link_->Set_Obj("ВерхнийБазис", upper);
  // The link takes objects, so the mapping texts are wrapped in TStringValue.
  link_->Set_Obj("МаппингКлючи", Ptr<IInterface>(static_cast<IObject*>(Make<TStringValue>(keysMapping).get())));
  link_->Set_Obj("МаппингПараметры", Ptr<IInterface>(static_cast<IObject*>(Make<TStringValue>(sumsMapping).get())));
  link_->Connect();
}

// ---- Named properties -----------------------------------------------------------

int TTruncBalanceMan::MapPropName(const std::string& name) {
  const int i = manPropIndex(name);
  // "СледующийБазис" at position 10 and the names behind it get no id here and go to the base
  // class, although Get_PropValue does answer them by name.
  if (i >= 0 && i <= kManCombine) return kManPropBase + i;
  return TEventedObject::MapPropName(name);
}

// Several reads have effects: the next and previous basis move the manager, the current one is
// prepared, and the cache may be created.
Variant TTruncBalanceMan::Get_PropValue(const std::string& name) {
  switch (manPropIndex(name)) {
    case kManCorrection: return manItfValue(correction_);
    case kManCursor: return manItfValue(cursor_);
    case kManOpersList: return manItfValue(Get_OpersList());
    case kManCurrent: return manItfValue(readCurrent());
    case kManCache: return manItfValue(Get_Cache());
    case kManBasisType: return Variant(basisType_);
    case kManFacialAcc: return Variant(useFacialAccCls_);
    case kManCombine: return Variant(combineAfterBefore_);
    case kManNext: return manItfValue(readNext());
    case kManPrevious: return manItfValue(readPrevious());
    case kManKeys: return Variant(keysMapping_);
    case kManSums: return Variant(sumMapping_);
    case kManInterfaceFilter: return Variant(interfaceFilter_);
    // These two can be written but read as Null, without asking the base class.
    case kManOpersForLayers:
    case kManEnableAfterBefore: return Variant::Null();
    default: return TEventedObject::Get_PropValue(name);
  }
}

void TTruncBalanceMan::Set_PropValue(const std::string& name, const Variant& value) {
  switch (manPropIndex(name)) {
    case kManCorrection: correction_ = value.AsItf<ILayer>(); return;
    // Needed before a current basis is read or changed, since SetFieldMapping throws without an
    // active descriptions layer.
    case kManOpersForLayers: opersDescription_ = value.AsItf<ILayer>(); return;
    case kManBasisType: {
      // The initialization takes the request's operations: without the
      // request it would stop half-way.
      if (!correction_)
        throw EIllegalArgumentException(this, "Set_PropValue",
                                        "свойство \"Поправка\" должно быть задано до свойства \"ТипБазиса\"");
      // Stored before init(), which reads it. Assigning the same type again still rebuilds the
      // cursor.
      basisType_ = Variant(value.AsString()).AsInt();
      init();
      return;
    }
    case kManEnableAfterBefore: enableAfterBefore_ = manFlag(value); return;
    case kManFacialAcc: useFacialAccCls_ = manFlag(value); return;
    case kManCombine: combineAfterBefore_ = manFlag(value); return;
    case kManInterfaceFilter: interfaceFilter_ = manFlag(value); return;
    // -1 is a name outside the table; a name in the table that has no case here is silently
    // ignored.
    case -1: return TEventedObject::Set_PropValue(name, value);
    default: return;  // read-only
  }
}

// Listing must not move the manager, so the current basis is taken straight from its member and
// the next and previous ones are shown as Null. The two properties that read as Null in
// Get_PropValue get no row.
Ptr<IList> TTruncBalanceMan::EnumProps() {
  Ptr<IList> list = TEventedObject::EnumProps();
  IList* l = list.get();
  AddPropRow(l, "Поправка", pkInterface, manItfValue(correction_));
  AddPropRow(l, "КурсорПоБазисам", pkInterface, manItfValue(cursor_));
  AddPropRow(l, "СписокОпераций", pkInterface, manItfValue(Get_OpersList()));
  AddPropRow(l, "ТекущийБазис", pkInterface, manItfValue(basisCurrent_));
  AddPropRow(l, "СледующийБазис", pkInterface, Variant::Null());
  AddPropRow(l, "ПредыдущийБазис", pkInterface, Variant::Null());
  AddPropRow(l, "МаппингКлючи", pkString, Variant(keysMapping_));
  AddPropRow(l, "МаппингПараметры", pkString, Variant(sumMapping_));
  AddPropRow(l, "Кэш", pkInterface, manItfValue(Get_Cache()));
  AddPropRow(l, "ТипБазиса", pkInteger, Variant(basisType_));
  AddPropRow(l, "ОграничитьПоЛС", pkBoolean, Variant(useFacialAccCls_));
  AddPropRow(l, "ОбъединитьЗаявкиДоИПосле", pkBoolean, Variant(combineAfterBefore_));
  AddPropRow(l, "ФильтрИнтерфейса", pkBoolean, Variant(interfaceFilter_));
  return list;
}

Ptr<IList> TTruncBalanceMan::EnumConnectionPoints() {
  Ptr<IList> list = TEventedObject::EnumConnectionPoints();
  AddConnectionPointRow(list.get(), kManNextEvent);
  AddConnectionPointRow(list.get(), kManPreviousEvent);
  return list;
}

Ptr<IControllerDelegate> TTruncBalanceMan::CreateDelegateForEvent(const std::string& eventName) {
  // The delegate gets the constant's spelling, whichever spelling of the name the caller used.
  for (const char* n : {kManNextEvent, kManPreviousEvent})
    if (SameText(eventName, n)) return Make<TControllerDelegate>(n, dkPlain);
  return TEventedObject::CreateDelegateForEvent(eventName);
}

// An exception that left the destructor would end the program, so a failure is logged instead. The
// call belongs here because a base destructor can no longer reach an override of this class.
TTruncBalanceMan::~TTruncBalanceMan() {
  try {
    Finalize();
  } catch (const std::exception& e) {
    LogEvent(std::string("TTruncBalanceMan.Destroy: ") + e.what(), llWarning);
  }
}

void TTruncBalanceMan::DoFinalize() {
  if (cursor_) cursor_->Finalize();
  // The list is a detail of the request and can live on after the manager, so the filter put on it
  // is taken off again.
  if (TStaticSet* data = opersList_ ? opersList_->GetData() : nullptr) {
    data->SetFilter("");
    data->SetFiltered(false);
  }
  if (link_) {
    // Disconnected before it is finalized and released.
    if (link_->Connected()) link_->Disconnect();
    if (Ptr<IObject> o = Query<IObject>(link_)) o->Finalize();
  }
  if (cache_) cache_->Finalize();
  // The references are dropped only after the objects behind them were finalized, and the base
  // class has its turn last.
  cursor_ = nullptr;
  link_ = nullptr;
  cache_ = nullptr;
  amendments_ = nullptr;
  correction_ = opersList_ = basisCurrent_ = opersDescription_ = nullptr;
  TEventedObject::DoFinalize();
}

// ---- The factories and the construction of the named objects ------------------

bool TTruncBalanceManFactory::ClassSupported(const std::string& className) {
  return SameText(className, kTruncBalanceManName);
}

// The plain way refuses every name; the manager comes from CreateObjectGetItf, which
// CreateTruncBalanceObjectItf calls once it has recognized the factory by its type.
Ptr<IInterface> TTruncBalanceManFactory::CreateObject(const std::string& className, IParamValues*) {
  throw ECreateObjectNotSupported(this, "CreateObject", className);
}

Ptr<IInterface> TTruncBalanceManFactory::CreateObjectGetItf(const std::string&, IParamValues*) {
  return Ptr<IInterface>(static_cast<IObject*>(Make<TTruncBalanceMan>().get()));
}

// A name without a factory fails both casts and so ends in the general call at the bottom.
Ptr<IInterface> CreateTruncBalanceObjectItf(const std::string& name, IParamValues* params) {
  Ptr<IObjectFactory> factory = ObjectFactory().GetFactory(name);
  if (auto* cursors = dynamic_cast<TBasisesCursorFactory*>(factory.get()))
    return cursors->CreateObjectGetItf(name, params);
  if (auto* managers = dynamic_cast<TTruncBalanceManFactory*>(factory.get()))
    return managers->CreateObjectGetItf(name, params);
  // Another object put in the name's place answers as objects do.
  return ObjectFactory().CreateObject(name, params);
}

}  // namespace vt
