/*
 * Fills a new layer context by way of an event and reads checked values from a context.
 * CreateContextForLayer gives the event its source and target, and AssignParamValue copies one
 * named value between the two. GetIntParam builds on CheckParam, which decides whether a value
 * counts as filled.
 */
#include "lib/foundation/VariablesUtils.h"

#include <cstdint>

#include "lib/foundation/ConditionEvents.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ObjectFactory.h"
#include "platform/core/ParamValues.h"
#include "platform/itf/EventedObject.h"
#include "platform/text/Text.h"

namespace vt {

Ptr<IVariables> CreateContextForLayer(const Ptr<IObject>& layer, const Ptr<IVariables>& layerContext,
                                      IConnectionPoints* eventFace) {
  Ptr<IVariables> context = CoVariables::Create();
  Ptr<IAssignParamsEvent> event;
  if (!ObjectFactory().CreateObjectGetItf<IAssignParamsEvent>(kAssignParamsEventClass, event))
    throw Exception("CreateContextForLayer: Не могу получить объект IAssignParamsEvent");
  event->Set_Sender(layer);
  event->Set_SourceParams(layerContext);
  event->Set_DestParams(context);
  event->Set_AssignVariant(1);
  if (eventFace) {
    auto params = NewParams({{kAssignParamsEventParam, Variant(event)}});
    eventFace->FireEvent(kAssignParamsEventName, params.get());
  }
  return context;
}

void AssignParamValue(IAssignParamsEvent* event, const std::string& name) {
  if (!event) return;
  Ptr<IVariables> source = event->Get_SourceParams();
  if (!source || !source->Has(name)) return;
  Ptr<IVariables> target = event->Get_DestParams();
  if (!target)
    throw EIllegalArgumentException("uVariablesUtils", "AssignParamValue",
                                    "не задан приемник для параметра " + name);
  target->SetValue(name, source->Value(name));
}

bool CheckParam(IVariables* vars, const std::string& name) {
  if (!vars || !vars->Has(name)) return false;
  const Variant v = vars->Value(name);
  if (v.IsClear()) return false;
  if (v.IsInterface() || v.IsArray()) return true;
  // A value whose text cannot be made still exists, so a failed conversion counts as filled.
  try {
    return !Trim(v.AsString()).empty();
  } catch (const std::exception&) {
    return true;
  }
}

bool GetIntParam(IVariables* vars, const std::string& name, int& value) {
  if (!CheckParam(vars, name)) return false;
  const Variant raw = vars->Value(name);
  // Interfaces and arrays pass CheckParam, so they get here; they are never asked for a text.
  const std::string text = Trim(raw.IsInterface() || raw.IsArray() ? std::string() : raw.AsString());
  std::int64_t v = 0;
  // Parsing into 64 bits lets a text such as "3000000000" be read and then refused by the range
  // test, instead of being cut down to a wrong int.
  if (!TryTextToInt64(text, v) || v < INT32_MIN || v > INT32_MAX)
    throw Exception("uLayerHelpers.GetIntParam: " + name + " = \"" + text + "\" . Параметр должен быть целым числом");
  value = static_cast<int>(v);
  return true;
}

}  // namespace vt
