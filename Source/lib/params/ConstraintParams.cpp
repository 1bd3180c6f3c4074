/*
 * Keeps constraint parameters as trees and gathers trees in a named collection that initialises
 * them and merges their results. A parameter does not store its owner: it fires an event that the
 * owner's listener answers, and context, parameter set and sibling updates all go through that
 * question. Setting a value may fill sibling parameters from the layer's linked fields, with the
 * owner's lock stopping the siblings from doing the same in turn. Handlers can replace a
 * parameter's result. Finalizing sets the containers to nil, and the methods test for that before
 * they work.
 */
#include "lib/params/ConstraintParams.h"

#include <algorithm>

#include "lib/foundation/ConditionEvents.h"
#include "lib/foundation/ControllerConnections.h"
#include "lib/foundation/LayerItf.h"
#include "lib/foundation/ObjectPaths.h"
#include "lib/foundation/Pipelines.h"
#include "lib/foundation/ProjectUtils.h"
#include "lib/foundation/VariablesObject.h"
#include "lib/layer/LayerJoins.h"
#include "lib/layer/LinkedFields.h"
#include "lib/params/ConstraintParamsDef.h"
#include "platform/core/Collections.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ParamValues.h"
#include "platform/dataset/StaticSet.h"
#include "platform/itf/Delegates.h"
#include "platform/text/Text.h"

