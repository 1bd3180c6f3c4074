/*
 * Reads, assigns, removes, lists and calls members of host objects that a script names. A read
 * asks what the object is in a fixed order: parameter bag, variables object, dispatch object,
 * controller, object with named properties. ScriptGetMember answers a kind as well as a value, and
 * for smMethod the caller goes on to ScriptCallMember. Gets, puts and calls on dispatch objects
 * pass through dispInvoke, which turns failures into EOleException.
 */
#include "platform/script/ScriptBinding.h"

#include "platform/automation/AutoVariant.h"
#include "platform/automation/Dispatch.h"
#include "platform/core/BaseObject.h"
#include "platform/core/Collections.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ParamValues.h"
#include "platform/core/QueryHot.h"
#include "platform/host/Variables.h"
#include "platform/itf/Controller.h"
#include "platform/text/Text.h"

namespace vt {

namespace {

std::string classOf(IInterface* object) { return object ? ClassNameOf(object) : std::string("nil"); }

// ---- Dispatch objects -------------------------------------------------------------

DispId dispIdOf(IDispatch* d, const std::string& name) {
  std::string names[1] = {name};
  DispId ids[1] = {kDispIdUnknown};
  if (Failed(d->GetIDsOfNames(names, ids))) return kDispIdUnknown;
  return ids[0];
}

const MemberDesc* dispMember(IDispatch* d, DispId id) {
  const DispInterface* itf = d->GetTypeDescription();
  return itf ? itf->FindMember(id) : nullptr;
}

// Calls the member; by-reference results come back in args.
AutoVariant dispInvoke(IDispatch* d, DispId id, unsigned kind, std::vector<AutoVariant>& args) {
  // The span refers to the caller's vector, not to a copy: that is how changed arguments come
  // back.
  DispParams params{std::span<AutoVariant>(args.data(), args.size()), {}};
  AutoVariant result;
  ExcepInfo e;
  const HResult hr = d->Invoke(id, kind, params, &result, &e);
  if (Failed(hr)) {
    const std::string text = !e.description.empty() ? e.description : HResultText(hr);
    throw EOleException(hr, e.source, text);
  }
  return result;
}

TScriptMemberKind dispGet(IDispatch* d, const std::string& name, Variant& value, bool probeOnly) {
  const DispId id = dispIdOf(d, name);
  if (id == kDispIdUnknown) return smMissing;
  if (const MemberDesc* m = dispMember(d, id)) {
    // Methods and properties that take an index are called.
    if (!m->IsProperty() || m->RequiredCount() > 0) return smMethod;
    if (!m->CanGet()) return smValue;  // write-only: reads as empty
  }
  // Stops before the property is read. For a member without a description the probe therefore says
  // smValue, even where a real read would find a method.
  if (probeOnly) return smValue;
  std::vector<AutoVariant> none;
  try {
    value = FromAutoVariant(dispInvoke(d, id, dispPropertyGet, none));
  } catch (const EOleException& e) {
    // Without a description a method answers the property read so.
    if (!dispMember(d, id) && (e.Code() == kMemberNotFound || e.Code() == kBadParamCount)) return smMethod;
    // For a described member, or with another code, the failure is a true error of the read.
    throw;
  }
  return smValue;
}

// A controller's one operation, under its own name and the Russian one.
bool isPerform(const std::string& name) { return SameText(name, "Perform") || SameText(name, "Выполнить"); }

}  // namespace

bool ScriptCanHoldNames(IInterface* object) {
  if (!object) return false;
  // A controller with none of these four does not count: as a run's second argument it does not
  // become the scope's bag.
  return dynamic_cast<IParamValues*>(object) || dynamic_cast<IVariables*>(object) ||
         dynamic_cast<IDispatch*>(object) || dynamic_cast<IObject*>(object);
}

// Asked for each object a run hands to a script: a cross cast that fails
// searches the object's whole hierarchy.
TScriptObject::TScriptObject(IInterface* object)
    : Object(object), Bag(QueryHot<IParamValues>(object)), Vars(Bag ? nullptr : QueryHot<IVariables>(object)) {}

TScriptMemberKind ScriptGetMember(IInterface* object, const std::string& name, Variant& value, bool probeOnly) {
  return ScriptGetMember(TScriptObject(object), name, value, probeOnly);
}

TScriptMemberKind ScriptGetMember(const TScriptObject& target, const std::string& name, Variant& value,
                                  bool probeOnly) {
  IInterface* object = target.Object;
  if (!object) return smMissing;
  if (auto* bag = target.Bag) {
    // A bag settles the lookup alone: a name it lacks is missing, whatever else the object can do.
    // The check also tells an absent entry from an empty one.
    if (!bag->CheckValue(name)) return smMissing;
    if (!probeOnly) value = bag->Get_Value(name);
    return smValue;
  }
  if (auto* vars = target.Vars) {
    if (!vars->Has(name)) return smMissing;
    if (!probeOnly) value = vars->Value(name);
    return smValue;
  }
  // A dispatch object's answer is final here, smMissing included, while ScriptPutMember and
  // ScriptCallMember go on to the next kind when the name is unknown.
  if (auto* d = dynamic_cast<IDispatch*>(object)) return dispGet(d, name, value, probeOnly);
  if (dynamic_cast<IController*>(object) && isPerform(name)) return smMethod;
  if (auto* obj = dynamic_cast<IObject*>(object)) {
    if (obj->MapPropName(name) < 0) return smMissing;
    if (!probeOnly) value = obj->Get_PropValue(name);
    return smValue;
  }
  return smMissing;
}

void ScriptPutMember(IInterface* object, const std::string& name, const Variant& value) {
  ScriptPutMember(TScriptObject(object), name, value);
}

void ScriptPutMember(const TScriptObject& target, const std::string& name, const Variant& value) {
  IInterface* object = target.Object;
  // Bags and variables objects are handed the value without asking whether the name exists, so a
  // script can assign names they do not hold yet.
  if (auto* bag = target.Bag) {
    bag->Set_Value(name, value);
    return;
  }
  if (auto* vars = target.Vars) {
    vars->SetValue(name, value);
    return;
  }
  if (auto* d = dynamic_cast<IDispatch*>(object)) {
    const DispId id = dispIdOf(d, name);
    if (id != kDispIdUnknown) {
      std::vector<AutoVariant> args{ToAutoVariant(value)};
      // A property that refuses the value raises from here; only a name without an id goes on to
      // the named properties.
      dispInvoke(d, id, dispPropertyPut, args);
      return;
    }
  }
  if (auto* obj = dynamic_cast<IObject*>(object)) {
    if (obj->MapPropName(name) >= 0) {
      obj->Set_PropValue(name, value);
      return;
    }
  }
  throw Exception("у объекта " + classOf(object) + " нет свойства \"" + name + "\"");
}

bool ScriptRemoveMember(IInterface* object, const std::string& name) {
  if (auto* bag = dynamic_cast<IParamValues*>(object)) return bag->Remove(name);
  if (auto* vars = dynamic_cast<IVariables*>(object)) return vars->Remove(name);
  return false;
}

std::vector<std::string> ScriptMemberNames(IInterface* object) {
  if (auto* bag = dynamic_cast<IParamValues*>(object)) return bag->GetNames();
  std::vector<std::string> names;
  if (auto* vars = dynamic_cast<IVariables*>(object)) {
    for (int i = 0; i < vars->Count(); ++i) names.push_back(vars->NameAt(i));
  } else if (auto* d = dynamic_cast<IDispatch*>(object)) {
    // Methods are listed along with properties; a dispatch object without a description lists
    // nothing.
    if (const DispInterface* itf = d->GetTypeDescription())
      for (const MemberDesc& m : itf->Members()) names.push_back(m.name);
  }
  return names;
}

Variant ScriptCallMember(IInterface* object, const std::string& name, std::vector<Variant>& args) {
  if (auto* d = dynamic_cast<IDispatch*>(object)) {
    const DispId id = dispIdOf(d, name);
    if (id != kDispIdUnknown) {
      std::vector<AutoVariant> autoArgs;
      autoArgs.reserve(args.size());
      for (const Variant& a : args) autoArgs.push_back(ToAutoVariant(a));
      const MemberDesc* m = dispMember(d, id);
      // A described property is read with its index arguments and a described method is called;
      // without a description both flags go along and the object decides.
      const unsigned kind = m && m->IsProperty() ? dispPropertyGet : (m ? dispMethod : dispMethod | dispPropertyGet);
      AutoVariant result = dispInvoke(d, id, kind, autoArgs);
      // Every argument is copied back, changed or not, since nothing here tells which were by
      // reference. When the call throws, args stay as they were.
      for (std::size_t i = 0; i < args.size(); ++i) args[i] = FromAutoVariant(autoArgs[i]);
      return FromAutoVariant(result);
    }
  }
  if (auto* c = dynamic_cast<IController*>(object); c && isPerform(name)) {
    // Perform(bag): the bag given (a new one when none is) is the answer.
    Ptr<IParamValues> bag = args.empty() ? nullptr : args[0].AsItf<IParamValues>();
    // A clear first argument counts as none and gets a new bag below; another value that yields no
    // bag raises. Further arguments are ignored.
    if (!bag && !args.empty() && !args[0].IsClear())
      throw Exception("Perform: параметр должен быть набором параметров");
    if (!bag) bag = NewParams();
    c->Perform(bag.get());
    return Variant(bag);
  }
  throw Exception("у объекта " + classOf(object) + " нет метода \"" + name + "\"");
}

}  // namespace vt
