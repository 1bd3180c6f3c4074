/*
 * Passes condition and parameter-assignment events from a parameter bag to handlers and brings
 * their answers back. The condition delegate runs its listeners one after another and joins the
 * conditions they leave under the result key with AND; the condition controller fills that same
 * key from its GetCondition. The assignment event carries its source, destination, sender, variant
 * and rename mapping both as typed members and as properties found by name, and its controller
 * unpacks it from the bag for AssignParams. InitModule_ConditionEvents has to run before the
 * object factory can create that event by class name.
 */
#include "lib/foundation/ConditionEvents.h"

#include "lib/foundation/GeneralUtils.h"
#include "lib/foundation/VariablesObject.h"
#include "platform/conditions/Conditions.h"
#include "platform/core/Collections.h"
#include "platform/core/Exceptions.h"
#include "platform/host/Variables.h"
#include "platform/text/Text.h"

namespace vt {

// Raises instead of returning nil, so callers can use the result without a check.
Ptr<IAdvancedConditionConstructor> ConditionConstructor() {
  auto constructor = ObjectFactory().GetObjectAs<IAdvancedConditionConstructor>(kConditionConstructorName);
  if (!constructor) throw Exception("uLayerHelpers.ConditionConstructor = nil");
  return constructor;
}

namespace {

const char* const kSourceProp = "ПараметрыИсточника";
const char* const kDestProp = "ПараметрыПриемника";
const char* const kSenderProp = "Объект";
const char* const kVariantProp = "ВариантПрисвоения";
const char* const kRenameProp = "МаппингПереименования";

// The values index the names array in PropIndex, so both must keep the same order. kNone is at
// once the number of names and the answer for an unknown name, and has to stay last.
enum { kSource, kDest, kSender, kVariant, kRename, kNone };

int PropIndex(const std::string& name) {
  const char* const names[] = {kSourceProp, kDestProp, kSenderProp, kVariantProp, kRenameProp};
  for (int i = 0; i < kNone; ++i)
    if (SameText(name, names[i])) return i;
  return kNone;
}

// The value of a bag entry; empty when the entry or the bag is absent.
Variant Entry(IParamValues* params, const std::string& name) {
  return params ? params->Get_Value(name) : Variant();
}

// Empty, null or an interface holding no object.
bool IsNone(const Variant& v) { return v.IsClear() || (v.IsInterface() && !v.InterfaceRaw()); }

// The object of a value asked for T; nil when the value holds no object.
template <class T>
Ptr<T> QueryValue(const Variant& v) {
  return v.IsInterface() ? Query<T>(v.InterfaceRaw()) : nullptr;
}

// The interface of a written value: nil for empty, null and nil; the value's
// object asked for T otherwise (raises when it lacks T).
template <class T>
Ptr<T> ValueAs(const Variant& value, const char* itfName) {
  // Two different blanks end as nil: a value that is empty or null, and an interface value that
  // holds no object.
  if (value.IsClear()) return nullptr;
  Ptr<IInterface> obj = value.AsInterface();
  if (!obj) return nullptr;
  return QueryItf<T>(obj, itfName);
}

}  // namespace

// ---- TConditionEvent -------------------------------------------------------

TConditionEvent::TConditionEvent(Ptr<IInterface> sender, Ptr<IVariables> params, std::uint8_t mode)
    : sender_(std::move(sender)), params_(std::move(params)), mode_(mode) {}
TConditionEvent::~TConditionEvent() = default;
Ptr<IVariables> TConditionEvent::Get_Params() { return params_; }

// ---- TConditionDelegate ----------------------------------------------------

TConditionDelegate::TConditionDelegate(std::string eventName, int kind)
    : TControllerDelegate(std::move(eventName), kind) {}

// Each listener works on its own clone of the bag, so what one sets there is not passed to the
// next. A disabled delegate returns before the constructor is looked up and leaves the bag
// untouched.
void TConditionDelegate::Perform(IParamValues* params) {
  if (Get_Disabled()) return;
  auto constructor = ObjectFactory().GetObjectAs<IAdvancedConditionConstructor>(kConditionConstructorName);
  if (!constructor)
    throw EBaseException("TConditionDelegate", "Perform", "не задан конструктор для ограничений");
  Ptr<IParamValues> own;
  // own keeps the substitute bag alive for the whole call, so listeners run even when the caller
  // passed no bag.
  if (!params) params = (own = NewParams()).get();

  Ptr<IDocCondition> joined;
  for (const auto& listener : Listeners()) {
    // A result the caller's bag already holds is no answer of this handler.
    Ptr<IParamValues> copy = params->CloneBag();
    copy->Remove(kResultParam);
    listener->Perform(copy.get());
    Variant answer = Entry(copy.get(), kResultParam);
    if (IsNone(answer)) continue;
    Ptr<IDocCondition> condition = QueryItf<IDocCondition>(answer.AsInterface(), "IDocCondition");
    // The first condition is taken as it is and later ones are wrapped around it: answers A, none,
    // B, C give (A AND B) AND C, while a lone A stays A.
    joined = joined ? constructor->Operation(coAnd, {Variant(joined), Variant(condition)}) : condition;
  }
  // With no answer from any listener the caller's earlier result stays in place; otherwise it is
  // replaced, not joined.
  if (joined) params->Set_Value(kResultParam, Variant(joined));
}

// ---- TConditionController --------------------------------------------------

void TConditionController::Perform(IParamValues* params) {
  // Entry accepts a null bag, so a null params ends in the exception below and is never
  // dereferenced further down.
  Variant entry = Entry(params, kConditionEventParam);
  if (IsNone(entry))
    throw EBaseException("TConditionController", "Perform",
                         std::string("Params[") + kConditionEventParam + "] = nil");
  Ptr<IConditionEvent> event = QueryValue<IConditionEvent>(entry);
  if (!event)
    throw EBaseException("TConditionController", "Perform",
                         std::string("Params[") + kConditionEventParam + "] <> IConditionEvent");
  Ptr<IDocCondition> condition;
  GetCondition(event.get(), condition);
  // If GetCondition leaves the condition nil, the delegate's IsNone check takes this entry as no
  // answer.
  params->Set_Value(kResultParam, Variant(condition));
}

// ---- TAssignParamsEvent ----------------------------------------------------

TAssignParamsEvent::TAssignParamsEvent() = default;

TAssignParamsEvent::TAssignParamsEvent(Ptr<IObject> sender, Ptr<IVariables> sourceParams,
                                       Ptr<IVariables> destParams, int assignVariant)
    : source_(std::move(sourceParams)),
      dest_(std::move(destParams)),
      sender_(std::move(sender)),
      assignVariant_(assignVariant) {}

TAssignParamsEvent::~TAssignParamsEvent() = default;

Ptr<IVariables> TAssignParamsEvent::Get_SourceParams() { return source_; }
Ptr<IVariables> TAssignParamsEvent::Get_DestParams() { return dest_; }
void TAssignParamsEvent::Set_SourceParams(const Ptr<IVariables>& value) { source_ = value; }
void TAssignParamsEvent::Set_DestParams(const Ptr<IVariables>& value) { dest_ = value; }

// The flag is set for empty text too, which keeps an empty mapping distinct from one that was
// never given.
void TAssignParamsEvent::SetRenameMapping(const std::string& commaText) {
  hasRename_ = true;
  rename_ = CommaTextToStrings(commaText);
}

// Entries have the form old=new: with "A=B", both "A" and "a" give "B". The first match wins,
// entries without "=" are skipped, and a name with no match comes back unchanged. The split is at
// the first "=", so "A=B=C" gives "B=C".
std::string TAssignParamsEvent::RenameParam(const std::string& name) {
  for (const auto& item : rename_) {
    const auto eq = item.find('=');
    if (eq != std::string::npos && SameText(std::string_view(item).substr(0, eq), name)) return item.substr(eq + 1);
  }
  return name;
}

Variant TAssignParamsEvent::Get_PropValue(const std::string& name) {
  switch (PropIndex(name)) {
    case kSource: return Variant(source_);
    case kDest: return Variant(dest_);
    case kSender: return Variant(sender_);
    case kVariant: return Variant(assignVariant_);
    case kRename: return Variant(hasRename_ ? StringsToCommaText(rename_) : std::string());
    default: return Variant::Null();
  }
}

// Unknown names are ignored, as reading them gives null. An empty value clears an object property;
// an object without the needed interface raises before the assignment, so the old one stays.
void TAssignParamsEvent::Set_PropValue(const std::string& name, const Variant& value) {
  switch (PropIndex(name)) {
    case kSource: source_ = ValueAs<IVariables>(value, "IVariables"); break;
    case kDest: dest_ = ValueAs<IVariables>(value, "IVariables"); break;
    case kSender: sender_ = ValueAs<IObject>(value, "IObject"); break;
    case kVariant: assignVariant_ = value.AsInt(); break;
    // Goes through SetRenameMapping so that the flag is set along with the list.
    case kRename: SetRenameMapping(value.AsString()); break;
    default: break;
  }
}

bool TAssignParamsEvent::CheckOverridingAccessor(const std::string&, Ptr<IPropsAccessor>& accessor) {
  accessor = nullptr;
  return false;
}

// Returns one bag per property with its name, kind and the value read at the time of the call,
// under the first three accPropParams keys.
Ptr<IList> TAssignParamsEvent::EnumProps() {
  struct Row {
    const char* name;
    PropKind kind;
  } rows[] = {{kSourceProp, pkInterface}, {kDestProp, pkInterface}, {kSenderProp, pkInterface},
              {kVariantProp, pkInteger}, {kRenameProp, pkString}};
  auto list = Make<TArrayList>();
  for (const auto& r : rows)
    list->Add(Variant(NewParams({{accPropParams[0], r.name},
                                 {accPropParams[1], int(r.kind)},
                                 {accPropParams[2], Get_PropValue(r.name)}})));
  return list;
}

// Builds a new variables object on each call, so replacing an entry in it does not change the
// event's own fields.
Variant TAssignParamsEvent::GetImplementator() {
  Ptr<IVariables> face = CoVariables::Create();
  face->SetValue(kSourceProp, Variant(source_));
  face->SetValue(kDestProp, Variant(dest_));
  face->SetValue(kSenderProp, NativeTypeToDispatch(Variant(sender_)));
  face->SetValue(kVariantProp, Variant(assignVariant_));
  // The entry exists once a mapping was set, even an empty one.
  if (hasRename_) face->SetValue(kRenameProp, Variant(StringsToCommaText(rename_)));
  return Variant(face);
}

// Hands out the event itself, unlike GetImplementator, and the returned value holds a reference to
// it.
Variant TAssignParamsEvent::GetObject() { return Variant(Ptr<IAssignParamsEvent>(this)); }

// ---- TAssignParamsEventFactory ---------------------------------------------

bool TAssignParamsEventFactory::ClassSupported(const std::string& className) {
  return SameText(className, kAssignParamsEventClass);
}

// The parameters are ignored: the event starts without source, destination or sender, and the
// caller fills it through its setters or properties.
Ptr<IInterface> TAssignParamsEventFactory::CreateObject(const std::string& className, IParamValues*) {
  if (!ClassSupported(className)) return nullptr;
  return Ptr<IInterface>(Make<TAssignParamsEvent>());
}

// ---- TAssignParamsController -----------------------------------------------

void TAssignParamsController::Perform(IParamValues* params) {
  // Same checks as in the condition controller, but nothing is written back to the bag.
  Variant entry = Entry(params, kAssignParamsEventParam);
  if (IsNone(entry))
    throw EBaseException("TAssignParamsController", "Perform",
                         std::string("Params[") + kAssignParamsEventParam + "] = nil");
  Ptr<IAssignParamsEvent> event = QueryValue<IAssignParamsEvent>(entry);
  if (!event)
    throw EBaseException("TAssignParamsController", "Perform",
                         std::string("Params[") + kAssignParamsEventParam + "] <> IAssignParamsEvent");
  AssignParams(event.get());
}

// ---- Registration ----------------------------------------------------------

void InitModule_ConditionEvents() {
  // Registered under the same name that ClassSupported compares with; the two must stay equal, or
  // CreateObject returns nil.
  ObjectFactory().RegisterFactory(kAssignParamsEventClass, Make<TAssignParamsEventFactory>());
}

}  // namespace vt
