#include "lib/foundation/VariablesUtils.h"

#include "lib/foundation/ConditionEvents.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ObjectFactory.h"
#include "platform/core/ParamValues.h"
#include "platform/itf/EventedObject.h"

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

}  // namespace vt