namespace vt {

namespace {

// Events of a parameter, in the order of its connection points; the two
// around initialisation are plain delegates, the others direct ones.
const char* const kParamEvents[] = {"УстановитьЗначение",
                                    "ПолучитьЗначение",
                                    "ДоИнициализации",
                                    "ПослеИнициализации",
                                    kParamChooseEvent,
                                    "ПолучитьВладелца",
                                    "ПолучитьСостояниеЧек",
                                    "УстановитьСостояниеЧек",
                                    "ПолучитьРезультат",
                                    "СвернутьРазвернутьПараметры",
                                    kParamChildAddedEvent,
                                    "УдалениеПодчиненногоПараметра",
                                    "РаскрытьСписок",
                                    "ПередДобавлениемПодчиненногоПараметра"};
constexpr const char* kBeforeInit = "ДоИнициализации";
constexpr const char* kAfterInit = "ПослеИнициализации";
constexpr const char* kGetOwner = "ПолучитьВладелца";
constexpr const char* kGetResult = "ПолучитьРезультат";
constexpr const char* kChildDeleted = "УдалениеПодчиненногоПараметра";

const char* const kCollectionEvents[] = {kBeforeInit, kAfterInit, "ДобавлениеПараметра", "УдалениеПараметра"};

// Named properties of a parameter, in the order of its property list.
const std::vector<std::string> kParamProps = {"Имя",        "Название",        "ТипЗначения",   "Маска",
                                              "Уровень",    "Позиция",         "Значение",      "ЭтоСправочник",
                                              "ПараметрАктивен", "ТолькоЧтение", "ЭтоСписок",   "СостояниеЧек",
                                              "СписокЗначений",  "Контекст",     "НаборПараметров"};
// Can be written but is not in the property list: Set_PropValue acts on it, and reading it goes to
// the base class.
constexpr const char* kHideOnKelv = "СкрытьНаКельв";

constexpr const char* kCacheProp = "Кэш";

// Texts, numbers and other values that are not interfaces give nil instead of an error.
Ptr<IObject> ObjectIn(const Variant& v) { return v.IsInterface() ? Query<IObject>(v.AsInterface()) : nullptr; }
// Cleared values and interface values that hold nil are missing; texts and numbers count as
// present.
bool MissingConstraintParams(const Variant& v) { return v.IsClear() || (v.IsInterface() && !v.InterfaceRaw()); }

Ptr<IParamValues> ParamBag(IParamDescription* param) {
  return NewParams({{"Параметр", Variant(Ptr<IParamDescription>(param))}});
}

}  // namespace

// ---- TGetOwnerParamListener -----------------------------------------------------

void TGetOwnerParamListener::Perform(IParamValues* params) {
  // Without an owner the bag stays as it is, which GetOwnerParam reads as "no owner".
  if (owner_) params->Set_Value("Владелец", Variant(Ptr<IParamDescription>(owner_)));
}

// ---- TParamDescription ----------------------------------------------------------

TParamDescription::TParamDescription()
    : context_(CoVariables::Create()),
      paramsSet_(CoVariables::Create()),
      childMap_(Ptr<IStringKeyMap>(Make<TStringKeyMap>())),
      childList_(Ptr<IList>(Make<TArrayList>())),
      inner_(Ptr<IList>(Make<TArrayList>())) {}

Ptr<TParamDescription> TParamDescription::Create(IParamDescriptionDef* def, IParamValues*) {
  auto made = Make<TParamDescription>();
  // Without a description the parameter starts with the members' defaults.
  if (def) made->load(def);
  return made;
}

// The fields are written directly, not through the setters: the pick list is replaced instead of
// appended to, and the value does not start filling siblings from the layer.
void TParamDescription::load(IParamDescriptionDef* def) {
  name_ = def->Get_Name();
  displayName_ = def->Get_DisplayName();
  valueType_ = def->Get_ValueType();
  mask_ = def->Get_Mask();
  active_ = def->Get_ActiveParam();
  readOnly_ = def->Get_ReadOnly();
  pickList_ = def->Get_PickList();
  value_ = def->Get_Value();
  isHandBook_ = def->Get_IsHandBook();
  isPickList_ = def->Get_IsPickList();
  checkState_ = def->Get_CheckState();
  // The handler connections come through the record's second identifier.
  Ptr<IParamDescriptionDef2> record = Query<IParamDescriptionDef2>(def);
  Ptr<IList> listeners = record ? record->Get_ConnectionPoints() : nullptr;
  if (listeners && listeners->Count() > 0) {
    // The parameter is both the source of the events and the object the handlers are connected
    // for.
    const Ptr<IInterface> self(static_cast<IParamDescription*>(this));
    Ptr<IList> made;
    ConnectControllers(self, self, listeners.get(), false, "", made);
    // The connections made here are kept so that DoFinalize can undo exactly these.
    for (int i = 0; made && i < made->Count(); ++i) inner_->Add(made->Get(i));
  }
}

TParamDescription::~TParamDescription() {
  // Children can outlive this parameter while still connected to the listener; detached, it no
  // longer answers with an owner that is gone.
  if (ownerListener_) ownerListener_->Detach();
}

void TParamDescription::DoFinalize() {
  TEventedObject::DoFinalize();
  // Handlers from the description are disconnected before the children are cleared, so they do not
  // hear of those deletions.
  if (inner_) DisconnectControllers(inner_.get(), false);
  inner_ = nullptr;
  // Must run while the map and the list still exist; the fields are set to nil after it, and from
  // then on adding a child or asking for the context gives nil.
  if (childMap_) ClearChildParamsList();
  childMap_ = nullptr;
  childList_ = nullptr;
  context_ = nullptr;
  paramsSet_ = nullptr;
}

// A text is added to the list, not put in its place: "А=1" and then "Б=2" give "А=1,Б=2". To
// replace the list, set the empty text first.
void TParamDescription::Set_PickList(const std::string& v) {
  if (v.empty())
    pickList_.clear();
  else if (pickList_.empty())
    pickList_ = v;
  else
    pickList_ += "," + v;
}

namespace {

// The two layer events that stay quiet while a parameter fills the layer's
// dataset for its siblings; they are switched on again also when a step
// fails.
class TQuietLayerEvents {
 public:
  // Events that are already disabled are not recorded, so the destructor does not switch on what
  // somebody else switched off.
  explicit TQuietLayerEvents(ILayer& layer) {
    for (const char* name : {"ДоПринятияИзменений", "ПослеПринятияИзменений"})
      if (Ptr<IControllerDelegate> d = layer.GetDelegate(name))
        if (!d->Get_Disabled()) {
          d->SetDisabled(true);
          quiet_.push_back(d);
        }
  }
  ~TQuietLayerEvents() {
    for (const Ptr<IControllerDelegate>& d : quiet_) d->SetDisabled(false);
  }
  // A copy would switch the events on again when it is destroyed, while the first object still
  // needs them quiet.
  TQuietLayerEvents(const TQuietLayerEvents&) = delete;
  TQuietLayerEvents& operator=(const TQuietLayerEvents&) = delete;

 private:
  std::vector<Ptr<IControllerDelegate>> quiet_;
};

// Lines appended only for one run are never saved: the fields' required
// checks are off while they are in, and on again when the run ends (also
// when it fails).
// The layer is read again: the lines appended for the run go.
void ReadAgain(ILayer& layer) {
  // The layer's context parameters are copied before its data is closed, and the layer is opened
  // again with the copy.
  Ptr<IVariables> context = CoVariables::Create();
  if (Ptr<IVariables> own = layer.GetContextParams()) context->Assign(own.get());
  layer.GetData()->Close();
  layer.Open(context, false);
}

// When a run fails after lines were appended, the layer is read again too
// (the failure is the one told; one of reading again is not).
class TScratchLines {
 public:
  explicit TScratchLines(ILayer& layer) : layer_(layer) {}
  TScratchLines(const TScratchLines&) = delete;
  TScratchLines& operator=(const TScratchLines&) = delete;
  ~TScratchLines() {
    // End resets the flag, so it is remembered first; the required checks are restored before the
    // layer is read again.
    const bool appended = appended_;
    End();
    // This may run while another exception is on its way, and an exception leaving the destructor
    // then would end the program.
    if (appended) try {
        ReadAgain(layer_);
      } catch (...) {
      }
  }
  // May be called several times in one run: a field switched off by an earlier call is no longer
  // required, so it is not recorded twice.
  void Begin(TStaticSet& data) {
    appended_ = true;
    for (int i = 0; i < data.FieldCount(); ++i)
      if (TField* f = data.Fields(i); f->Required()) {
        f->SetRequired(false);
        required_.push_back(f);
      }
  }
  // The run ended well: the caller reads the layer again.
  void End() {
    // Works through the field pointers taken in Begin, so it must run before the dataset is closed
    // by ReadAgain.
    for (TField* f : required_) f->SetRequired(true);
    required_.clear();
    // Tells the destructor that no failure is left to clean up after.
    appended_ = false;
  }

