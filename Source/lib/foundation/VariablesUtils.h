#pragma once
// Parameter passing between contexts: a new layer context filled by the
// handlers of the layer's event "ПередачаПараметров", and the copying of one
// value from the source of a parameter-passing event to its target.

#include <string>

#include "platform/core/BaseObject.h"
#include "platform/host/Variables.h"

namespace vt {

struct IAssignParamsEvent;
struct IConnectionPoints;

// The name of the layer event that fills a new context.
inline constexpr const char* kAssignParamsEventName = "ПередачаПараметров";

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
