#include "platform/script/ScriptBinding.h"

#include "platform/core/BaseObject.h"
#include "platform/core/Collections.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ParamValues.h"
#include "platform/host/Variables.h"

namespace vt {

namespace {

std::string classOf(IInterface* object) { return object ? ClassNameOf(object) : std::string("nil"); }

}  // namespace

bool ScriptCanHoldNames(IInterface* object) {
  if (!object) return false;
  return dynamic_cast<IParamValues*>(object) || dynamic_cast<IVariables*>(object) || dynamic_cast<IObject*>(object);
}

TScriptMemberKind ScriptGetMember(IInterface* object, const std::string& name, Variant& value, bool probeOnly) {
  if (!object) return smMissing;
  if (auto* bag = dynamic_cast<IParamValues*>(object)) {
    if (!bag->CheckValue(name)) return smMissing;
    if (!probeOnly) value = bag->Get_Value(name);
    return smValue;
  }
  if (auto* vars = dynamic_cast<IVariables*>(object)) {
    if (!vars->Has(name)) return smMissing;
    if (!probeOnly) value = vars->Value(name);
    return smValue;
  }
  if (auto* obj = dynamic_cast<IObject*>(object)) {
    if (obj->MapPropName(name) < 0) return smMissing;
    if (!probeOnly) value = obj->Get_PropValue(name);
    return smValue;
  }
  return smMissing;
}

void ScriptPutMember(IInterface* object, const std::string& name, const Variant& value) {
  if (auto* bag = dynamic_cast<IParamValues*>(object)) {
    bag->Set_Value(name, value);
    return;
  }
  if (auto* vars = dynamic_cast<IVariables*>(object)) {
    vars->SetValue(name, value);
    return;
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
  }
  return names;
}

Variant ScriptCallMember(IInterface* object, const std::string& name, std::vector<Variant>&) {
  throw Exception("у объекта " + classOf(object) + " нет метода \"" + name + "\"");
}

}  // namespace vt