 private:
  ILayer& layer_;
  bool appended_ = false;
  std::vector<TField*> required_;
};

// The linked fields of the layer's customizer, one per linked field, in the
// order of the dataset's fields.
std::vector<Ptr<TLinkedFieldInfo>> LinkedFieldsOf(ILayer& layer, TStaticSet& data) {
  std::vector<Ptr<TLinkedFieldInfo>> infos;
  Ptr<ILayerCustomizer> customizer = layer.GetCustomizer();
  if (!customizer) return infos;
  for (int i = 0; i < data.FieldCount(); ++i) {
    Ptr<TLinkedFieldInfo> info = Query<TLinkedFieldInfo>(customizer->GetLinkedFieldInfo(data.Fields(i)->FieldName()));
    // Several dataset fields can lead to the same info; only its first appearance is kept, so the
    // caller does not handle one link twice.
    if (info && std::find(infos.begin(), infos.end(), info) == infos.end()) infos.push_back(info);
  }
  return infos;
}

// The distinct non-empty texts of a field over every record, first to last,
// as a comma list. Items are compared whole: "1" after "11" is kept.
std::string DistinctTexts(TStaticSet& data, const std::string& fieldName) {
  // Records with 11, an empty text, 1 and 11 give "11,1". The walk moves the dataset's current
  // record and leaves it at the end.
  TField* field = data.FieldByName(fieldName);
  std::vector<std::string> seen;
  std::string joined;
  for (data.First(); !data.Eof(); data.Next()) {
    const std::string text = field->AsString();
    if (text.empty() || std::find(seen.begin(), seen.end(), text) != seen.end()) continue;
    seen.push_back(text);
    joined += text + ",";
  }
  if (!joined.empty()) joined.pop_back();
  return joined;
}

}  // namespace

// Stores the value, then lets the layer's linked fields work out the values of the sibling
// parameters. The second part needs an owner that is not locked, a "Layer" in the context and an
// open dataset; if one of them is missing, the value is stored and nothing more happens.
void TParamDescription::Set_Value(const Variant& v) {
  const bool none = v.IsNull() || v.IsClear();
  // Split before the value is stored, so a value that cannot be turned into text fails here and
  // leaves the old one in place.
  const std::vector<std::string> items = none ? std::vector<std::string>{} : CommaTextToStrings(v.AsString());
  value_ = v;
  Ptr<IParamDescription> owner = GetOwnerParam();
  // The siblings set below come back into this method with the same owner, find it locked and stop
  // after storing, which keeps linked fields from updating each other without end.
  if (!owner || owner->Get_SyncLock()) return;
  // Unlocks the owner on each way out, including the early returns and exceptions; a lock left
  // behind would stop the filling of siblings for good.
  struct TLock {
    IParamDescription* owner;
    ~TLock() { owner->Set_SyncLock(false); }
  } lock{owner.get()};
  owner->Set_SyncLock(true);
  Ptr<IVariables> context = Get_Context();
  if (!context || !context->Has("Layer")) return;
  const Variant layerValue = context->Value("Layer");
  if (MissingConstraintParams(layerValue) || layerValue.IsNull()) return;
  Ptr<ILayer> layer = ItfCast<ILayer>(layerValue, "ILayer");
  TStaticSet* data = layer->GetData();
  if (!data || !data->Active()) return;
  {
    // The order of these two matters: scratch is destroyed first, so when a step fails the layer
    // is read again while its events are still quiet.
    TQuietLayerEvents quiet(*layer);
    TScratchLines scratch(*layer);
    // The prefix must start empty because GetParamNameAndPrefix does not touch it for a name
    // without a dot.
    std::string prefix, fieldName;
    GetParamNameAndPrefix(name_, prefix, fieldName);
    if (!prefix.empty()) prefix += ".";
    Ptr<IStringKeyMap> siblings = owner->Get_ChildParams();
    for (const Ptr<TLinkedFieldInfo>& info : LinkedFieldsOf(*layer, *data)) {
      // Links that do not involve this parameter's field have nothing to say about its siblings.
      if (!info->GetLinkedFieldByName(fieldName)) continue;
      Ptr<ILayerHandbookObject> link = Query<ILayerHandbookObject>(info);
      if (!link) throw EVariantTypeCast("", "", "Объект не поддерживает интерфейс ILayerHandbookObject");
      TField* own = data->FindField(fieldName);
      // Lines are added only for a non-empty value and only when the field is null in the current
      // record. The value "5,7" appends two lines, one with 5 and one with 7, and SetDefaultValues
      // then works on the dataset that holds them.
      if (!none && !v.AsString().empty() && own && own->IsNull()) {
        scratch.Begin(*data);
        for (const std::string& item : items) {
          data->Append();
          data->FieldByName(fieldName)->SetAsString(item);
        }
        data->CheckBrowseMode();
        info->SetDefaultValues();
      }
      for (const THandbookFieldPair& pair : link->GetFieldsInfo()) {
        // For the parameter "Адрес.Улица" and the linked field "Город" the sibling looked for is
        // "Адрес.Город"; a pair without such a sibling is passed over.
        const std::string key = prefix + pair.DataField;
        if (!siblings || !siblings->ContainsKey(key)) continue;
        Ptr<IParamDescription> sibling = siblings->Get(key).AsItf<IParamDescription>();
        if (!sibling) continue;
        // Has to be collected while the appended lines are still in the dataset, since reading the
        // layer again drops them.
        const std::string collected = DistinctTexts(*data, pair.DataField);
        sibling->Set_CheckState(checkState_);
        // Re-enters this method for the sibling, which only stores the text because the owner is
        // locked.
        sibling->Set_Value(Variant(collected));
      }
    }
    // Ending first restores the required checks while the fields are still there and keeps the
    // destructor from reading the layer a second time.
    scratch.End();
    ReadAgain(*layer);
  }
}

// The owner's context is assigned into this parameter's own on each call, and the owner does the
// same with its owner, so values set higher up reach the whole branch. The object returned is the
// parameter's own context, so writing to it lasts.
Ptr<IVariables> TParamDescription::Get_Context() {
  if (!context_) return nullptr;
  if (Ptr<IParamDescription> owner = GetOwnerParam())
    if (Ptr<IVariables> inherited = owner->Get_Context()) context_->Assign(inherited.get());
  return context_;
}

// The owner's set comes first and this parameter's entries are assigned over it. The topmost
// parameter starts from a new set, so changing the result does not change what the parameters
// store.
Ptr<IVariables> TParamDescription::Get_ParamsSet() {
  Ptr<IVariables> result;
  if (Ptr<IParamDescription> owner = GetOwnerParam()) result = owner->Get_ParamsSet();
  if (!result) result = CoVariables::Create();
  if (paramsSet_) result->Assign(paramsSet_.get());
  return result;
}

void TParamDescription::Set_ParamInSet(const std::string& name, const Variant& value) {
  // The first entry of a name wins: if the owner's set or this one already holds it, the new value
  // is ignored.
  if (!paramsSet_ || Get_ParamsSet()->Has(name)) return;
  paramsSet_->SetValue(name, value);
}

// One listener serves all the children. It is made on first need, and again for the first child
// added after ClearChildParamsList has dropped it.
Ptr<TGetOwnerParamListener> TParamDescription::ownerListener() {
  if (!ownerListener_) ownerListener_ = Make<TGetOwnerParamListener>(static_cast<IParamDescription*>(this));
  return ownerListener_;
}

void TParamDescription::detachOwnerListener(const Ptr<IParamDescription>& child) {
  auto events = Query<IConnectionPoints>(child);
  // Asks for the field, not for ownerListener(), so that no listener is made just to be
  // disconnected.
  if (events && ownerListener_) events->DisconnectController(kGetOwner, Ptr<IController>(ownerListener_));
}

Ptr<IParamDescription> TParamDescription::CreateChildParam(const std::string& name) {
  // A name that is taken gives nil, not the child already there, so the caller must test the
  // result.
  if (!childMap_ || childMap_->ContainsKey(name)) return nullptr;
  auto made = Make<TParamDescription>();
  Ptr<IParamDescription> child(made);
  child->Set_Name(name);
  // From here on the child can name its owner. Unlike AddChildParam, this method does not fire the
  // child-added event.
  made->ConnectController(kGetOwner, Ptr<IController>(ownerListener()));
  childMap_->Put(name, Variant(child));
  childList_->Add(Variant(child));
  return child;
}

// Connects the child to its new owner and files it under the name it has now; a later change of
// name does not move it in the map. The result is the child that held the name before, or nil when
// the name was free.
Ptr<IParamDescription> TParamDescription::AddChildParam(const Ptr<IParamDescription>& child) {
  if (!child || !childMap_) return nullptr;
  if (auto events = Query<IConnectionPoints>(child)) events->ConnectController(kGetOwner, Ptr<IController>(ownerListener()));
  const std::string name = child->Get_Name();
  Ptr<IParamDescription> previous = childMap_->ContainsKey(name) ? childMap_->Get(name).AsItf<IParamDescription>() : nullptr;
  childMap_->Put(name, Variant(child));
  childList_->Add(Variant(child));
  // The event is fired only for a new name, not when a child is replaced. The child is already in
  // the map, so a listener can find it there.
  if (!previous) {
    Ptr<IParamValues> bag = ParamBag(child.get());
    bag->Set_Value("Владелец", Variant(Ptr<IParamDescription>(this)));
    FireEvent(kParamChildAddedEvent, bag.get());
  }
  return previous;
}

Ptr<IParamDescription> TParamDescription::DeleteChildParam(const Ptr<IParamDescription>& child) {
  if (!child || !childMap_) return nullptr;
  const std::string name = child->Get_Name();
  if (!childMap_->ContainsKey(name)) return nullptr;
  // Listeners are told before the removal and still find the child under its name.
  Ptr<IParamValues> bag = ParamBag(child.get());
  bag->Set_Value("Владелец", Variant(Ptr<IParamDescription>(this)));
  FireEvent(kChildDeleted, bag.get());
  Ptr<IParamDescription> removed = childMap_->Get(name).AsItf<IParamDescription>();
  childMap_->Remove(name);
  childList_->Remove(Variant(child));
  return removed;
}

// Lets go of all the children: each is announced as deleted, cut off from its listeners and
// finalized. The order matters, because a handler of the event can still ask the child for its
// owner, which is no longer possible once the listener is disconnected.
void TParamDescription::ClearChildParamsList() {
  if (!childMap_) return;
  for (const std::string& key : childMap_->Keys()) {
    Ptr<IParamDescription> child = childMap_->Get(key).AsItf<IParamDescription>();
    if (!child) continue;
    Ptr<IParamValues> bag = ParamBag(child.get());
    bag->Set_Value("Владелец", Variant(Ptr<IParamDescription>(this)));
    FireEvent(kChildDeleted, bag.get());
    // Done before the child's events are stripped and it is finalized, so it no longer reaches
    // this parameter through the shared listener.
    detachOwnerListener(child);
    if (auto events = Query<IConnectionPoints>(child))
      for (const std::string& e : events->GetDelegateNames()) {
        Ptr<IControllerDelegate> d = events->GetDelegate(e);
        if (d && d->ListenerCount() > 0) d->RemoveListener(d->GetListener(0));
      }
    child->Finalize();
  }
  // Comes after the loop because detachOwnerListener still needs the listener for each child.
  if (ownerListener_) ownerListener_->Detach();
  ownerListener_ = nullptr;
  childMap_->Clear();
  childList_->Clear();
}

Ptr<IParamDescription> TParamDescription::GetOwnerParam() {
  // The owner's listener answers this event with "Владелец"; a parameter that has no such listener
  // is the top of its tree.
  Ptr<IParamValues> bag = NewParams({{"ПодчиненныйПараметр", Variant(Ptr<IParamDescription>(this))}});
  FireEvent(kGetOwner, bag.get());
  if (!bag->CheckValue("Владелец")) return nullptr;
  return ItfCast<IParamDescription>(bag->Get_Value("Владелец"), "IParamDescription");
}

void TParamDescription::Init(IParamValues*) {
  // The two events get separate bags, so entries left by a handler of the first do not reach the
  // second. Children are not initialised from here.
  Ptr<IParamValues> before = ParamBag(this);
  FireEvent(kBeforeInit, before.get());
  Ptr<IParamValues> after = ParamBag(this);
  FireEvent(kAfterInit, after.get());
}

Ptr<IVariables> TParamDescription::GetResult() {
  Ptr<IParamValues> bag = ParamBag(this);
  FireEvent(kGetResult, bag.get());
  // A handler's answer replaces the plain result and may be a parameter bag, which is converted,
  // or a set of variables, which is returned as it is.
  if (bag->CheckValue(kResultParam)) {
    const Variant answer = bag->Get_Value(kResultParam);
    if (Ptr<IParamValues> values = answer.AsItf<IParamValues>()) return ParamValuesToVariables(values.get());
    return ItfCast<IVariables>(answer, "IVariables");
  }
  Ptr<IVariables> result = CoVariables::Create();
  // A null value gives an empty set, so the name is missing from the result instead of being there
  // with null. The children are not asked for their results.
  if (!value_.IsNull()) result->SetValue(name_, value_);
  return result;
}

int TParamDescription::MapPropName(const std::string& name) {
  // Positions start at 1: "Имя" is 1 and "НаборПараметров" is 15; other names are left to the base
  // class.
  const int i = IndexOfString(name, kParamProps);
  return i >= 0 ? i + 1 : TEventedObject::MapPropName(name);
}

Variant TParamDescription::Get_PropValue(const std::string& name) {
  // The case numbers are positions in kParamProps. A name inserted there shifts this switch, the
  // one in Set_PropValue and the kinds in EnumProps, so all of them must change together.
  switch (IndexOfString(name, kParamProps)) {
    case 0: return Variant(name_);
    case 1: return Variant(displayName_);
    case 2: return Variant(valueType_);
    case 3: return Variant(mask_);
    case 4: return Variant(level_);
    case 5: return Variant(position_);
    case 6: return value_;
    case 7: return Variant(isHandBook_);
    case 8: return Variant(active_);
    case 9: return Variant(readOnly_);
    case 10: return Variant(isPickList_);
    case 11: return Variant(checkState_);
    case 12: return Variant(pickList_);
    case 13: {
      // The context is nil after the parameter is finalized and is then shown as null.
      Ptr<IVariables> c = Get_Context();
      return c ? Variant(c) : Variant::Null();
    }
    case 14: return Variant(Get_ParamsSet());
    default: return TEventedObject::Get_PropValue(name);
  }
}

void TParamDescription::Set_PropValue(const std::string& name, const Variant& value) {
  switch (IndexOfString(name, kParamProps)) {
    case 0: name_ = value.AsString(); return;
    case 1: displayName_ = value.AsString(); return;
    case 2: valueType_ = value.AsInt(); return;
    case 3: mask_ = value.AsString(); return;
    case 4: level_ = value.AsInt(); return;
    case 5: position_ = value.AsInt(); return;
    // Goes through the setter, so writing the property also fills the siblings; most other cases
    // write just the field.
    case 6: Set_Value(value); return;
    case 7: isHandBook_ = value.AsBool(); return;
    case 8: active_ = value.AsBool(); return;
    case 9: readOnly_ = value.AsBool(); return;
    case 10: isPickList_ = value.AsBool(); return;
    case 11: checkState_ = value.AsInt(); return;
    // The setter appends, so writing this property twice keeps both lists.
    case 12: Set_PickList(value.AsString()); return;
    case 13: return;  // the context is not writable
    case 14: {
      // Takes one entry as "name=value", cut at the first "=": "Год=а=б" stores "а=б" under "Год".
      // A text without "=" is stored under the empty name.
      const std::string text = value.AsString();
      const std::size_t eq = text.find('=');
      if (eq == std::string::npos)
        Set_ParamInSet("", Variant(text));
      else
        Set_ParamInSet(text.substr(0, eq), Variant(text.substr(eq + 1)));
      return;
    }
    default: break;
  }
  if (SameText(name, kHideOnKelv)) {
    // The value 1, also as a text; a flag is not 1.
    const bool one = value.IsString() ? Trim(value.AsString()) == "1"
                                      : value.IsNumeric() && value.AsDouble() == 1.0;
    // The property can only switch the parameter off: another value, or another platform, leaves
    // the active flag as it was.
    if (IsKelv() && one) active_ = false;
    return;
  }
  // Other names are not the parameter's: nothing is written.
}

Ptr<IList> TParamDescription::EnumProps() {
  Ptr<IList> list = TEventedObject::EnumProps();
  // One kind for each name of kParamProps, in the same order.
  const PropKind kinds[] = {pkString,  pkString,  pkInteger, pkString,  pkInteger, pkInteger, pkInteger, pkBoolean,
                            pkBoolean, pkBoolean, pkBoolean, pkInteger, pkString,  pkVariant, pkVariant};
  for (std::size_t i = 0; i < kParamProps.size(); ++i) AddPropRow(list.get(), kParamProps[i], kinds[i], Get_PropValue(kParamProps[i]));
  return list;
}

Ptr<IList> TParamDescription::EnumConnectionPoints() {
  Ptr<IList> list = TEventedObject::EnumConnectionPoints();
  for (const char* e : kParamEvents) AddConnectionPointRow(list.get(), e);
  return list;
}

Ptr<IControllerDelegate> TParamDescription::CreateDelegateForEvent(const std::string& eventName) {
  // Tested before the loop, because both names are also in kParamEvents and would otherwise get a
  // direct delegate.
  if (eventName == kBeforeInit || eventName == kAfterInit) return Make<TControllerDelegate>(eventName, 1);
  for (const char* e : kParamEvents)
    if (eventName == e) return Make<TDirectControllerDelegate>(eventName, 3);
  return TEventedObject::CreateDelegateForEvent(eventName);
}

// ---- TConstraintParams ----------------------------------------------------------

TConstraintParams::TConstraintParams()
    : cache_(Ptr<IObjectCache>(Make<TObjectCache>())), inner_(Ptr<IList>(Make<TArrayList>())) {}

Ptr<TConstraintParams> TConstraintParams::Create(IConstraintParamsDef* def, IParamValues* initialObjects) {
  auto made = Make<TConstraintParams>();
  // Put in before the description is read, so its objects and steps can already use them.
  if (initialObjects) made->cache_->PutAll(initialObjects);
  if (def) {
    try {
      made->build(def);
    } catch (...) {
      // Undoes the connections and objects made up to the failure; the caller gets the exception
      // and no collection.
      made->Finalize();
      throw;
    }
  }
  return made;
}

// Builds in a fixed order: the described objects go into the cache, then the collection's own
// settings are applied, and the pipeline runs last, when both are ready for its steps.
void TConstraintParams::build(IConstraintParamsDef* def) {
  const Ptr<IInterface> self(static_cast<IConstraintParams*>(this));
  // Collects the connections of both sources in inner_, from where DoFinalize disconnects them; a
  // nil list adds nothing.
  auto keep = [this](const Ptr<IList>& made) {
    for (int i = 0; made && i < made->Count(); ++i) inner_->Add(made->Get(i));
  };
  Ptr<IList> objects = def->Get_Properties();
  if (objects && objects->Count() > 0) {
    // Existing entries are not replaced, so an initial object handed to Create wins over a
    // described one of the same name.
    auto filler = Make<TObjectCacheFiller>();
    Ptr<IParamValues> bag = NewParams(
        {{"Кэш", Variant(cache_)}, {"Описание", Variant(objects)}, {"ЗаменятьСуществующие", Variant(false)}});
    filler->Perform(bag.get());
    keep(bag->AsItf<IList>("ПодключенияОбработчиков"));
  }
  if (Ptr<IEventedObjectDef> settings = def->Get_TypeSettings()) keep(CustomizeComponent(self, self, settings.get()));
  Ptr<IList> steps = def->Get_InitPipeline();
  if (steps && steps->Count() > 0) {
    auto pipeline = Make<TPipeline2>(steps.get(), self);
    // Finalizes the pipeline also when one of its steps throws.
    struct TDone {
      TPipeline2* p;
      ~TDone() { p->Finalize(); }
    } done{pipeline.get()};
    Ptr<IParamValues> bag = NewParams();
    pipeline->Perform(bag.get());
  }
}

TConstraintParams::~TConstraintParams() = default;

void TConstraintParams::DoFinalize() {
  // Handlers are disconnected before the objects in the cache are finalized, so they are not
  // called while those go.
  if (inner_) DisconnectControllers(inner_.get(), false);
  inner_ = nullptr;
  TEventedObject::DoFinalize();
  if (cache_) cache_->Finalize();
  // A nil cache makes later calls of AddParam and DeleteParam do nothing.
  cache_ = nullptr;
}

// Gives nil for an unknown name as well as for an entry that is not a parameter, since the cache
// also holds other objects and plain values.
Ptr<IParamDescription> TConstraintParams::liveParam(const std::string& name) {
  if (!cache_ || !cache_->Contains(name)) return nullptr;
  // Values that are not objects (texts, numbers) are no parameters.
  const Variant stored = cache_->Get(name);
  return stored.IsInterface() ? stored.AsItf<IParamDescription>() : nullptr;
}

void TConstraintParams::AddParam(const Ptr<IParamDescription>& param) {
  if (!param || !cache_) return;
  // The name at this moment becomes the key; renaming the parameter later does not move it.
  const std::string name = param->Get_Name();
  // The old holder of the name goes through DeleteParam so that its removal is announced; an entry
  // without a value is simply overwritten.
  if (cache_->Contains(name) && !MissingConstraintParams(cache_->Get(name))) DeleteParam(name);
  cache_->Put(name, Variant(param), true);
  Ptr<IParamValues> bag = NewParams({{"Параметр", Variant(param)}});
  FireEvent("ДобавлениеПараметра", bag.get());
}

void TConstraintParams::DeleteParam(const std::string& name) {
  if (!cache_ || !cache_->Contains(name)) return;
  const Variant stored = cache_->Get(name);
  // An entry without a value stays in the cache and no event is fired for it.
  if (MissingConstraintParams(stored)) return;
  Ptr<IParamValues> bag = NewParams({{"Параметр", stored}});
  // Fired before the removal, so a listener can still read the entry from the collection.
  FireEvent("УдалениеПараметра", bag.get());
  cache_->Remove(name);
}

void TConstraintParams::Init(IParamValues* params) {
  const Variant self(Ptr<IConstraintParams>(this));
  Ptr<IParamValues> before = NewParams({{"КоллекцияПараметров", self}});
  FireEvent(kBeforeInit, before.get());
  // The list is taken after the first event and before the loop: parameters added by a handler of
  // that event are initialised too, those added during the loop are not.
  Ptr<IList> list = ConvertObjectCasheToList(cache_.get());
  for (int i = 0; i < list->Count(); ++i)
    if (Ptr<IParamDescription> p = list->Get(i).AsItf<IParamDescription>()) p->Init(params);
  Ptr<IParamValues> after = NewParams({{"КоллекцияПараметров", self}});
  FireEvent(kAfterInit, after.get());
  list->Clear();
}

Ptr<IVariables> TConstraintParams::GetResult() {
  Ptr<IVariables> result = CoVariables::Create();
  Ptr<IParamValues> values = cache_ ? cache_->GetValues() : nullptr;
  for (const std::string& name : values ? values->GetNames() : std::vector<std::string>{})
    if (Ptr<IParamDescription> p = liveParam(name))
      if (Ptr<IVariables> r = p->GetResult()) result->Assign(r.get());
  return result;
}

int TConstraintParams::MapPropName(const std::string& name) {
  return SameText(name, kCacheProp) ? 1 : TEventedObject::MapPropName(name);
}

Variant TConstraintParams::Get_PropValue(const std::string& name) {
  // This name is answered first, so it gives the cache itself and not an entry stored under the
  // same name.
  if (SameText(name, kCacheProp)) return cache_ ? Variant(cache_) : Variant::Null();
  // An unknown name gives null and no error.
  if (!cache_ || !cache_->Contains(name)) return Variant::Null();
  return cache_->Get(name);
}

void TConstraintParams::Set_PropValue(const std::string& name, const Variant& value) {
  // Written straight into the cache, without the added and deleted events that AddParam brings
  // about.
  if (cache_) cache_->Put(name, value, false);
}

Ptr<IList> TConstraintParams::EnumProps() {
  Ptr<IList> list = TEventedObject::EnumProps();
  // The cache is listed as one property; its entries are not listed one by one, though
  // Get_PropValue answers to their names.
  AddPropRow(list.get(), kCacheProp, pkAccessor, cache_ ? Variant(cache_) : Variant::Null());
  return list;
}

Ptr<IList> TConstraintParams::EnumConnectionPoints() {
  Ptr<IList> list = TEventedObject::EnumConnectionPoints();
  for (const char* e : kCollectionEvents) AddConnectionPointRow(list.get(), e);
  return list;
}

Ptr<IControllerDelegate> TConstraintParams::CreateDelegateForEvent(const std::string& eventName) {
  for (const char* e : kCollectionEvents)
    if (eventName == e) return Make<TDirectControllerDelegate>(eventName, 1);
  return TEventedObject::CreateDelegateForEvent(eventName);
}

// ---- Helpers --------------------------------------------------------------------

void TDelParamFromPCController::Perform(IParamValues* params) {
  // A name that the collection does not hold is no error, as DeleteParam then does nothing.
  CheckRequiredParams("TDelParamFromPCController", params, {"ИмяПараметра", "Параметры"});
  ItfCast<IConstraintParams>(params->Get_Value("Параметры"), "IConstraintParams")
      ->DeleteParam(params->AsString("ИмяПараметра"));
}

// Takes the last part as the name and the part just before it as the prefix: "А.Б.В" gives "В" and
// "Б", "Б.В" gives "В" and "Б". A name without a dot leaves the prefix untouched, so the caller
// has to set it beforehand.
void GetParamNameAndPrefix(const std::string& fullName, std::string& prefix, std::string& name) {
  const std::size_t last = fullName.rfind('.');
  if (last == std::string::npos) {
    name = fullName;
    return;
  }
  name = fullName.substr(last + 1);
  // With the dot in the first place, last - 1 would wrap around to the largest number and the
  // search would start from the end; ".В" gives the empty prefix instead.
  const std::size_t before = last == 0 ? std::string::npos : fullName.rfind('.', last - 1);
  prefix = before == std::string::npos ? fullName.substr(0, last) : fullName.substr(before + 1, last - before - 1);
}

// Holds the objects of the cache in a separate list, so the cache may change while the list is
// walked. Plain values and nil entries are left out, and a nil cache gives an empty list, not nil.
Ptr<IList> ConvertObjectCasheToList(IObjectCache* cache) {
  auto list = Make<TArrayList>();
  Ptr<IParamValues> values = cache ? cache->GetValues() : nullptr;
  for (const std::string& name : values ? values->GetNames() : std::vector<std::string>{}) {
    const Variant v = cache->Get(name);
    if (Ptr<IObject> obj = ObjectIn(v)) list->Add(Variant(obj));
  }
  return list;
}

Ptr<IParamDescription> CreateAndCustomizeParam(IConstraintParams* collection, const std::string& componentName) {
  // An unknown component gives nil before the factory is asked for it.
  if (!FindParamDescriptionDef(componentName)) return nullptr;
  const Variant made =
      FindValueInObjects(Variant(ObjectFactoryItf()), std::string(kFactoryObjectProp) + "[" + componentName + "]");
  if (!ObjectIn(made)) return nullptr;
  Ptr<IParamDescription> param = ItfCast<IParamDescription>(made, "IParamDescription");
  // Without a collection the parameter is made and returned on its own. Init is not called here,
  // so that is left to the caller or to the collection's Init.
  if (collection) collection->AddParam(param);
  return param;
}

}  // namespace vt
