#pragma once
// Parameter passing between contexts: a new layer context filled by the
// handlers of the layer's event "ПередачаПараметров", the copying of one
// value from the source of a parameter-passing event to its target, and
// the reading of context values.

#include <string>

#include "platform/core/BaseObject.h"
#include "platform/host/Variables.h"

namespace vt {

struct IAssignParamsEvent;
struct IConnectionPoints;

// The name of the layer event that fills a new context.
inline constexpr const char* kAssignParamsEventName = "ПередачаПараметров";
// "$Layer.<field>" + this suffix names the operator of a context value.
inline constexpr const char* kFieldRestrictionSuffix = ".Ограничение";

// True when the named value exists, is neither Null nor Empty and its text,
// trimmed, is not empty; an interface or array counts when it exists and is
// not Null or Empty.
bool CheckParam(IVariables* vars, const std::string& name);
// False (value unchanged) when CheckParam fails; else the value's text as a
// decimal integer. Raises "uLayerHelpers.GetIntParam: %s = "%s" . Параметр
// должен быть целым числом" for a text that is no integer.
bool GetIntParam(IVariables* vars, const std::string& name, int& value);

// A new context (host variables object) for the layer: a parameter-passing
// event made by the object factory under "System.AssignParamsEvent" gets the
// layer as sender, the layer's context as source, the new context as target,
// assignment variant 1 and no renaming; the layer's event
// "ПередачаПараметров" is fired through eventFace with {"ОписаниеПередачи":
// the event}. Raises "CreateContextForLayer: Не могу получить объект
// IAssignParamsEvent" when the factory makes no such event. A nil eventFace
// gives the empty context.
Ptr<IVariables> CreateContextForLayer(const Ptr<IObject>& layer, const Ptr<IVariables>& layerContext,
                                      IConnectionPoints* eventFace);

// When the event's source values hold the name, its target values get the
// source's value under the same name; otherwise nothing happens (no empty
// value is written). A target missing while the source has the name raises
// EIllegalArgumentException.
void AssignParamValue(IAssignParamsEvent* event, const std::string& name);

}  // namespace vt
